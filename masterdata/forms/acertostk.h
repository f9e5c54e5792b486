#pragma once

#include "app/controls/ezform.h"
#include "app/controls/listingfilter.h"
#include "app/db.h"

class ListingCodeField;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDateField;
class TQuantityEdit;

// "Acerto de Stock": adds a counted difference to a product's balance; the adjustments of the date in the
// date field are listed beneath. Stays open for any number of them.
class Tacertostk : public TcsEZForm, public ListingFilterForm
{
    Q_OBJECT
public:
    explicit Tacertostk(QWidget* parent = nullptr);

    // The menu's date into the adjustments' date.
    void acceptFilter(const ListingFilter& filter) override;

    ListingCodeField* codigo;
    QLabel* lbldescricao;
    QLineEdit* stock;
    TQuantityEdit* adicional;
    QLineEdit* total;
    TDateField* data;
    QPushButton* confirmar;
    QTableWidget* lista;
    QPushButton* sair;

    // What leaving the code does; false when the code is unknown or the product's stock stays unmanaged.
    bool codigoExit();
    void confirmarClick();
    // Reads the adjustments of the date in the date field again.
    void refreshList();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void resetProduct();
    void updateTotal();

    Db m_db;
    int m_shownCode = -1; // the product whose balance `stock` shows
};
