/*
 * Builds and runs the till's fixed 800×600 sales screen: a top bar of document, session and cash
 * buttons, a sale panel with the total display, code line and sales grid, pages of family and
 * product touch buttons, and three hidden panels for payment kinds, quantities and sub-families.
 * The sale logic lives in TillEngine, which calls back into the ask*, confirm and show* methods
 * here to open dialogs and update widgets. TillPayments and CashTill, made in wirePayments and
 * wireCash, serve the payment and cash buttons and keys, while m_pages holds the current family
 * and product page that ShowFamilyPage and ShowProductPage draw. Every click and key runs through
 * Ui::guarded, and the constructor's order matters because the wiring finds buttons by the object
 * names the build steps gave them.
 */
#include "till/forms/frontoffice.h"
#include "till/forms/salesscreenbuttons.h"

#include "till/forms/cashwindows.h"

#include "app/fonts.h"
#include "app/forms/aguarde.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "till/forms/alphapad.h"
#include "till/forms/atribuirvenda.h"
#include "till/forms/cleanconfirm.h"
#include "till/forms/ctfo.h"
#include "till/forms/deleteconfirm.h"
#include "till/forms/descontolinha.h"
#include "till/forms/emptouch.h"
#include "till/forms/modalanswer.h"
#include "till/forms/modificarpvp.h"
#include "till/forms/modificarqtd2.h"
#include "till/forms/modificarqtd3.h"
#include "till/forms/mudaprecos.h"
#include "till/forms/paymentdialogs.h"
#include "till/forms/precoform.h"
#include "till/forms/salesgrid.h"
#include "till/forms/selectedicao.h"
#include "till/forms/touchkeypad.h"
#include "till/forms/vdsusp.h"
#include "till/sale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// The rules pick buttons by the dynamic properties "family", "payment" and "product" and other
// widgets by object name. Each property is set when its widget is created, before the widget is
// first shown and polished, so these rules apply to it.
const char* const Style = R"(
Tfrontoffice { background: #1d2733; }
QPushButton, QToolButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #d5dbe2);
    border: 1px solid #7d8a99; border-radius: 6px; color: #13202e; font-weight: bold; }
QPushButton:pressed, QToolButton:pressed { background: #a9c4e4; }
QPushButton:disabled, QToolButton:disabled { color: #8c96a0; background: #c2c8ce; }
QPushButton[family="true"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe9b0, stop:1 #f2c35b); }
QPushButton[payment="true"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d9f2d9, stop:1 #9fd39f); }
QPushButton#btexit { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffd4d4, stop:1 #e08a8a); }
QToolButton[product="true"] { background: #ffffff; font-weight: normal; font-size: 11px; }
QFrame#pagpanel, QFrame#painelqtd, QFrame#psub { background: #2f3e4f; border: 2px solid #f2c35b; border-radius: 8px; }
QLabel#paneltitle { color: #f2c35b; font-weight: bold; }
QLabel#fkey { color: #13202e; background: #f2c35b; border-radius: 3px; font-size: 9px; font-weight: bold; }
QLabel#back { color: #ffffff; font-weight: bold; padding-left: 6px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0a3d74, stop:1 #1d2733); }
QLabel#lbtotal { background: #000000; color: #39ff5a; border: 2px solid #4b5866; border-radius: 4px; }
QLabel#codbarras { background: #ffffff; color: #13202e; border: 1px solid #7d8a99; padding-left: 4px; }
QLabel#lberr { color: #e02020; background: #ffffff; font-weight: bold; padding-left: 4px; }
QTableWidget { background: #ffffff; alternate-background-color: #eef3f8; selection-background-color: #2f6fb0; }
)";

// The picture shown on product buttons whose product has none.
QPixmap placeholderPicture()
{
    // The pixmap is filled transparent first so only the drawn outline and box show on the product
    // button.
    QPixmap pm(64, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xb6), 2));
    p.setBrush(QColor(0xe6, 0xec, 0xf2));
    p.drawRoundedRect(QRectF(10, 14, 44, 30), 4, 4);
    // Qt measures arc angles in sixteenths of a degree, so 180 * 16 draws a half circle from 0 to
    // 180 degrees, the upper half, above the box.
    p.drawArc(QRectF(22, 4, 20, 20), 0, 180 * 16);
    return pm;
}

// Draws the login button's icon, a head circle over a rounded body, on a transparent 40×40 ground;
// buildTopBar shows it at 36×36.
QPixmap operatorPicture()
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xb0));
    p.drawEllipse(QRectF(13, 3, 14, 14));
    p.drawRoundedRect(QRectF(6, 20, 28, 17), 8, 8);
    return pm;
}

} // namespace

// The engine is made in the initializer with the screen as its argument, before any widget exists.
// wirePayments and wireCash look up buttons by name, so they must run after buildTopBar and
// buildHiddenPanels. The cover is created last, so it stacks above every other child.
Tfrontoffice::Tfrontoffice(QWidget* parent) : QDialog(parent), m_engine(std::make_unique<TillEngine>(this))
{
    setObjectName(QStringLiteral("frontoffice"));
    setWindowTitle(QStringLiteral("FrontOffice"));
    setFixedSize(800, 600);
    setStyleSheet(QString::fromLatin1(Style));
    setFocusPolicy(Qt::StrongFocus);

    buildTopBar();
    buildSalePanel();
    buildButtonPages();
    buildHiddenPanels();
    wirePayments();
    m_buttons = new SalesScreenButtons(*this);
    m_cover = new QWidget(this);
    // The cover spans the whole fixed-size dialog and stays hidden except while btloginClick runs
    // a sign-in.
    m_cover->setGeometry(rect());
    m_cover->setStyleSheet(QStringLiteral("background: #000080;"));
    m_cover->hide();

    // One second after the last showUnknownProduct, the error label hides again. Each call
    // restarts the timer, so several unknown codes in a row keep it up.
    m_tt.setSingleShot(true);
    m_tt.setInterval(1000);
    connect(&m_tt, &QTimer::timeout, m_lberr, &QWidget::hide);
    // When the engine asks for a new sign-in, the same sign-in loop as the login button runs,
    // under the guard, so a failure there is shown and the screen stays up.
    connect(m_engine.get(), &TillEngine::reloginRequested, this, [this] { Ui::guarded([this] { btloginClick(); }); });

    // FormCreate: the grid's layout, the session's empty sale, the families, the display and the scale.
    m_lista->setColumns(GridColumns::load(SettingsFilePath()));
    // The sale must be open before anything can add lines to it; the families are then loaded and
    // their first page drawn.
    m_engine->openSale();
    m_pages.loadFamilies();
    ShowFamilyPage();
    // ShowFamilyPage fills only the family row, so the product buttons stay hidden until a family,
    // search or top-products page is chosen.
    for (QToolButton* b : m_prod)
        b->hide();
    // The window is centred on the primary screen; with no screen reported it keeps the position
    // Qt gives it.
    if (const QScreen* s = QApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

Tfrontoffice::~Tfrontoffice() = default;

// The screen is the connection's context, so the handler is disconnected when the screen is
// destroyed.
void Tfrontoffice::onClick(QAbstractButton* b, std::function<void()> handler)
{
    // Every click runs through the one guard: a failure is shown once and the screen stays usable.
    connect(b, &QAbstractButton::clicked, this, [handler = std::move(handler)] { Ui::guarded(handler); });
}

// Each button takes no focus, so the keyboard stays on the dialog and keyPressEvent receives the
// function keys and the scanner's characters. The optional key hint sits 24 pixels in from the
// right edge; on a 76-wide button it starts at x 52.
QPushButton* Tfrontoffice::button(QWidget* parent, const char* name, const QString& caption, const QRect& r,
                                  const QString& fkey)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    if (!fkey.isEmpty()) {
        auto* l = new QLabel(fkey, b);
        l->setObjectName(QStringLiteral("fkey"));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(r.width() - 24, 3, 21, 13);
        // The hint label lets presses through to the button under it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return b;
}

void Tfrontoffice::buildTopBar()
{
    m_back = new QLabel(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setGeometry(0, 0, 800, 22);

    // The ten top buttons sit 80 pixels apart from x 2, so button i starts at 2 + 80·i; "Sair", at
    // index 9, spans 722 to 798.
    struct Top
    {
        const char* name;
        const char* caption;
        const char* fkey;
    };
    const Top top[] = {
        {"btconta", "Conta", ""},       {"btpag6", "Consumo\nInterno", ""}, {"btpag7", "Nota de\nCrédito", ""},
        {"bttotal", "TOTAL", ""},       {"btabrir", "Abrir\nSessão", ""},   {"btfechar", "Fechar\nSessão", ""},
        {"btsaida", "Mov.\nCaixa", ""}, {"btgaveta", "Gaveta", "F9"},       {"btlogin", "", ""},
        {"btexit", "Sair", ""},
    };
    for (int i = 0; i < 10; ++i) {
        QPushButton* b = button(this, top[i].name, QString::fromUtf8(top[i].caption), QRect(2 + i * 80, 24, 76, 56),
                                QString::fromLatin1(top[i].fkey));
        // Only btlogin, btexit and btconta are enabled below. wirePayments and wireCash enable the
        // buttons they connect, and FormShow then applies the operator's rights to some of them.
        b->setEnabled(false); // their handlers belong to the payment and cash buttons
        if (i == 0)
            b->setProperty("payment", true);
        // Index 3 is "TOTAL", kept so showTotalButton can change its caption.
        if (i == 3)
            m_bttotal = b;
    }
    auto* login = findChild<QPushButton*>(QStringLiteral("btlogin"));
    login->setIcon(operatorPicture());
    login->setIconSize(QSize(36, 36));
    login->setEnabled(true);
    onClick(login, [this] { btloginClick(); });
    auto* exit = findChild<QPushButton*>(QStringLiteral("btexit"));
    exit->setEnabled(true);
    // The login timeout is stopped while close() asks mayClose, and it is restarted after close()
    // returns whether or not the screen closed.
    onClick(exit, [this] {
        m_engine->stopLoginTimeout();
        close();
        m_engine->RestartLoginTimeout();
    });
    // "Conta" only shows or hides the payment panel.
    auto* conta = findChild<QPushButton*>(QStringLiteral("btconta"));
    conta->setEnabled(true);
    onClick(conta, [this] { m_pagpanel->setVisible(!m_pagpanel->isVisible()); });
}

// The document-kind frame and the weight frame share the rectangle at 452,82; showWeight raises
// the weight frame over the other while a weight is shown. The code label and the error label also
// share one rectangle.
void Tfrontoffice::buildSalePanel()
{
    m_pnotk = new QFrame(this);
    m_pnotk->setObjectName(QStringLiteral("pnotk"));
    m_pnotk->setGeometry(452, 82, 346, 32);
    m_tipoconta = new QLabel(m_pnotk);
    m_tipoconta->setObjectName(QStringLiteral("tipoconta"));
    m_tipoconta->setGeometry(0, 0, 346, 32);
    m_tipoconta->setAlignment(Qt::AlignCenter);
    QFont tf = m_tipoconta->font();
    tf.setPointSize(13);
    tf.setBold(true);
    m_tipoconta->setFont(tf);

    m_ppeso = new QFrame(this);
    m_ppeso->setObjectName(QStringLiteral("ppeso"));
    m_ppeso->setGeometry(452, 82, 346, 32);
    m_ppeso->setStyleSheet(
        QStringLiteral("QFrame#ppeso { background: #fff3c4; border: 1px solid #c59a1c; border-radius: 4px; }"));
    auto* peso = new QLabel(QStringLiteral("PESO:"), m_ppeso);
    peso->setGeometry(8, 0, 70, 32);
    peso->setFont(tf);
    m_strpeso = new QLabel(m_ppeso);
    m_strpeso->setObjectName(QStringLiteral("strpeso"));
    m_strpeso->setGeometry(80, 0, 200, 32);
    m_strpeso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_strpeso->setFont(Fonts::mono(16, true));
    auto* kg = new QLabel(QStringLiteral("Kg"), m_ppeso);
    kg->setGeometry(288, 0, 50, 32);
    kg->setFont(tf);
    m_ppeso->hide();

    m_lbtotal = new QLabel(QStringLiteral("     0.00"), this);
    m_lbtotal->setObjectName(QStringLiteral("lbtotal"));
    m_lbtotal->setGeometry(452, 116, 346, 60);
    m_lbtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lbtotal->setFont(Fonts::mono(34, true));

    m_codbarras = new QLabel(this);
    m_codbarras->setObjectName(QStringLiteral("codbarras"));
    m_codbarras->setGeometry(452, 178, 346, 28);
    const QFont code = Fonts::mono(15, true);
    m_codbarras->setFont(code);
    m_lberr = new QLabel(QStringLiteral("PRODUTO DESCONHECIDO"), this);
    m_lberr->setObjectName(QStringLiteral("lberr"));
    m_lberr->setGeometry(452, 178, 346, 28);
    m_lberr->setFont(code);
    m_lberr->hide();

    m_lista = new TSalesGrid(this);
    m_lista->setGeometry(452, 208, 346, 232);
    // currentCellChanged passes the new row first. A negative row, after the selection is cleared,
    // is ignored, and the row the engine already holds, as when showLines selects it, is not
    // passed back.
    connect(m_lista, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row != m_engine->currentRow())
            m_engine->setCurrentRow(row);
    });
    // A double-click on a line opens the same price change as btpreco and F12.
    connect(m_lista, &QTableWidget::cellDoubleClicked, this,
            [this] { Ui::guarded([this] { m_engine->changePrice(); }); });

    struct Edit
    {
        const char* name;
        const char* caption;
        const char* fkey;
        void (TillEngine::*handler)();
    };
    // The six edit buttons form two rows of three, 116 apart across and 42 down; for example i = 4
    // gives column 1 and row 1, at x 568 and y 486.
    const Edit edits[] = {
        {"btpreco", "Preço", "F12", &TillEngine::changePrice}, {"btpercent", "Percent", "", &TillEngine::discountLine},
        {"btdel", "Apagar", "", &TillEngine::deleteLine},      {"btclean", "Limpar", "", &TillEngine::emptySale},
        {"btselqtd", "Qtd", "", &TillEngine::chooseQuantity},  {"btobs", "Observ.", "", &TillEngine::annotateLine},
    };
    for (int i = 0; i < 6; ++i) {
        QPushButton* b =
            button(this, edits[i].name, QString::fromUtf8(edits[i].caption),
                   QRect(452 + (i % 3) * 116, 444 + (i / 3) * 42, 114, 40), QString::fromLatin1(edits[i].fkey));
        // The member-function pointer is copied into each lambda, so each button calls its own
        // TillEngine method on m_engine at click time.
        const auto handler = edits[i].handler;
        onClick(b, [this, handler] { (m_engine.get()->*handler)(); });
    }
}

// Product buttons fill a grid of four columns with 112×100 cells from y 82. Button i sits at
// column i % 4 and row i / 4, so i = 5 lands at x 113 and y 182. Each starts with the placeholder
// picture and is named p1 and up.
void Tfrontoffice::buildButtonPages()
{
    const QPixmap none = placeholderPicture();
    for (int i = 0; i < ButtonPages::ProductsPerPage; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("p%1").arg(i + 1));
        b->setProperty("product", true);
        b->setGeometry((i % 4) * 112 + 1, 82 + (i / 4) * 100, 111, 99);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(100, 30));
        b->setIcon(none);
        b->setFocusPolicy(Qt::NoFocus);
        onClick(b, [this, i] { productClick(i); });
        m_prod << b;
    }
    m_produp = button(this, "produp", QStringLiteral("▲"), QRect(1, 484, 110, 42));
    m_proddw = button(this, "proddw", QStringLiteral("▼"), QRect(113, 484, 110, 42));
    auto* srx = button(this, "btsrx", QStringLiteral("Procurar"), QRect(225, 484, 223, 42));
    // The arrows stay disabled until ShowProductPage sets them from the page's up and down flags.
    m_produp->setEnabled(false);
    m_proddw->setEnabled(false);
    onClick(m_produp, [this] {
        m_engine->RestartLoginTimeout();
        m_pages.productsUp();
        ShowProductPage();
    });
    onClick(m_proddw, [this] {
        m_engine->RestartLoginTimeout();
        m_pages.productsDown();
        ShowProductPage();
    });
    onClick(srx, [this] { btsrxClick(); });

    auto* famall = button(this, "famall", QStringLiteral("Mais\nVendidos"), QRect(1, 529, 86, 68));
    // When the top-products query finds nothing, all product buttons are hidden rather than
    // leaving the previous page on show. familyClick, OpenFamily, sfokClick and btsrxClick handle
    // an empty result the same way.
    onClick(famall, [this] {
        m_engine->RestartLoginTimeout();
        m_psub->hide();
        if (m_pages.LoadTopProducts() > 0)
            ShowProductPage();
        else
            for (QToolButton* b : m_prod)
                b->hide();
    });
    m_famL = button(this, "famL", QStringLiteral("◀"), QRect(89, 529, 65, 68));
    m_famR = button(this, "famR", QStringLiteral("▶"), QRect(732, 529, 66, 68));
    onClick(m_famL, [this] {
        m_engine->RestartLoginTimeout();
        m_pages.familiesLeft();
        ShowFamilyPage();
    });
    onClick(m_famR, [this] {
        m_engine->RestartLoginTimeout();
        m_pages.familiesRight();
        ShowFamilyPage();
    });
    // Family buttons lie four to a row, 144 apart across and 34 down from 155,529; n = 5 is at x
    // 299 and y 563. ShowFamilyPage stores each family's code in the "code" property, and
    // familyClick reads it from there.
    for (int n = 0; n < ButtonPages::FamiliesPerPage; ++n) {
        QPushButton* b = button(this, qPrintable(QStringLiteral("fam%1").arg(n + 1)), QString(),
                                QRect(155 + (n % 4) * 144, 529 + (n / 4) * 34, 143, 33));
        b->setProperty("family", true);
        onClick(b, [this, n] { familyClick(n); });
        m_fam << b;
    }
}

void Tfrontoffice::buildHiddenPanels()
{
    // Each panel is a frame with a title strip across the top and starts hidden; the caller keeps
    // the pointer to show it later.
    auto panel = [this](const char* name, const QString& title, const QRect& r) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(r);
        auto* t = new QLabel(title, f);
        t->setObjectName(QStringLiteral("paneltitle"));
        t->setGeometry(8, 4, r.width() - 16, 20);
        f->hide();
        return f;
    };
    // Payment kinds: their handlers come with the payment dialogs.
    m_pagpanel = panel("pagpanel", QStringLiteral("Tipos de Pagamento"), QRect(554, 116, 244, 412));
    // Eight payment buttons fill two columns of four rows, 116 across and 94 down. They start
    // disabled; wirePayments enables the ones it connects.
    const char* pay[][3] = {{"btpag1", "Dinheiro", "F1"},
                            {"btpag2", "Cheque", "F2"},
                            {"btpag3", "Cartão de\nDébito", "F3"},
                            {"btpag4", "Cartão de\nCrédito", "F4"},
                            {"btpag8", "Nota de\nCrédito", "F5"},
                            {"btdesd", "Desdobra-\nmento", "F6"},
                            {"btpag5", "Factura", ""},
                            {"btpagfa", "Pagamento\nFacturas", ""}};
    for (int i = 0; i < 8; ++i) {
        QPushButton* b = button(m_pagpanel, pay[i][0], QString::fromUtf8(pay[i][1]),
                                QRect(8 + (i % 2) * 116, 30 + (i / 2) * 94, 112, 88), QString::fromLatin1(pay[i][2]));
        b->setProperty("payment", true);
        b->setEnabled(false);
    }

    // The quantity panel overlaps the bottom of the sales grid; toggleQuantityPanel raises it when
    // it shows.
    m_painelqtd = panel("painelqtd", QStringLiteral("Quantidades e Unidades"), QRect(452, 330, 346, 110));
    const char* qty[][3] = {
        {"btqtd", "1ª Quantidade", "F10"}, {"btqtd2", "2ª Quantidade", "F11"}, {"mudapreco", "Preços", "F7"}};
    // Each handler pairs with the qty row at the same index, so the order of the two arrays must
    // match.
    void (TillEngine::*handlers[])() = {&TillEngine::changeQuantity, &TillEngine::changeSecondQuantity,
                                        &TillEngine::choosePriceFromTable};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = button(m_painelqtd, qty[i][0], QString::fromUtf8(qty[i][1]), QRect(8 + i * 112, 30, 106, 70),
                                QString::fromLatin1(qty[i][2]));
        const auto handler = handlers[i];
        onClick(b, [this, handler] { (m_engine.get()->*handler)(); });
    }

    // Wide enough for a sub-family's name of forty letters.
    m_psub = panel("psub", QStringLiteral("Sub-Familias"), QRect(153, 20, 380, 330));
    m_sflist = new QListWidget(m_psub);
    m_sflist->setObjectName(QStringLiteral("sflist"));
    m_sflist->setGeometry(8, 28, 364, 220);
    m_sflist->setFocusPolicy(Qt::NoFocus);
    QFont lf = m_sflist->font();
    lf.setPointSize(13);
    m_sflist->setFont(lf);
    auto* up = button(m_psub, "sfup", QStringLiteral("▲"), QRect(8, 254, 58, 68));
    auto* down = button(m_psub, "sfdown", QStringLiteral("▼"), QRect(70, 254, 58, 68));
    auto* ok = button(m_psub, "sfok", QStringLiteral("OK"), QRect(132, 254, 58, 68));
    auto* close = button(m_psub, "sfclose", QStringLiteral("Fechar"), QRect(194, 254, 58, 68));
    // Up stops at row 0 and down stops at the last row, so the arrows never move the selection off
    // the list.
    onClick(up, [this] { m_sflist->setCurrentRow(qMax(0, m_sflist->currentRow() - 1)); });
    onClick(down, [this] { m_sflist->setCurrentRow(qMin(m_sflist->count() - 1, m_sflist->currentRow() + 1)); });
    onClick(ok, [this] { sfokClick(); });
    // Fechar only hides the panel, without loading any products.
    connect(close, &QPushButton::clicked, m_psub, &QWidget::hide);
}

// ---------------------------------------------------------------- what the sale logic shows

// Each dialog opens with its request and answers through askModal; under a test's dialogRunner the
// questions take its answer and the value dialogs are cancelled.

std::optional<ColourSizeChoice> Tfrontoffice::askColourSize(int product)
{
    return dialogRunner ? std::nullopt : askModal<Tctfo>(this, product);
}

std::optional<int> Tfrontoffice::askEdition(const QString& product, int highest)
{
    return dialogRunner ? std::nullopt : askModal<TselectEdicao>(this, product, highest);
}

std::optional<Money> Tfrontoffice::askPrice(const QString& product, Money current)
{
    return dialogRunner ? std::nullopt : askModal<TmodificarPVP>(this, product, current);
}

std::optional<int> Tfrontoffice::askEmployee()
{
    return dialogRunner ? std::nullopt : askModal<Tatribuirvenda>(this);
}

std::optional<Money> Tfrontoffice::askQuantity(const QString& product, Money current)
{
    return dialogRunner ? std::nullopt : askModal<TmodificarQTD3>(this, product, current);
}

std::optional<SecondQuantity> Tfrontoffice::askSecondQuantity(const QString& product, SecondQuantity current)
{
    return dialogRunner ? std::nullopt : askModal<TmodificarQTD2>(this, product, current);
}

std::optional<LineDiscount> Tfrontoffice::askLineDiscount(Money price, Money percent)
{
    return dialogRunner ? std::nullopt : askModal<Tdescontolinha>(this, price, percent);
}

std::optional<Money> Tfrontoffice::askPriceTable(int product, const std::optional<SalePrices>& linePrices)
{
    return dialogRunner ? std::nullopt : askModal<Tmudaprecos>(this, product, linePrices);
}

bool Tfrontoffice::confirmDelete(const QString& product)
{
    // Under a test's dialogRunner, its bool result is the answer to the delete question.
    return dialogRunner ? dialogRunner() : askModal<Tdeleteconfirm>(this, product);
}

bool Tfrontoffice::confirm(const QString& question)
{
    return dialogRunner ? dialogRunner() : askModal<Tcleanconfirm>(this, question);
}

std::optional<QString> Tfrontoffice::askText(const QString& title, const QString& text)
{
    // The alphapad returns no value when cancelled. btsrxClick relies on that to skip the search,
    // and the cash windows get their text through this same method.
    return dialogRunner ? std::nullopt : Talphapad(text, this).ask(title);
}

// The dialogs of the screen's own buttons open even under a test's dialogRunner: a test answers them in the
// window itself.

std::optional<TotalChange> Tfrontoffice::askTotalChange()
{
    return askModal<Tprecoform>(this);
}

std::optional<RecoveredSale> Tfrontoffice::recoverParkedSale()
{
    return askModal<Tvdsusp>(this);
}

void Tfrontoffice::showTotal(const QString& text)
{
    // A total longer than the LED's nine figures is shown whole, in a smaller font.
    m_lbtotal->setText(text);
    QFont f = m_lbtotal->font();
    // The font starts at 34 points and shrinks one point at a time while the text is wider than
    // the label's content width less 12. It stops at the first size that fits or at 8, even if the
    // text is still too wide at 8.
    const int room = m_lbtotal->contentsRect().width() - 12;
    int size = 34;
    f.setPointSize(size);
    while (size > 8 && QFontMetrics(f).horizontalAdvance(text) > room)
        f.setPointSize(--size);
    m_lbtotal->setFont(f);
}

void Tfrontoffice::showDocumentKind()
{
    // A ticket gets one caption and background colour; every other document kind gets the
    // cash-sale caption and another colour.
    const bool ticket = sale().CurrentDocType == DocKind::Ticket;
    m_tipoconta->setText(ticket ? QStringLiteral("Ticket COM emissão") : QStringLiteral("Venda a Dinheiro Cliente"));
    const QString c = ticket ? QStringLiteral("#800000") : QStringLiteral("#000080");
    m_tipoconta->setStyleSheet(
        QStringLiteral("color: white; border-radius: 4px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 %1, stop:1 #1d2733);")
            .arg(c));
}

void Tfrontoffice::tell(const Notice& notice)
{
    // Notices are shown by the application's shared Ui::tell, not by a widget on this screen.
    Ui::tell(notice);
}

void Tfrontoffice::showUnknownProduct()
{
    // The error label is raised over the code label that shares its rectangle, and the timer hides
    // it one second after the last call.
    m_lberr->show();
    m_lberr->raise();
    m_tt.start();
}

void Tfrontoffice::showProductsAgain()
{
    // The current page is read again before it is redrawn, so the product buttons show the page's
    // data as it now stands.
    m_pages.readPageAgain();
    ShowProductPage();
}

void Tfrontoffice::showLines()
{
    // The grid is redrawn from the engine's lines and current row; the engine, not the grid, holds
    // which line is selected.
    m_lista->showLines(m_engine->lines(), m_engine->currentRow());
}

void Tfrontoffice::showCode(const QString& text)
{
    m_codbarras->setText(text);
}

void Tfrontoffice::hidePanels()
{
    m_pagpanel->hide();
    m_painelqtd->hide();
    m_psub->hide();
}

void Tfrontoffice::hideQuantityPanel()
{
    m_painelqtd->hide();
}

void Tfrontoffice::toggleQuantityPanel()
{
    m_painelqtd->setVisible(!m_painelqtd->isVisible());
    // Raising keeps the panel above the sales grid it overlaps.
    m_painelqtd->raise();
}

void Tfrontoffice::hidePaymentPanel()
{
    m_pagpanel->hide();
}

void Tfrontoffice::showTotalButton(const QString& caption)
{
    m_bttotal->setText(caption);
}

void Tfrontoffice::showWeight(const QString& text, bool visible)
{
    m_strpeso->setText(text);
    m_ppeso->setVisible(visible);
    // The weight frame shares its place with the document-kind label, so it is raised whenever it
    // is shown.
    if (visible)
        m_ppeso->raise();
}

// ---------------------------------------------------------------- showing, closing, keys, operator

void Tfrontoffice::FormShow()
{
    // FormShow runs on the first show and after every sign-in. It sets each rights-bound button
    // both ways, so a new operator with fewer rights finds those buttons disabled. The sale is
    // resumed only after the buttons match the operator.
    const OperatorState& o = op();
    m_back->setText(QStringLiteral("LOGIN ACTIVO: ") + o.CurrentOperatorName);
    auto enable = [this](const char* name, bool on) {
        if (auto* b = findChild<QPushButton*>(QLatin1String(name)))
            b->setEnabled(on);
    };
    enable("btgaveta", o.RightOpenDrawer);
    enable("btpreco", o.RightChangePrice);
    enable("btpercent", o.RightGiveDiscount);
    enable("btdel", o.RightDeleteProducts);
    enable("btabrir", o.RightManageCash);
    enable("btfechar", o.RightManageCash);
    enable("btsaida", o.RightManageCash);
    m_engine->resumeSale();
}

void Tfrontoffice::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show runs FormShow from here; btloginClick calls it itself after each new
    // sign-in.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void Tfrontoffice::btloginClick()
{
    // The sign-in repeats until an operator with an id above 0 is signed in. The keypad's Sair is
    // hidden, and Esc leaves the id at 0, so closing the keypad without signing in opens it again.
    // A test's signInRunner takes the keypad's place and must sign someone in, or the loop does
    // not end.
    m_engine->stopLoginTimeout();
    do {
        // The sale stays in the work table; it is only covered while someone signs in.
        m_cover->show();
        m_cover->raise();
        if (signInRunner) {
            signInRunner();
        } else {
            Temptouch t(this);
            t.cancelar()->hide();
            t.exec();
        }
        m_cover->hide();
    } while (op().CurrentOperatorId <= 0);
    FormShow();
}

void Tfrontoffice::reject()
{
    // Routing reject to close makes every way out pass through closeEvent and its mayClose check.
    close();
}

void Tfrontoffice::closeEvent(QCloseEvent* e)
{
    // m_closing makes FormClose run once. Once it is set, later close events are accepted without
    // asking the engine again. A refused close is ignored and the login timeout restarts.
    if (!m_closing) {
        if (!m_engine->mayClose()) {
            m_engine->RestartLoginTimeout();
            e->ignore();
            return;
        }
        m_closing = true;
        FormClose();
    }
    e->accept();
    // done(Rejected) ends the dialog's exec loop and hides it after the close is accepted.
    QDialog::done(QDialog::Rejected);
}

void Tfrontoffice::FormClose()
{
    // The grid's column layout goes back to the settings file that the constructor read it from,
    // and only then is the sale closed.
    GridColumns::save(SettingsFilePath(), m_lista->columns());
    m_engine->closeSale();
}

void Tfrontoffice::keyPressEvent(QKeyEvent* e)
{
    // The reference capture holds because Ui::guarded runs keyPress at once, while the event still
    // exists.
    Ui::guarded([&] { keyPress(e); });
}

void Tfrontoffice::keyPress(QKeyEvent* e)
{
    // These function keys run the same actions as their buttons. F8 reprints the last document and
    // has no button on this screen. F9 opens the drawer through CashTill directly.
    switch (e->key()) {
    case Qt::Key_Insert:
        m_engine->switchDocumentKind();
        break;
    case Qt::Key_F1:
        m_payments->payCash();
        break;
    case Qt::Key_F2:
        m_payments->payByCheque();
        break;
    case Qt::Key_F3:
        m_payments->payByDebitCard();
        break;
    case Qt::Key_F4:
        m_payments->payByCreditCard();
        break;
    case Qt::Key_F5:
        m_payments->payWithCreditNotes();
        break;
    case Qt::Key_F6:
        m_payments->paySplit();
        break;
    case Qt::Key_F8:
        m_payments->reprintLast();
        break;
    case Qt::Key_F9:
        m_cash->openDrawer();
        break;
    case Qt::Key_F7:
        m_engine->choosePriceFromTable();
        break;
    case Qt::Key_F10:
        m_engine->changeQuantity();
        break;
    case Qt::Key_F11:
        m_engine->changeSecondQuantity();
        break;
    case Qt::Key_F12:
        m_engine->changePrice();
        break;
    default:
        break;
    }
    // Every key is also offered to the engine as one character. Backspace, Enter and Escape become
    // the control characters 8, 13 and 27; other keys give the first character of their text.
    // Function keys carry no text, so they give a null character and are not passed on.
    QChar c;
    switch (e->key()) {
    case Qt::Key_Backspace:
        c = QChar(8);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        c = QChar(13);
        break;
    case Qt::Key_Escape:
        c = QChar(27);
        break;
    default:
        if (!e->text().isEmpty())
            c = e->text().front();
    }
    // The event is accepted only when the engine uses the character; otherwise it is ignored and
    // Qt passes it on to the parent widget.
    if (!c.isNull() && m_engine->keyPress(c))
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------- button pages

void Tfrontoffice::ShowFamilyPage()
{
    // Any open sub-family list is closed first, since it belongs to the family page being
    // replaced.
    m_psub->hide();
    const ButtonPages::FamilyPage page = m_pages.familyPage();
    for (int n = 0; n < m_fam.size(); ++n) {
        if (n < page.families.size()) {
            // A long family name takes two lines and, where need be, a smaller type.
            m_fam[n]->ensurePolished();
            const Touch::FittedCaption c = Touch::fitCaption(m_fam[n]->font(), page.families[n].descricao,
                                                             m_fam[n]->size() - QSize(8, 2), font().pointSize());
            m_fam[n]->setText(c.text);
            m_fam[n]->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(c.pointSize));
            m_fam[n]->setProperty("code", page.families[n].codigo);
            m_fam[n]->show();
        } else {
            m_fam[n]->hide();
        }
    }
    // The family arrows enable only where the page reports another page on that side.
    m_famL->setEnabled(page.left);
    m_famR->setEnabled(page.right);
}

void Tfrontoffice::familyClick(int n)
{
    m_engine->RestartLoginTimeout();
    // The family's code comes from the "code" property that ShowFamilyPage set. With
    // TillSubfamilies on, the button's column n % 4 and row n / 4 are passed on to place the
    // sub-family panel.
    const int family = m_fam[n]->property("code").toInt();
    if (settings().TillSubfamilies) {
        OpenFamily(family, n % 4, n / 4);
        return;
    }
    if (m_pages.LoadFamilyProducts(family) > 0)
        ShowProductPage();
    else
        for (QToolButton* b : m_prod)
            b->hide();
}

void Tfrontoffice::OpenFamily(int family, int column, int row)
{
    m_psub->hide();
    const QList<ButtonPages::Family> subs = m_pages.subfamilies(family);
    // A family with fewer than two sub-families skips the list and shows its products directly.
    if (subs.size() < 2) {
        if (m_pages.LoadFamilyProducts(family) > 0)
            ShowProductPage();
        else
            for (QToolButton* b : m_prod)
                b->hide();
        return;
    }
    m_sflist->clear();
    // m_sfcod holds each sub-family's code at the same index as its row in m_sflist; sfokClick
    // reads it by the selected row.
    m_sfcod.clear();
    for (const auto& s : subs) {
        m_sflist->addItem(s.descricao);
        m_sfcod << s.codigo;
    }
    // Beside the family's button, within the screen.
    m_psub->move(qMin(column * 135 + 153, width() - m_psub->width() - 2), row * 34 + 20);
    m_psub->show();
    m_psub->raise();
    // Row 0 is selected so OK works without first touching the list.
    m_sflist->setCurrentRow(0);
}

void Tfrontoffice::sfokClick()
{
    m_psub->hide();
    const int i = m_sflist->currentRow();
    // A row of -1, or one past the stored codes, ends the click without loading anything.
    if (i < 0 || i >= m_sfcod.size())
        return;
    if (m_pages.LoadSubfamilyProducts(m_sfcod[i]) > 0)
        ShowProductPage();
    else
        for (QToolButton* b : m_prod)
            b->hide();
}

// Product buttons beyond the page's count are hidden. Each shown button's caption is its
// description above its price, formatted with the configured decimals. The caption is fitted into
// the button less 14 pixels across and less the icon's height and 12 down; a 111×99 button with a
// 30-high icon gives 97×57.
void Tfrontoffice::ShowProductPage()
{
    const ButtonPages::ProductPage page = m_pages.productPage();
    const QPixmap none = placeholderPicture();
    for (int n = 0; n < m_prod.size(); ++n) {
        QToolButton* b = m_prod[n];
        if (n >= page.products.size()) {
            b->hide();
            continue;
        }
        const auto& p = page.products[n];
        // The whole description over the price, in as many lines and as small a type as it needs.
        const Touch::FittedCaption c =
            Touch::fitCaption(b->font(), p.descricao + u'\n' + p.precovenda.formatEuro(settings().PriceDecimals),
                              QSize(b->width() - 14, b->height() - b->iconSize().height() - 12), 8);
        b->setText(c.text);
        b->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(c.pointSize));
        // The tooltip keeps the whole description even when the fitted caption is cut or made
        // small.
        b->setToolTip(p.descricao);
        b->setProperty("code", p.codigo);
        QPixmap pic;
        // A product with no picture bytes, or bytes that QPixmap cannot decode, shows the
        // placeholder.
        b->setIcon(!p.foto.isEmpty() && pic.loadFromData(p.foto) ? QIcon(pic) : QIcon(none));
        b->show();
    }
    m_produp->setEnabled(page.up);
    m_proddw->setEnabled(page.down);
}

void Tfrontoffice::productClick(int n)
{
    m_engine->RestartLoginTimeout();
    // The product's code is read from the "code" property that ShowProductPage set on button n.
    m_engine->AddButtonProduct(m_prod[n]->property("code").toInt());
}

void Tfrontoffice::btsrxClick()
{
    // The login timeout is stopped while the operator types and is restarted whether the search
    // was typed or cancelled.
    m_engine->stopLoginTimeout();
    const std::optional<QString> typed = askText(QStringLiteral("Procura de produtos por descrição"), QString());
    m_engine->RestartLoginTimeout();
    if (!typed)
        return;
    // One statement does the search: the bar only says the till is busy.
    Taguarde wait(this);
    // A 0..0 range makes the bar run without a known end while the search runs.
    wait.pb->setRange(0, 0);
    wait.show();
    // Pending paint events run so the wait window appears before the blocking search, and touches
    // made meanwhile are held back. The window closes when the wait object leaves scope at the
    // function's end.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int found = m_pages.SearchProducts(*typed);
    if (found > 0)
        ShowProductPage();
    else
        for (QToolButton* b : m_prod)
            b->hide();
}

// ---------------------------------------------------------------- payment buttons

void Tfrontoffice::wirePayments()
{
    // The windows and TillPayments are members owned by the screen, and each lambda reaches
    // m_payments at click time. btpag6 and btpag7 come from the top bar and the rest from the
    // payment panel; all must exist by name before this runs.
    m_paymentWindows = std::make_unique<PaymentWindows>(this);
    m_payments = std::make_unique<TillPayments>(*m_engine, *m_paymentWindows);
    const std::pair<const char*, void (TillPayments::*)()> buttons[] = {
        {"btpag1", &TillPayments::payCash},
        {"btpag2", &TillPayments::payByCheque},
        {"btpag3", &TillPayments::payByDebitCard},
        {"btpag4", &TillPayments::payByCreditCard},
        {"btpag8", &TillPayments::payWithCreditNotes},
        {"btdesd", &TillPayments::paySplit},
        {"btpag5", &TillPayments::chargeToAccount},
        {"btpag6", &TillPayments::recordInternalUse},
        {"btpag7", &TillPayments::refundWithCreditNote}};
    for (const auto& [name, handler] : buttons) {
        auto* b = findChild<QPushButton*>(QLatin1String(name));
        b->setEnabled(true);
        onClick(b, [this, handler] { (m_payments.get()->*handler)(); });
    }
    wireCash();
}

void Tfrontoffice::wireCash()
{
    m_cashWindows =
        std::make_unique<CashWindows>(this, [this](const QString& title) { return askText(title, QString()); });
    m_cash = std::make_unique<CashTill>(*m_engine, *m_cashWindows);
    const std::pair<const char*, void (CashTill::*)()> buttons[] = {{"btabrir", &CashTill::openCashSession},
                                                                    {"btfechar", &CashTill::closeCashSession},
                                                                    {"btsaida", &CashTill::moveCash},
                                                                    {"btgaveta", &CashTill::openDrawer}};
    for (const auto& [name, handler] : buttons) {
        auto* b = findChild<QPushButton*>(QLatin1String(name));
        // These buttons are enabled here whatever the rights; FormShow later enables or disables
        // them by the operator's rights.
        b->setEnabled(true);
        onClick(b, [this, handler] { (m_cash.get()->*handler)(); });
    }
}
