#pragma once

#include "till/settlement.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// "Pagamento de facturas": the customer's unpaid invoices on the left, the ones chosen on the right with what
// they still owe. In: DocCustomerCode. Out: the session's FAdestTemp rows and DialogOk.
class Tpagfa : public QDialog
{
    Q_OBJECT
public:
    explicit Tpagfa(QWidget* parent = nullptr);

    QTableWidget* listaorigem() const { return m_origem; }
    QTableWidget* listadestino() const { return m_destino; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void fill(int originFocus = -1, int destFocus = -1);
    int selected(QTableWidget* grid) const;
    static void step(QTableWidget* grid, int by);

    InvoiceSelection m_selection;
    QTableWidget* m_origem;
    QTableWidget* m_destino;
    QLabel* m_lcdtotal;
};
