#pragma once

#include "app/money.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// Reads a row a query gave, by column name (`r.toInt("codigo")`) or column after column in the query's own order
// (`r.nextInt()`), so that copying a row into a struct needs no counting of columns. A name the query does not
// have, or reading past its last column, throws DbError: a mistake shows at once instead of reading as 0.
class DbRow
{
public:
    explicit DbRow(const QSqlRecord& record) : m_record(record) {}

    // Where `column` sits among a query's columns, for a long read that finds its columns once by name and then
    // takes each row's values by position without building a record per row. Throws DbError when it lacks it.
    static int indexOf(const QSqlRecord& columns, const QString& column);

    QVariant value(const QString& column) const;
    int toInt(const QString& column) const { return value(column).toInt(); }
    QString toString(const QString& column) const { return value(column).toString(); }
    QDate toDate(const QString& column) const { return value(column).toDate(); }
    Money toMoney(const QString& column) const { return Money::fromSql(value(column)); }
    // A bit column: set when not 0.
    bool toBool(const QString& column) const { return toInt(column) != 0; }

    // The next column's value; the first call reads the first column.
    QVariant next();
    int nextInt() { return next().toInt(); }
    QString nextString() { return next().toString(); }
    QDate nextDate() { return next().toDate(); }
    Money nextMoney() { return Money::fromSql(next()); }
    bool nextBool() { return nextInt() != 0; }

private:
    QSqlRecord m_record;
    int m_next = 0;
};
