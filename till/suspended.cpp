#include "till/suspended.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/globals.h"
#include "till/recording.h"
#include "till/sale.h"
#include "till/saledata.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

#include <algorithm>

namespace {

// The columns a parked line keeps, the same on both sides: a credit note's line keeps the sale it follows and the
// customer it was keyed for.
const QString LineColumns = QStringLiteral("codigo, descricao, qtd, valor, iva, preco, desconto, preco2, unid1, unid2, "
                                           "qtd2, comentario, tamcor, tamanho, cor, pr1, pr2, pr3, empid, edicoes, "
                                           "edicao, dcomercial, origemdoc, origemnum, origemcli, origemnome");

} // namespace

SuspendedSales::SuspendedSales(const Db& db) : m_db(db) {}

std::optional<int> SuspendedSales::park(int session, int operatorId, Money total, Money commercialDiscount,
                                        const QList<int>& shown)
{
    Transaction t(m_db);
    const int id = m_db.scalar(QStringLiteral("INSERT INTO suspenso (empid, datahora, valor, dcomercial) "
                                              "VALUES (?, ?, ?, ?) RETURNING id"),
                               {operatorId, Clock::now(), total.toVariant(), commercialDiscount.toVariant()})
                       .toInt();
    // The lines leave the session with the commit, so a link lost afterwards cannot have them parked twice. Only the
    // lines shown go to the parked sale: any other line of the session is one the screen never showed, no sale's, and
    // goes.
    const int lines = m_db.exec(
        QStringLiteral("WITH gone AS (DELETE FROM consumo WHERE sessao = ? RETURNING *), n AS (DELETE FROM ncpag "
                       "WHERE sessao = ? AND doc IS NULL) INSERT INTO suspext (id, %1) SELECT ?, %1 FROM gone WHERE "
                       "gone.id = ANY(?::int[]) ORDER BY gone.id")
            .arg(LineColumns),
        {session, session, id, IdArray(shown)});
    if (lines == 0)
        return std::nullopt; // rolled back: nothing is parked
    // Some of the lines shown are gone: the parked sale would not be the one its total says.
    if (lines != shown.size())
        throw SaleNotAsShown();
    t.commit();
    return id;
}

QList<SuspendedSales::Parked> SuspendedSales::list(int operatorId) const
{
    QList<Parked> out;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral("SELECT id, datahora, valor, dcomercial FROM suspenso WHERE empid = ? ORDER BY id"),
                   {operatorId})) {
        const DbRow row(r);
        out << Parked{row.toInt(QStringLiteral("id")), row.value(QStringLiteral("datahora")).toDateTime(),
                      row.toMoney(QStringLiteral("valor")), row.toMoney(QStringLiteral("dcomercial"))};
    }
    return out;
}

std::optional<RecoveredSale> SuspendedSales::recover(int id, int session)
{
    Transaction t(m_db);
    // Only into an empty sale: a recovery whose lines the screen never read back is not joined by another.
    if (m_db.scalar(QStringLiteral("SELECT 1 FROM consumo WHERE sessao = ? AND suspenso IS NOT NULL LIMIT 1"),
                    {session})
            .isValid())
        throw SaleInProgress();
    // Deleting the parked sale claims it: a second till waits for this one and then finds nothing.
    const QList<QSqlRecord> claimed =
        m_db.rows(QStringLiteral("DELETE FROM suspenso WHERE id = ? RETURNING dcomercial"), {id});
    if (claimed.isEmpty())
        return std::nullopt;
    RecoveredSale back;
    back.discount = DbRow(claimed.first()).toMoney(QStringLiteral("dcomercial"));
    // Any other line of the session is one the screen never showed (an insert whose answer the link lost): no sale's.
    m_db.exec(QStringLiteral("DELETE FROM consumo WHERE sessao = ?"), {session});
    // The lines come back with the statement that writes them: the screen shows them from its answer, with nothing more
    // to read once the recovery is committed.
    back.lines = m_db.rows(QStringLiteral("INSERT INTO consumo (sessao, suspenso, %1) SELECT ?, ?, %1 FROM suspext "
                                          "WHERE id = ? ORDER BY idx RETURNING *")
                               .arg(LineColumns),
                           {session, id, id});
    std::sort(back.lines.begin(), back.lines.end(), [](const QSqlRecord& a, const QSqlRecord& b) {
        return a.value(QStringLiteral("id")).toInt() < b.value(QStringLiteral("id")).toInt();
    });
    m_db.exec(QStringLiteral("DELETE FROM suspext WHERE id = ?"), {id});
    t.commit();
    return back;
}

SaleInProgress::SaleInProgress()
    : DbError(
          QStringLiteral("Já há uma venda em curso: termine-a ou suspenda-a antes de recuperar uma venda suspensa."))
{
}

QString TotalButtonCaption(Money commercialDiscount)
{
    if (commercialDiscount.isZero())
        return QStringLiteral("TOTAL");
    return GeneralNumber(commercialDiscount) + QStringLiteral(" %");
}

TillSuspension::TillSuspension(TillEngine& till, TillHost& screen, const Db& db)
    : m_till(till), m_screen(screen), m_db(db)
{
    m_display = WriteCustomerDisplay;
}

void TillSuspension::display(int line, const QString& text)
{
    if (m_display)
        m_display(line, text);
}

void TillSuspension::suspendSale()
{
    m_till.guarded([this] {
        if (!m_till.hasLines()) {
            m_till.tell(Notice::warning(QStringLiteral("Não há nenhuma venda em curso para suspender.")));
            return;
        }
        m_till.stopLoginTimeout();
        m_till.ttlcd().stop();
        display(1, QStringLiteral("Suspender venda"));
        display(2, QStringLiteral("Em confirmacao..."));
        if (!m_screen.confirm(QStringLiteral("DESEJA REALMENTE SUSPENDER A VENDA?"))) {
            m_till.RecalcTotals();
            return;
        }
        const TillSale& s = sale();
        if (!SuspendedSales(m_db).park(run().SessionId, op().CurrentOperatorId, s.TillTotal, s.CommercialDiscount,
                                       m_till.lineIds())) {
            // Its lines already left the session (parked or recorded before a link was lost): show what is there.
            m_till.tell(Notice::warning(QStringLiteral("Esta venda já não está no servidor: foi suspensa ou "
                                                       "registada antes de a ligação cair.")));
            m_till.refreshLines();
            m_till.RecalcTotals();
            return;
        }
        display(2, QStringLiteral("Venda suspensa..."));
        m_till.ClearSale();
    });
}

void TillSuspension::recallSuspendedSale()
{
    m_till.guarded([this] {
        // A parked sale comes back only into an empty sale: its lines would mix with those keyed.
        if (m_till.hasLines()) {
            m_till.tell(Notice::warning(QStringLiteral(
                "Já há uma venda em curso: termine-a ou suspenda-a antes de recuperar uma venda suspensa.")));
            return;
        }
        m_till.stopLoginTimeout();
        m_till.ttlcd().stop();
        display(1, QStringLiteral("Recuperar venda"));
        display(2, QStringLiteral("Em seleccao..."));
        if (const std::optional<RecoveredSale> back = m_screen.recoverParkedSale()) {
            sale().CommercialDiscount = back->discount;
            m_screen.showTotalButton(TotalButtonCaption(back->discount));
            m_till.showRecovered(back->lines);
            return;
        }
        // A recovery that went in but whose answer was never heard; no other line of the session.
        m_till.showRecalledLines();
        m_till.RecalcTotals();
    });
}
