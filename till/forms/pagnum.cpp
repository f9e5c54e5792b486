/*
 * Builds the cash dialog with change: a total LED, an amount-handed LED and a change LED beside
 * the money keypad, plus the paper toggle and a "Conta Certa" key. Each keypad key edits the entry
 * held by m_tender, and refresh() then rewrites the two lower LEDs from it. A non-spontaneous show
 * restarts the tender from m_due and clears the answer, so a dialog that is shown again starts
 * blank. OK refuses an amount that m_tender says does not cover the total. Otherwise finish()
 * stores the amounts and whether the "on" paper key is showing, then accepts.
 */
#include "till/forms/pagnum.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

// Both keys share cell (0,0) of the grid, so only the visible one takes the place; "off" starts
// hidden, so printing is on by default.
QWidget* PaperToggle::make(QWidget* parent, QPushButton*& on, QPushButton*& off)
{
    auto* box = new QWidget(parent);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    // Wide enough for "Imprimir talão" in the keys' large bold type, with air on both sides.
    on = Touch::key(box, QStringLiteral("paperon"), QStringLiteral("Imprimir talão"), 230, 56);
    off = Touch::key(box, QStringLiteral("paperoff"), QStringLiteral("Sem talão"), 230, 56);
    on->setStyleSheet(QStringLiteral("color: #1d5f1d;"));
    off->setStyleSheet(QStringLiteral("color: #9b1c1c;"));
    g->addWidget(on, 0, 0);
    g->addWidget(off, 0, 0);
    off->hide();
    // Each click flips both keys: the one that was showing hides and the other appears, so exactly
    // one stays visible and the state is read later from whether "on" is hidden.
    auto swap = [on, off] {
        const bool wasOn = !on->isHidden();
        on->setVisible(!wasOn);
        off->setVisible(wasOn);
    };
    QObject::connect(on, &QPushButton::clicked, box, swap);
    QObject::connect(off, &QPushButton::clicked, box, swap);
    return box;
}

void TintLed(QLabel* led, const QString& colour)
{
    // A style sheet of its own would otherwise give the label the dialog's text font.
    const QFont f = led->font();
    // The family and point size are read back from the label's current font and written into the
    // sheet, so the LED keeps the type it was created with and only its colour changes.
    led->setStyleSheet(QStringLiteral("color: %1; font-family: '%2'; font-size: %3pt; font-weight: bold;")
                           .arg(colour, f.family())
                           .arg(f.pointSize()));
}

Tpagnum::Tpagnum(Money due, QWidget* parent)
    : KeypadDialog(parent), m_due(due), m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9)),
      m_lcdpago(Touch::led(this, QStringLiteral("lcdpago"), 9)),
      m_lcdtroco(Touch::led(this, QStringLiteral("lcdtroco"), 9)),
      m_refusal(this, QStringLiteral("TROCO INSUFICIENTE !!!"))
{
    setObjectName(QStringLiteral("pagnum"));
    setWindowTitle(QStringLiteral("Fecho de Conta - NUMERÁRIO"));
    TintLed(m_lcdpago, QStringLiteral("#ffd42a"));
    TintLed(m_lcdtroco, QStringLiteral("#ff4d4d"));

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::caption(this, QStringLiteral("TOTAL")));
    left->addWidget(m_lcdtotal);
    left->addWidget(Touch::caption(this, QStringLiteral("Valor entregue pelo cliente")));
    left->addWidget(m_lcdpago);
    left->addWidget(Touch::caption(this, QStringLiteral("TROCO")));
    left->addWidget(m_lcdtroco);
    left->addWidget(m_refusal.label());
    left->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(PaperToggle::make(this, m_paperon, m_paperoff));
    auto* exact = Touch::key(this, QStringLiteral("btcontacerta"), QStringLiteral("Conta Certa"), 190, 56);
    connect(exact, &QPushButton::clicked, this, &Tpagnum::exactAmount);
    row->addWidget(exact);
    left->addLayout(row);

    placeBesideKeypad(left);
    // The paper key and "Conta Certa" side by side beside the keypad.
    Touch::setLeastSize(this, 840, 420);
}

void Tpagnum::showEvent(QShowEvent* e)
{
    // Only shows made by the program reset the state; a spontaneous show, such as the system
    // re-exposing the window, keeps what was typed.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_tender.start(m_due);
        m_lcdtotal->setText(LedAmount(m_due));
        refresh();
    }
    KeypadDialog::showEvent(e);
}

void Tpagnum::refresh()
{
    m_lcdpago->setText(m_tender.entry().shown());
    m_lcdtroco->setText(LedAmountOrDashes(m_tender.change()));
}

void Tpagnum::digitKey(int d)
{
    m_tender.entry().digit(d);
    refresh();
}

void Tpagnum::backKey()
{
    m_tender.entry().back();
    refresh();
}

void Tpagnum::clearKey()
{
    m_tender.entry().clear();
    refresh();
}

void Tpagnum::okKey()
{
    // An amount that does not cover the total shows the refusal, keeps the dialog open and leaves
    // the answer empty.
    if (!m_tender.covers()) {
        m_refusal.show();
        return;
    }
    finish(m_tender.tendered(), m_tender.change());
}

void Tpagnum::exactAmount()
{
    // "Conta Certa" bypasses the keypad: the total counts as handed over exactly with zero change,
    // whatever was typed and without the covers() check.
    finish(m_due, Money());
}

void Tpagnum::finish(Money tendered, Money change)
{
    // The print choice is taken from which toggle key is showing at the moment of closing.
    m_answer = CashPayment{tendered, change, !m_paperon->isHidden()};
    accept();
}
