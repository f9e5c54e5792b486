#pragma once

#include "app/controls/documentlistform.h"
#include "app/controls/listingfields.h"
#include "app/db.h"

#include <QDate>

class QComboBox;
class QPushButton;
class TExBar;
struct ListQuery;

struct SupplierDocumentItem
{
    QString caption;
    QString hint;
    int icon = 0;
    int id = 0;
};

// What a supplier-document list shows: its texts, the names its widgets are found by, the grid's columns and
// the side bar's items ("Sair" is always there), and where its dates start.
struct SupplierDocumentListDesc
{
    QString name;    // objectName, "TCompras"
    QString caption; // window title
    QString heading;
    QString filterTitle;  // the group box around supplier and dates
    QString supplierName; // objectName of the supplier drop-down
    QString gridName;
    QSize size;
    int supplierWidth = 260;
    QList<DocumentColumn> columns;
    QList<SupplierDocumentItem> mainItems;  // "Opções Principais"
    QList<SupplierDocumentItem> otherItems; // "Outras Opções"
    QDate defaultFrom;                      // "Desde" at opening and when left empty; "Até" is the work date
};

// The documents of one supplier, or of all ("Todos"), between two dates: the side bar, the filter with
// "Procurar" and "Listar", a read-only grid, "Sair". Side-bar ids: 0 new, 1 modify, 2 remove, 3 close, 4 view,
// 5 print the list; Insert, and in the grid Enter and Delete, do the first three. A window of this kind
// derives from it, names its query in query(), shows its cells and keeps its own rules for the items.
class TSupplierDocumentList : public TDocumentListForm
{
    Q_OBJECT
public:
    TSupplierDocumentList(const SupplierDocumentListDesc& desc, QWidget* parent = nullptr);

    TExBar* bar;
    QPushButton* getcli;
    ListingDateField* datainicio;
    ListingDateField* datafim;
    QPushButton* btlist;
    QPushButton* btsair;

    void ItemClick(int id);
    void btlistClick();
    void getcliClick();
    virtual void btNewClick() = 0;
    virtual void btaltClick() = 0;
    virtual void btdelClick() = 0;
    virtual void btpreviewClick() = 0;
    virtual void imprimir() = 0;

protected:
    // The documents of `supplier` (0: all) between the dates, by number.
    virtual ListQuery query(int supplier, const QDate& from, const QDate& to) const = 0;
    // Lists again and selects the document `selectNumber`; when it is gone, the row `fallbackRow` (or the
    // last one when that is -1).
    void relist(int selectNumber, int fallbackRow = -1);
    void rowActivated() override;
    void showEvent(QShowEvent* e) override;

    // What the grid was last listed for: a printed list reads it whole.
    struct Listed
    {
        int supplier = 0;
        QDate from, to;
    };
    Listed m_listed;
    QComboBox* m_suppliers;
    Db m_db;

private:
    void buildBar(const SupplierDocumentListDesc& desc);
    bool datesOk();

    QDate m_defaultFrom;
    QList<int> m_codes; // beside the drop-down: 0 for "Todos", then the supplier codes
    bool m_opened = false;
};
