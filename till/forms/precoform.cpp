/*
 * Builds the total-change dialog as a stack of three pages: a selection page, then a keypad page
 * for a percent discount and one for a new total. Both keypad pages feed the same TotalEntry
 * m_entry. refresh() writes its text to both LEDs and to the second line of the customer display,
 * using the LED of the current page. OK on the percent page refuses more than 100. Otherwise the
 * answer records whether the percent page was used, together with the entered value. A
 * non-spontaneous show clears the entry and the answer but leaves the current page as it was.
 */
#include "till/forms/precoform.h"

#include "app/devices/display.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

Tprecoform::Tprecoform(QWidget* parent)
    : QDialog(parent), m_tipopr(new QStackedWidget(this)),
      m_visordesc(Touch::led(this, QStringLiteral("visordesc"), 12)),
      m_visor(Touch::led(this, QStringLiteral("visor"), 12))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Alteração de Preço"));
    m_tipopr->setObjectName(QStringLiteral("tipopr"));
    // Pages must be added in the order of the Page enum, because showPage() and page() use its
    // values as stack indexes.
    m_tipopr->addWidget(buildSelectPage());
    m_tipopr->addWidget(
        buildKeypadPage(QStringLiteral("Desconto comercial em percentagem"), m_visordesc, QStringLiteral("d")));
    m_tipopr->widget(PercentPage)->setObjectName(QStringLiteral("intdesconto"));
    m_tipopr->addWidget(buildKeypadPage(QStringLiteral("Novo preço em valor"), m_visor, QString()));
    m_tipopr->widget(TotalPage)->setObjectName(QStringLiteral("intpreco"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->addWidget(m_tipopr);
    Touch::setLeastSize(this, 560, 460);
}

QWidget* Tprecoform::buildSelectPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("intselect"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(Touch::heading(page, QStringLiteral("Alteração de Total")));
    l->addWidget(Touch::note(page, QStringLiteral("Nesta opção deverá qual o tipo de alteração ao total desejada.")));
    l->addSpacing(16);
    auto* desconto = Touch::key(page, QStringLiteral("btdesconto"), QStringLiteral("Desconto Comercial"), 300, 80);
    auto* total = Touch::key(page, QStringLiteral("bttotal"), QStringLiteral("Acerto do Total"), 300, 80);
    auto* cancel = Touch::key(page, QStringLiteral("btcancel2"), QStringLiteral("Cancelar"), 300, 70);
    connect(desconto, &QPushButton::clicked, this, [this] { showPage(PercentPage); });
    connect(total, &QPushButton::clicked, this, [this] { showPage(TotalPage); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    l->addWidget(desconto);
    l->addWidget(total);
    l->addStretch();
    l->addWidget(cancel);
    return page;
}

QWidget* Tprecoform::buildKeypadPage(const QString& caption, QLabel* display, const QString& suffix)
{
    auto* page = new QWidget(this);
    // The LED was created with the dialog as parent in the initializer list and is moved onto its
    // page here.
    display->setParent(page);
    auto* l = new QVBoxLayout(page);
    l->addWidget(Touch::heading(page, caption));
    l->addWidget(display);
    auto* g = new QGridLayout;
    g->setSpacing(6);
    const auto name = [&suffix](const QString& base) {
        // With suffix "d", "bt7" becomes "btd7" and "btok" becomes "btdok"; an empty suffix leaves
        // the names as given, so the total page keeps "bt7".
        return suffix.isEmpty() ? base : QStringLiteral("bt") + suffix + base.mid(2);
    };
    for (int d = 1; d <= 9; ++d) {
        auto* b = Touch::key(page, name(QStringLiteral("bt%1").arg(d)), QStringLiteral("&%1").arg(d));
        // Digits are placed as on a calculator, with 7-9 on row 0, 4-6 on row 1 and 1-3 on row 2;
        // for example, d=5 gives row 2-1=1 and column 1.
        g->addWidget(b, 2 - (d - 1) / 3, (d - 1) % 3);
        connect(b, &QPushButton::clicked, this, [this, d] { digitKey(d); });
    }
    auto* b0 = Touch::key(page, name(QStringLiteral("bt0")), QStringLiteral("&0"));
    auto* b00 = Touch::key(page, name(QStringLiteral("bt00")), QStringLiteral(".00"));
    auto* c = Touch::key(page, name(QStringLiteral("btc")), QStringLiteral("&C"));
    auto* del = Touch::key(page, name(QStringLiteral("btdel")), QStringLiteral("DEL"));
    auto* ok = Touch::key(page, name(QStringLiteral("btok")), QStringLiteral("OK"), 120);
    auto* cancel = Touch::key(page, name(QStringLiteral("btcancel")), QStringLiteral("Cancelar"), 140);
    g->addWidget(b0, 3, 0);
    g->addWidget(b00, 3, 1);
    g->addWidget(del, 3, 2);
    g->addWidget(c, 0, 3);
    g->addWidget(cancel, 1, 3);
    // OK spans rows 2 and 3 of the fourth column.
    g->addWidget(ok, 2, 3, 2, 1);
    connect(b0, &QPushButton::clicked, this, [this] { digitKey(0); });
    connect(b00, &QPushButton::clicked, this, [this] { zerosKey(); });
    connect(c, &QPushButton::clicked, this, [this] { clearKey(); });
    connect(del, &QPushButton::clicked, this, [this] { delKey(); });
    connect(ok, &QPushButton::clicked, this, [this] { okKey(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    l->addLayout(g, 1);
    return page;
}

void Tprecoform::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        // The entry restarts at zero on each programmatic show; a spontaneous show keeps it.
        m_entry.start(Money());
        refresh();
    }
    QDialog::showEvent(e);
}

void Tprecoform::showPage(Page page)
{
    m_tipopr->setCurrentIndex(page);
    refresh();
}

int Tprecoform::page() const
{
    return m_tipopr->currentIndex();
}

void Tprecoform::refresh()
{
    const QString amount = m_entry.text();
    m_visor->setText(amount);
    m_visordesc->setText(amount + QStringLiteral(" %"));
    // Only the current page's text reaches the customer display, padded through PadLeft20; on the
    // selection page that is the total LED's text.
    DisplayLine2(PadLeft20(page() == PercentPage ? m_visordesc->text() : m_visor->text()));
}

void Tprecoform::digitKey(int d)
{
    m_entry.digit(d);
    refresh();
}

void Tprecoform::zerosKey()
{
    m_entry.zeros();
    refresh();
}

void Tprecoform::delKey()
{
    m_entry.del();
    refresh();
}

void Tprecoform::clearKey()
{
    m_entry.clear();
    refresh();
}

void Tprecoform::okKey()
{
    const bool percent = page() == PercentPage;
    // The limit applies only on the percent page, and exactly 100 is accepted; the error keeps the
    // dialog open.
    if (percent && m_entry.value() > Money::fromUnits(100)) {
        Ui::error(QStringLiteral("Não é possível fazer descontos superiores a 100%"));
        return;
    }
    m_answer = TotalChange{percent, m_entry.value()};
    accept();
}

void Tprecoform::keyPressEvent(QKeyEvent* e)
{
    // Editing keys act only on the keypad pages, while Escape rejects from any page.
    const bool keypad = page() != SelectPage;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (keypad)
            delKey();
        // Returning here keeps QDialog's own handling of these keys from running, even on the
        // selection page where they do nothing.
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (keypad)
            okKey();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        break;
    }
    // The keypad's "&1".."&0" and "&C" answer their plain keys too, as touch-screen keyboards send them.
    const QString t = e->text();
    // Only single-character text is checked; anything else goes to QDialog.
    if (keypad && t.size() == 1) {
        const QChar c = t.at(0);
        if (c >= u'0' && c <= u'9') {
            digitKey(c.unicode() - u'0');
            return;
        }
        if (c == u'C' || c == u'c') {
            clearKey();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}
