#pragma once

#include "app/controls/listingfilter.h"
#include "till/cashclosing.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class ListingDateField;
class QTableWidget;

// "Fechos de Caixa": the cash sessions of a date range with their totals; "&Fechar" closes the current one
// again from its documents (the till's own computation) and prints its closing ticket, "Detalhe" shows it.
class Tfechocaixa : public QDialog, public ListingFilterForm
{
    Q_OBJECT
public:
    explicit Tfechocaixa(QWidget* parent = nullptr);

    // The menu's period into the two dates.
    void acceptFilter(const ListingFilter& filter) override;

    void btokClick();
    void fechoClick();
    void confirmarClick();
    const QList<CashSessionRow>& sessions() const { return m_rows; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::optional<CashSessionRow> current() const;
    void locate(int idcx, const QDate& day);

    QList<CashSessionRow> m_rows;
    ListingDateField* m_datainicial;
    ListingDateField* m_datafinal;
    QTableWidget* m_lista;
    QList<QLineEdit*> m_totals;
    bool m_shown = false;
};

// "Detalhe de Fecho de Caixa": one session's opening, float, closing and means of payment.
class Tdetfechocaixa : public QDialog
{
    Q_OBJECT
public:
    explicit Tdetfechocaixa(const CashSessionRow& row, QWidget* parent = nullptr);
};
