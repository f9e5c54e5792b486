/*
 * Carries out the start-up's window steps on real widgets. The main window takes the caption,
 * background, login text and entry timer. Short-lived wait and backdrop windows are tracked
 * through guarded pointers, and the access and login dialogs run modally. Windows built elsewhere
 * go through StartupHooks, and each step is skipped when its hook is empty.
 */
#include "app/forms/startupwindows.h"

#include "app/forms/acesso.h"
#include "app/forms/aguarde.h"
#include "app/forms/backscreen.h"
#include "app/forms/login.h"
#include "app/forms/main.h"
#include "app/forms/startuphooks.h"
#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

FormsStartupWindows::~FormsStartupWindows()
{
    // Closing both here means a start-up that ends early leaves neither window on screen; each
    // close does nothing when its window was never shown or is already gone.
    closeWait();
    closeBackdrop();
}

void FormsStartupWindows::setCaption(const QString& caption)
{
    m_main->setWindowTitle(caption);
}

void FormsStartupWindows::tell(const Notice& notice)
{
    Ui::tell(notice);
}

void FormsStartupWindows::showWait()
{
    m_wait = new Taguarde;
    m_wait->show();
    QApplication::processEvents(); // let it paint before the connection blocks
}

void FormsStartupWindows::closeWait()
{
    if (!m_wait)
        return;
    m_wait->close();
    // Processing events gives the close a chance to take effect on screen before the next step
    // runs.
    QApplication::processEvents();
}

void FormsStartupWindows::chooseAccess()
{
    Tacesso dialog;
    dialog.exec();
}

void FormsStartupWindows::login()
{
    Tlogin dialog;
    dialog.exec();
    // The chosen login goes to the main window's panel only when the dialog left run().LoginOk
    // set.
    if (run().LoginOk)
        m_main->loginPanel->setText(dialog.chosenLogin());
}

void FormsStartupWindows::setBackground(const QString& file)
{
    m_main->setBackground(file);
}

void FormsStartupWindows::startEntryTimer()
{
    m_main->ttlancamento()->start();
}

void FormsStartupWindows::importInvoicing()
{
    if (startupHooks().importInvoicing)
        startupHooks().importInvoicing();
}

void FormsStartupWindows::showBackdrop()
{
    m_backdrop = new Tbackscreen;
    // Deleted on close, so the QPointer reads null afterwards and a later closeBackdrop does
    // nothing.
    m_backdrop->setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen* s = QApplication::primaryScreen())
        m_backdrop->setGeometry(s->geometry());
    m_backdrop->show();
}

void FormsStartupWindows::operatorSignIn()
{
    if (startupHooks().operatorSignIn)
        startupHooks().operatorSignIn();
}

void FormsStartupWindows::salesScreen()
{
    if (startupHooks().salesScreen)
        startupHooks().salesScreen();
}

void FormsStartupWindows::closeBackdrop()
{
    if (m_backdrop)
        m_backdrop->close();
}

void FormsStartupWindows::closeMain()
{
    m_main->close();
}
