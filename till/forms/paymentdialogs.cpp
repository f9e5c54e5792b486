#include "till/forms/paymentdialogs.h"

#include "app/globals.h"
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
#include "till/sale.h"

#include <memory>

namespace {
// The customer and vehicle dialogs answer in types; the payment still reads them from the sale.
bool takeCustomer(const std::optional<DocumentCustomer>& c)
{
    if (c)
        sale().setCustomer(*c);
    return c.has_value();
}
} // namespace

bool PaymentWindows::runDialog(Dialog dialog)
{
    std::unique_ptr<QDialog> d;
    switch (dialog) {
    case Dialog::Cash:
        d = std::make_unique<Tpagnum>(m_parent);
        break;
    case Dialog::CashConfirm:
        d = std::make_unique<Tpagnum2>(m_parent);
        break;
    case Dialog::Cheque:
        d = std::make_unique<Tpagcheque>(m_parent);
        break;
    case Dialog::DebitCard:
        d = std::make_unique<Tpagdebito>(m_parent);
        break;
    case Dialog::CreditCard:
        d = std::make_unique<Tpagcredito>(m_parent);
        break;
    case Dialog::InternalConsumption:
        d = std::make_unique<TpagCI>(m_parent);
        break;
    case Dialog::CreditNotes:
        d = std::make_unique<Tpagncr>(m_parent);
        break;
    case Dialog::Split:
        d = std::make_unique<Tpagdesdobrado>(m_parent);
        break;
    case Dialog::CustomerList:
        return takeCustomer(askModal<Tsrxclitouch>(m_parent));
    case Dialog::CustomerData:
        return takeCustomer(askModal<Tdadoscliente>(m_parent));
    case Dialog::Vehicle:
        if (const auto plate = askModal<Tselviat>(m_parent, sale().DocCustomerCode)) {
            sale().SaleVehicle = *plate;
            return true;
        }
        return false;
    case Dialog::CreditNoteValue:
        d = std::make_unique<TvalorNC>(m_parent);
        break;
    case Dialog::CreditNotePercent:
        d = std::make_unique<TpercentagemNC>(m_parent);
        break;
    case Dialog::Confirm:
        return askModal<Tcleanconfirm>(m_parent, sale().DialogPrompt);
    }
    run().DialogOk = false;
    d->exec();
    return run().DialogOk;
}
