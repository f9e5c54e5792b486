#pragma once

#include "till/forms/touchkeypad.h"

// Edition number of a product sold by editions, offered at the product's highest edition; 0 is refused.
// In: DialogQuantity (highest edition), DialogPrompt. Out on OK: ChosenEdition.
class TselectEdicao : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit TselectEdicao(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    QLabel* m_lcdqtd;
    QLabel* m_prodname;
    Touch::Refusal m_error;
};
