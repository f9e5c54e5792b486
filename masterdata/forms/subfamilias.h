#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"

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

class Teditsubfamilias : public TMasterEditor
{
    Q_OBJECT
public:
    // `preselected`: the family a new sub-family starts with (0: the first family).
    Teditsubfamilias(int preselected, QWidget* parent = nullptr);
    QComboBox* familia;

protected:
    void loadRow(const QSqlRecord& row) override;
    void collect(QVariantMap& values) const override;
    bool checkFields() override;
    void prepareAdd() override;

private:
    int m_preselected;
};
