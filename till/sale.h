#pragma once

#include "app/money.h"

#include <QString>

// The sale in progress at this till and the values the till's dialogs not yet asked through a host hand
// over to the sales screen. One object shared by the sales screen and every dialog it opens; the accept
// flag of those dialogs stays in run().DialogOk, and their values are read back only when it is set. The
// payment dialogs answer through PaymentHost instead.
struct TillSale
{
    // --- the sale ---
    Money TillTotal;                               // sum of consumo.valor of the session; written only by RecalcTotals
    qint64 TillArticleCount = 0;                   // whole quantities add themselves, fractional ones add 1
    QString CurrentDocType = QStringLiteral("TK"); // "TK", "VD", "FA" or "NC"
    int DocumentMode = 0;                          // 0 ticket, 1 cash sale (key Insert)
    int DocCustomerCode = -1;                      // 0 none, 1 typed by hand, > 1 a row of clientes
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

    // --- touch dialogs ---
    Money SaleTotal;               // amount due in the total-change and settlement dialogs
    int DialogNumber = 0;          // number typed in the ticket-number dialog
    bool TotalPercentMode = false; // the total dialog answered a percentage
    Money TotalPercent;
    Money NewTotal;

    // --- search dialogs ---
    bool SearchOk = false;
    int SearchCode = 0;

    // --- the settlement's split payment ---
    Money ChangeDue;
    Money SplitCash; // net of the change
    Money SplitCheque;
    Money SplitDebitCard;
    Money SplitCreditCard;
    Money SplitCreditNotes;

    // --- credit notes issued ---
    Money NewCreditNoteValue;   // the value of the credit note issued without lines, which its document prints
    Money NewCreditNotePercent; // the discount of the last credit note for the next purchase, offered again

    // Per-sale amounts and texts that ClearSale and ClearSaleLines reset.
    void resetPerSale()
    {
        NewCreditNoteValue = Money();
        NewTotal = Money();
        TotalPercent = Money();
        CommercialDiscount = Money();
        SaleVehicle.clear();
    }
};

TillSale& sale();
