#pragma once

#include "till/forms/touchkeypad.h"
#include "till/tillhost.h"

class QTableWidget;

// Second quantity of a sale line (always two decimals) and its unit.
// Answers both on OK.
class TmodificarQTD2 : public StepKeypadDialog
{
    Q_OBJECT
public:
    TmodificarQTD2(const QString& product, SecondQuantity current, QWidget* parent = nullptr);

    std::optional<SecondQuantity> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;
    void loadUnits();

    QString m_product;
    SecondQuantity m_current;
    std::optional<SecondQuantity> m_answer;
    QLabel* m_lcdpreco;
    QLabel* m_prodname;
    QTableWidget* m_lista;
};
