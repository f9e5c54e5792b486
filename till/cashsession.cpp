#include "till/cashsession.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "till/cashclosing.h"
#include "till/cashdocument.h"

int OpenNewCashSession(const Db& db, Money openingFloat, const QDateTime& now)
{
    const int idcx = dm->NextIdxServer();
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
    db.exec(QStringLiteral("UPDATE caixa SET dataopen = ?, opencx = ?, saldoinicial = ?, empid = ?, caixa = ? "
                           "WHERE idcx = ?"),
            {now, op().CurrentOperatorName, openingFloat.toVariant(), op().CurrentOperatorId, settings().StationNumber,
             idcx});
}

void RecordCashMovement(const Db& db, const CashMovement& m, int idcx, const QDateTime& now)
{
    const QString table = m.in ? QStringLiteral("entradascaixa") : QStringLiteral("saidascaixa");
    db.exec(
        QStringLiteral("INSERT INTO ") + table +
            QStringLiteral(" (data, valor, descricao, empid, empnome, datahora, idcx) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {run().WorkDate, m.amount.toVariant(), m.description, op().CurrentOperatorId, op().CurrentOperatorName, now,
         idcx});
}

QStringList CashMovementSlip(const CashMovement& m, const QString& operatorName, const QDateTime& now)
{
    QStringList l;
    l << CashDoc::OpenDrawer << (m.in ? QStringLiteral("ENTRADA DE CAIXA") : QStringLiteral("SAIDA DE CAIXA"))
      << now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << CashDoc::Separator << QStringLiteral("DESCRICAO:")
      << CashDoc::text(m.description) << CashDoc::Separator << QStringLiteral("VALOR: ") + CashAmountText(m.amount)
      << CashDoc::Separator << QStringLiteral("Efectuado por: ") + operatorName << QString() << QString() << QString()
      << QString() << CashDoc::Cut;
    return l;
}
