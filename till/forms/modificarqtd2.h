#pragma once

#include "till/forms/touchkeypad.h"

class QTableWidget;

// Second quantity of a sale line (always two decimals) and its unit.
// In: DialogQuantity, SecondUnit, DialogPrompt. Out on OK: DialogQuantity, SecondUnit.
class TmodificarQTD2 : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit TmodificarQTD2(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;
    void loadUnits();

    QLabel* m_lcdpreco;
    QLabel* m_prodname;
    QTableWidget* m_lista;
};
