/*
 * Builds the opening-float dialog: a heading, a note and one amount LED beside the step keypad.
 * The entry starts at zero on construction and on each programmatic show. refresh() writes the
 * entry to the LED at OpeningWidth. OK accepts whatever is entered, zero included.
 */
#include "till/forms/saldoinicial.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int OpeningWidth = 9;
}

Tsaldoinicial::Tsaldoinicial(QWidget* parent)
    : StepKeypadDialog(2, OpeningWidth, parent), m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), OpeningWidth))
{
    setObjectName(QStringLiteral("saldoinicial"));
    setWindowTitle(QStringLiteral("Saldo Inicial da Caixa"));

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Saldo Inicial da Caixa")));
    left->addWidget(Touch::note(
        this, QStringLiteral("Nesta opção deverá indicar o valor de fundo maneio com que vai começar o dia.")));
    left->addStretch();
    left->addWidget(m_lcdpreco);
    left->addStretch();

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 720, 340);
    m_entry.startAtZero();
    refresh();
}

// A fresh dialog on each call; a cancelled dialog yields nothing, because m_answer is set only in
// okKey().
std::optional<Money> Tsaldoinicial::ask(QWidget* parent)
{
    Tsaldoinicial d(parent);
    d.exec();
    return d.answer();
}

void Tsaldoinicial::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.startAtZero();
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void Tsaldoinicial::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), OpeningWidth);
}

void Tsaldoinicial::okKey()
{
    // There is no check here: zero is a valid float.
    m_answer = m_entry.value();
    accept();
}
