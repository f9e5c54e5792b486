#pragma once

#include "till/suspended.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// "Vendas Suspensas": the operator's parked sales; OK takes the chosen one back into the sale.
// Out: the session's lines, CommercialDiscount and DialogOk (set only when a sale was restored).
class Tvdsusp : public QDialog
{
    Q_OBJECT
public:
    explicit Tvdsusp(QWidget* parent = nullptr);
    QTableWidget* lista() const { return m_lista; }
    void btokClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill();

    SuspendedSales m_parked;
    QList<SuspendedSales::Parked> m_rows;
    QTableWidget* m_lista;
    QPushButton* m_btok;
};
