#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

class QTableWidget;

// Second quantity of a sale line (always two decimals) and its unit.
// In: DialogQuantity, SecondUnit, DialogPrompt. Out on OK: DialogQuantity, SecondUnit.
class TmodificarQTD2 : public KeypadDialog
{
    Q_OBJECT
public:
    explicit TmodificarQTD2(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void refresh();
    void loadUnits();
    void moveUnit(int step);

    StepEntry m_entry{2, 9};
    QLabel* m_lcdpreco;
    QLabel* m_prodname;
    QTableWidget* m_lista;
};
