#pragma once

#include <QString>

// What the till's sale logic asks of the sales screen: its modal dialogs and what it shows.
// The sales screen implements it with windows; tests implement it with scripted answers.
class TillHost
{
public:
    // The modal dialogs the sale logic opens. Each reads and answers through sale() and run().DialogOk
    // (the keyboard through PadOk and PadText).
    enum class Dialog
    {
        ColourSize,     // Tctfo
        Edition,        // TselectEdicao
        Price,          // TmodificarPVP
        Attribution,    // Tatribuirvenda
        Quantity,       // TmodificarQTD3
        SecondQuantity, // TmodificarQTD2
        LineDiscount,   // Tdescontolinha
        PriceTable,     // Tmudaprecos
        DeleteLine,     // Tdeleteconfirm
        Confirm,        // Tcleanconfirm
        Keyboard,       // Talphapad, with a title
    };

    virtual ~TillHost() = default;

    // Shows the dialog modally; true when it was accepted.
    virtual bool runDialog(Dialog dialog, const QString& title = QString()) = 0;

    // The total on the LED label, already padded.
    virtual void showTotal(const QString& text) { Q_UNUSED(text); }
    // The document kind in sale().CurrentDocType changed.
    virtual void showDocumentKind() {}
    // "PRODUTO DESCONHECIDO" for a second.
    virtual void showUnknownProduct() {}
    // The lines or the current line changed.
    virtual void showLines() {}
    // The typed code changed.
    virtual void showCode(const QString& text) { Q_UNUSED(text); }
    // Escape: the payment, quantity and sub-family panels.
    virtual void hidePanels() {}
    virtual void hideQuantityPanel() {}
    virtual void toggleQuantityPanel() {}
    virtual void hidePaymentPanel() {}
    // Caption of the "TOTAL" button.
    virtual void showTotalButton(const QString& caption) { Q_UNUSED(caption); }
    // The scale's weight panel: shown with the text, or hidden.
    virtual void showWeight(const QString& text, bool visible) { Q_UNUSED(text); Q_UNUSED(visible); }
};
