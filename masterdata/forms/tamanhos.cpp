/*
 * Sizes: the list window is a TMasterList on CodeTables::tamanhos() with the texts and query from
 * sizesListDesc, and createEditor gives it a Tedittamanhos, a description editor on the same
 * table.
 */
#include "masterdata/forms/tamanhos.h"

#include "app/dm.h"
#include "masterdata/codetables.h"

namespace {
MasterListDesc sizesListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Tamanhos");
    d.heading = QStringLiteral("Tamanhos");
    d.explanation = QStringLiteral("Nesta opção poderá definir os tamanhos dos produtos.");
    // Sizes are listed by description in a single column, with the header hidden.
    d.sql = QStringLiteral("SELECT * FROM tamanhos ORDER BY descricao");
    d.columns = {{QStringLiteral("descricao"), QStringLiteral("Descrição")}};
    d.showHeader = false;
    d.addCaption = QStringLiteral("Adicionar Tamanho [INS]");
    d.modifyCaption = QStringLiteral("Modificar Tamanho [ENTER]");
    d.removeCaption = QStringLiteral("Remover Tamanho [DEL]");
    d.addHint = QStringLiteral("Adicionar um novo tamanho");
    d.modifyHint = QStringLiteral("Modificar o tamanho seleccionado");
    d.removeHint = QStringLiteral("Remover o tamanho seleccionado");
    d.help = {QStringLiteral("Tamanhos, neste menu poderá gerir os tamanhos que estão agregados aos produtos."),
              QStringLiteral("Exemplo - \"XXL\"")};
    d.removeQuestion = QStringLiteral("Deseja remover este tamanho?");
    return d;
}
} // namespace

Ttamanhos::Ttamanhos(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::tamanhos(), sizesListDesc(), parent)
{
    setObjectName(QStringLiteral("Ttamanhos"));
}

TMasterEditor* Ttamanhos::createEditor()
{
    // Each add or modify gets a new editor with the list as its parent.
    return new Tedittamanhos(this);
}

Tedittamanhos::Tedittamanhos(QWidget* parent)
    : TDescriptionEditor(Db(Tdm::MainConnection), CodeTables::tamanhos(),
                         {QStringLiteral("Propriedades de Tamanho"), QStringLiteral("Edição de Tamanhos"),
                          QStringLiteral("Tem de inserir uma descrição para o tamanho"), false},
                         parent)
{
    setObjectName(QStringLiteral("Tedittamanhos"));
}
