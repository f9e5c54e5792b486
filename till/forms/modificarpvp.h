#pragma once

#include "till/forms/touchkeypad.h"

// Price of a sale line or product, typed in steps of its last price decimal.
// Answers the price on OK.
class TmodificarPVP : public StepKeypadDialog
{
    Q_OBJECT
public:
    TmodificarPVP(const QString& product, Money current, QWidget* parent = nullptr);

    std::optional<Money> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void okKey() override;
    void extraKey() override;

private:
    void refresh() override;

    QString m_product;
    Money m_current;
    std::optional<Money> m_answer;
    QLabel* m_lcdpreco;
    QLabel* m_prodname;
};
