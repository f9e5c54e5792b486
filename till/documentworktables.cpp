/*
 * Copies a stored document's lines into the session's cctemp rows and derives from them one
 * incidbak row per VAT rate, then reads that breakdown back in rate order. Prepare empties both
 * tables for the session first, so they hold only one document at a time; VatSummary only reads
 * what Prepare wrote, and Clear removes both tables' rows for that session.
 */
#include "till/documentworktables.h"

#include "app/dbrow.h"

void DocumentWorkTables::Clear(const Db& db, int session)
{
    // Only this session's rows go; other workstations' rows in the same tables stay untouched.
    db.exec(QStringLiteral("DELETE FROM incidbak WHERE sessao = ?"), {session});
    db.exec(QStringLiteral("DELETE FROM cctemp WHERE sessao = ?"), {session});
}

void DocumentWorkTables::Prepare(const Db& db, int session, DocKind doc, int numero)
{
    // Clear runs inside the same transaction, so the emptying and the refilling commit together at
    // t.commit().
    Transaction t(db);
    Clear(db, session);
    // ORDER BY id keeps the lines in the order the sale stored them, each tagged with this
    // session.
    db.exec(QStringLiteral("INSERT INTO cctemp (sessao, codigo, descricao, iva, qtd, punit, valor, desconto, total, "
                           "unidade1, unidade2, qtd2, comentario, dpercent, empid, cor, tamanho) "
                           "SELECT ?, codigo, descricao, iva, qtd, punit, valor, desconto, total, unidade1, unidade2, "
                           "qtd2, comentario, dpercent, empid, cor, tamanho FROM vendas WHERE doc = ? AND numero = ? "
                           "ORDER BY id"),
            {session, doc.code(), numero});
    // Each rate's taxable amount comes from its total, rounded once: total / ((rate + 100) / 100).
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT c.iva, SUM(c.total) AS total, (SELECT MIN(i.descricao) FROM iva i "
                                "WHERE i.factor = c.iva) AS descricao FROM cctemp c WHERE c.sessao = ? "
                                "GROUP BY c.iva ORDER BY c.iva"),
                 {session})) {
        const DbRow row(r);
        // The MIN subquery picks one description when several iva rows share the factor, and gives
        // none when no row matches.
        const int rate = row.toInt(QStringLiteral("iva"));
        const Money total = row.toMoney(QStringLiteral("total"));
        // For a 23% rate with lines totalling 123,00: mulDiv(123,00, 100, 123) gives a base of
        // 100,00.
        const Money base = Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
        // The VAT is taken as total minus base rather than computed separately, so base plus VAT
        // always equals the rate's total exactly.
        db.exec(QStringLiteral("INSERT INTO incidbak (sessao, ivacod, descricao, incidencia, ivaval, total) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {session, rate, row.toString(QStringLiteral("descricao")), base.toVariant(), (total - base).toVariant(),
                 total.toVariant()});
    }
    t.commit();
}

// Returns an empty list when Prepare has not run for the session or Clear has emptied it.
QList<DocumentWorkTables::VatRow> DocumentWorkTables::VatSummary(const Db& db, int session)
{
    QList<VatRow> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT ivacod, descricao, incidencia, ivaval, total FROM incidbak "
                                "WHERE sessao = ? ORDER BY ivacod"),
                 {session})) {
        const DbRow row(r);
        out << VatRow{row.toInt(QStringLiteral("ivacod")), row.toString(QStringLiteral("descricao")),
                      row.toMoney(QStringLiteral("incidencia")), row.toMoney(QStringLiteral("ivaval")),
                      row.toMoney(QStringLiteral("total"))};
    }
    return out;
}
