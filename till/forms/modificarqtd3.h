#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

// First quantity of a sale line, typed as a decimal number; 0 is refused.
// Answers the new quantity on OK.
class TmodificarQTD3 : public KeypadDialog
{
    Q_OBJECT
public:
    TmodificarQTD3(const QString& product, Money current, QWidget* parent = nullptr);

    std::optional<Money> answer() const { return m_answer; }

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

    QString m_product;
    Money m_current;
    std::optional<Money> m_answer;
    QuantityEntry m_entry;
    QLabel* m_lcdqtd;
    QLabel* m_prodname;
    Touch::Refusal m_error;
};
