#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"

// "Unidades": the units of measure of products.
class Tunidades : public TMasterList
{
    Q_OBJECT
public:
    explicit Tunidades(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditunidades : public TMasterEditor
{
    Q_OBJECT
public:
    explicit Teditunidades(QWidget* parent = nullptr);
};
