/*
 * Rewrites the shown lines of a sale in consumo when the "TOTAL" key is used.
 * TillTotalChange::changeTotal asks the screen for either a percent or a new total. It then calls
 * ApplyPercent or ApplyNewTotal on the session's shown line ids. Finally it updates the button
 * caption, the customer display and the line list, and recalculates the till's totals from the
 * rewritten rows.
 */
#include "till/saletotal.h"

#include "app/dbrow.h"
#include "app/globals.h"
#include "till/sale.h"
#include "till/saledata.h"
#include "till/suspended.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

namespace {

// 100 as Money, the base of both kinds of percentage.
const Money TotalHundred = Money::fromUnits(100);

} // namespace

void SaleTotal::ApplyPercent(const Db& db, int session, const QList<int>& shown, Money percent)
{
    Transaction t(db);
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT id, qtd, preco, desconto FROM consumo WHERE sessao = ? "
                                                      "AND id = ANY(?::int[]) ORDER BY id"),
                                       {session, IdArray(shown)})) {
        const DbRow line(r);
        const Money qtd = line.toMoney(QStringLiteral("qtd"));
        const Money preco = line.toMoney(QStringLiteral("preco"));
        const Money desconto = line.toMoney(QStringLiteral("desconto"));
        // One rounding, at the end: qtd x preco x (100 - d) x (100 - p) / 100^2.
        const __int128 num =
            __int128(qtd.raw()) * preco.raw() * (TotalHundred - desconto).raw() * (TotalHundred - percent).raw();
        // Each raw value carries Money::Scale, so the divisor holds four of them and 100 twice.
        // Example: qtd 2, preco 10, desconto 10 and percent 5 give 2 x 10 x 90 x 95 / 10000 =
        // 17.10. The value is built from preco and desconto, not from the current valor, so a
        // second percent replaces the first instead of stacking on it.
        const Money valor =
            Money::fromRatio(num, __int128(Money::Scale) * Money::Scale * Money::Scale * Money::Scale * 100 * 100);
        db.exec(QStringLiteral("UPDATE consumo SET valor = ?, dcomercial = ? WHERE id = ?"),
                {valor.toVariant(), percent.toVariant(), line.value(QStringLiteral("id"))});
    }
    t.commit();
}

bool SaleTotal::ApplyNewTotal(const Db& db, int session, const QList<int>& shown, Money tillTotal, Money newTotal)
{
    // Checked before the transaction opens, so a zero total writes nothing.
    if (tillTotal.isZero())
        return false;
    Transaction t(db);
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT id, qtd, valor, COALESCE(preco2, 0) AS preco2, preco "
                                "FROM consumo WHERE sessao = ? AND id = ANY(?::int[]) ORDER BY id"),
                 {session, IdArray(shown)})) {
        const DbRow line(r);
        const Money qtd = line.toMoney(QStringLiteral("qtd"));
        // Example: with a till total of 50 and a new total of 40, a line of 20 becomes 16, and its
        // preco2 is scaled the same way.
        const Money valor = Money::mulDiv(line.toMoney(QStringLiteral("valor")), newTotal, tillTotal);
        const Money preco2 = Money::mulDiv(line.toMoney(QStringLiteral("preco2")), newTotal, tillTotal);
        const Money preco = qtd.isZero() ? line.toMoney(QStringLiteral("preco")) : Money::div(preco2, qtd);
        db.exec(QStringLiteral("UPDATE consumo SET valor = ?, preco2 = ?, preco = ?, dcomercial = 0 WHERE id = ?"),
                {valor.toVariant(), preco2.toVariant(), preco.toVariant(), line.value(QStringLiteral("id"))});
    }
    t.commit();
    return true;
}

TillTotalChange::TillTotalChange(TillEngine& till, TillHost& screen, const Db& db)
    : m_till(till), m_screen(screen), m_db(db)
{
    // The customer display is the default; setDisplayWriter can replace it, and display skips an
    // empty writer.
    m_display = WriteCustomerDisplay;
}

void TillTotalChange::display(int line, const QString& text)
{
    if (m_display)
        m_display(line, text);
}

void TillTotalChange::changeTotal()
{
    m_till.guarded([this] {
        if (!op().RightChangePrice || !m_till.hasLines())
            return;
        TillSale& s = sale();
        m_till.stopLoginTimeout();
        m_till.ttlcd().stop();
        Money total = s.TillTotal;
        display(1, QStringLiteral("Alterar Total"));
        display(2, QString());
        const std::optional<TotalChange> change = m_screen.askTotalChange();
        // Given up: no line is written, and the totals are only recalculated.
        if (!change) {
            m_till.RecalcTotals();
            return;
        }
        // Taken before the rewrite so that refreshLines can put the cursor back on the same line.
        const int focus = m_till.currentLineId();
        if (change->percent) {
            // Example: a total of 80 with 10 percent shows 72.
            total = Money::mulDiv(total, TotalHundred - change->value, TotalHundred);
            SaleTotal::ApplyPercent(m_db, run().SessionId, m_till.lineIds(), change->value);
            s.CommercialDiscount = change->value;
        } else {
            if (!SaleTotal::ApplyNewTotal(m_db, run().SessionId, m_till.lineIds(), s.TillTotal, change->value)) {
                m_till.tell(
                    Notice::error(QStringLiteral("Não é possível alterar o total de uma venda de valor zero!")));
                m_till.RecalcTotals();
                return;
            }
            total = change->value;
            // A new total sets dcomercial to 0 on every line, so the button is left with no
            // percent to show.
            s.CommercialDiscount = Money();
        }
        m_screen.showTotalButton(TotalButtonCaption(s.CommercialDiscount));
        display(2, QStringLiteral("Total: ") + DisplayAmount(total));
        m_till.refreshLines(focus);
        // TillTotal follows the rewritten rows only from here, through RecalcTotals.
        m_till.RecalcTotals();
    });
}
