/*
 * Asks for a new price on the keypad. The entry starts from the current price and steps in the
 * number of price decimals set in the settings. Each show made by the code clears the last answer,
 * restarts the entry and shows the product name. The keys change the entry through the base and
 * come back through refresh(). The ",00" key adds zeros, and OK stores the entry's value and
 * accepts.
 */
#include "till/forms/modificarpvp.h"

#include "app/settings.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int NewPriceWidth = 9;
}

TmodificarPVP::TmodificarPVP(const QString& product, Money current, QWidget* parent)
    : StepKeypadDialog(settings().PriceDecimals, NewPriceWidth, parent), m_product(product), m_current(current),
      m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), NewPriceWidth)), m_prodname(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Modificação de Preço"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Modificar preço de produto")));
    left->addWidget(Touch::note(this, QStringLiteral("Nesta opção deverá indicar o novo valor do produto.")));
    left->addSpacing(10);
    left->addWidget(m_prodname);
    left->addStretch();
    left->addWidget(m_lcdpreco);
    left->addStretch();

    // The extra key, named rep00 and captioned ",00", sits beside the keypad and leads to
    // extraKey().
    placeBesideKeypad(left, QStringLiteral("rep00"), QStringLiteral(",00"));
    Touch::setLeastSize(this, 720, 340);
}

void TmodificarPVP::showEvent(QShowEvent* e)
{
    // Only shows made by the code reset the dialog, so a window the system restores keeps the
    // digits already typed.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.start(m_current);
        m_prodname->setText(m_product);
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void TmodificarPVP::mousePressEvent(QMouseEvent* e)
{
    // A touch on the background, outside the controls, takes back the last digit.
    if (e->button() == Qt::LeftButton && childAt(e->position().toPoint()) == nullptr)
        backKey();
    KeypadDialog::mousePressEvent(e);
}

void TmodificarPVP::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), NewPriceWidth);
}

void TmodificarPVP::extraKey()
{
    m_entry.zeros();
    refresh();
}

void TmodificarPVP::okKey()
{
    m_answer = m_entry.value();
    accept();
}
