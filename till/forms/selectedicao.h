#pragma once

#include "till/forms/touchkeypad.h"

// Edition number of a product sold by editions, offered at the product's highest edition; 0 is refused.
// Answers the edition on OK.
class TselectEdicao : public StepKeypadDialog
{
    Q_OBJECT
public:
    TselectEdicao(const QString& product, int highest, QWidget* parent = nullptr);

    std::optional<int> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    QString m_product;
    int m_highest;
    std::optional<int> m_answer;
    QLabel* m_lcdqtd;
    QLabel* m_prodname;
    Touch::Refusal m_error;
};
