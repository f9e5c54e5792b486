/*
 * Declares the families list and its description editor, both working over the familias code
 * table.
 */
#pragma once

#include "app/controls/masterlist.h"
#include "masterdata/forms/descriptioneditor.h"

// "Famílias": the product families.
class Tfamilias : public TMasterList
{
    Q_OBJECT
public:
    explicit Tfamilias(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditfamilias : public TDescriptionEditor
{
    Q_OBJECT
public:
    explicit Teditfamilias(QWidget* parent = nullptr);
};
