#pragma once

// How the Db layer's libpq path reads a result's values, as the driver reads them: the column's kind decided once per
// result, then each value read from its text. Only the Db layer's libpq files include it.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QtNumeric>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace DbLink {

// The driver's reading of a column, by its type OID (Qt's own table, OIDs it does not name read as text).
enum class Column : unsigned char { Text, Bool, Int, LongLong, Numeric, Double, Date, Time, DateTime, Bytes };

inline Column columnOf(Oid type)
{
    switch (type) {
    case 16:
        return Column::Bool;
    case 20:
        return Column::LongLong;
    case 21:
    case 23:
    case 24:
    case 28:
    case 29:
    case 2278:
        return Column::Int;
    case 1700:
        return Column::Numeric;
    case 700:
    case 701:
        return Column::Double;
    case 702:
    case 703:
    case 1082:
        return Column::Date;
    case 1083:
    case 1266:
        return Column::Time;
    case 1114:
    case 1184:
        return Column::DateTime;
    case 17:
        return Column::Bytes;
    default:
        return Column::Text;
    }
}

inline QMetaType metaTypeOf(Column c)
{
    switch (c) {
    case Column::Bool:
        return QMetaType(QMetaType::Bool);
    case Column::Int:
        return QMetaType(QMetaType::Int);
    case Column::LongLong:
        return QMetaType(QMetaType::LongLong);
    case Column::Numeric:
    case Column::Double:
        return QMetaType(QMetaType::Double);
    case Column::Date:
        return QMetaType(QMetaType::QDate);
    case Column::Time:
        return QMetaType(QMetaType::QTime);
    case Column::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case Column::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case Column::Text:
        break;
    }
    return QMetaType(QMetaType::QString);
}

// An int4's text as the server writes it, read without the C library's locale-aware strtol; counted wide, as
// -2147483648 passes INT_MAX on the way and the unsigned xid goes past it (wrapping as strtol's reading did). False
// for any other text, which atoi then reads.
inline bool plainInt(const char* v, int& out)
{
    const bool negative = v[0] == '-';
    const char* c = v + (negative ? 1 : 0);
    const char* const first = c;
    qint64 x = 0;
    for (; *c >= '0' && *c <= '9' && c - v < 11; ++c)
        x = x * 10 + (*c - '0');
    if (*c != 0 || c == first)
        return false;
    out = int(negative ? -x : x);
    return true;
}

// A value as the driver reads it from its column's text.
inline QVariant readValue(const PGresult* r, int row, int col, Column kind, QMetaType type)
{
    if (PQgetisnull(r, row, col))
        return QVariant(type, nullptr);
    const char* v = PQgetvalue(r, row, col);
    const int length = PQgetlength(r, row, col);
    switch (kind) {
    case Column::Text:
        return QString::fromUtf8(v, length);
    case Column::Bool:
        return QVariant(v[0] == 't');
    case Column::Int: {
        int x = 0;
        return QVariant(plainInt(v, x) ? x : std::atoi(v));
    }
    case Column::LongLong: {
        // The driver's own split: a value that is not negative comes as unsigned.
        const QByteArray b = QByteArray::fromRawData(v, length);
        return v[0] == '-' ? QVariant(b.toLongLong()) : QVariant(b.toULongLong());
    }
    case Column::Numeric:
        return QString::fromLatin1(v, length); // exact, as QSql::HighPrecision reads it
    case Column::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(v, length).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(v, "NaN") == 0)
            return qQNaN();
        if (qstricmp(v, "Infinity") == 0)
            return qInf();
        if (qstricmp(v, "-Infinity") == 0)
            return -qInf();
        return {};
    }
    case Column::Date:
        if (length == 10 && v[4] == '-' && v[7] == '-') // the ISO form, read without a parser
            return QDate(std::atoi(v), std::atoi(v + 5), std::atoi(v + 8));
        return QDate::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::Time:
        return QTime::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::DateTime:
        return QDateTime::fromString(QString::fromLatin1(v, length), Qt::ISODate).toLocalTime();
    case Column::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    }
    return {};
}

// A result's columns: how each is read, and the record the driver describes them with.
struct Columns
{
    explicit Columns(const PGresult* r);

    QVariant value(const PGresult* r, int row, int col) const { return readValue(r, row, col, kinds[col], types[col]); }

    // The record of a row: `into` holds this result's fields already (from `record`).
    void read(const PGresult* r, int row, QSqlRecord& into) const
    {
        for (int c = 0; c < int(kinds.size()); ++c)
            into.setValue(c, value(r, row, c));
    }

    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    QSqlRecord record;
};

} // namespace DbLink
