/*
 * Declares the StartupWindows implementation that drives real windows. It holds the main window
 * without owning it, and holds the wait and backdrop windows through QPointer so they read as null
 * once deleted.
 */
#pragma once

#include "app/startup.h"

#include <QPointer>

class Taguarde;
class Tbackscreen;
class Tmain;

// The start-up's windows on screen.
class FormsStartupWindows : public StartupWindows
{
public:
    explicit FormsStartupWindows(Tmain* main) : m_main(main) {}
    ~FormsStartupWindows() override;

    void setCaption(const QString& caption) override;
    void tell(const Notice& notice) override;
    void showWait() override;
    void closeWait() override;
    void chooseAccess() override;
    void login() override;
    void setBackground(const QString& file) override;
    void startEntryTimer() override;
    void importInvoicing() override;
    void showBackdrop() override;
    void operatorSignIn() override;
    void salesScreen() override;
    void closeBackdrop() override;
    void closeMain() override;

private:
    // Not owned; it must outlive any call to setCaption, login, setBackground, startEntryTimer or
    // closeMain.
    Tmain* m_main;
    QPointer<Taguarde> m_wait;
    QPointer<Tbackscreen> m_backdrop;
};
