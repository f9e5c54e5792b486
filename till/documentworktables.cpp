#include "till/documentworktables.h"

void DocumentWorkTables::Clear(const Db& db, int session)
{
    db.exec(QStringLiteral("DELETE FROM incidbak WHERE sessao = ?"), {session});
    db.exec(QStringLiteral("DELETE FROM cctemp WHERE sessao = ?"), {session});
}

void DocumentWorkTables::Prepare(const Db& db, int session, DocKind doc, int numero)
{
    Transaction t(db);
    Clear(db, session);
    db.exec(QStringLiteral("INSERT INTO cctemp (sessao, codigo, descricao, iva, qtd, punit, valor, desconto, total, "
                           "unidade1, unidade2, qtd2, comentario, dpercent, empid, cor, tamanho) "
                           "SELECT ?, codigo, descricao, iva, qtd, punit, valor, desconto, total, unidade1, unidade2, "
                           "qtd2, comentario, dpercent, empid, cor, tamanho FROM vendas WHERE doc = ? AND numero = ? "
                           "ORDER BY id"),
            {session, doc.code(), numero});
    // Each rate's taxable amount comes from its total, rounded once: total / ((rate + 100) / 100).
    QSqlQuery q = db.query(QStringLiteral("SELECT c.iva, SUM(c.total), (SELECT MIN(i.descricao) FROM iva i "
                                          "WHERE i.factor = c.iva) FROM cctemp c WHERE c.sessao = ? "
                                          "GROUP BY c.iva ORDER BY c.iva"),
                           {session});
    while (q.next()) {
        const int rate = q.value(0).toInt();
        const Money total = Money::fromSql(q.value(1));
        const Money base = Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
        db.exec(
            QStringLiteral("INSERT INTO incidbak (sessao, ivacod, descricao, incidencia, ivaval, total) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {session, rate, q.value(2).toString(), base.toVariant(), (total - base).toVariant(), total.toVariant()});
    }
    t.commit();
}

QList<DocumentWorkTables::VatRow> DocumentWorkTables::VatSummary(const Db& db, int session)
{
    QList<VatRow> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT ivacod, descricao, incidencia, ivaval, total FROM incidbak "
                                          "WHERE sessao = ? ORDER BY ivacod"),
                           {session});
    while (q.next())
        out << VatRow{q.value(0).toInt(), q.value(1).toString(), Money::fromSql(q.value(2)), Money::fromSql(q.value(3)),
                      Money::fromSql(q.value(4))};
    return out;
}
