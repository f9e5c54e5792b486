#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/servicesheets.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Folha de serviços": the products printed on the till's service sheet.
class Tfolhaservicos : public TMasterList
{
    Q_OBJECT
public:
    explicit Tfolhaservicos(QWidget* parent = nullptr);
    void btdelClick() override;

protected:
    TMasterEditor* createEditor() override;
};

// "Editar folha de serviço": one product of the sheet, by its product code.
class Teditfolhaservicos : public TMasterRowEditor<ServiceSheetRow>
{
    Q_OBJECT
public:
    explicit Teditfolhaservicos(QWidget* parent = nullptr);

    // Fills the editor for a product code, read afresh: below 0 an empty entry, adding the product's own
    // data, modifying the sheet's row.
    void ShowProduct(int code);
    void procurarClick();

    QPushButton* procurar;
    QLabel* preco;
    QSpinBox* pos;
    QLineEdit* codbarras;
    QCheckBox* mostrapreco;

    // The product search; answers the chosen code, 0 when none.
    std::function<int()> RunSearch;

    ServiceSheetRow row() const override;

protected:
    void prepareAdd() override;
    void loadRow(const QSqlRecord& row) override;
    // The row as ShowProduct read it afresh, which is what the fields show.
    QVariantMap loadedValues(const QSqlRecord&) const override { return row().values(); }
    bool checkFields() override;

private:
    void clearEntry();
};
