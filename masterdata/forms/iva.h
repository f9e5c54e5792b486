#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"

// "Iva": the VAT rates; a rate's code is its percentage.
class Tiva : public TMasterList
{
    Q_OBJECT
public:
    explicit Tiva(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditiva : public TMasterEditor
{
    Q_OBJECT
public:
    explicit Teditiva(QWidget* parent = nullptr);
    QLineEdit* factor;

protected:
    void loadRow(const QSqlRecord& row) override;
    void collect(QVariantMap& values) const override;
    bool checkFields() override;
};
