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
    // `keyboard` shows the sales screen's touch keyboard with a title and answers its text.
    CashWindows(QWidget* parent, std::function<std::optional<QString>(const QString&)> keyboard);
    ~CashWindows() override;

    std::optional<Money> askOpeningFloat() override;
    std::optional<CashMovement> askMovement() override;
    Choice askManagement() override;
    bool confirmReopening(const QString& question) override;
    std::optional<QString> askText(const QString& title) override;
    void showWait(int steps) override;
    void stepWait() override;
    void closeWait() override;

private:
    QWidget* m_parent;
    std::function<std::optional<QString>(const QString&)> m_keyboard;
    std::unique_ptr<Taguarde> m_wait;
};
