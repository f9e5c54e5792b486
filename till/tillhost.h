#pragma once

#include "app/money.h"
#include "app/notice.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <array>
#include <optional>

// The three sale prices a colour/size or edition line carries (pr1..pr3).
using SalePrices = std::array<Money, 3>;

// The colour and size chosen for a product, with the three prices of that size.
struct ColourSizeChoice
{
    int colour = 0; // cores.codigo
    int size = 0;   // tamanhos.codigo
    SalePrices prices{};
};

// A line's second quantity and its unit (unidades.codigo).
struct SecondQuantity
{
    Money quantity;
    int unit = 0;
};

// A line discount: the percentage and the price after it, as the dialog showed it.
struct LineDiscount
{
    Money percent;
    Money price;
};

// A parked sale taken back: its commercial discount and its lines as its recovery wrote them into the session.
struct RecoveredSale
{
    Money discount;
    QList<QSqlRecord> lines;
};

// A sale's new total: a commercial discount in percent spread over the lines, or the total itself in euros.
struct TotalChange
{
    bool percent = false;
    Money value;
};

// What the till's sale logic asks of the sales screen: its modal dialogs and what it shows.
// The sales screen implements it with windows; tests implement it with scripted answers.
class TillHost
{
public:
    virtual ~TillHost() = default;

    // --- the modal dialogs: each answers with a value, or nothing when the operator gave up; a host that
    // shows no dialogs (a benchmark, a test of something else) gives up on all of them ---
    // Tctfo: a colour and size of the product.
    virtual std::optional<ColourSizeChoice> askColourSize(int product) { return std::nullopt; }
    // TselectEdicao: an edition of the product, offering the highest there is (0 for none).
    virtual std::optional<int> askEdition(const QString& product, int highest) { return std::nullopt; }
    // TmodificarPVP: a price.
    virtual std::optional<Money> askPrice(const QString& product, Money current) { return std::nullopt; }
    // Tatribuirvenda: the employee credited with the line.
    virtual std::optional<int> askEmployee() { return std::nullopt; }
    // TmodificarQTD3: a line's quantity.
    virtual std::optional<Money> askQuantity(const QString& product, Money current) { return std::nullopt; }
    // TmodificarQTD2: a line's second quantity.
    virtual std::optional<SecondQuantity> askSecondQuantity(const QString& product, SecondQuantity current)
    {
        return std::nullopt;
    }
    // Tdescontolinha: the discount of a line at `price`.
    virtual std::optional<LineDiscount> askLineDiscount(Money price, Money percent) { return std::nullopt; }
    // Tmudaprecos: one of the product's three prices, or of the line's own when it carries them.
    virtual std::optional<Money> askPriceTable(int product, const std::optional<SalePrices>& linePrices)
    {
        return std::nullopt;
    }
    // Tdeleteconfirm: whether the line goes.
    virtual bool confirmDelete(const QString& product) { return false; }
    // Tcleanconfirm: the till's yes/no question.
    virtual bool confirm(const QString& question) { return false; }
    // Talphapad: a text, starting from `text`, under the title.
    virtual std::optional<QString> askText(const QString& title, const QString& text) { return std::nullopt; }

    // --- the dialogs of the sales screen's own buttons ---
    // Tprecoform: the sale's new total.
    virtual std::optional<TotalChange> askTotalChange() { return std::nullopt; }
    // Tvdsusp: an operator's parked sale, taken back into the session; answers its commercial discount and lines.
    virtual std::optional<RecoveredSale> recoverParkedSale() { return std::nullopt; }

    // What the till's logic has to tell the operator, shown at once (the screen in a message box).
    virtual void tell(const Notice& notice) = 0;

    // The total on the LED label, already padded.
    virtual void showTotal(const QString& text) { Q_UNUSED(text); }
    // The document kind in sale().CurrentDocType changed.
    virtual void showDocumentKind() {}
    // "PRODUTO DESCONHECIDO" for a second.
    virtual void showUnknownProduct() {}
    // A product changed under its code since the product buttons were read: they show the products as they stand.
    virtual void showProductsAgain() {}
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
    virtual void showWeight(const QString& text, bool visible)
    {
        Q_UNUSED(text);
        Q_UNUSED(visible);
    }
};
