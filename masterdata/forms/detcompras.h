#pragma once

#include "app/controls/listingdialog.h"
#include "app/money.h"
#include "app/report/reportrows.h"

class QTableWidget;

// The two purchase listings: the date checks they share.
class PurchaseListingDialog : public ListingDialog
{
    Q_OBJECT
protected:
    using ListingDialog::ListingDialog;
    // Both dates given, valid and in order; otherwise the message is shown and the listing stops.
    std::pair<QDate, QDate> readDates();
};

// "Detalhe de Compras a Fornecedores": the purchases (not cancelled) of one supplier or of all between two
// dates, and the lines of the one selected. The main window hands over the suppliers, listed after "TODOS".
class Tdetcompras : public PurchaseListingDialog
{
    Q_OBJECT
public:
    explicit Tdetcompras(QWidget* parent = nullptr);

    void acceptFilter(const ListingFilter& filter) override;

    QTableWidget* lista;
    const ReportRows& rows() const { return m_rows; }
    void detalheClick();

protected:
    void confirm() override;

private:
    ReportRows m_rows;
    CodeList m_suppliers;
};

// "Detalhe de Compra a Fornecedor": the lines of one purchase.
class Tdetcomprasext : public TcsEZForm
{
    Q_OBJECT
public:
    Tdetcomprasext(int numero, const Money& total, const Money& descontos, QWidget* parent = nullptr);
    QTableWidget* lista;
};

// "Extracto de Compras por Fornecedor": the purchases of a range of supplier codes between two dates,
// printed under each supplier's name.
class Textcompforn : public PurchaseListingDialog
{
    Q_OBJECT
public:
    explicit Textcompforn(QWidget* parent = nullptr);

protected:
    void confirm() override;
};
