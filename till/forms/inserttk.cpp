/*
 * Asks for a ticket number on the keypad with no decimals. Each show made by the code clears the
 * last answer and restarts the entry at zero. The keys change the entry through the base, which
 * calls refresh() to redraw the LED. OK stores the whole count, zero included, and accepts.
 */
#include "till/forms/inserttk.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Width of the LED display, also passed to the keypad base as the width of the entry.
constexpr int Width = 9;
}

TinsertTK::TinsertTK(QWidget* parent)
    : StepKeypadDialog(0, Width, parent), m_lcdqtd(Touch::led(this, QStringLiteral("lcdqtd"), Width)),
      m_label1(Touch::note(this, QStringLiteral("Por favor insira o número do ticket")))
{
    setWindowTitle(QStringLiteral("Número do Ticket"));
    m_label1->setObjectName(QStringLiteral("Label1"));

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Tickets")));
    left->addWidget(m_label1);
    left->addStretch();
    left->addWidget(m_lcdqtd);
    left->addStretch();

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 700, 340);
}

void TinsertTK::showEvent(QShowEvent* e)
{
    // A spontaneous show, such as the system restoring the window, keeps what was typed and any
    // earlier answer.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.startAtZero();
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void TinsertTK::refresh()
{
    Touch::setLed(m_lcdqtd, m_entry.text(), Width);
}

void TinsertTK::okKey()
{
    m_answer = int(m_entry.count());
    accept();
}
