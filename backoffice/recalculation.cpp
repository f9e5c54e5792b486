/*
 * Recomputes stored figures of one day's sales documents, each routine inside its own Transaction
 * whose commit comes last, so a throw skips it. RecalculateDayTotals does all its work in one SQL
 * statement of chained CTEs: it sums the lines per document, locks the day's documents, rewrites
 * their totals and owed amounts, moves customer debts by the change, and returns a customer whose
 * debt row took nothing. RecalculateDayCreditNotes walks the day's credit notes one by one, gives
 * a line to each that has none, and negates the positive ones.
 */
#include "backoffice/recalculation.h"

#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/money.h"
#include "app/paymentkind.h"
#include "masterdata/customers.h"

#include <QSqlRecord>

// s sums vendas per document of the day; o joins those sums to the locked documents and computes
// delta = new total less stored total (a missing total counts 0). MATERIALIZED keeps one row set
// for both u and x. u writes total and liquido, and adds delta to deve only where owes holds. x
// adds up the deltas per customer of owing, non-cancelled documents; moved applies each non-zero
// sum to clientes. Example: stored 10.00, lines now 12.50 gives delta 2.50, so both deve and
// valordivida rise by 2.50. A document with no lines is absent from s and is left untouched.
void RecalculateDayTotals(const Db& db, const QDate& day)
{
    // What an unpaid document on a customer's account still owes, and the customer's debt while it is not
    // cancelled, follow its new total. "owes" is the rule of OwedOnAccount.
    Transaction t(db);
    // A debt change that no customer's row took is refused with the day: one gone was removed outside the program.
    const QVariant gone = db.scalar(
        QStringLiteral(
            "WITH s AS (SELECT v.numero, v.doc, SUM(v.total) AS total, SUM(v.valor) AS liquido FROM vendas v "
            "JOIN documentos x ON x.numero = v.numero AND x.doc = v.doc WHERE x.data = ? GROUP BY v.numero, v.doc), "
            "o AS MATERIALIZED (SELECT d.numero, d.doc, d.cliente, d.anulado, s.total, s.liquido, "
            "s.total - COALESCE(d.total, 0) AS delta, (d.pago = 0 AND d.cliente > 1 AND d.pagamento <> ? "
            "AND d.doc IN (?, ?, ?)) AS owes FROM documentos d JOIN s ON d.numero = s.numero AND "
            "d.doc = s.doc WHERE d.data = ? ORDER BY d.doc, d.numero FOR UPDATE OF d), "
            "u AS (UPDATE documentos d SET total = o.total, liquido = o.liquido, "
            "deve = CASE WHEN o.owes THEN COALESCE(d.deve, 0) + o.delta ELSE d.deve END "
            "FROM o WHERE d.data = ? AND d.numero = o.numero AND d.doc = o.doc), "
            "x AS (SELECT cliente, SUM(delta) AS delta FROM o WHERE owes AND anulado = 0 GROUP BY cliente), "
            "moved AS (UPDATE clientes c SET valordivida = COALESCE(c.valordivida, 0) + x.delta FROM x "
            "WHERE c.codigo = x.cliente AND x.delta <> 0 RETURNING c.codigo) "
            "SELECT MIN(x.cliente) FROM x WHERE x.delta <> 0 AND x.cliente NOT IN (SELECT codigo FROM moved)"),
        {day, PaymentKind::InternalConsumption.toSql(), DocKind::Ticket.code(), DocKind::CashSale.code(),
         DocKind::Invoice.code(), day, day});
    // A non-null result is the lowest customer code with a non-zero change that matched no
    // clientes row; throwing here skips the commit, so none of the statement's updates are
    // committed.
    if (!gone.isNull())
        throw DbError(Customers::GoneRefusal(gone.toInt()) +
                      QStringLiteral(" Os totais do dia %1 não foram recalculados.")
                          .arg(day.toString(QStringLiteral("dd/MM/yyyy"))));
    // Reached only when every debt change found its customer.
    t.commit();
}

// For each credit note of the day: it gets a line first if it has none, then a positive total is
// negated on the lines and on the document, in that order.
void RecalculateDayCreditNotes(const Db& db, const QDate& day, int rate)
{
    Transaction t(db);
    const QString ncCode = DocKind::CreditNote.code();
    // FOR UPDATE locks the day's credit notes until the commit.
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT numero, total, emp, data FROM documentos "
                                                        "WHERE data = ? AND doc = ? FOR UPDATE"),
                                         {day, ncCode})) {
        const DbRow nc(rec);
        const int numero = nc.toInt(QStringLiteral("numero"));
        const Money total = nc.toMoney(QStringLiteral("total"));
        // A line count above zero means the note already has lines and gets none added.
        const bool hasLines =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE numero = ? AND doc = ?"), {numero, ncCode})
                .toInt() > 0;
        if (!hasLines) {
            // Net value backs the VAT out of the total: total × 100 / (rate + 100); at rate 23 a
            // total of 12.30 gives 12.30 × 100 / 123 = 10.00.
            const Money net = Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
            // The added line has product code 0, quantity 1, unit price and total equal to the
            // whole document total and valor the net; it is inserted before the sign change below,
            // so a positive note's new line is negated together with the rest.
            db.exec(
                QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, "
                               "desconto, total, unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, "
                               "dcomercial, qtdstock) VALUES (?, ?, ?, 0, 'Nota de crédito', ?, 1, ?, ?, 0, ?, 0, 0, "
                               "0, '', 0, 0, ?, 0, 0, 0)"),
                {nc.value(QStringLiteral("data")), numero, ncCode, rate, total.toVariant(), net.toVariant(),
                 total.toVariant(), nc.toInt(QStringLiteral("emp"))});
        }
        // Only a total above zero is flipped; zero or already negative totals stay, so running the
        // same day again changes nothing more, as the note now has lines and a negative total.
        if (total > Money()) {
            // Quantities, net values and totals change sign on every line of the note, and all
            // three discount fields are cleared.
            db.exec(QStringLiteral("UPDATE vendas SET qtd = -qtd, valor = -valor, total = -total, desconto = 0, "
                                   "dpercent = 0, dcomercial = 0 WHERE numero = ? AND doc = ?"),
                    {numero, ncCode});
            // The document's total and liquido are negated to match its lines.
            db.exec(QStringLiteral("UPDATE documentos SET total = -total, liquido = -liquido "
                                   "WHERE numero = ? AND doc = ?"),
                    {numero, ncCode});
        }
    }
    t.commit();
}
