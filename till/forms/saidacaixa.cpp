/*
 * Builds the cash-in and cash-out dialog on the step keypad: an amount LED, two direction keys
 * each with a check mark beside it, and an extra ",00" key. The direction is kept in m_in and
 * shown by which mark is visible; the constructor starts it as money out. The entry restarts at
 * zero on construction and on every programmatic show. OK refuses a zero amount; otherwise it
 * returns the direction, the amount and an empty description.
 */
#include "till/forms/saidacaixa.h"

#include "app/ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Shared by the keypad base and the LED, so the entry and its display use the same width.
constexpr int OutWidth = 9;

// The mark beside the chosen direction.
QLabel* directionMark(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // The standard "apply" icon of the current style, drawn at 32 px inside a fixed 36 px box.
    l->setPixmap(parent->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    l->setFixedSize(36, 36);
    return l;
}
} // namespace

Tsaidacaixa::Tsaidacaixa(QWidget* parent)
    : StepKeypadDialog(2, OutWidth, parent), m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), OutWidth)),
      m_imgent(directionMark(this, QStringLiteral("imgent"))), m_imgsai(directionMark(this, QStringLiteral("imgsai")))
{
    setObjectName(QStringLiteral("saidacaixa"));
    setWindowTitle(QStringLiteral("Movimentos de Caixa"));

    auto* btent = Touch::key(this, QStringLiteral("btent"), QStringLiteral("Entrada"), 150);
    auto* btsai = Touch::key(this, QStringLiteral("btsai"), QStringLiteral("Saída"), 150);
    connect(btent, &QPushButton::clicked, this, [this] { setDirection(true); });
    connect(btsai, &QPushButton::clicked, this, [this] { setDirection(false); });

    auto* direction = new QGridLayout;
    direction->addWidget(btent, 0, 0);
    direction->addWidget(m_imgent, 0, 1);
    direction->addWidget(btsai, 1, 0);
    direction->addWidget(m_imgsai, 1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Movimentos de Caixa")));
    left->addWidget(
        Touch::note(this, QStringLiteral("Nesta opção deverá indicar a opção e valor de entrada ou saída de caixa.")));
    left->addSpacing(8);
    left->addWidget(new QLabel(QStringLiteral("Introduza o valor"), this));
    left->addWidget(m_lcdpreco);
    left->addSpacing(8);
    left->addWidget(new QLabel(QStringLiteral("Sentido do movimento"), this));
    left->addLayout(direction);
    left->addStretch();

    placeBesideKeypad(left, QStringLiteral("rep00"), QStringLiteral(",00"));
    Touch::setLeastSize(this, 760, 420);

    // Set before the first show so that exactly one mark is visible from the start.
    setDirection(false);
    m_entry.startAtZero();
    refresh();
}

// A fresh dialog is built on each call, so the direction always starts as out; a cancelled dialog
// yields nothing, because only okKey() sets the answer.
std::optional<CashMovement> Tsaidacaixa::ask(QWidget* parent)
{
    Tsaidacaixa d(parent);
    d.exec();
    return d.answer();
}

void Tsaidacaixa::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.startAtZero();
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void Tsaidacaixa::setDirection(bool in)
{
    m_imgent->setVisible(in);
    m_imgsai->setVisible(!in);
    m_in = in;
}

void Tsaidacaixa::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), OutWidth);
}

void Tsaidacaixa::extraKey()
{
    // ",00" is the "0" key pressed twice: whole euros.
    digitKey(0);
    // Two zero digits are appended: for example, typing 1, 2 and then ",00" leaves the digits
    // 1200.
    digitKey(0);
}

void Tsaidacaixa::okKey()
{
    // A zero amount shows a warning and keeps the dialog open.
    if (m_entry.value().isZero()) {
        Ui::warning(QStringLiteral("Por favor introduza o valor do movimento de caixa!"));
        return;
    }
    // The description is left empty for the caller to fill.
    m_answer = CashMovement{m_in, m_entry.value(), QString()};
    accept();
}
