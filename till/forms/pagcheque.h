#pragma once

#include "app/money.h"

#include <QDialog>

class QLabel;

// The family of payment confirmations that take no input (cheque, cards, internal consumption): the
// amount due and yes or no. Answers true on OK. Enter accepts, Esc cancels.
class PaymentConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    bool answer() const { return m_accepted; }

    struct Look
    {
        QString caption;
        QString label;              // beside the amount
        QString notice;             // a warning above the amount, if any
        bool pictureButtons = true; // OK and cancel as pictures, else touch buttons "OK" and "Cancelar"
        bool border = true;
    };

protected:
    PaymentConfirmDialog(Money due, QWidget* parent, const Look& look);
    // The caption and the amount's display (lcdtotal) only: the subclass lays the window out.
    PaymentConfirmDialog(Money due, QWidget* parent, const QString& caption);
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    virtual void ok();

    Money m_due;
    QLabel* m_lcdtotal;

private:
    bool m_accepted = false;
};

// "Fecho de Conta - CHEQUE".
class Tpagcheque : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagcheque(Money due, QWidget* parent = nullptr);
};
