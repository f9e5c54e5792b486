#pragma once

#include "till/settlement.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// "Pagamento de facturas": the customer's unpaid invoices on the left, the ones chosen on the right with what
// they still owe. The invoices chosen stay in the session's FAdestTemp rows; answers whether to pay them.
class Tpagfa : public QDialog
{
    Q_OBJECT
public:
    explicit Tpagfa(int customer, QWidget* parent = nullptr);

    bool answer() const { return m_answer; }

    QTableWidget* listaorigem() const { return m_origem; }
    QTableWidget* listadestino() const { return m_destino; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void fill(int originFocus = -1, int destFocus = -1);
    int selected(QTableWidget* grid) const;
    static void step(QTableWidget* grid, int by);

    int m_customer;
    bool m_answer = false;
    InvoiceSelection m_selection;
    QTableWidget* m_origem;
    QTableWidget* m_destino;
    QLabel* m_lcdtotal;
};
