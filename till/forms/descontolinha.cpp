/*
 * Edits a percentage discount for one sale line on a step keypad, with LED displays for the
 * starting price, the percentage and the final price. Each refresh recomputes the final price from
 * the starting price and the entered percentage. OK refuses anything above 100 and otherwise
 * answers the percentage with the final price rounded to two places.
 */
#include "till/forms/descontolinha.h"

#include "app/ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Display widths handed to Touch::led and Touch::setLed for the price displays and the percentage
// display.
constexpr int PriceWidth = 9;
constexpr int PercentWidth = 6;
} // namespace

Tdescontolinha::Tdescontolinha(Money price, Money percent, QWidget* parent)
    : StepKeypadDialog(2, PercentWidth, parent), m_price(price), m_percent(percent),
      m_lcdinicial(Touch::led(this, QStringLiteral("lcdinicial"), PriceWidth, 22)),
      m_lcddesconto(Touch::led(this, QStringLiteral("lcddesconto"), PercentWidth, 22)),
      m_lcdvalor(Touch::led(this, QStringLiteral("lcdvalor"), PriceWidth, 22))
{
    setWindowTitle(QStringLiteral("Desconto de Preço em Percentagem"));

    auto* displays = new QGridLayout;
    displays->setVerticalSpacing(8);
    displays->addWidget(new QLabel(QStringLiteral("Preço Inicial"), this), 0, 0);
    displays->addWidget(m_lcdinicial, 0, 1, Qt::AlignRight);
    displays->addWidget(new QLabel(QStringLiteral("Percentagem Desconto"), this), 1, 0);
    displays->addWidget(m_lcddesconto, 1, 1, Qt::AlignRight);
    displays->addWidget(new QLabel(QStringLiteral("Preço Final"), this), 2, 0);
    displays->addWidget(m_lcdvalor, 2, 1, Qt::AlignRight);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Desconto em Percentagem")));
    left->addWidget(
        Touch::note(this, QStringLiteral("Nesta opção deverá indicar a percentagem de desconto para o produto.")));
    left->addStretch();
    left->addLayout(displays);
    left->addStretch();

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 760, 360);
}

void Tdescontolinha::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        // The entry starts from the percentage the line already has.
        m_entry.start(m_percent, true);
        // The starting price does not change while the dialog is open, so it is set once per show.
        Touch::setLed(m_lcdinicial, m_price.toDot(2), PriceWidth);
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void Tdescontolinha::refresh()
{
    // m_final is kept so OK answers the same price the display shows.
    m_final = PriceAfterDiscount(m_price, m_entry.value());
    Touch::setLed(m_lcddesconto, m_entry.text(), PercentWidth);
    Touch::setLed(m_lcdvalor, m_final.toDot(2), PriceWidth);
}

void Tdescontolinha::okKey()
{
    // Exactly 100 is accepted; only values above it are refused, and the dialog stays open.
    if (m_entry.value() > Money::fromUnits(100)) {
        Ui::error(QStringLiteral("Não é possível fazer descontos superiores a 100%"));
        return;
    }
    // The percentage is answered as typed, with the final price rounded to two decimal places.
    m_answer = LineDiscount{m_entry.value(), m_final.rounded(2)};
    accept();
}
