/*
 * Declares the sizes master list, which overrides createEditor, and Tedittamanhos, an editor built
 * on TDescriptionEditor that adds nothing of its own.
 */
#pragma once

#include "app/controls/masterlist.h"
#include "masterdata/forms/descriptioneditor.h"

// "Tamanhos": the sizes products are sold in.
class Ttamanhos : public TMasterList
{
    Q_OBJECT
public:
    explicit Ttamanhos(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Tedittamanhos : public TDescriptionEditor
{
    Q_OBJECT
public:
    explicit Tedittamanhos(QWidget* parent = nullptr);
};
