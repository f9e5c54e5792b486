#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/codetables.h"

class QComboBox;

// "SubFamílias": the sub-families, each within a family; the list filters them by family.
class Tsubfamilias : public TMasterList
{
    Q_OBJECT
public:
    explicit Tsubfamilias(QWidget* parent = nullptr);
    QComboBox* familia; // "Todas", then the families

protected:
    TMasterEditor* createEditor() override;
    QVariantList queryParams() const override;
};

class Teditsubfamilias : public TMasterRowEditor<SubfamilyRow>
{
    Q_OBJECT
public:
    // `preselected`: the family a new sub-family starts with (0: the first family).
    Teditsubfamilias(int preselected, QWidget* parent = nullptr);
    QComboBox* familia;

    SubfamilyRow row() const override;

protected:
    void showRow(const SubfamilyRow& row) override;
    bool checkFields() override;
    void prepareAdd() override;

private:
    int m_preselected;
};
