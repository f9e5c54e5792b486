#pragma once

#include <QDialog>

class QLabel;

// The family of payment confirmations that take no input (cheque, cards, internal consumption): the
// amount due and yes or no. In: SaleTotal. Out: DialogOk. Enter accepts, Esc cancels.
class PaymentConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    struct Look
    {
        QString caption;
        QString label;              // beside the amount
        QString notice;             // a warning above the amount, if any
        bool pictureButtons = true; // OK and cancel as pictures, else touch buttons "OK" and "Cancelar"
        bool border = true;
    };

protected:
    PaymentConfirmDialog(QWidget* parent, const Look& look);
    // The caption and the amount's display (lcdtotal) only: the subclass lays the window out.
    PaymentConfirmDialog(QWidget* parent, const QString& caption);
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    virtual void ok();

    QLabel* m_lcdtotal;
};

// "Fecho de Conta - CHEQUE".
class Tpagcheque : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagcheque(QWidget* parent = nullptr);
};
