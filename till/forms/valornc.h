#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <QList>

class QListWidget;

// The two questions of a credit note issued at the till: an amount on a keypad, starting from the one
// proposed, and a VAT rate from the table iva (by codigo, the first selected). Answers the amount and the
// selected rate's factor (0 when the table is empty) on OK.
class CreditNoteIssueDialog : public KeypadDialog
{
    Q_OBJECT
public:
    std::optional<CreditNoteAmount> answer() const { return m_answer; }

protected:
    CreditNoteIssueDialog(QWidget* parent, const QString& caption, const QString& prompt, KeypadCount entry,
                          const QString& unit, qint64 start);

    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

    void refresh();

    KeypadCount m_entry;
    QLabel* m_lcdpreco;

private:
    void move(int step);

    qint64 m_start;
    std::optional<CreditNoteAmount> m_answer;
    QListWidget* m_listaiva;
    QList<int> m_factors;
};

// "Valor da Nota de Crédito": the value in euros.
class TvalorNC : public CreditNoteIssueDialog
{
    Q_OBJECT
public:
    explicit TvalorNC(Money proposed, QWidget* parent = nullptr);
};
