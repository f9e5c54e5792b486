#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

// The rows of a till's cash session: its opening in caixa and the cash put into or taken out of the drawer.
// Who opens, the till and the working date come from the run's state (operator, settings, WorkDate).

// A new session of this till for the working date with its opening float; returns its number, taken from
// the server-wide allocator. Throws DbError.
// The refusal of a sale, settlement or cash movement whose session is no longer there to take it (closed
// meanwhile at another workstation of the till, or in the back office). Nothing was written.
class CashSessionClosed : public DbError
{
public:
    CashSessionClosed();
};

// Inside the transaction that files something under the session (idcx, day): holds its caixa row shared until
// the commit, so a closing waits for what is being filed and what comes after it waits for the closing; throws
// CashSessionClosed when the row is gone or, with `mustBeOpen` ("Utilizar sessoes"), closed.
void HoldCashSession(const Db& db, int idcx, const QDate& day, bool mustBeOpen);

int OpenNewCashSession(const Db& db, Money openingFloat, const QDateTime& now);
// Opening again while the till has its session: the row takes the new moment, operator and float. With
// "Utilizar sessoes", a session closed meanwhile is left as its closing counted it (CashSessionClosed).
void ReopenCashSession(const Db& db, int idcx, Money openingFloat, const QDateTime& now);

struct CashMovement
{
    bool in = false; // cash put in; otherwise taken out
    Money amount;    // positive both ways
    QString description;
};

// Writes the movement under the session `idcx`, by the current operator on the working date, in a transaction
// that holds the session open (CashSessionClosed when it no longer takes movements).
void RecordCashMovement(const Db& db, const CashMovement& m, int idcx, const QDateTime& now);
// The movement's slip: drawer kick, direction, moment, description, amount and operator.
QStringList CashMovementSlip(const CashMovement& m, const QString& operatorName, const QDateTime& now);
