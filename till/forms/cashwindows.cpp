/*
 * Answers CashHost's questions by opening the till's dialogs over the stored parent and handing
 * text entry to the keyboard callback. Long cash operations get a progress window: showWait
 * creates it, stepWait advances it one step, closeWait destroys it.
 */
#include "till/forms/cashwindows.h"

#include "app/forms/aguarde.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/consultacaixa.h"
#include "till/forms/saidacaixa.h"
#include "till/forms/saldoinicial.h"

#include <QApplication>
#include <QProgressBar>

CashWindows::CashWindows(QWidget* parent, std::function<std::optional<QString>(const QString&)> keyboard)
    : m_parent(parent), m_keyboard(std::move(keyboard))
{
}

CashWindows::~CashWindows() = default;

std::optional<Money> CashWindows::askOpeningFloat()
{
    return Tsaldoinicial::ask(m_parent);
}

std::optional<CashMovement> CashWindows::askMovement()
{
    return Tsaidacaixa::ask(m_parent);
}

CashHost::Choice CashWindows::askManagement()
{
    // The query option is enabled only when the operator holds the cash-management right.
    return Tconsultacaixa::ask(m_parent, op().RightManageCash);
}

bool CashWindows::confirmReopening(const QString& question)
{
    return Ui::show({QStringLiteral("Aviso"), question, Ui::Icon::Error, Ui::Buttons::OkCancel}) == Ui::Answer::Ok;
}

std::optional<QString> CashWindows::askText(const QString& title)
{
    return m_keyboard(title);
}

void CashWindows::showWait(int steps)
{
    // A second showWait replaces any window still open.
    m_wait = std::make_unique<Taguarde>();
    m_wait->pb->setMaximum(steps);
    m_wait->pb->setValue(0);
    m_wait->show();
    // Processing events lets the window paint while the caller's work keeps the event loop busy.
    QApplication::processEvents();
}

void CashWindows::stepWait()
{
    // stepWait before showWait or after closeWait does nothing.
    if (!m_wait)
        return;
    m_wait->pb->setValue(m_wait->pb->value() + 1);
    QApplication::processEvents();
}

void CashWindows::closeWait()
{
    m_wait.reset();
}
