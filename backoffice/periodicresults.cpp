/*
 * Computes a session's periodic results over a date range. For each day it sums document totals by
 * type and the line discounts, then line totals and discounts per VAT rate, and writes both as
 * rows of resperiodicos. All of this runs in one transaction that first clears the session's
 * earlier rows. Per-rate figures also accumulate across days in a map keyed by rate. After the
 * commit, the period's base and VAT are worked out again from those totals, so the summary is not
 * the sum of the daily rounded cents. printedCents brings each list to cents that add up before it
 * is written or returned.
 */
#include "backoffice/periodicresults.h"

#include "app/dbrow.h"

#include <QMap>
#include <QSqlRecord>

namespace {

// Net part of a VAT-inclusive total, as total × 100 / (rate + 100) through Money::mulDiv; for
// example 123.00 at rate 23 gives 100.00.
Money netOf(Money total, int rate)
{
    return Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
}

// The rates as the listing prints them: in cents that add up, base and VAT to each rate's total and the rates
// to the cents of the whole (the rule beside Money).
void printedCents(QList<PeriodicRate>& rates)
{
    QList<Money> bases, vats;
    for (const PeriodicRate& r : rates) {
        bases << r.incidencia;
        vats << r.valor;
    }
    // SummaryCents adjusts both lists in place, since they are read back below; the total is then
    // rebuilt as base plus VAT so each printed row adds up.
    SummaryCents(bases, vats);
    for (qsizetype i = 0; i < rates.size(); ++i) {
        rates[i].incidencia = bases[i];
        rates[i].valor = vats[i];
        rates[i].total = bases[i] + vats[i];
    }
}

} // namespace

void ClearPeriodicResults(const Db& db, int session)
{
    // Removes both kinds of the session's rows: the daily totals and the per-rate rows.
    db.exec(QStringLiteral("DELETE FROM resperiodicos WHERE sessao = ?"), {session});
}

QList<PeriodicRate> ComputePeriodicResults(const Db& db, int session, const QDate& from, const QDate& to,
                                           const std::function<void()>& step)
{
    QMap<int, PeriodicRate> period;
    // The clearing and every day's inserts are committed together at the end.
    Transaction t(db);
    ClearPeriodicResults(db, session);
    // Shared by both queries, each use binding the day once: the day's documents that are not
    // cancelled, receipts (RC) excluded.
    const QString live = QStringLiteral("d.data = ? AND d.anulado = 0 AND d.doc <> 'RC'");
    // With `from` after `to` no day runs and the result is empty, though the clearing is still
    // committed.
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (step)
            step();
        // Each document total is rounded to cents before it is summed. The day is bound twice:
        // first for the discount subquery, which appears first in the text, then for the outer
        // filter. The aggregate without GROUP BY yields exactly one row even on a day without
        // documents, so first() has a row and a row of zeros is written.
        const QList<QSqlRecord> sums = db.rows(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN d.doc = 'VD' THEN ROUND(d.total, 2) END), 0) AS vd, "
                           "COALESCE(SUM(CASE WHEN d.doc = 'TK' THEN ROUND(d.total, 2) END), 0) AS tk, "
                           "COALESCE(SUM(CASE WHEN d.doc = 'NC' THEN ROUND(d.total, 2) END), 0) AS nc, "
                           "COALESCE(SUM(CASE WHEN d.doc = 'FA' THEN ROUND(d.total, 2) END), 0) AS fa, "
                           "(SELECT COALESCE(SUM(v.desconto), 0) FROM vendas v JOIN documentos d "
                           "ON d.doc = v.doc AND d.numero = v.numero WHERE ") +
                live + QStringLiteral(" AND d.doc IN ('TK', 'VD', 'FA')) AS desconto FROM documentos d WHERE ") + live,
            {day, day});
        const DbRow s(sums.first());
        db.exec(QStringLiteral("INSERT INTO resperiodicos (sessao, data, VD, TK, NC, FA, \"desc\") "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {session, day, s.value(QStringLiteral("vd")), s.value(QStringLiteral("tk")),
                 s.value(QStringLiteral("nc")), s.value(QStringLiteral("fa")), s.value(QStringLiteral("desconto"))});
        // A line with neither total nor discount adds nothing, not even its rate.
        QList<PeriodicRate> rates;
        // One row per rate in rate order. Lines with neither total nor discount are left out, and
        // credit-note lines contribute 0 to the discount.
        for (const QSqlRecord& rec :
             db.rows(QStringLiteral("SELECT v.iva, SUM(v.total) AS total, "
                                    "SUM(CASE WHEN d.doc = 'NC' THEN 0 ELSE v.desconto END) AS desconto "
                                    "FROM vendas v JOIN documentos d ON d.doc = v.doc AND d.numero = v.numero WHERE ") +
                         live + QStringLiteral(" AND (v.total <> 0 OR v.desconto <> 0) GROUP BY v.iva ORDER BY v.iva"),
                     {day})) {
            const DbRow r(rec);
            PeriodicRate rate;
            rate.iva = r.toInt(QStringLiteral("iva"));
            rate.total = r.toMoney(QStringLiteral("total"));
            rate.desconto = r.toMoney(QStringLiteral("desconto"));
            rate.incidencia = netOf(rate.total, rate.iva);
            // VAT is the remainder, so base and VAT add up to the total before the cents are
            // reconciled.
            rate.valor = rate.total - rate.incidencia;
            rates << rate;
            // The period map takes the unrounded total and discount; its base and VAT are derived
            // only after the loop.
            PeriodicRate& p = period[rate.iva];
            p.iva = rate.iva;
            p.total += rate.total;
            p.desconto += rate.desconto;
        }
        printedCents(rates);
        for (const PeriodicRate& rate : rates)
            db.exec(QStringLiteral("INSERT INTO resperiodicos (sessao, data, iva, incidencia, valor, total, desciva) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {session, day, rate.iva, rate.incidencia.toVariant(), rate.valor.toVariant(),
                     rate.total.toVariant(), rate.desconto.toVariant()});
    }
    t.commit();
    QList<PeriodicRate> out;
    // QMap iterates in key order, which is what gives the returned list its rate order.
    for (PeriodicRate p : period) {
        p.incidencia = netOf(p.total, p.iva);
        p.valor = p.total - p.incidencia;
        out << p;
    }
    printedCents(out);
    return out;
}
