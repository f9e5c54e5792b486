/*
 * Asks for a sale line's first quantity as a decimal number. It keeps its own QuantityEntry rather
 * than the stepping entry of the keypad base. Each digit, back, clear and point key changes the
 * entry and then redraws the LED. Both the "." key and a typed '.' add the decimal point. A zero
 * value shows the refusal and keeps the dialog open; any other value becomes the answer.
 */
#include "till/forms/modificarqtd3.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TmodificarQTD3::TmodificarQTD3(const QString& product, Money current, QWidget* parent)
    : KeypadDialog(parent), m_product(product), m_current(current),
      m_lcdqtd(Touch::led(this, QStringLiteral("lcdqtd"), QuantityEntry::Limit)), m_prodname(new QLabel(this)),
      m_error(this, QStringLiteral("Incorrecto: produto com quantidade 0 (zero)"))
{
    setWindowTitle(QStringLiteral("Modificação de Quantidade"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Modificação de Quantidade")));
    left->addWidget(Touch::note(this, QStringLiteral("Nesta opção deverá indicar a nova quantidade.")));
    left->addSpacing(10);
    left->addWidget(m_prodname);
    left->addStretch();
    left->addWidget(m_lcdqtd);
    left->addWidget(m_error.label());
    left->addStretch();

    placeBesideKeypad(left, QStringLiteral("btponto"), QStringLiteral("."));
    Touch::setLeastSize(this, 720, 340);
}

void TmodificarQTD3::showEvent(QShowEvent* e)
{
    // Each show made by the code forgets the last answer and restarts at the current quantity.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.start(m_current);
        m_prodname->setText(m_product);
        refresh();
    }
    KeypadDialog::showEvent(e);
}

void TmodificarQTD3::refresh()
{
    Touch::setLed(m_lcdqtd, m_entry.text(), QuantityEntry::Limit);
}

void TmodificarQTD3::digitKey(int d)
{
    m_entry.digit(d);
    refresh();
}

void TmodificarQTD3::backKey()
{
    m_entry.back();
    refresh();
}

void TmodificarQTD3::clearKey()
{
    m_entry.clear();
    refresh();
}

void TmodificarQTD3::extraKey()
{
    m_entry.point();
    refresh();
}

bool TmodificarQTD3::extraChar(QChar c)
{
    // Returning false leaves every character other than '.' to the base dialog.
    if (c != u'.')
        return false;
    extraKey();
    return true;
}

void TmodificarQTD3::okKey()
{
    const Money value = m_entry.value();
    // With a zero quantity, m_answer stays empty, so cancelling afterwards still answers nothing.
    if (value.isZero()) {
        m_error.show();
        return;
    }
    m_answer = value;
    accept();
}
