/*
 * Writes the caixa row of a till's cash session and the cash movements filed under it, and builds
 * a movement's slip. HoldCashSession takes a shared lock on the session row inside a caller's
 * transaction. RecordCashMovement opens that transaction itself, so the check and the insert
 * commit together. OpenNewCashSession inserts a fresh open row, and ReopenCashSession updates an
 * existing row in place, refusing when no row matches its conditions.
 */
#include "till/cashsession.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "till/cashclosing.h"
#include "till/cashdocument.h"

CashSessionClosed::CashSessionClosed() : DbError(QStringLiteral("Falta abrir a sessão!")) {}

void HoldCashSession(const Db& db, int idcx, const QDate& day, bool mustBeOpen)
{
    // FOR SHARE keeps other transactions from changing the row until this one ends. An absent row
    // gives an invalid QVariant.
    const QVariant status =
        db.scalar(QStringLiteral("SELECT status FROM caixa WHERE idcx = ? AND data = ? FOR SHARE"), {idcx, day});
    // Status 1 is what OpenNewCashSession writes for an open session. With mustBeOpen off, any
    // existing row passes whatever its status.
    if (!status.isValid() || (mustBeOpen && status.toInt() != 1))
        throw CashSessionClosed();
}

int OpenNewCashSession(const Db& db, Money openingFloat, const QDateTime& now)
{
    // The number is taken before the insert, written into the row's idcx column and then returned
    // as the session's number.
    const int idcx = dm->NextIdxServer();
    // One zero Money value fills every running-total column of the new session.
    const QVariant zero = Money().toVariant();
    // An open session carries a placeholder closing date.
    db.exec(QStringLiteral("INSERT INTO caixa (data, dataopen, opencx, dataclose, closecx, saldoinicial, saldofinal, "
                           "saidascx, VD, TK, CC, CI, NC, movimento, num, chq, deb, crd, ncr, entradascx, idcx, "
                           "caixa, empid, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, 1)"),
            {run().WorkDate,
             now,
             op().CurrentOperatorName,
             QDateTime(QDate(2099, 12, 31), QTime(0, 0)),
             QString(""),
             openingFloat.toVariant(),
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             zero,
             idcx,
             settings().StationNumber,
             op().CurrentOperatorId});
    return idcx;
}

void ReopenCashSession(const Db& db, int idcx, Money openingFloat, const QDateTime& now)
{
    // A closing stored the float it counted: with sessions, one closed meanwhile keeps it.
    const bool mustBeOpen = settings().UseCashSessions;
    // The mode is bound as 0 or 1, so one statement serves both: with 0 the status test is
    // bypassed and any row with that idcx is updated. A count of 0 means no row matched, e.g. an
    // unknown idcx, or a status other than 1 with sessions on.
    if (db.exec(QStringLiteral("UPDATE caixa SET dataopen = ?, opencx = ?, saldoinicial = ?, empid = ?, caixa = ? "
                               "WHERE idcx = ? AND (status = 1 OR ? = 0)"),
                {now, op().CurrentOperatorName, openingFloat.toVariant(), op().CurrentOperatorId,
                 settings().StationNumber, idcx, mustBeOpen ? 1 : 0}) == 0)
        throw CashSessionClosed();
}

void RecordCashMovement(const Db& db, const CashMovement& m, int idcx, const QDateTime& now)
{
    // The table name is one of two literals, never user text, before it is joined into the SQL.
    // Both tables take the same columns.
    const QString table = m.in ? QStringLiteral("entradascaixa") : QStringLiteral("saidascaixa");
    Transaction t(db);
    // Checked inside the transaction, so the shared hold lasts until the commit. A throw here
    // comes before the insert.
    HoldCashSession(db, idcx, run().WorkDate, settings().UseCashSessions);
    db.exec(
        QStringLiteral("INSERT INTO ") + table +
            QStringLiteral(" (data, valor, descricao, empid, empnome, datahora, idcx) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {run().WorkDate, m.amount.toVariant(), m.description, op().CurrentOperatorId, op().CurrentOperatorName, now,
         idcx});
    t.commit();
}

QStringList CashMovementSlip(const CashMovement& m, const QString& operatorName, const QDateTime& now)
{
    QStringList l;
    // The description goes through CashDoc::text, so a description that reads like a mark is
    // printed rather than acted on.
    l << CashDoc::OpenDrawer << (m.in ? QStringLiteral("ENTRADA DE CAIXA") : QStringLiteral("SAIDA DE CAIXA"))
      << now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << CashDoc::Separator << QStringLiteral("DESCRICAO:")
      << CashDoc::text(m.description) << CashDoc::Separator << QStringLiteral("VALOR: ") + CashAmountText(m.amount)
      << CashDoc::Separator << QStringLiteral("Efectuado por: ") + operatorName << QString() << QString() << QString()
      << QString() << CashDoc::Cut;
    return l;
}
