/*
 * Declares the VAT list and its editor; the list creates a Teditiva, which maps a single factor
 * field to and from a VatRow.
 */
#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/codetables.h"

// "Iva": the VAT rates; a rate's code is its percentage.
class Tiva : public TMasterList
{
    Q_OBJECT
public:
    explicit Tiva(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditiva : public TMasterRowEditor<VatRow>
{
    Q_OBJECT
public:
    explicit Teditiva(QWidget* parent = nullptr);
    // Holds the rate as up to three digits.
    QLineEdit* factor;

    VatRow row() const override;

protected:
    void showRow(const VatRow& row) override;
    bool checkFields() override;
};
