/*
 * Fills the generic supplier-document list with purchases. purchaseList describes its captions,
 * columns and side-bar items, and query and cell feed the grid from the Purchases listing. The
 * button handlers load, edit, cancel or preview a purchase and then relist. Edits go through
 * TeditCF, shown modally or handed to EditorHook; after a save the list is read again and the
 * saved number is selected.
 */
#include "masterdata/forms/compras.h"

#include "app/dates.h"
#include "app/globals.h"
#include "app/pagedquery.h"
#include "app/ui.h"
#include "masterdata/forms/editcf.h"
#include "masterdata/forms/rptcompras.h"

#include <QComboBox>
#include <QTableWidget>

namespace {

SupplierDocumentListDesc purchaseList()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    SupplierDocumentListDesc d;
    d.name = QStringLiteral("TCompras");
    d.caption = QStringLiteral("Compras a fornecedores");
    d.heading = QStringLiteral("Compras a Fornecedores");
    d.filterTitle = QStringLiteral("Dados da Compra a Fornecedor");
    d.supplierName = QStringLiteral("clnome");
    d.gridName = QStringLiteral("DBGrid1");
    d.size = QSize(820, 540);
    // There are four columns, in the same order as the texts array in cell. Fornecedor gives no
    // width or alignment.
    d.columns = {{QStringLiteral("Número"), 70, right},
                 {QStringLiteral("Fornecedor")},
                 {QStringLiteral("Data"), 90, Qt::AlignCenter},
                 {QStringLiteral("Valor"), 110, right}};
    // Icons as the other lists of this program use them: add, modify, remove.
    d.mainItems = {
        {QStringLiteral("Criar Nova Compra [INS]"), QStringLiteral("Criação de Novas Compras a Fornecedores"), 13, 0},
        {QStringLiteral("Modificar Documento [ENTER]"), QStringLiteral("Modificar o Documento Seleccionado"), 14, 1},
        {QStringLiteral("Remover Documento [DEL]"), QStringLiteral("Remover o Documento Seleccionado"), 15, 2}};
    d.otherItems = {
        {QStringLiteral("Visualizar o Documento"), QStringLiteral("Visualizar a Compra Seleccionada"), 2, 4},
        {QStringLiteral("Imprimir Lista"), QStringLiteral("Imprimir lista de Compras Visivel"), 10, 5}};
    d.defaultFrom = QDate(2000, 1, 1);
    return d;
}

} // namespace

TCompras::TCompras(QWidget* parent)
    : TSupplierDocumentList(purchaseList(), parent), clnome(m_suppliers), DBGrid1(m_grid)
{
}

ListQuery TCompras::query(int supplier, const QDate& from, const QDate& to) const
{
    return Purchases::listQuery(supplier, from, to);
}

QTableWidgetItem* TCompras::cell(const QSqlRecord& row, int column) const
{
    const Purchases::ListRow r = Purchases::listRow(row);
    // column picks one of these four texts, so it must be 0 to 3. Each call reads the whole row
    // again.
    const QString texts[] = {QString::number(r.numero), r.nome, ShortDate(r.data), r.total.formatEuro()};
    return textCell(texts[column], column);
}

void TCompras::runEditor(const Purchase& p)
{
    TeditCF editor(m_db, p, this);
    // With a hook set, no modal loop runs. In both cases DocumentSaved is read only after the
    // editor returns.
    if (EditorHook)
        EditorHook(editor);
    else
        editor.exec();
    // Only a saved document relists, and the list then selects CurrentDocNumber.
    if (editor.DocumentSaved)
        relist(editor.CurrentDocNumber);
}

void TCompras::btNewClick()
{
    Purchase p;
    // A new purchase starts on the program's working date, not the computer's.
    p.data = run().WorkDate;
    runEditor(p);
}

void TCompras::btaltClick()
{
    if (isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    const std::optional<Purchase> p = Purchases::load(m_db, currentNumber());
    // When no purchase loads for the current number, the list is read again instead of opening an
    // editor.
    if (!p) {
        relist(-1);
        return;
    }
    runEditor(*p);
}

void TCompras::btpreviewClick()
{
    if (isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o Documento que deseja visualizar!"));
        return;
    }
    if (const std::optional<Purchase> p = Purchases::load(m_db, currentNumber()))
        PreviewPurchase(m_db, *p);
}

void TCompras::btdelClick()
{
    if (isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja anular!"));
        return;
    }
    if (!Ui::confirmOk(QStringLiteral("Esta operação é irreversivel! Deseja anular este documento?")))
        return;
    // The grid position is taken before cancelling, because relisting rebuilds the grid.
    const int row = DBGrid1->currentRow();
    // The cancellation carries the working date (today when there is none) and the current user's
    // id.
    Purchases::cancel(m_db, currentNumber(), run().workDateOrToday(), run().CurrentUserId);
    // The row that took the cancelled one's place, or the new last row.
    relist(-1, row);
}

void TCompras::imprimir()
{
    ReportRows rows(
        {QStringLiteral("numero"), QStringLiteral("nome"), QStringLiteral("data"), QStringLiteral("total")});
    // The whole list as last listed, not only the rows read so far.
    for (const Purchases::ListRow& r :
         isEmpty() ? QList<Purchases::ListRow>() : Purchases::list(m_db, m_listed.supplier, m_listed.from, m_listed.to))
        rows.addRow({r.numero, r.nome, r.data, QVariant::fromValue(r.total)});
    // The header takes the date fields and the supplier as they show now. These can differ from
    // the filter of the last listing if they were edited afterwards.
    PurchaseListReport(std::move(rows), datainicio->text(), datafim->text(), clnome->currentText())->preview();
}
