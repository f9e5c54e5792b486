/*
 * Sets up the units list, read from the unidades table ordered by description, with the shared
 * code and description columns and sorts. Its editor is a TDescriptionEditor on the same table,
 * with its own captions and a message for an empty description. Both use the main connection. Each
 * call to createEditor makes a new Teditunidades whose parent is the list.
 */
#include "masterdata/forms/unidades.h"

#include "app/dm.h"
#include "masterdata/codetables.h"
#include "masterdata/forms/listsupport.h"

namespace {
MasterListDesc unitsListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Unidades");
    d.heading = QStringLiteral("Unidades de Produtos");
    d.explanation = QStringLiteral("Nesta opção poderá definir todas as unidades de produtos.");
    d.sql = QStringLiteral("select * from unidades order by descricao");
    // The sorts get the table unordered; the list's own sql above is the one that orders by
    // description.
    d.sorts = CodeDescriptionSorts(QStringLiteral("select * from unidades"));
    d.columns = CodeDescriptionColumns();
    d.addHint = QStringLiteral("Adicionar uma nova unidade");
    d.modifyHint = QStringLiteral("Modificar a unidade seleccionada");
    d.removeHint = QStringLiteral("Remover a unidade seleccionada");
    d.help = {QStringLiteral("Unidade, neste menu poderá gerir as unidades que estão agregadas aos produtos."),
              QStringLiteral("Exemplo - \"CAIXA 25\"")};
    d.removeQuestion = QStringLiteral("Deseja remover esta unidade?");
    return d;
}
} // namespace

Tunidades::Tunidades(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::unidades(), unitsListDesc(), parent)
{
    setObjectName(QStringLiteral("Tunidades"));
}

TMasterEditor* Tunidades::createEditor()
{
    return new Teditunidades(this);
}

// The last string is the message shown when the unit is saved with no description.
Teditunidades::Teditunidades(QWidget* parent)
    : TDescriptionEditor(Db(Tdm::MainConnection), CodeTables::unidades(),
                         {QStringLiteral("Propriedades de Unidades"), QStringLiteral("Edição de Unidades"),
                          QStringLiteral("Tem de inserir uma descrição para a unidade.")},
                         parent)
{
    setObjectName(QStringLiteral("Teditunidades"));
}
