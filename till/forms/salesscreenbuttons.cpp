/*
 * Adds and rewires buttons on the front-office sales screen and carries out what they do. The
 * constructor creates the settlement, suspension and total-change helpers from the screen's
 * TillEngine, then places the buttons. It moves the screen's own widgets by object name and adds
 * new ones at fixed geometry, and every click runs through Ui::guarded. Customer picking, invoice
 * choice, split payment and the document-number prompt use the settlementDialogs or numberRunner
 * hooks when these are set, and built-in dialogs otherwise. The ticket and cash-sale list keys are
 * enabled only if a DocumentLookup was registered through setDocumentLookup before the buttons are
 * placed.
 */
#include "till/forms/salesscreenbuttons.h"

#include "app/ui.h"
#include "till/customerpickers.h"
#include "till/forms/controleponto.h"
#include "till/forms/frontoffice.h"
#include "till/forms/inserttk.h"
#include "till/forms/modalanswer.h"
#include "till/forms/obscliente.h"
#include "till/forms/pagdesdobrado.h"
#include "till/forms/pagfa.h"
#include "till/forms/spot.h"
#include "till/forms/srxclitouch.h"
#include "till/rptticketfolhaservico.h"
#include "till/sale.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

SalesScreenButtons::DocumentLookup& documentLookup()
{
    // A function-local static: one lookup shared by every instance, created on first use.
    static SalesScreenButtons::DocumentLookup lookup;
    return lookup;
}

} // namespace

void SalesScreenButtons::setDocumentLookup(DocumentLookup lookup)
{
    documentLookup() = std::move(lookup);
}

SalesScreenButtons::SalesScreenButtons(Tfrontoffice& screen) : QObject(&screen), m_screen(screen)
{
    TillEngine& till = screen.engine();
    // The settlement helper is handed this object, while the suspension and total helpers are
    // handed the screen.
    m_settlement = std::make_unique<TillSettlement>(till, *this);
    m_suspension = std::make_unique<TillSuspension>(till, screen);
    m_total = std::make_unique<TillTotalChange>(till, screen);
    // The helpers exist before any button is wired to them.
    placeButtons();
}

SalesScreenButtons::~SalesScreenButtons() = default;

std::optional<DocumentCustomer> SalesScreenButtons::pickCustomer()
{
    return settlementDialogs ? settlementDialogs->pickCustomer() : askModal<Tsrxclitouch>(&m_screen);
}

bool SalesScreenButtons::chooseInvoices(int customer)
{
    return settlementDialogs ? settlementDialogs->chooseInvoices(customer) : askModal<Tpagfa>(&m_screen, customer);
}

std::optional<Payment> SalesScreenButtons::paySplit(Money due)
{
    if (settlementDialogs)
        return settlementDialogs->paySplit(due);
    // The built-in split dialog runs in settlement mode with the invoice option turned off.
    Tpagdesdobrado d(due, NotesFor::Settlement, &m_screen);
    d.setInvoiceAllowed(false);
    d.exec();
    return d.answer();
}

QPushButton* SalesScreenButtons::add(QWidget* parent, const char* name, const QString& caption, const QRect& r)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    // Children added to a widget that is already visible are not shown automatically by Qt, so
    // each new button is shown here.
    b->show();
    return b;
}

void SalesScreenButtons::placeButtons()
{
    Tfrontoffice& s = m_screen;
    // Every name looked up must exist on the screen, as the results are used without a null check.
    auto find = [&s](const char* name) { return s.findChild<QWidget*>(QLatin1String(name)); };
    auto connectTo = [this](QPushButton* b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, [fn = std::move(fn)] { Ui::guarded(fn); });
    };

    // The grid gives room to its arrows; the line buttons go to four columns to take "Suspender" and
    // "Recuperar"; the payment panel grows a column for the customer's notes, the lists and the counter.
    find("lista")->setGeometry(452, 208, 300, 232);
    connectTo(add(&s, "btlistup", QStringLiteral("▲"), QRect(754, 208, 44, 114)), [this] { btlistClick(-1); });
    connectTo(add(&s, "btlistdown", QStringLiteral("▼"), QRect(754, 326, 44, 114)), [this] { btlistClick(1); });
    const char* edits[] = {"btpreco", "btpercent", "btdel", "btclean", "btselqtd", "btobs"};
    for (int i = 0; i < 6; ++i) {
        QWidget* b = find(edits[i]);
        // Four keys per row at an 87 px pitch: for example, i=5 lands in column 1 of the second
        // row at (539, 486), and "Suspender" and "Recuperar" fill columns 2 and 3 of that row.
        b->setGeometry(452 + (i % 4) * 87, 444 + (i / 4) * 42, 85, 40);
        // The function key's tag keeps to the narrower key's corner.
        if (auto* fkey = b->findChild<QLabel*>(QStringLiteral("fkey")))
            fkey->move(b->width() - fkey->width() - 3, fkey->y());
    }
    connectTo(add(&s, "btsus", QStringLiteral("Suspender"), QRect(452 + 2 * 87, 486, 85, 40)),
              [this] { m_suspension->suspendSale(); });
    connectTo(add(&s, "btrec", QStringLiteral("Recuperar"), QRect(452 + 3 * 87, 486, 85, 40)),
              [this] { m_suspension->recallSuspendedSale(); });

    // static_cast relies on "bttotal" being a QPushButton; the same holds for the frames and for
    // "btpagfa" below.
    auto* bttotal = static_cast<QPushButton*>(find("bttotal"));
    bttotal->setEnabled(true);
    connectTo(bttotal, [this] { m_total->changeTotal(); });

    auto* pnotk = static_cast<QFrame*>(find("pnotk"));
    find("tipoconta")->setGeometry(0, 0, 262, 32);
    connectTo(add(pnotk, "bttipoconta", QStringLiteral("Tipo conta"), QRect(264, 2, 80, 28)),
              [this] { m_screen.engine().switchDocumentKind(); });
    QPushButton* rato = add(&s, "btrato", QStringLiteral("Rato"), QRect(750, 1, 48, 20));
    rato->setToolTip(QStringLiteral("Mostrar ou esconder o ponteiro do rato"));
    connectTo(rato, [] { btratoClick(); });

    auto* pag = static_cast<QFrame*>(find("pagpanel"));
    pag->setGeometry(452, 116, 346, 412);
    auto* btpagfa = static_cast<QPushButton*>(find("btpagfa"));
    btpagfa->setEnabled(true);
    connectTo(btpagfa, [this] {
        m_screen.hidePaymentPanel();
        m_settlement->settleInvoices();
    });
    connectTo(add(pag, "btobscli", QStringLiteral("Observações\ndo cliente"), QRect(240, 30, 98, 64)),
              [this] { btobscliClick(); });
    QPushButton* bttk = add(pag, "btconvert", QStringLiteral("Lista de\nTickets"), QRect(240, 98, 98, 56));
    QPushButton* btvd = add(pag, "btconvertVD", QStringLiteral("Lista de\nV. Dinheiro"), QRect(240, 158, 98, 56));
    connectTo(bttk, [this] { btconvertClick(DocKind::Ticket); });
    connectTo(btvd, [this] { btconvertClick(DocKind::CashSale); });
    // Enabled only if a lookup was registered before this runs; registering one later does not
    // enable these keys.
    bttk->setEnabled(bool(documentLookup()));
    btvd->setEnabled(bool(documentLookup()));
    auto* counter = new QLabel(QStringLiteral("Contador de vez"), pag);
    counter->setObjectName(QStringLiteral("lbcontador"));
    counter->setGeometry(236, 220, 106, 20);
    QFont cf = counter->font();
    cf.setPointSize(8);
    counter->setFont(cf);
    counter->setAlignment(Qt::AlignCenter);
    counter->show();
    connectTo(add(pag, "btplus", QStringLiteral("+"), QRect(240, 242, 47, 56)), [] { SpotNumberPlus(); });
    connectTo(add(pag, "btminus", QStringLiteral("-"), QRect(291, 242, 47, 56)), [] { SpotNumberMinus(); });
    connectTo(add(pag, "bt00", QStringLiteral("000"), QRect(240, 302, 98, 40)), [] { SpotNumberReset(); });
    connectTo(add(pag, "btctponto", QStringLiteral("Ponto"), QRect(240, 346, 98, 56)), [this] { btctpontoClick(); });
    // The service sheet is offered only when it lists a product; the panel grows a row for it, down to the
    // screen's foot so that no button below peeks out under it.
    QPushButton* fserv = add(pag, "btprintfserv", QStringLiteral("Imprimir Folha de serviços"), QRect(8, 410, 330, 56));
    connectTo(fserv, [this] {
        m_screen.hidePaymentPanel();
        m_screen.payments().printServiceSheet();
    });
    bool sheet = false;
    // sheet stays false, and the button hidden, unless the check runs to completion and returns
    // true.
    Ui::guarded([&sheet] { sheet = HasServiceSheet(Db(QStringLiteral("cn"))); });
    fserv->setVisible(sheet);
    if (sheet)
        pag->setGeometry(452, 116, 346, 600 - 116 - 2);

    // The screen's own buttons stay under its panels when these open.
    for (const char* name : {"btlistup", "btlistdown", "btsus", "btrec", "btrato"})
        find(name)->stackUnder(pag);
}

void SalesScreenButtons::btobscliClick()
{
    m_screen.hidePaymentPanel();
    Ui::guarded([this] {
        const std::optional<DocumentCustomer> customer = pickCustomer();
        if (!customer)
            return;
        // The chosen customer is set on the sale before the notes open; a cancelled pick leaves
        // the sale unchanged.
        sale().setCustomer(*customer);
        Tobscliente notes(&m_screen);
        notes.memo()->setPlainText(CustomerPickers::Notes(Db(QStringLiteral("cn")), customer->code));
        notes.exec();
    });
}

void SalesScreenButtons::btconvertClick(DocKind kind)
{
    // Checked again here as well as through the keys' enabled state.
    if (!documentLookup())
        return;
    const bool tk = kind == DocKind::Ticket;
    const QString title = tk ? QStringLiteral("Selecção do ticket") : QStringLiteral("Selecção do documento");
    const QString label = tk ? QStringLiteral("NÚMERO DO TICKET:") : QStringLiteral("NÚMERO DA VENDA A DINHEIRO:");
    std::optional<int> number;
    // When numberRunner is set it replaces the TinsertTK dialog.
    if (numberRunner) {
        number = numberRunner(title, label);
    } else {
        TinsertTK d(&m_screen);
        d.setWindowTitle(title);
        d.label1()->setText(label);
        d.exec();
        number = d.answer();
    }
    // A cancelled prompt gives no number, and nothing is looked up.
    if (number)
        documentLookup()(kind, *number, &m_screen);
}

void SalesScreenButtons::btlistClick(int step)
{
    TillEngine& till = m_screen.engine();
    // Each arrow press restarts the login timeout, even when the row cannot move.
    till.RestartLoginTimeout();
    const int row = till.currentRow() + step;
    // Only moves within the sale's lines: for example, on row 0 "▲" gives -1, which is ignored.
    if (row >= 0 && row < till.lines().size())
        till.setCurrentRow(row);
}

void SalesScreenButtons::btctpontoClick()
{
    // The login timeout is stopped while the time-clock dialog is open and restarted when it
    // closes.
    m_screen.engine().stopLoginTimeout();
    Tcontroleponto clock(&m_screen);
    clock.exec();
    m_screen.engine().RestartLoginTimeout();
}

void SalesScreenButtons::btratoClick()
{
    // Toggles the pointer: a blank override cursor on top is removed; otherwise a blank one is
    // pushed on top of whatever override is in place.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BlankCursor)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::BlankCursor);
}
