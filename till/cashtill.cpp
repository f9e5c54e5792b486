/*
 * Handles the till's cash buttons: opening or modifying the session, cash in and out, the cash
 * query or closing, and the drawer. Each handler checks the operator's rights first, then runs
 * inside the local guarded wrapper, which adds DocFileError to what TillEngine::guarded handles
 * and reports through TillEngine::tell. Answers come from CashHost, and writes go through the
 * cashsession functions and CashClosing. The session number lives in sale().CashSessionId: opening
 * a new session sets it and the other handlers read it.
 */
#include "till/cashtill.h"

#include "app/clock.h"
#include "app/devices/display.h"
#include "app/devices/document.h"
#include "app/devices/printer.h"
#include "app/globals.h"
#include "app/settings.h"
#include "till/cashclosing.h"
#include "till/cashdocument.h"
#include "till/cashsession.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <functional>

namespace {

// Database and document file errors end the handler with their message.
void guarded(TillEngine& till, const std::function<void()>& handler)
{
    // The inner try only adds document file errors. Everything else is left to
    // TillEngine::guarded.
    till.guarded([&] {
        try {
            handler();
        } catch (const DocFileError& e) {
            till.tell(Notice::error(e.message()));
        }
    });
}

} // namespace

CashTill::CashTill(TillEngine& till, CashHost& host, const Db& db) : m_till(till), m_host(host), m_db(db) {}

void CashTill::openCashSession()
{
    // The buttons are disabled without the right; the handlers never trust that alone.
    if (!op().RightManageCash)
        return;
    guarded(m_till, [&] {
        // 0 leads to modifying the open session after confirmation, 1 is refused, and any other
        // value goes on to a new session.
        const int r = m_till.CheckCashSession();
        const bool modify = r == 0;
        if (r == 0) {
            if (!m_host.confirmReopening(QStringLiteral("A sessão já foi aberta!, Carregue em \"OK\" para "
                                                        "modificar ou em \"Cancel\" para sair")))
                return;
        } else if (r == 1) {
            m_till.tell(Notice::error(QStringLiteral("Sessão aberta noutro utilizador!")));
            return;
        }

        m_till.stopLoginTimeout();
        m_till.ttlcd().stop();
        DisplayLine1(QStringLiteral("Abertura de Sessão"));
        DisplayLine2(QStringLiteral("Aguarde..."));
        const std::optional<Money> typed = m_host.askOpeningFloat();
        // Cancelling writes nothing and ends with RecalcTotals, as the successful path also does.
        if (!typed) {
            m_till.RecalcTotals();
            return;
        }

        const Money openingFloat = *typed;
        // modify was fixed before the dialog. If the session was closed meanwhile,
        // ReopenCashSession throws CashSessionClosed, which ends the handler with its message.
        if (modify) {
            ReopenCashSession(m_db, sale().CashSessionId, openingFloat, Clock::now());
            DisplayLine1(QStringLiteral("*** Sessão Aberta ***"));
        } else {
            // Only a new session changes sale().CashSessionId; a reopened session keeps its
            // number.
            sale().CashSessionId = OpenNewCashSession(m_db, openingFloat, Clock::now());
            DisplayLine1(QStringLiteral("*** Caixa Aberta ***"));
        }
        DisplayLine2(QStringLiteral("Bom dia de trabalho"));
        m_till.tell({Notice::Kind::Information, QStringLiteral("A sessão foi aberta, já pode iniciar o movimento"),
                     QStringLiteral("Confirmação")});
        m_till.RecalcTotals();
    });
}

void CashTill::moveCash()
{
    if (!op().RightManageCash)
        return;
    guarded(m_till, [&] {
        m_till.stopLoginTimeout();
        const std::optional<CashMovement> given = m_host.askMovement();
        // The timeout restarts after each dialog, whether or not it was cancelled.
        m_till.RestartLoginTimeout();
        if (!given)
            return;
        CashMovement m = *given;

        const std::optional<QString> description = m_host.askText(
            m.in ? QStringLiteral("Descritivo da entrada de caixa") : QStringLiteral("Descritivo da saida de caixa"));
        m_till.RestartLoginTimeout();
        if (!description)
            return;
        m.description = *description;
        // An empty description is refused after the dialog closes, and nothing is written.
        if (m.description.isEmpty()) {
            m_till.tell(Notice::warning(QStringLiteral("Por favor introduza o descritivo")));
            return;
        }

        // The movement belongs to the session open now, not to whichever one an earlier test found.
        if (!m_till.cashSessionUsable())
            return;
        const QDateTime now = Clock::now();
        // Throws CashSessionClosed when the session no longer takes movements. The slip below is
        // then never printed.
        RecordCashMovement(m_db, m, sale().CashSessionId, now);
        // Recorded: a slip that fails says so, and the operator does not move the cash again.
        try {
            PrintCashDocument(CashMovementSlip(m, op().CurrentOperatorName, now));
        } catch (const DocFileError& e) {
            m_till.tell(Notice::error(
                QStringLiteral("O movimento de caixa foi registado, mas o talão não foi impresso:\n") + e.message()));
        }
    });
}

void CashTill::closeCashSession()
{
    if (!op().RightManageCash)
        return;
    guarded(m_till, [&] {
        m_till.stopLoginTimeout();
        // Only the Cancel branch restarts the timeout here.
        switch (m_host.askManagement()) {
        case CashHost::Choice::Query:
            cashQuery();
            break;
        case CashHost::Choice::Close:
            closeSession();
            break;
        case CashHost::Choice::Cancel:
            m_till.RestartLoginTimeout();
            break;
        }
    });
}

void CashTill::cashQuery()
{
    const QDate day = run().WorkDate;
    // The query is computed from the working date alone, not from this till's session number.
    PrintCashDocument(CashQueryLines(ComputeCashQuery(m_db, day), day, Clock::now()));
}

void CashTill::closeSession()
{
    // Results 1 and 2 are refused with the timeout restarted. Any other value goes on to the
    // closing.
    const int r = m_till.CheckCashSession();
    if (r == 1) {
        m_till.tell(Notice::error(QStringLiteral("A sessão foi aberta por outro utilizador!")));
        m_till.RestartLoginTimeout();
        return;
    }
    if (r == 2) {
        m_till.tell(Notice::error(QStringLiteral("A sessão ainda não foi aberta")));
        m_till.RestartLoginTimeout();
        return;
    }

    // The wait window goes away on every way out, errors included.
    struct WaitWindow
    {
        CashHost& host;
        bool open = true;
        // Idempotent, so the explicit calls before each notice and the destructor on an exception
        // call closeWait at most once.
        void close()
        {
            if (open)
                host.closeWait();
            open = false;
        }
        ~WaitWindow() { close(); }
    } wait{m_host};
    // Shown only after the checks above, so the refusals never open it. ClosingSteps sizes its bar
    // for the steps close reports through the callback.
    m_host.showWait(ClosingSteps);

    const CashClosing closing(m_db, sale().CashSessionId, run().WorkDate, CashDesk::Till);
    // Without sessions a closed session goes on taking the sales and movements of the day: closing it again
    // recomputes its totals from the documents, so the later ones are counted too.
    const CashClosing::WhenClosed again =
        settings().UseCashSessions ? CashClosing::WhenClosed::Refuse : CashClosing::WhenClosed::Recompute;
    // The callback advances the bar once per reported step. An exception from close unwinds
    // through wait's destructor, which closes the window.
    const CashClosing::Result result =
        closing.close(op().CurrentOperatorName, Clock::now(), again, [this] { m_host.stepWait(); });
    // Any result but Closed is reported as either the already-closed message or the not-opened
    // one, after the window is closed.
    if (result != CashClosing::Result::Closed) {
        wait.close();
        m_till.tell(Notice::error(result == CashClosing::Result::AlreadyClosed
                                      ? QStringLiteral("A sessão já foi fechada!")
                                      : QStringLiteral("A sessão ainda não foi aberta")));
        m_till.RestartLoginTimeout();
        return;
    }
    // The notice is built while the wait window is still up. PrintCashClosingTicket is handed to
    // it as a callback, not called here.
    const Notice closed = ClosedSessionNotice([this] { PrintCashClosingTicket(); });
    wait.close();
    m_till.tell(closed);
}

void CashTill::PrintCashClosingTicket()
{
    // A fresh CashClosing for the same session and date reads the stored row. An empty ticket
    // prints nothing.
    const CashClosing closing(m_db, sale().CashSessionId, run().WorkDate, CashDesk::Till);
    const QStringList lines = closing.ticket(settings().ClosingFamily);
    if (!lines.isEmpty())
        PrintCashDocument(lines);
}

void CashTill::openDrawer()
{
    m_till.RestartLoginTimeout();
    // The timeout restarts even when the operator lacks RightOpenDrawer.
    if (op().RightOpenDrawer)
        OpenCashDrawer();
}
