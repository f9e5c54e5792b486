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

    const QList<Purchases::ListRow>& rows() const { return m_rows; }

    void btNewClick() override;
    void btaltClick() override;
    void btpreviewClick() override;
    void btdelClick() override;
    void imprimir() override;

    // How an editor is shown (tests act on it instead of the modal run).
    static inline std::function<void(TeditCF&)> EditorHook;

protected:
    QList<SupplierDocumentRow> fetch(int supplier, const QDate& from, const QDate& to) override;

private:
    void runEditor(const Purchase& p);

    QList<Purchases::ListRow> m_rows;
};
