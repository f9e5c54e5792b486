#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

// First quantity of a sale line, typed as a decimal number; 0 is refused.
// In: DialogQuantity, DialogPrompt. Out on OK: DialogQuantity.
class TmodificarQTD3 : public KeypadDialog
{
    Q_OBJECT
public:
    explicit TmodificarQTD3(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;
    void extraKey() override;
    bool extraChar(QChar c) override;

private:
    void refresh();

    QuantityEntry m_entry;
    QLabel* m_lcdqtd;
    QLabel* m_prodname;
    Touch::Refusal m_error;
};
