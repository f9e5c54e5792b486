#pragma once

#include "app/report/reportformat.h"
#include "backoffice/salelistings.h"
#include "till/cashclosing.h"

#include <string>

// The figures of a day as the money views read them (both closings of one session, the cash query, the totals by
// payment type), for comparing a day before and after a later change.
inline std::string MoneyFiguresOf(const Db& db, const QDate& day, int idcx)
{
    QStringList out;
    for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice}) {
        const CashClosingTotals c = CashClosing(db, idcx, day, desk).compute();
        for (const Money m : {c.VD, c.TK, c.FA, c.NC, c.CI, c.Cash, c.Cheques, c.Debit, c.Credit, c.CreditNotes})
            out << m.toPlain(2);
    }
    const CashQueryTotals q = ComputeCashQuery(db, day);
    for (const Money m : {q.VD, q.TK, q.FA, q.RC, q.CI, q.Cash, q.Cheques, q.Debit, q.Credit})
        out << m.toPlain(2);
    const ReportRows byPayment = paymentTotals(db, day, day, 0, 999999);
    for (int i = 0; i < byPayment.rowCount(); ++i)
        out << byPayment.value(i, QStringLiteral("codigo")).toString() + u'=' +
                   ReportFormat::toMoney(byPayment.value(i, QStringLiteral("total")))->toPlain(2);
    return out.join(u' ').toStdString();
}
