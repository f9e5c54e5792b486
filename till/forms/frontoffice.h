#pragma once

#include "till/buttonpages.h"
#include "till/cashtill.h"
#include "till/payment.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

#include <QDialog>
#include <QList>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class SalesScreenButtons;
class TSalesGrid;

// "FrontOffice", the till's sales screen: 800 x 600, the sale on the right, the product and family
// buttons on the left and at the bottom. The sale itself lives in TillEngine; this window shows it and
// forwards clicks and keys.
class Tfrontoffice : public QDialog, public TillHost
{
    Q_OBJECT
public:
    explicit Tfrontoffice(QWidget* parent = nullptr);
    ~Tfrontoffice() override;

    TillEngine& engine() { return *m_engine; }
    TillPayments& payments() { return *m_payments; }
    ButtonPages& pages() { return m_pages; }
    SalesScreenButtons& buttons() { return *m_buttons; }

    // Tests answer the dialogs and the re-login here instead of opening windows: dialogRunner answers the
    // yes/no questions, and every dialog that asks for a value is then cancelled.
    std::function<bool()> dialogRunner;
    std::function<void()> signInRunner;

    // --- TillHost ---
    std::optional<ColourSizeChoice> askColourSize(int product) override;
    std::optional<int> askEdition(const QString& product, int highest) override;
    std::optional<Money> askPrice(const QString& product, Money current) override;
    std::optional<int> askEmployee() override;
    std::optional<Money> askQuantity(const QString& product, Money current) override;
    std::optional<SecondQuantity> askSecondQuantity(const QString& product, SecondQuantity current) override;
    std::optional<LineDiscount> askLineDiscount(Money price, Money percent) override;
    std::optional<Money> askPriceTable(int product, const std::optional<SalePrices>& linePrices) override;
    bool confirmDelete(const QString& product) override;
    bool confirm(const QString& question) override;
    std::optional<QString> askText(const QString& title, const QString& text) override;
    std::optional<TotalChange> askTotalChange() override;
    std::optional<RecoveredSale> recoverParkedSale() override;
    void showTotal(const QString& text) override;
    void showDocumentKind() override;
    void showUnknownProduct() override;
    void showProductsAgain() override;
    void tell(const Notice& notice) override;
    void showLines() override;
    void showCode(const QString& text) override;
    void hidePanels() override;
    void hideQuantityPanel() override;
    void toggleQuantityPanel() override;
    void hidePaymentPanel() override;
    void showTotalButton(const QString& caption) override;
    void showWeight(const QString& text, bool visible) override;

    // Re-applies the operator's name and rights (each time the screen is shown).
    void FormShow();
    void btloginClick();

    // --- button pages ---
    void ShowFamilyPage();
    void OpenFamily(int family, int column, int row);
    void ShowProductPage();
    void btsrxClick();
    void sfokClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void buildTopBar();
    void buildSalePanel();
    void buildButtonPages();
    void buildHiddenPanels();
    QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& r,
                        const QString& fkey = QString());
    void onClick(QAbstractButton* b, std::function<void()> handler);
    void keyPress(QKeyEvent* e);
    void familyClick(int n);
    void productClick(int n);
    void FormClose();
    // The payment buttons, their function keys and the reprint key.
    void wirePayments();
    void wireCash();

    std::unique_ptr<TillEngine> m_engine;
    std::unique_ptr<PaymentHost> m_paymentWindows;
    std::unique_ptr<TillPayments> m_payments;
    std::unique_ptr<CashHost> m_cashWindows;
    std::unique_ptr<CashTill> m_cash;
    SalesScreenButtons* m_buttons = nullptr; // owned as a child object
    ButtonPages m_pages;
    bool m_closing = false;
    bool m_shownOnce = false;

    QLabel* m_back = nullptr; // "LOGIN ACTIVO: " + operator
    QLabel* m_codbarras = nullptr;
    QLabel* m_lberr = nullptr;
    QLabel* m_lbtotal = nullptr;
    QFrame* m_pnotk = nullptr;
    QLabel* m_tipoconta = nullptr;
    QFrame* m_ppeso = nullptr;
    QLabel* m_strpeso = nullptr;
    TSalesGrid* m_lista = nullptr;
    QFrame* m_pagpanel = nullptr;
    QFrame* m_painelqtd = nullptr;
    QFrame* m_psub = nullptr;
    QListWidget* m_sflist = nullptr;
    QList<int> m_sfcod;
    QWidget* m_cover = nullptr; // hides the sale while another operator signs in
    QList<QPushButton*> m_fam;
    QPushButton* m_famL = nullptr;
    QPushButton* m_famR = nullptr;
    QList<QToolButton*> m_prod;
    QPushButton* m_produp = nullptr;
    QPushButton* m_proddw = nullptr;
    QPushButton* m_bttotal = nullptr;
    QTimer m_tt; // hides "PRODUTO DESCONHECIDO"
};
