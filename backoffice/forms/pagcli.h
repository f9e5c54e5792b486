/*
 * Declares the form that pays a customer's pending account tickets. It has a tickable ticket list
 * with select-all and select-none buttons, debt, paid and balance fields, and payment type and
 * option combos. The tickets of the customer code m_customer are held in m_tickets.
 */
#pragma once

#include "app/controls/ezform.h"
#include "backoffice/accountpayment.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Conta de Cliente (Pagamentos Pendentes)": ticks the customer's unpaid account tickets and pays them.
class Tpagcli : public TcsEZForm
{
    Q_OBJECT
public:
    Tpagcli(int customer, const QString& name, QWidget* parent = nullptr);

    QLineEdit* nome;
    QListWidget* lista;
    QPushButton* btall;
    QPushButton* btnone;
    QLineEdit* fdivida;
    QLineEdit* fpago;
    QLineEdit* fsaldo;
    QComboBox* tipopag;
    QComboBox* opcao;
    QPushButton* btok;
    QPushButton* cancelar;

    Money PendingTotal;
    Money SelectedTotal;

    void btokClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill();
    void processcc();
    void tickAll(bool on);
    QList<AccountPayment::Ticket> ticked() const;

    int m_customer;
    QList<AccountPayment::Ticket> m_tickets;
    bool m_filled = false;
};
