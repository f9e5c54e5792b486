/*
 * Previews a report's pages in a dialog and lays them out bit by bit. The first page is laid out
 * at build, and then a zero-delay single-shot timer lays out 40 ms slices until the pages are
 * complete. Paging ahead, jumping to the end and printing lay out what they need at once, under
 * the wait cursor. Every piece of layout runs through layOut, and after the first failure no more
 * layout is asked for. The dialog either borrows the caller's ReportPages or owns one built from a
 * document.
 */
#include "app/controls/reportpreview.h"

#include "app/controls/reportprint.h"
#include "app/ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// NoFocus keeps a click from taking focus, so paging keys keep reaching keyPressEvent.
QToolButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

constexpr int PageGap = 16; // grey border round the page
// Laying out the rest in slices this long keeps the window answering.
constexpr int SliceMs = 40;

// Lays pages out with the wait cursor on: a jump to a page far ahead, or to the last one.
struct Waiting
{
    Waiting() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Waiting() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The pages are borrowed and must outlive the dialog.
ReportPreview::ReportPreview(ReportPages& pages, QWidget* parent) : QDialog(parent), m_pages(&pages)
{
    build();
}

ReportPreview::ReportPreview(const ReportDocument& doc, QWidget* parent)
    : QDialog(parent), m_own(std::make_unique<ReportPages>(doc)), m_pages(m_own.get())
{
    build();
}

// The pages stop being laid out with the window; the report's query is closed by their owner.
ReportPreview::~ReportPreview() = default;

void ReportPreview::build()
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_pages->title().isEmpty() ? QStringLiteral("Pré-visualização") : m_pages->title());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    // The group makes the three zoom buttons exclusive, so only one stays checked.
    auto* zoomGroup = new QButtonGroup(this);
    auto* width = button(QStringLiteral("Largura da página"), QStringLiteral("zoomLargura"), bar);
    auto* whole = button(QStringLiteral("Página inteira"), QStringLiteral("zoomPagina"), bar);
    auto* actual = button(QStringLiteral("100%"), QStringLiteral("zoom100"), bar);
    for (QToolButton* b : {width, whole, actual}) {
        b->setCheckable(true);
        zoomGroup->addButton(b);
        barLayout->addWidget(b);
    }
    width->setChecked(true);
    connect(width, &QToolButton::clicked, this, [this] { setZoom(Zoom::PageWidth); });
    connect(whole, &QToolButton::clicked, this, [this] { setZoom(Zoom::WholePage); });
    connect(actual, &QToolButton::clicked, this, [this] { setZoom(Zoom::Actual); });
    barLayout->addSpacing(24);
    m_first = button(QStringLiteral("|◀"), QStringLiteral("primeira"), bar);
    m_prev = button(QStringLiteral("◀"), QStringLiteral("anterior"), bar);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("pagina"));
    m_pageLabel->setMinimumWidth(120);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_next = button(QStringLiteral("▶"), QStringLiteral("seguinte"), bar);
    m_last = button(QStringLiteral("▶|"), QStringLiteral("ultima"), bar);
    m_first->setToolTip(QStringLiteral("Primeira página"));
    m_prev->setToolTip(QStringLiteral("Página anterior"));
    m_next->setToolTip(QStringLiteral("Página seguinte"));
    m_last->setToolTip(QStringLiteral("Última página"));
    barLayout->addWidget(m_first);
    barLayout->addWidget(m_prev);
    barLayout->addWidget(m_pageLabel);
    barLayout->addWidget(m_next);
    barLayout->addWidget(m_last);
    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_prev, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    // INT_MAX stands for the last page. showPage turns it into complete() and then clamps it.
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(INT_MAX); });
    barLayout->addSpacing(24);
    m_print = button(QStringLiteral("Imprimir..."), QStringLiteral("imprimir"), bar);
    connect(m_print, &QToolButton::clicked, this, &ReportPreview::printFromPreview);
    barLayout->addWidget(m_print);
    barLayout->addStretch();
    auto* close = button(QStringLiteral("Fechar"), QStringLiteral("fechar"), bar);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    barLayout->addWidget(close);

    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("folha"));
    m_pageView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("area"));
    m_scroll->setWidget(m_pageView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: #808080; } QLabel#folha { background: #808080; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    resize(900, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The first page is laid out here, so an error reading the report reaches whoever asked for it.
    m_pages->page(0);
    // The timer is restarted after each slice, not left repeating, so the event loop runs between
    // slices and stops once layout is done or has failed.
    m_more = new QTimer(this);
    m_more->setSingleShot(true);
    connect(m_more, &QTimer::timeout, this, &ReportPreview::layOutMore);
    showPage(0);
    if (!m_pages->isComplete())
        m_more->start(0);
}

// Once m_failed is set, the work is skipped and false is returned, whatever is asked.
bool ReportPreview::layOut(const std::function<void()>& work)
{
    // After an error the pages laid out so far stay in view, and no more are asked for.
    if (!m_failed && !Ui::guarded(work))
        m_failed = true;
    return !m_failed;
}

void ReportPreview::layOutMore()
{
    const bool ok = layOut([this] { m_pages->layOutMore(SliceMs); });
    updateNavigation();
    if (ok && !m_pages->isComplete())
        m_more->start(0);
}

void ReportPreview::showPage(int page)
{
    // Layout is asked for only past the pages already laid out. A step back, such as -1 from page
    // 0, never lays anything out.
    if (page >= m_pages->laidOut() && !m_pages->isComplete()) {
        Waiting wait;
        layOut([&] {
            if (page == INT_MAX)
                m_pages->complete();
            else
                m_pages->page(page);
        });
    }
    // Example: with 5 pages laid out, a request for page 7 that could not be laid out shows page 5
    // (index 4), and -1 shows the first.
    m_page = std::clamp(page, 0, std::max(0, m_pages->laidOut() - 1));
    updateNavigation();
    renderPage();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::updateNavigation()
{
    const int count = m_pages->laidOut();
    // More pages can still come only while layout is unfinished and has not failed.
    const bool more = !m_pages->isComplete() && !m_failed;
    if (count == 0)
        m_pageLabel->setText(more ? QStringLiteral("A preparar...") : QStringLiteral("Sem páginas"));
    else
        m_pageLabel->setText(QStringLiteral("Página %1 de %2%3").arg(m_page + 1).arg(count).arg(more ? "..." : ""));
    m_pageLabel->setToolTip(more ? QStringLiteral("As páginas seguintes ainda estão a ser preparadas.") : QString());
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    // Next and last stay enabled on the last page laid out while more may follow, and pressing
    // them lays out further.
    m_next->setEnabled(m_page + 1 < count || more);
    m_last->setEnabled(m_page + 1 < count || more);
    m_print->setEnabled(count > 0 && !m_failed);
}

void ReportPreview::setZoom(Zoom z)
{
    m_zoom = z;
    renderPage();
}

// The scale is chosen as pixels per millimetre. Actual uses the screen's logical DPI, page width
// fills the viewport minus a scroll bar, and whole page fits both sides. Each is kept at 1 or
// more.
void ReportPreview::renderPage()
{
    if (m_pages->laidOut() == 0) {
        m_pageView->setPixmap(QPixmap());
        return;
    }
    const QSizeF mm = m_pages->pageSizeMm();
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PageGap, 2 * PageGap);
    // Example: 96 DPI gives 3.78 px/mm. A 900-pixel viewport leaves 868, and less a 17-pixel
    // scroll bar 851, so an A4 page at 210 mm is drawn at about 4.05 px/mm.
    double pxPerMm = logicalDpiX() / 25.4;
    if (m_zoom == Zoom::PageWidth)
        pxPerMm = std::max(1.0, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / mm.width());
    else if (m_zoom == Zoom::WholePage)
        pxPerMm = std::max(1.0, std::min(room.width() / mm.width(), room.height() / mm.height()));
    const double ratio = devicePixelRatioF();
    // A page no longer kept is laid out again, which reads the report's rows again.
    QImage img;
    // The image is asked for in device pixels per inch. After a failure it stays null, and the
    // view is left empty.
    if (!Ui::guarded([&] { img = m_pages->pageImage(m_page, pxPerMm * 25.4 * ratio); }))
        m_failed = true;
    img.setDevicePixelRatio(ratio);
    m_pageView->setPixmap(QPixmap::fromImage(img));
    // The minimum size is in logical pixels plus the grey border, so the scroll area scrolls when
    // the page is larger than the view.
    m_pageView->setMinimumSize(QSize(qRound(img.width() / ratio), qRound(img.height() / ratio)) +
                               QSize(2 * PageGap, 2 * PageGap));
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // At 100% the page does not depend on the window's size.
    if (m_zoom != Zoom::Actual)
        renderPage();
}

// The view takes its size only once the window is laid out on screen (a window manager may not maximise it):
// the page is drawn again for that size.
void ReportPreview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_zoom != Zoom::Actual)
        QTimer::singleShot(0, this, &ReportPreview::renderPage);
}

// PageDown and PageUp step one page, Home goes to the first and End to the last. Other keys, Esc
// among them, go to QDialog.
void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(INT_MAX);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ReportPreview::printFromPreview()
{
    {
        // Printing wants every page, and the page count for the dialog.
        Waiting wait;
        layOut([this] { m_pages->complete(); });
    }
    updateNavigation();
    if (m_failed)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, std::max(1, m_pages->laidOut()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The pages are laid out again as they print: none is kept for it.
    const bool range = printer.printRange() == QPrinter::PageRange;
    // This starts as a success, so a failure thrown inside layOut is not also shown as a print
    // error.
    ReportExport printed{true, QString(), 0};
    if (layOut([&] {
            // The whole report is asked for as pages 1 to 0, and a range as the printer's from and
            // to pages.
            printed = printReportPages(*m_pages, printer, range ? std::max(1, printer.fromPage()) : 1,
                                       range ? printer.toPage() : 0);
        }) &&
        !printed)
        Ui::error(QStringLiteral("O relatório não foi impresso.\n%1").arg(printed.error));
}

void showReportPreview(ReportPages& pages, QWidget* parent)
{
    // The dialog is modal. Without a parent it sits over the active window.
    ReportPreview preview(pages, parent ? parent : QApplication::activeWindow());
    preview.exec();
}
