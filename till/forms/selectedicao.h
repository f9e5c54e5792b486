#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

// Edition number of a product sold by editions, offered at the product's highest edition; 0 is refused.
// In: DialogQuantity (highest edition), DialogPrompt. Out on OK: ChosenEdition.
class TselectEdicao : public KeypadDialog
{
    Q_OBJECT
public:
    explicit TselectEdicao(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void refresh();

    StepEntry m_entry{0, 5};
    QLabel* m_lcdqtd;
    QLabel* m_prodname;
    Touch::Refusal m_error;
};
