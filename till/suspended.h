#pragma once

#include "app/db.h"
#include "app/money.h"
#include "till/tillhost.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

class TillEngine;
class TillHost;

// A parked sale is taken back only into an empty sale.
class SaleInProgress : public DbError
{
public:
    SaleInProgress();
};

// Sales parked by an operator ("Suspender") and taken back later on any till ("Recuperar"): one suspenso
// row with its lines in suspext.
class SuspendedSales
{
public:
    struct Parked
    {
        int id = 0;
        QDateTime datahora;
        Money valor;
        Money dcomercial;
    };

    explicit SuspendedSales(const Db& db = Db(QStringLiteral("cn")));

    // Parks the lines `shown` (the sale on the screen) in one transaction and empties the session; returns the parked
    // sale's id, or nothing (and nothing parked) when none of them is left. Throws SaleNotAsShown, having changed
    // nothing, when only some are.
    std::optional<int> park(int session, int operatorId, Money total, Money commercialDiscount,
                            const QList<int>& shown);
    // The operator's parked sales, oldest first.
    QList<Parked> list(int operatorId) const;
    // Claims the parked sale and copies its lines into the session, in one transaction, in place of any line the
    // screen never showed; its commercial discount and the lines as written, or nothing when another till took it
    // first. Throws SaleInProgress, having changed nothing, when the session holds the lines of a recovery already.
    std::optional<RecoveredSale> recover(int id, int session);

private:
    Db m_db;
};

// The sales screen's "Suspender" and "Recuperar".
class TillSuspension
{
public:
    // The list of parked sales and the confirmation are the screen's.
    using DisplayWriter = std::function<void(int line, const QString& text)>;

    TillSuspension(TillEngine& till, TillHost& screen, const Db& db = Db(QStringLiteral("cn")));
    void setDisplayWriter(DisplayWriter writer) { m_display = std::move(writer); }

    void suspendSale();
    void recallSuspendedSale();

private:
    void display(int line, const QString& text);

    TillEngine& m_till;
    TillHost& m_screen;
    DisplayWriter m_display;
    Db m_db;
};

// The caption of "TOTAL" for a commercial discount: "5 %", or "TOTAL" without one.
QString TotalButtonCaption(Money commercialDiscount);
