#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"

// "Famílias": the product families.
class Tfamilias : public TMasterList
{
    Q_OBJECT
public:
    explicit Tfamilias(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditfamilias : public TMasterEditor
{
    Q_OBJECT
public:
    explicit Teditfamilias(QWidget* parent = nullptr);
};
