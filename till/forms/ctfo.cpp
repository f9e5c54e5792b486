/*
 * Picks a colour and a size for one product from two grids of eight touch buttons, each grid paged
 * with up and down arrows. Each Show*Page call re-reads that side's rows from the main database
 * and lays the current page onto the buttons. It stores each row's code in a "codigo" property and
 * clears that side's pick. Pick* moves a ring mark between buttons. OK reads both codes back from
 * the buttons, fetches the size's three prices and answers them. The first programmatic show fills
 * both pages; a database failure there closes the dialog.
 */
#include "till/forms/ctfo.h"

#include "app/dm.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"
#include "till/touchpickers.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The ring drawn over a chosen button.
class SelectionMark : public QWidget
{
public:
    // The mark is a child widget laid over its button. It ignores the mouse, so touches still
    // reach the button, and it watches the button's resizes.
    SelectionMark(QWidget* button, const QString& name) : QWidget(button)
    {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keeps the ring the button's size. Returning false lets the button handle its own resize
        // as usual.
        if (event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 4-pixel inset keeps the 7-pixel pen inside the widget.
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        // A wide white stroke under a narrower red one gives a red ring with a white edge, which
        // reads on any button colour.
        p.setPen(QPen(Qt::white, 7));
        p.drawEllipse(r);
        p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 4));
        p.drawEllipse(r);
    }
};

Db mainDb()
{
    return Db(Tdm::MainConnection);
}

// A description too long for its key takes more lines in a smaller type.
void setCaption(QPushButton* b, const QString& caption, const QString& style = QString())
{
    // Polishing first makes the font and minimum size reflect the style before the caption is
    // measured.
    b->ensurePolished();
    const Touch::FittedCaption c = Touch::fitCaption(b->font(), caption, b->minimumSize() - QSize(12, 8), 17);
    b->setText(c.text);
    // The colour style comes first and the fitted font size is appended, so one style sheet
    // carries both.
    b->setStyleSheet(style + QStringLiteral(" QPushButton { font-size: %1pt; }").arg(c.pointSize));
}

QString buttonStyle(const QColor& c)
{
    // An invalid colour yields no style, and the button keeps its default look.
    if (!c.isValid())
        return QString();
    // Text is white on dark fills and black otherwise. For example, yellow has a lightness of
    // exactly 0.5 and so gets black text.
    const QString text = c.lightnessF() < 0.5 ? QStringLiteral("white") : QStringLiteral("black");
    return QStringLiteral("QPushButton { background: %1; color: %2; }").arg(c.name(), text);
}

} // namespace

Tctfo::Tctfo(int product, QWidget* parent) : QDialog(parent), m_product(product)
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Cores e Tamanhos"));

    // Builds one side. Its buttons and marks are named with suffixes 1..8 and placed four to a
    // row. Each click calls pick with the button's 1-based number: i = 5 goes to row 1, column 1,
    // as button 6.
    auto side = [this](QGridLayout* grid, std::array<QPushButton*, PerPage>& buttons,
                       std::array<QWidget*, PerPage>& marks, const QString& button, const QString& mark,
                       void (Tctfo::*pick)(int)) {
        for (int i = 0; i < PerPage; ++i) {
            const int n = i + 1;
            buttons[i] = Touch::key(this, button + QString::number(n), QString(), 130, 64);
            marks[i] = new SelectionMark(buttons[i], mark + QString::number(n));
            grid->addWidget(buttons[i], i / 4, i % 4);
            connect(buttons[i], &QPushButton::clicked, this, [this, pick, n] { (this->*pick)(n); });
        }
    };
    auto* colours = new QGridLayout;
    auto* sizes = new QGridLayout;
    side(colours, m_cor, m_cs, QStringLiteral("cor"), QStringLiteral("cs"), &Tctfo::PickColour);
    side(sizes, m_tam, m_ts, QStringLiteral("tam"), QStringLiteral("ts"), &Tctfo::PickSize);

    m_btcorup = Touch::key(this, QStringLiteral("btcorup"), QStringLiteral("▲"), 64, 64);
    m_btcordown = Touch::key(this, QStringLiteral("btcordown"), QStringLiteral("▼"), 64, 64);
    m_bttamup = Touch::key(this, QStringLiteral("bttamup"), QStringLiteral("▲"), 64, 64);
    m_bttamdown = Touch::key(this, QStringLiteral("bttamdown"), QStringLiteral("▼"), 64, 64);
    // Each arrow moves the page by one and redraws. The Show*Page methods enable the arrows only
    // where PageOfButtons says a move is possible.
    connect(m_btcorup, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            --m_colourPage;
            ShowColourPage();
        });
    });
    connect(m_btcordown, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            ++m_colourPage;
            ShowColourPage();
        });
    });
    connect(m_bttamup, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            --m_sizePage;
            ShowSizePage();
        });
    });
    connect(m_bttamdown, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            ++m_sizePage;
            ShowSizePage();
        });
    });
    // The arrows take column 4, beside the two rows of buttons.
    colours->addWidget(m_btcorup, 0, 4);
    colours->addWidget(m_btcordown, 1, 4);
    sizes->addWidget(m_bttamup, 0, 4);
    sizes->addWidget(m_bttamdown, 1, 4);

    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 150, 64);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 150, 64);
    connect(ok, &QPushButton::clicked, this, &Tctfo::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 16);
    main->addWidget(Touch::heading(this, QStringLiteral("CORES")));
    main->addLayout(colours);
    main->addSpacing(10);
    main->addWidget(Touch::heading(this, QStringLiteral("TAMANHOS")));
    main->addLayout(sizes);
    main->addSpacing(10);
    main->addLayout(buttons);
    Touch::setLeastSize(this, 680, 470);
}

void Tctfo::showEvent(QShowEvent* e)
{
    // Only programmatic shows reload both pages.
    if (!e->spontaneous()) {
        try {
            ShowColourPage();
            ShowSizePage();
        } catch (const DbError& err) {
            Ui::error(err.message());
            // The reject is queued, so the dialog closes after this show event has finished rather
            // than inside it.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
    }
    QDialog::showEvent(e);
}

void Tctfo::ShowColourPage()
{
    // The buttons are about to hold other rows, so any earlier pick no longer applies.
    m_colourChosen = 0;
    const auto rows = TouchPickers::ProductColours(mainDb(), m_product);
    const ButtonPage page = PageOfButtons(int(rows.size()), m_colourPage, PerPage);
    m_btcordown->setEnabled(page.canDown);
    m_btcorup->setEnabled(page.canUp);
    for (int i = 0; i < PerPage; ++i) {
        // Every mark is hidden, which agrees with m_colourChosen being 0.
        m_cs[i]->hide();
        const int row = page.skip + i;
        // Buttons past the last row are hidden. For example, with skip 8 and 11 rows, buttons 1..3
        // show rows 8..10 and buttons 4..8 hide.
        if (row >= rows.size()) {
            m_cor[i]->hide();
            continue;
        }
        setCaption(m_cor[i], rows[row].descricao, buttonStyle(rows[row].cor));
        // okClick reads this code back to form the answer.
        m_cor[i]->setProperty("codigo", rows[row].codigo);
        m_cor[i]->show();
    }
}

void Tctfo::ShowSizePage()
{
    m_sizeChosen = 0;
    const auto rows = TouchPickers::ProductSizes(mainDb(), m_product);
    const ButtonPage page = PageOfButtons(int(rows.size()), m_sizePage, PerPage);
    m_bttamdown->setEnabled(page.canDown);
    m_bttamup->setEnabled(page.canUp);
    for (int i = 0; i < PerPage; ++i) {
        m_ts[i]->hide();
        const int row = page.skip + i;
        if (row >= rows.size()) {
            m_tam[i]->hide();
            continue;
        }
        setCaption(m_tam[i], rows[row].descricao);
        // Sizes store their tamanho field under the same property name.
        m_tam[i]->setProperty("codigo", rows[row].tamanho);
        m_tam[i]->show();
    }
}

void Tctfo::PickColour(int n)
{
    // Each side shows at most one mark, so the previous one goes first.
    if (m_colourChosen > 0)
        m_cs[m_colourChosen - 1]->hide();
    m_cs[n - 1]->setToolTip(m_cor[n - 1]->text());
    m_cs[n - 1]->show();
    m_colourChosen = n;
}

void Tctfo::PickSize(int n)
{
    if (m_sizeChosen > 0)
        m_ts[m_sizeChosen - 1]->hide();
    m_ts[n - 1]->setToolTip(m_tam[n - 1]->text());
    m_ts[n - 1]->show();
    m_sizeChosen = n;
}

void Tctfo::okClick()
{
    // Both a colour and a size must be picked before prices are fetched.
    if (m_colourChosen == 0) {
        Ui::error(QStringLiteral("Falta seleccionar a côr!"));
        return;
    }
    if (m_sizeChosen == 0) {
        Ui::error(QStringLiteral("Falta seleccionar o tamanho!"));
        return;
    }
    // The codes come from the buttons of the current page; picks are cleared whenever a page is
    // redrawn.
    const int colour = m_cor[m_colourChosen - 1]->property("codigo").toInt();
    const int size = m_tam[m_sizeChosen - 1]->property("codigo").toInt();
    std::array<Money, 3> prices;
    try {
        // If fetching prices fails, the error is shown and the dialog stays open with its picks
        // intact.
        prices = TouchPickers::SizePrices(mainDb(), m_product, size);
    } catch (const DbError& err) {
        Ui::error(err.message());
        return;
    }
    m_answer = ColourSizeChoice{colour, size, prices};
    accept();
}
