/*
 * Lists the product characteristics with their type's description joined from proptipos and edits
 * them in Teditprop. Adding and modifying both go through edit, which reopens the list on the
 * saved code. Removing asks first, lets Characteristics::remove refuse, then keeps the selection
 * at the same row position.
 */
#include "masterdata/forms/prop.h"

#include "app/dm.h"
#include "app/ui.h"
#include "masterdata/characteristics.h"
#include "masterdata/forms/editprop.h"

#include <QTableWidget>

namespace {

MasterListDesc propDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Carateristicas de Produtos");
    d.heading = QStringLiteral("Características de Produtos");
    // The inner join lists only characteristics whose type has a row in proptipos.
    d.sql =
        QStringLiteral("SELECT prop.codigo, prop.descricao, prop.tipo, proptipos.descricao AS tipodesc, prop.digitos, "
                       "prop.etiqueta FROM prop INNER JOIN proptipos ON prop.tipo = proptipos.codigo "
                       "ORDER BY prop.descricao, prop.codigo");
    d.columns = {{QStringLiteral("descricao"), QStringLiteral("Descrição"), 0},
                 {QStringLiteral("tipodesc"), QStringLiteral("Tipo"), 180}};
    d.addHint = QStringLiteral("Adicionar uma Nova Característica");
    d.modifyHint = QStringLiteral("Modificar a Característica Seleccionada");
    d.removeHint = QStringLiteral("Remover a Característica Seleccionada");
    d.help = {QStringLiteral("Neste menu poderá gerir as características que poderá atribuir aos produtos.")};
    d.removeQuestion = QStringLiteral("Deseja remover esta característica?");
    return d;
}

} // namespace

Tprop::Tprop(QWidget* parent) : TMasterList(Db(Tdm::MainConnection), Characteristics::table(), propDesc(), parent)
{
    setObjectName(QStringLiteral("prop"));
}

void Tprop::edit(int code)
{
    Teditprop editor(this, code);
    editor.exec();
    if (editor.recordSaved())
        reopen(editor.currentCode());
}

void Tprop::btaddClick()
{
    edit(0);
}

void Tprop::btmodClick()
{
    // Nothing happens without a row selected.
    if (lista->rowCount() > 0 && lista->currentRow() >= 0)
        edit(currentCode());
}

void Tprop::btdelClick()
{
    if (lista->rowCount() == 0 || lista->currentRow() < 0)
        return;
    if (!Ui::confirmOk(QStringLiteral("Deseja remover esta característica?")))
        return;
    // The position is read before reopen, which rebuilds the grid.
    const int row = lista->currentRow();
    const int code = currentCode();
    // The shown name goes with the code; on a refusal the list is reopened on the same code.
    if (const QString refusal = Characteristics::remove(m_db, code, shownName()); !refusal.isEmpty()) {
        Ui::error(refusal);
        reopen(code);
        return;
    }
    reopen();
    // Back to the same position, or the one before when the list is now shorter.
    if (lista->rowCount() > 0) {
        // E.g. removing the last of 5 rows (row 4) leaves 4 rows, so at = min(4, 3) = 3.
        const int at = qMin(row, lista->rowCount() - 1);
        lista->selectRow(at);
        lista->setCurrentCell(at, 0);
    }
}
