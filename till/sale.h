#pragma once

#include "app/dockind.h"
#include "app/money.h"
#include "till/documentcustomer.h"

#include <QString>

// The sale in progress at this till, shared by the sales screen and the logic it drives. The dialogs answer
// through the till's hosts; what still passes through here is said beside it.
struct TillSale
{
    // --- the sale ---
    Money TillTotal;                          // sum of consumo.valor of the session; written only by RecalcTotals
    qint64 TillArticleCount = 0;              // whole quantities add themselves, fractional ones add 1
    DocKind CurrentDocType = DocKind::Ticket; // a ticket, cash sale, invoice or credit note
    int DocumentMode = 0;                     // 0 ticket, 1 cash sale (key Insert)
    int DocCustomerCode = -1;                 // 0 none, 1 typed by hand, > 1 a row of clientes
    QString DocCustomerName;
    QString DocCustomerAddress;
    QString DocCustomerTaxNo;
    Money CommercialDiscount; // percent over the whole sale
    QString SaleVehicle;
    bool AddingLine = false; // a line is being written: further product entry does nothing
    int CashSessionId = 0;   // caixa.idcx, set by CheckCashSession
    // Print this sale's document. The flag itself is the document routines' own (settings().PrintEnabled,
    // which DocPrint reads): the paper toggle and the resets of the sale reach it under this name, so the
    // till has one flag, not two.
    struct PrintFlag
    {
        PrintFlag() = default;
        PrintFlag(const PrintFlag&) {} // copying a sale state copies no flag
        PrintFlag& operator=(const PrintFlag&) { return *this; }
        PrintFlag& operator=(bool on);
        operator bool() const;
    } PrintEnabled;

    // --- the scale's last reading ---
    double ScaleWeight = 0;  // kilograms, 0 when there is none
    QString ScaleWeightText; // with ".", right-aligned in 9 characters

    // --- credit notes issued ---
    Money NewCreditNoteValue;   // the value of the credit note issued without lines, which its document prints
    Money NewCreditNotePercent; // the discount of the last credit note for the next purchase, offered again

    // The document names this customer.
    void setCustomer(const DocumentCustomer& c)
    {
        DocCustomerCode = c.code;
        DocCustomerName = c.name;
        DocCustomerAddress = c.address;
        DocCustomerTaxNo = c.taxNo;
    }

    // Per-sale amounts and texts that ClearSale and ClearSaleLines reset.
    void resetPerSale()
    {
        NewCreditNoteValue = Money();
        CommercialDiscount = Money();
        SaleVehicle.clear();
    }
};

TillSale& sale();
