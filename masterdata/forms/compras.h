#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/purchase.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class ListingDateField;
class TExBar;
class TeditCF;

// "Compras a fornecedores": the purchases of one supplier or of all within two dates; new, modify, view,
// cancel and the printed list, from the side bar or the keys Insert, Enter and Delete.
class TCompras : public TcsEZForm
{
    Q_OBJECT
public:
    explicit TCompras(QWidget* parent = nullptr);

    TExBar* bar;
    QComboBox* clnome;
    QPushButton* getcli;
    ListingDateField* datainicio;
    ListingDateField* datafim;
    QPushButton* btlist;
    QTableWidget* DBGrid1;
    QPushButton* btsair;

    const QList<Purchases::ListRow>& rows() const { return m_rows; }
    int currentNumber() const;

    void ItemClick(int id);
    void btlistClick();
    void getcliClick();
    void btNewClick();
    void btaltClick();
    void btpreviewClick();
    void btdelClick();
    void imprimir();

    // How an editor is shown (tests act on it instead of the modal run).
    static inline std::function<void(TeditCF&)> EditorHook;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildBar();
    void reload(int selectNumber, int fallbackRow = -1);
    void runEditor(const Purchase& p);

    Db m_db;
    QList<int> m_clnum; // supplier codes beside clnome, 0 for "Todos"
    QList<Purchases::ListRow> m_rows;
    bool m_opened = false;
};
