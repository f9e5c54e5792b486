#pragma once

#include "app/dockind.h"
#include "till/saletotal.h"
#include "till/settlement.h"
#include "till/suspended.h"

#include <QObject>

#include <functional>
#include <memory>

class QPushButton;
class Tfrontoffice;

// The sales screen's remaining buttons: invoice settlement, parking and recovering a sale, the total change,
// the customer's notes, the document lists, the grid arrows, the time clock, the mouse pointer, the
// document-kind button and the waiting window's counter. Made once the screen has its own controls; places
// its buttons among them.
class SalesScreenButtons : public QObject, public SettlementHost
{
    Q_OBJECT
public:
    explicit SalesScreenButtons(Tfrontoffice& screen);
    ~SalesScreenButtons() override;

    TillSettlement& settlement() { return *m_settlement; }
    TillSuspension& suspension() { return *m_suspension; }
    TillTotalChange& totalChange() { return *m_total; }

    // Tests answer the settlement's dialogs here instead of opening windows.
    SettlementHost* settlementDialogs = nullptr;

    std::optional<DocumentCustomer> pickCustomer() override;
    bool chooseInvoices(int customer) override;
    std::optional<Payment> paySplit(Money due) override;

    // Opens a ticket or cash sale typed on the till: a number below 1 opens the list of the working day,
    // another number that document's detail. The back office's windows install it; without one the two list
    // buttons stay disabled.
    using DocumentLookup = std::function<void(DocKind kind, int number, QWidget* parent)>;
    static void setDocumentLookup(DocumentLookup lookup);
    // Tests answer the number dialog here: the number typed, or nothing when cancelled.
    std::function<std::optional<int>(const QString& title, const QString& label)> numberRunner;

    // "Lista de Tickets" and "Lista de V. Dinheiro".
    void btconvertClick(DocKind kind);

    void btobscliClick();
    void btlistClick(int step);
    void btctpontoClick();
    static void btratoClick();

private:
    QPushButton* add(QWidget* parent, const char* name, const QString& caption, const QRect& r);
    void placeButtons();

    Tfrontoffice& m_screen;
    std::unique_ptr<TillSettlement> m_settlement;
    std::unique_ptr<TillSuspension> m_suspension;
    std::unique_ptr<TillTotalChange> m_total;
};
