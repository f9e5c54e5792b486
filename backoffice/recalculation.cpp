#include "backoffice/recalculation.h"

#include "app/money.h"

#include <QSqlRecord>

void RecalculateDayTotals(const Db& db, const QDate& day)
{
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE documentos d SET total = s.total, liquido = s.liquido "
                           "FROM (SELECT v.numero, v.doc, SUM(v.total) AS total, SUM(v.valor) AS liquido FROM vendas v "
                           "JOIN documentos x ON x.numero = v.numero AND x.doc = v.doc WHERE x.data = ? "
                           "GROUP BY v.numero, v.doc) s WHERE d.data = ? AND d.numero = s.numero AND d.doc = s.doc"),
            {day, day});
    t.commit();
}

void RecalculateDayCreditNotes(const Db& db, const QDate& day, int rate)
{
    Transaction t(db);
    for (const QSqlRecord& nc : db.rows(QStringLiteral("SELECT numero, total, emp, data FROM documentos "
                                                       "WHERE data = ? AND doc = 'NC' FOR UPDATE"),
                                        {day})) {
        const int numero = nc.value(0).toInt();
        const Money total = Money::fromSql(nc.value(1));
        const bool hasLines =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE numero = ? AND doc = 'NC'"), {numero}).toInt() > 0;
        if (!hasLines) {
            const Money net = Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
            db.exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, "
                                   "desconto, total, unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, "
                                   "dcomercial) VALUES (?, ?, 'NC', 0, 'Nota de crédito', ?, 1, ?, ?, 0, ?, 0, 0, 0, '', "
                                   "0, 0, ?, 0, 0)"),
                    {nc.value(3), numero, rate, total.toVariant(), net.toVariant(), total.toVariant(), nc.value(2).toInt()});
        }
        if (total > Money()) {
            db.exec(QStringLiteral("UPDATE vendas SET qtd = -qtd, valor = -valor, total = -total, desconto = 0, "
                                   "dpercent = 0, dcomercial = 0 WHERE numero = ? AND doc = 'NC'"),
                    {numero});
            db.exec(QStringLiteral("UPDATE documentos SET total = -total, liquido = -liquido "
                                   "WHERE numero = ? AND doc = 'NC'"),
                    {numero});
        }
    }
    t.commit();
}
