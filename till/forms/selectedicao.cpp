/*
 * Keypad dialog for a product's edition number. Each showing the program asks for clears the
 * answer and starts the entry at the highest edition, and refresh copies the entry onto the LED.
 * OK refuses zero, or stores the edition and accepts.
 */
#include "till/forms/selectedicao.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// The same digit count sizes the keypad entry and its LED, so the LED always has room for every
// digit the entry can hold.
constexpr int EditionWidth = 5;
}

TselectEdicao::TselectEdicao(const QString& product, int highest, QWidget* parent)
    : StepKeypadDialog(0, EditionWidth, parent), m_product(product), m_highest(highest),
      m_lcdqtd(Touch::led(this, QStringLiteral("lcdqtd"), EditionWidth)), m_prodname(new QLabel(this)),
      m_error(this, QStringLiteral("Incorrecto: número de edição inválido"))
{
    setWindowTitle(QStringLiteral("Produto com número de edição"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Numero de edição")));
    left->addWidget(m_prodname);
    left->addStretch();
    left->addWidget(m_lcdqtd, 0, Qt::AlignLeft);
    left->addWidget(m_error.label());
    left->addStretch();

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 680, 340);
}

void TselectEdicao::showEvent(QShowEvent* e)
{
    // Only a show the program asks for resets the dialog; a spontaneous show from the window
    // system keeps what was typed.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.start(Money::fromUnits(m_highest), true);
        m_prodname->setText(m_product);
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void TselectEdicao::refresh()
{
    Touch::setLed(m_lcdqtd, m_entry.text(), EditionWidth);
}

void TselectEdicao::okKey()
{
    const auto edition = m_entry.value().units();
    // Zero keeps the dialog open with the refusal shown, and the answer stays empty.
    if (edition == 0) {
        m_error.show();
        return;
    }
    m_answer = int(edition);
    accept();
}
