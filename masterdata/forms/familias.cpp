/*
 * Lists the product families and edits one through a description-only editor over the familias
 * code table. familiesListDesc gives the list its query, sorts, columns, hints and help text.
 * Tfamilias passes that description and the table to TMasterList, and creates a Teditfamilias
 * whenever an editor is needed.
 */
#include "masterdata/forms/familias.h"

#include "app/dm.h"
#include "masterdata/codetables.h"
#include "masterdata/forms/listsupport.h"

namespace {
MasterListDesc familiesListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Famílias");
    d.heading = QStringLiteral("Famílias de Produtos");
    d.explanation = QStringLiteral("Nesta opção poderá definir todas as famílias de produtos.");
    // codigo > 0 keeps rows coded 0 or below out of the list; the sorts are built on the same
    // filter.
    d.sql = QStringLiteral("select * from familias where codigo > 0 order by descricao");
    d.sorts = CodeDescriptionSorts(QStringLiteral("select * from familias where codigo > 0"));
    d.columns = CodeDescriptionColumns();
    d.addHint = QStringLiteral("Adicionar uma nova família");
    d.modifyHint = QStringLiteral("Modificar a família seleccionada");
    d.removeHint = QStringLiteral("Remover a família seleccionada");
    d.help = {QStringLiteral("Famílias, neste menu poderá gerir as famílias que estão agregadas aos produtos."),
              QStringLiteral("Exemplo - \"PASTELARIA\"")};
    d.removeQuestion = QStringLiteral("Deseja remover esta família?");
    return d;
}
} // namespace

Tfamilias::Tfamilias(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::familias(), familiesListDesc(), parent)
{
    setObjectName(QStringLiteral("Tfamilias"));
}

TMasterEditor* Tfamilias::createEditor()
{
    return new Teditfamilias(this);
}

// Only the captions and the empty-description message are set here; the fields, the checks and the
// saving all come from TDescriptionEditor.
Teditfamilias::Teditfamilias(QWidget* parent)
    : TDescriptionEditor(Db(Tdm::MainConnection), CodeTables::familias(),
                         {QStringLiteral("Propriedades de Família"), QStringLiteral("Edição de Famílias"),
                          QStringLiteral("Tem de inserir uma descrição para a família.")},
                         parent)
{
    setObjectName(QStringLiteral("Teditfamilias"));
}
