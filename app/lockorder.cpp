#include "app/lockorder.h"

#include "app/db.h"

void lockStock(const Db& db, const QList<int>& products)
{
    if (products.isEmpty())
        return;
    QStringList codes;
    for (int p : products)
        codes << QString::number(p);
    db.exec(QStringLiteral("SELECT codigo FROM existencias WHERE codigo = ANY (?::int[]) ORDER BY codigo FOR UPDATE"),
            {QVariant(u'{' + codes.join(u',') + u'}')});
}
