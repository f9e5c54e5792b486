#pragma once

#include "till/suspended.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// "Vendas Suspensas": the operator's parked sales; OK takes the chosen one back into the sale.
// Answers the restored sale's commercial discount and lines, once they are the session's.
class Tvdsusp : public QDialog
{
    Q_OBJECT
public:
    explicit Tvdsusp(QWidget* parent = nullptr);
    QTableWidget* lista() const { return m_lista; }
    void btokClick();
    std::optional<RecoveredSale> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill();

    SuspendedSales m_parked;
    QList<SuspendedSales::Parked> m_rows;
    std::optional<RecoveredSale> m_answer;
    QTableWidget* m_lista;
    QPushButton* m_btok;
};
