#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <QList>

class QListWidget;

// The two questions of a credit note issued at the till: an amount on a keypad and a VAT rate from
// the table iva (by codigo, the first selected). Out on acceptance: NewCreditNoteVat (the selected
// rate's factor, 0 when the table is empty) and DialogOk.
class CreditNoteIssueDialog : public KeypadDialog
{
    Q_OBJECT
protected:
    CreditNoteIssueDialog(QWidget* parent, const QString& caption, const QString& prompt, KeypadCount entry,
                          const QString& unit);

    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

    // The entry the dialog starts from, and what it hands back.
    virtual qint64 startCount() const = 0;
    virtual void handBack() = 0;
    void refresh();

    KeypadCount m_entry;
    QLabel* m_lcdpreco;

private:
    void move(int step);

    QListWidget* m_listaiva;
    QList<int> m_factors;
};

// "Valor da Nota de Crédito": the value, proposed from NewCreditNoteValue. Out: NewCreditNoteValue.
class TvalorNC : public CreditNoteIssueDialog
{
    Q_OBJECT
public:
    explicit TvalorNC(QWidget* parent = nullptr);

protected:
    qint64 startCount() const override;
    void handBack() override;
};
