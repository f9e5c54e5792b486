#pragma once

#include "app/controls/listingdialog.h"

// "Folha de Inventário": the current balances of one family or all, on a sheet to count the stock on.
class Tfolinv : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tfolinv(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    CodeList m_families;
};
