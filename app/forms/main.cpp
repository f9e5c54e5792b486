/*
 * Builds the back-office main window from the menu and toolbar tables and sends every item through
 * runAction. runAction opens a registered form, previews a registered report over a work-table
 * selection, or calls a startup hook. An item is enabled only when its entry is not disabled and
 * the form, report or hook it needs is registered. refreshMenuState recomputes this when the
 * window is built and each time it is shown. FormShow runs the startup sequence, which decides
 * whether the window is shown maximised or the program ends. Closing clears this session's work
 * tables and session. When MainCloseQuery refuses, it closes the customer waiting window and
 * retries a second later.
 */
#include "app/forms/main.h"

#include "app/clock.h"
#include "app/controls/listingfilter.h"
#include "app/db.h"
#include "app/dm.h"
#include "app/forms/formregistry.h"
#include "app/forms/reportregistry.h"
#include "app/forms/startuphooks.h"
#include "app/forms/startupwindows.h"
#include "app/globals.h"
#include "app/report/report.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui.h"
#include "app/worktables.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

// Set by the first Tmain constructed. Later instances leave it alone.
Tmain* mainForm = nullptr;

namespace {

// Maps each menu icon kind to a standard style pixmap. None gives an empty icon.
QIcon menuIcon(const QStyle* style, MenuIcon icon)
{
    QStyle::StandardPixmap p = QStyle::SP_FileIcon;
    switch (icon) {
    case MenuIcon::None:
        return QIcon();
    case MenuIcon::Till:
        p = QStyle::SP_ComputerIcon;
        break;
    case MenuIcon::Table:
        p = QStyle::SP_FileDialogDetailedView;
        break;
    case MenuIcon::Document:
        p = QStyle::SP_FileIcon;
        break;
    case MenuIcon::Listing:
        p = QStyle::SP_FileDialogContentsView;
        break;
    case MenuIcon::Stock:
        p = QStyle::SP_DirIcon;
        break;
    case MenuIcon::Backup:
        p = QStyle::SP_DialogSaveButton;
        break;
    case MenuIcon::Restore:
        p = QStyle::SP_BrowserReload;
        break;
    case MenuIcon::Settings:
        p = QStyle::SP_FileDialogInfoView;
        break;
    case MenuIcon::People:
        p = QStyle::SP_DirHomeIcon;
        break;
    case MenuIcon::Spot:
        p = QStyle::SP_MediaPlay;
        break;
    case MenuIcon::Exit:
        p = QStyle::SP_DialogCloseButton;
        break;
    case MenuIcon::About:
        p = QStyle::SP_MessageBoxInformation;
        break;
    }
    return style->standardIcon(p);
}

// A toolbar picture: a few white letters on a coloured tile.
QIcon glyphIcon(const QString& glyph, const QColor& colour)
{
    // A 32 px transparent square holding a 30 px tile inset by 1 px, with corner radius 6.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    // Glyphs of two or more letters are drawn at 13 px and single letters at 17 px, so longer ones
    // fit the 30 px tile.
    f.setPixelSize(glyph.size() > 1 ? 13 : 17);
    p.setFont(f);
    p.drawText(QRectF(1, 1, 30, 30), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// What an item fills in the form it opens: its dates on the computer's date `today`, and the rows it names.
ListingFilter menuFilter(const Db& db, Prefill prefill, const QDate& today)
{
    ListingFilter f;
    // The period is set only when PrefillDates gives a valid first date. Prefills without dates
    // leave the filter's period untouched.
    if (const auto dates = PrefillDates(prefill, today); dates.first.isValid())
        f.period = dates;
    switch (prefill) {
    case Prefill::CustomerRange:
        f.codes = FirstAndLastByCode(db, RangeTable::Customers);
        break;
    case Prefill::EmployeeRange:
        f.codes = FirstAndLastByCode(db, RangeTable::Employees);
        break;
    case Prefill::SupplierRange:
        f.codes = FirstAndLastByCode(db, RangeTable::Suppliers);
        break;
    case Prefill::SupplierList:
    // This prefill fills the same supplier list as SupplierList.
    case Prefill::SupplierListAnd2000:
        f.suppliers = SuppliersByName(db);
        break;
    case Prefill::InventoryDate:
        f.date = today;
        break;
    default:
        break;
    }
    return f;
}

// Returns the SQL selection for a listing, filling this session's work tables first where a
// listing needs it. It returns nothing for Listing::None, or when FillStockTotal or FillStock
// returns false. Product listings need no fill. Customer accounts and employee totals are filled
// without a check. The five stock listings only pick a StockListing and share the code after the
// switch.
std::optional<WorkTables::Selection> listingSelection(const Db& db, int sessao, Listing listing)
{
    using namespace WorkTables;
    std::optional<StockListing> stock;
    switch (listing) {
    case Listing::None:
        return std::nullopt;
    case Listing::ProductsByDescription:
        return ProductsSelection(false);
    case Listing::ProductsByCode:
        return ProductsSelection(true);
    case Listing::StockInStock:
        stock = StockListing::InStock;
        break;
    case Listing::StockNegative:
        stock = StockListing::Negative;
        break;
    case Listing::StockWithinLimits:
        stock = StockListing::WithinLimits;
        break;
    case Listing::StockBelowMinimum:
        stock = StockListing::BelowMinimum;
        break;
    case Listing::StockAboveMaximum:
        stock = StockListing::AboveMaximum;
        break;
    case Listing::StockTotal:
        if (!FillStockTotal(db, sessao))
            return std::nullopt;
        return StockTotalSelection(sessao);
    case Listing::CustomerAccounts:
        FillCustomerAccounts(db, sessao);
        return CustomerAccountsSelection(sessao);
    case Listing::EmployeeTotals:
        FillEmployeeTotals(db, sessao);
        return EmployeeTotalsSelection(sessao);
    }
    // Only the five stock cases get here, so stock is always set at this point.
    if (!FillStock(db, sessao, *stock))
        return std::nullopt;
    return StockSelection(sessao, *stock);
}

} // namespace

void TBackgroundFill::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

// The picture is drawn unscaled and centred at its device-independent size. For a 1000 by 700
// widget and a 400 by 300 picture, the top-left corner is (300,200). A picture larger than the
// widget gets negative offsets and is clipped on both sides.
void TBackgroundFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_picture.isNull()) {
        const QSize s = m_picture.deviceIndependentSize().toSize();
        p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_picture);
    }
}

Tmain::Tmain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("### TAVIX ###"));
    if (!mainForm)
        mainForm = this;

    panofundo = new TBackgroundFill(this);
    panofundo->setObjectName(QStringLiteral("panofundo"));
    setCentralWidget(panofundo);

    auto* sbar = statusBar();
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);
    // Each panel is a sunken, framed label, added left to right. The first two have fixed widths.
    // loginPanel only has a 50 px minimum, so it grows with its text.
    auto panel = [&](const QString& text, int width) {
        auto* l = new QLabel(text, sbar);
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        sbar->addWidget(l);
        return l;
    };
    panel(QStringLiteral("ORVANE"), 125)->setFixedWidth(125);
    panel(QStringLiteral("Tavix SQL - Gestão de Vendas a Retalho"), 300)->setFixedWidth(300);
    loginPanel = panel(QString(), 50);
    loginPanel->setObjectName(QStringLiteral("loginPanel"));

    // refreshMenuState looks actions up in m_items, so both builders must run before it.
    buildMenu();
    buildToolbar();
    refreshMenuState();

    // The handler stops this timer on its first timeout, so each start fires it once, after 2 s.
    m_ttlancamento.setInterval(2000);
    connect(&m_ttlancamento, &QTimer::timeout, this, [this] { Ui::guarded([this] { ttlancamentoTimer(); }); });
    // A single 1 s shot, started by closeEvent when closing is refused.
    m_ttclose.setInterval(1000);
    m_ttclose.setSingleShot(true);
    connect(&m_ttclose, &QTimer::timeout, this, &Tmain::ttcloseTimer);
}

void Tmain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QHash<QString, QMenu*> menus;
    // Walks the first depth path parts and creates each submenu only once, keyed by the parts
    // joined with "|". For the path "A|B|C", this creates menus "A" and "A|B" and returns "A|B". A
    // depth of 0 returns null, which means the action goes straight on the bar.
    auto menuAt = [&](const QStringList& parts, int depth) {
        QMenu* parent = nullptr;
        QString key;
        for (int i = 0; i < depth; ++i) {
            key += (i ? QStringLiteral("|") : QString()) + parts[i];
            QMenu*& m = menus[key];
            if (!m) {
                m = parent ? parent->addMenu(parts[i]) : bar->addMenu(parts[i]);
                m->setObjectName(key);
            }
            parent = m;
        }
        return parent;
    };
    for (const MenuEntry& e : MainMenuEntries()) {
        const QStringList parts = e.path.split(QLatin1Char('|'));
        QMenu* menu = menuAt(parts, int(parts.size()) - 1);
        QAction* a = menu ? menu->addAction(parts.last()) : bar->addAction(parts.last());
        a->setObjectName(MenuObjectName(e.handler));
        if (menu) // the menu bar shows an icon in place of the caption
            a->setIcon(menuIcon(style(), e.icon));
        a->setVisible(!e.hidden);
        // Keyed by object name, so two entries with the same handler leave only the later action
        // in m_items.
        m_items.insert(a->objectName(), a);
        // The lambda captures the entry by reference, so MainMenuEntries' entries must stay alive
        // as long as the action.
        connect(a, &QAction::triggered, this,
                [this, &e] { Ui::guarded([this, &e] { runAction(e.action, e.target, e.prefill, e.listing); }); });
    }
    // These paths use the same "|" keys as menuAt. A path with no matching submenu is ignored.
    for (const QString& path : HiddenSubmenus()) {
        if (QMenu* m = menus.value(path)) {
            m->menuAction()->setVisible(false);
            m->menuAction()->setEnabled(false);
        }
    }
}

void Tmain::buildToolbar()
{
    tb = addToolBar(QStringLiteral("Barra de ferramentas"));
    tb->setObjectName(QStringLiteral("tb"));
    tb->setMovable(false);
    tb->setIconSize(QSize(32, 32));
    // The six colours cycle over the buttons in order. The exit button gets dark red and does not
    // advance the cycle, so the seventh coloured button starts again at the first colour.
    const QList<QColor> colours{QColor(0x1f, 0x5f, 0xa8), QColor(0x2e, 0x7d, 0x32), QColor(0x8e, 0x44, 0xad),
                                QColor(0xc0, 0x6c, 0x00), QColor(0x00, 0x83, 0x8f), QColor(0x6d, 0x4c, 0x41)};
    int n = 0;
    for (const ToolbarEntry& b : MainToolbarEntries()) {
        const bool exit = b.sameAs == QLatin1String("Sair1Click");
        QAction* a =
            tb->addAction(glyphIcon(b.glyph, exit ? QColor(0xb7, 0x1c, 0x1c) : colours[n++ % colours.size()]), b.hint);
        a->setObjectName(b.name);
        a->setToolTip(b.hint);
        // The tool button gets the action's name too and is at least 41 px wide.
        tb->widgetForAction(a)->setObjectName(b.name);
        tb->widgetForAction(a)->setMinimumWidth(41);
        m_items.insert(b.name, a);
        connect(a, &QAction::triggered, this, [this, &b] {
            Ui::guarded([this, &b] {
                // A button whose sameAs names a menu handler runs that entry's action, target,
                // prefill and listing. Any other button runs its own action and target, with no
                // listing.
                if (const MenuEntry* e = MenuEntryByHandler(b.sameAs))
                    runAction(e->action, e->target, e->prefill, e->listing);
                else
                    runAction(b.action, b.target, b.prefill, Listing::None);
            });
        });
    }
}

QAction* Tmain::item(const QString& objectName) const
{
    return m_items.value(objectName);
}

// Tells whether what an action needs is registered: a form factory, a report factory or a startup
// hook. Exit is always available. A value outside the enum gives false.
bool Tmain::available(MenuAction action, const QString& target) const
{
    switch (action) {
    case MenuAction::OpenForm:
        return bool(formFactory(target));
    case MenuAction::Preview:
        return bool(reportFactory(target));
    case MenuAction::FrontOffice:
        return bool(startupHooks().operatorSignIn);
    case MenuAction::ShowSpot:
        return bool(startupHooks().showSpot);
    case MenuAction::CloseSpot:
        return bool(startupHooks().closeSpot);
    case MenuAction::Exit:
        return true;
    }
    return false;
}

void Tmain::refreshMenuState()
{
    for (const MenuEntry& e : MainMenuEntries())
        if (QAction* a = item(MenuObjectName(e.handler)))
            a->setEnabled(!e.disabled && available(e.action, e.target));
    for (const ToolbarEntry& b : MainToolbarEntries()) {
        QAction* a = item(b.name);
        // A button that mirrors a menu entry follows that entry's disabled flag. Other buttons
        // depend only on availability.
        if (const MenuEntry* e = MenuEntryByHandler(b.sameAs))
            a->setEnabled(!e->disabled && available(e->action, e->target));
        else
            a->setEnabled(available(b.action, b.target));
    }
}

void Tmain::showEvent(QShowEvent* e)
{
    // Recomputed before every show, so registrations and hooks set after construction are taken
    // into account.
    refreshMenuState();
    QMainWindow::showEvent(e);
}

void Tmain::runAction(MenuAction action, const QString& target, Prefill prefill, Listing listing)
{
    switch (action) {
    case MenuAction::OpenForm:
        openForm(target, prefill);
        break;
    case MenuAction::Preview:
        previewListing(target, listing);
        break;
    case MenuAction::FrontOffice:
        FrontOffice1Click();
        break;
    case MenuAction::ShowSpot:
        Lanarjaneladeespera1Click();
        break;
    case MenuAction::CloseSpot:
        Fecharjaneladeespera1Click();
        break;
    case MenuAction::Exit:
        close();
        break;
    }
}

void Tmain::openForm(const QString& target, Prefill prefill)
{
    const FormFactory make = formFactory(target);
    if (!make)
        return;
    // The QPointer turns null if the form deletes itself while exec runs, so the guard skips it.
    // If prefillForm throws, the guard still frees the form as the stack unwinds.
    QPointer<QDialog> form = make(this);
    if (!form)
        return;
    // The form frees itself when it closes; one that failed before showing goes as well.
    const auto release = qScopeGuard([&form] {
        if (form)
            form->deleteLater();
    });
    prefillForm(form, prefill);
    form->exec();
}

void Tmain::prefillForm(QDialog* form, Prefill prefill)
{
    if (prefill == Prefill::None)
        return;
    // A prefill needs a ListingFilterForm. Any other form raises logic_error naming the form, and
    // openForm's guard frees it.
    auto* target = dynamic_cast<ListingFilterForm*>(form);
    if (!target)
        throw std::logic_error(
            QStringLiteral("A janela %1 não recebe o que o menu lhe preenche.").arg(form->objectName()).toStdString());
    // The computer's date, not the working date.
    target->acceptFilter(menuFilter(dm->cn, prefill, Clock::today()));
}

void Tmain::previewListing(const QString& reportClass, Listing listing)
{
    const ReportFactory make = reportFactory(reportClass);
    if (!make)
        return;
    const Db& db = dm->cn;
    std::optional<ReportRows> rows;
    {
        // The wait cursor is shown only while the selection is filled and queried. The guard
        // restores it even if a call throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        if (const auto selection = listingSelection(db, run().SessionId, listing))
            rows = ReportRows::fromQuery(db, selection->sql, selection->params);
    }
    // No selection (Listing::None or a failed fill) and an empty result both lead to the same
    // message, and no report is made.
    if (!rows || rows->isEmpty()) {
        Ui::error(QStringLiteral("Não existem dados para processar"));
        return;
    }
    const std::unique_ptr<Report> report = make();
    report->setRows(std::move(*rows));
    // Only elements with these names that are text elements get the company name and tax number
    // from settings. Missing or differently typed elements are left alone.
    if (ReportElement* e = report->element(QStringLiteral("empresa")); e && e->kind() == ReportElement::Kind::Text)
        static_cast<ReportText*>(e)->setText(settings().CompanyName);
    if (ReportElement* e = report->element(QStringLiteral("contrib")); e && e->kind() == ReportElement::Kind::Text)
        static_cast<ReportText*>(e)->setText(settings().CompanyTaxNo);
    report->preview();
}

void Tmain::FrontOffice1Click()
{
    // The till as the till mode runs it, over its backdrop; the main window stays open behind.
    FormsStartupWindows windows(this);
    windows.showBackdrop();
    windows.operatorSignIn();
    // The sales screen opens only if sign-in left an operator id above 0. The backdrop is closed
    // either way.
    if (op().CurrentOperatorId > 0)
        windows.salesScreen();
    windows.closeBackdrop();
}

void Tmain::ttlancamentoTimer()
{
    // Stopped first, so each start offers the waiting window at most once. It appears only when
    // AutoWaitWindow is on and the hook is registered.
    m_ttlancamento.stop();
    if (settings().AutoWaitWindow && startupHooks().showSpot)
        startupHooks().showSpot();
}

void Tmain::Lanarjaneladeespera1Click()
{
    // Checking SpotShowing keeps a second waiting window from opening, and close from being called
    // on one that is not showing.
    if (!run().SpotShowing && startupHooks().showSpot)
        startupHooks().showSpot();
}

void Tmain::Fecharjaneladeespera1Click()
{
    if (run().SpotShowing && startupHooks().closeSpot)
        startupHooks().closeSpot();
}

void Tmain::setBackground(const QString& file)
{
    // A file that cannot be loaded leaves the current picture in place.
    const QPixmap pm(file);
    if (!pm.isNull())
        panofundo->setPicture(pm);
}

void Tmain::FormShow()
{
    FormsStartupWindows windows(this);
    Startup startup(*dm, windows);
    // Ended emits closed with the startup's exit code. For TillDone nothing more is done here.
    switch (startup.run()) {
    case Startup::Result::Ended:
        Q_EMIT closed(startup.exitCode());
        break;
    case Startup::Result::BackOffice:
        // The screen's size first, for window managers that do not maximise.
        if (const QScreen* s = screen())
            setGeometry(s->availableGeometry());
        showMaximized();
        break;
    case Startup::Result::TillDone:
        break; // the main window has been told to close
    }
}

void Tmain::closeEvent(QCloseEvent* e)
{
    if (!MainCloseQuery()) {
        // The customer waiting window was opened in this run: close it first and come back a second later.
        if (run().SpotShowing && startupHooks().closeSpot)
            startupHooks().closeSpot();
        // Ignoring the event keeps the window open. One second later ttcloseTimer calls close
        // again, which runs this handler once more.
        e->ignore();
        m_ttclose.start();
        return;
    }
    try {
        // The work tables are cleared only with an open connection and a non-zero session id.
        // DeleteSession runs whenever dm exists. A DbError is shown, but the window still closes
        // and emits closed(0).
        if (dm && dm->cn.isOpen() && run().SessionId != 0)
            WorkTables::ClearSession(dm->cn, run().SessionId);
        if (dm)
            dm->DeleteSession();
    } catch (const DbError& err) {
        Ui::error(err.message());
    }
    e->accept();
    Q_EMIT closed(0);
}

void Tmain::ttcloseTimer()
{
    // The retry is marked in the run globals before close is called again.
    run().CloseRetry = true;
    close();
}
