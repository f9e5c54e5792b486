/*
 * Implements PaymentHost by opening one modal dialog per question over m_parent and passing its
 * answer back, mostly through askModal. The dialog that opens depends only on the method and, for
 * askCash and confirmPayment, on their arguments. No state is kept between calls.
 */
#include "till/forms/paymentdialogs.h"

#include "till/forms/cleanconfirm.h"
#include "till/forms/dadoscliente.h"
#include "till/forms/modalanswer.h"
#include "till/forms/pagcheque.h"
#include "till/forms/pagci.h"
#include "till/forms/pagcredito.h"
#include "till/forms/pagdebito.h"
#include "till/forms/pagdesdobrado.h"
#include "till/forms/pagncr.h"
#include "till/forms/pagnum.h"
#include "till/forms/pagnum2.h"
#include "till/forms/percentagemnc.h"
#include "till/forms/selviat.h"
#include "till/forms/srxclitouch.h"
#include "till/forms/valornc.h"

std::optional<CashPayment> PaymentWindows::askCash(Money due, bool countChange)
{
    // countChange chooses the keypad dialog that takes the amount handed over and works out the
    // change; otherwise the dialog that only confirms the total opens.
    return countChange ? askModal<Tpagnum>(m_parent, due) : askModal<Tpagnum2>(m_parent, due);
}

bool PaymentWindows::confirmPayment(Confirmation kind, Money due)
{
    switch (kind) {
    case Confirmation::Cheque:
        return askModal<Tpagcheque>(m_parent, due);
    case Confirmation::DebitCard:
        return askModal<Tpagdebito>(m_parent, due);
    case Confirmation::CreditCard:
        return askModal<Tpagcredito>(m_parent, due);
    case Confirmation::InternalConsumption:
        return askModal<TpagCI>(m_parent, due);
    }
    // Reached only for a Confirmation value outside the four cases, which then counts as not
    // confirmed.
    return false;
}

std::optional<CreditNotesPayment> PaymentWindows::askCreditNotes(Money due)
{
    return askModal<Tpagncr>(m_parent, due);
}

// The split dialog is run directly rather than through askModal, and its answer is returned
// whatever exec() reports.
std::optional<Payment> PaymentWindows::askSplit(Money due)
{
    Tpagdesdobrado d(due, m_parent);
    d.exec();
    return d.answer();
}

std::optional<CreditNoteAmount> PaymentWindows::askCreditNoteValue(Money proposed)
{
    return askModal<TvalorNC>(m_parent, proposed);
}

std::optional<CreditNoteAmount> PaymentWindows::askCreditNotePercent(Money proposed)
{
    // TpercentagemNC clamps the proposal's units to 0..99 before it is shown.
    return askModal<TpercentagemNC>(m_parent, proposed);
}

bool PaymentWindows::confirm(const QString& question)
{
    return askModal<Tcleanconfirm>(m_parent, question);
}

std::optional<DocumentCustomer> PaymentWindows::pickCustomer()
{
    return askModal<Tsrxclitouch>(m_parent);
}

std::optional<DocumentCustomer> PaymentWindows::askCustomerData()
{
    return askModal<Tdadoscliente>(m_parent);
}

std::optional<QString> PaymentWindows::askVehicle(int customer)
{
    return askModal<Tselviat>(m_parent, customer);
}
