#pragma once

#include "app/db.h"
#include "till/cashsession.h"

#include <QString>

#include <optional>

class TillEngine;

// What the cash buttons ask of the sales screen: their modal dialogs and the closing's wait window.
// The sales screen implements it with windows; tests with scripted answers.
class CashHost
{
public:
    // What the cash management dialog answers.
    enum class Choice { Cancel, Query, Close };

    virtual ~CashHost() = default;
    // Tsaldoinicial: the opening float (0.00 is one), nothing when cancelled.
    virtual std::optional<Money> askOpeningFloat() = 0;
    // Tsaidacaixa: the direction and amount of a movement, without its description.
    virtual std::optional<CashMovement> askMovement() = 0;
    // Tconsultacaixa, its "Consulta Caixa" enabled by RightManageCash.
    virtual Choice askManagement() = 0;
    // The till's session is open already: OK modifies it, Cancel leaves it (a warning box asking the question).
    virtual bool confirmReopening(const QString& question) = 0;
    // Talphapad under the title: a text, nothing when cancelled.
    virtual std::optional<QString> askText(const QString& title) = 0;

    // The wait window of the closing, its progress bar advanced once per step.
    virtual void showWait(int steps) { Q_UNUSED(steps); }
    virtual void stepWait() {}
    virtual void closeWait() {}
};

// The cash buttons of the sales screen: open the session, cash in and out, the cash query or the closing,
// and the drawer. Each handler tells its own errors through the till.
class CashTill
{
public:
    CashTill(TillEngine& till, CashHost& host, const Db& db = Db(QStringLiteral("cn")));

    // "Abrir Sessão": a new session with its float, or the till's session changed.
    void openCashSession();
    // "Mov. Caixa": cash put in or taken out, filed under the session open now, with its slip.
    void moveCash();
    // "Fechar Sessão": the cash query of the day or the closing of the till's session.
    void closeCashSession();
    // "Gaveta": opens the drawer for an operator who may.
    void openDrawer();

    // Prints the closing ticket of the till's session from its stored row.
    void PrintCashClosingTicket();

    // Steps of the closing's progress bar.
    static constexpr int ClosingSteps = 9;

private:
    void cashQuery();
    void closeSession();

    TillEngine& m_till;
    CashHost& m_host;
    Db m_db;
};
