#pragma once

#include "app/controls/mastereditor.h"
#include "masterdata/codetables.h"

#include <QLineEdit>

// The editor of a table of codes and descriptions (familias, unidades, tamanhos): its two fields are the row.
class TDescriptionEditor : public TMasterRowEditor<CodeDescriptionRow>
{
public:
    using TMasterRowEditor::TMasterRowEditor;

    CodeDescriptionRow row() const override { return {codigo->text().toInt(), descricao->text()}; }
};
