#include "till/forms/cashwindows.h"

#include "app/forms/aguarde.h"
#include "app/globals.h"
#include "till/forms/consultacaixa.h"
#include "till/forms/saidacaixa.h"
#include "till/forms/saldoinicial.h"
#include "till/sale.h"

#include <QApplication>
#include <QProgressBar>

CashWindows::CashWindows(QWidget* parent, std::function<bool(const QString&)> keyboard)
    : m_parent(parent), m_keyboard(std::move(keyboard))
{
}

CashWindows::~CashWindows() = default;

bool CashWindows::runDialog(Dialog dialog, const QString& title)
{
    switch (dialog) {
    case Dialog::OpeningFloat: return Tsaldoinicial::ask(m_parent);
    case Dialog::Movement: return Tsaidacaixa::ask(m_parent);
    case Dialog::Management:
        sale().CashManagementChoice = Tconsultacaixa::ask(m_parent, op().RightManageCash);
        return sale().CashManagementChoice != 0;
    case Dialog::Keyboard: return m_keyboard(title);
    }
    return false;
}

void CashWindows::showWait(int steps)
{
    m_wait = std::make_unique<Taguarde>();
    m_wait->pb->setMaximum(steps);
    m_wait->pb->setValue(0);
    m_wait->show();
    QApplication::processEvents();
}

void CashWindows::stepWait()
{
    if (!m_wait)
        return;
    m_wait->pb->setValue(m_wait->pb->value() + 1);
    QApplication::processEvents();
}

void CashWindows::closeWait() { m_wait.reset(); }
