#pragma once

#include "till/cashtill.h"

#include <functional>
#include <memory>

class QWidget;
class Taguarde;

// The cash buttons' dialogs and the closing's wait window, shown over the sales screen.
class CashWindows : public CashHost
{
public:
    // `keyboard` shows the sales screen's touch keyboard with a title and answers PadOk.
    CashWindows(QWidget* parent, std::function<bool(const QString&)> keyboard);
    ~CashWindows() override;

    bool runDialog(Dialog dialog, const QString& title = QString()) override;
    void showWait(int steps) override;
    void stepWait() override;
    void closeWait() override;

private:
    QWidget* m_parent;
    std::function<bool(const QString&)> m_keyboard;
    std::unique_ptr<Taguarde> m_wait;
};
