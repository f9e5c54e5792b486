/*
 * Declares the units master list, which overrides createEditor, and Teditunidades, a
 * TDescriptionEditor that adds nothing beyond its constructor.
 */
#pragma once

#include "app/controls/masterlist.h"
#include "masterdata/forms/descriptioneditor.h"

// "Unidades": the units of measure of products.
class Tunidades : public TMasterList
{
    Q_OBJECT
public:
    explicit Tunidades(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditunidades : public TDescriptionEditor
{
    Q_OBJECT
public:
    explicit Teditunidades(QWidget* parent = nullptr);
};
