/*
 * Takes row locks in ascending code order, passing the codes as one array literal. lockStock locks
 * existencias rows FOR UPDATE. holdProducts then holds produtos rows FOR KEY SHARE and returns the
 * code and description of each product found. Callers must keep that order. An empty list runs no
 * query.
 */
#include "app/lockorder.h"

#include "app/db.h"
#include "app/dbrow.h"

#include <QSqlRecord>

// The codes as one array parameter.
static QVariant codeArray(const QList<int>& products)
{
    QStringList codes;
    for (int p : products)
        codes << QString::number(p);
    // For example 3 and 12 give "{3,12}", which the statement casts with ?::int[].
    return QVariant(u'{' + codes.join(u',') + u'}');
}

void lockStock(const Db& db, const QList<int>& products)
{
    if (products.isEmpty())
        return;
    // Rows are locked in codigo order, so writers locking overlapping sets take them in the same
    // order and do not deadlock on each other.
    db.exec(QStringLiteral("SELECT codigo FROM existencias WHERE codigo = ANY (?::int[]) ORDER BY codigo FOR UPDATE"),
            {codeArray(products)});
}

QHash<int, QString> holdProducts(const Db& db, const QList<int>& products)
{
    QHash<int, QString> there;
    if (products.isEmpty())
        return there;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT codigo, descricao FROM produtos WHERE codigo = ANY (?::int[]) ORDER BY codigo "
                                "FOR KEY SHARE"),
                 {codeArray(products)})) {
        const DbRow row(r);
        there.insert(row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")));
    }
    return there;
}
