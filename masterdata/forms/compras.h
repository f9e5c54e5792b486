#pragma once

#include "masterdata/forms/supplierdocumentlist.h"
#include "masterdata/purchase.h"

#include <functional>

class TeditCF;

// "Compras a fornecedores": the purchases of one supplier or of all within two dates; new, modify, view,
// cancel and the printed list, from the side bar or the keys Insert, Enter and Delete.
class TCompras : public TSupplierDocumentList
{
    Q_OBJECT
public:
    explicit TCompras(QWidget* parent = nullptr);

    QComboBox* clnome;
    QTableWidget* DBGrid1;

    void btNewClick() override;
    void btaltClick() override;
    void btpreviewClick() override;
    void btdelClick() override;
    void imprimir() override;

    // How an editor is shown (tests act on it instead of the modal run).
    static inline std::function<void(TeditCF&)> EditorHook;

protected:
    ListQuery query(int supplier, const QDate& from, const QDate& to) const override;
    QTableWidgetItem* cell(const QSqlRecord& row, int column) const override;

private:
    void runEditor(const Purchase& p);
};
