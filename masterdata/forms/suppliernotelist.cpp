/*
 * One list class serves both delivery and return notes: noteList builds its description (names,
 * columns, side-bar texts) from the kind, and each action branches on the kind to open TeditGF or
 * TeditGD and the matching report. Editors run modally, and when one saved a note the list is
 * loaded again with that note selected. Return notes get a fifth "Sem" column.
 */
#include "masterdata/forms/suppliernotelist.h"

#include "app/clock.h"
#include "app/dates.h"
#include "app/pagedquery.h"
#include "app/ui.h"
#include "masterdata/forms/editgd.h"
#include "masterdata/forms/editgf.h"
#include "masterdata/rptgf.h"
#include "masterdata/rptguiasforn.h"

#include <QComboBox>
#include <QTableWidget>

namespace {

bool isDelivery(SupplierNoteKind k)
{
    return k == SupplierNoteKind::Delivery;
}

SupplierDocumentListDesc noteList(SupplierNoteKind kind)
{
    const bool delivery = isDelivery(kind);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const QDate today = Clock::today();
    SupplierDocumentListDesc d;
    d.name = delivery ? QStringLiteral("TGuiasForn") : QStringLiteral("Tguiasdev");
    d.caption = delivery ? QStringLiteral("Guias de fornecedores") : QStringLiteral("Devolução de Edições");
    d.heading = delivery ? QStringLiteral("Guias de Fornecedores") : QStringLiteral("Devolução de Edições");
    d.filterTitle = QStringLiteral("Dados do Fornecedor");
    d.supplierName = QStringLiteral("fnome");
    d.gridName = QStringLiteral("lista");
    d.size = QSize(900, 580);
    d.supplierWidth = 300;
    // Four columns for both kinds; the fifth, "Sem", exists only for return notes, and cell builds
    // its text either way.
    d.columns = {{QStringLiteral("Número"), 80, right},
                 {QStringLiteral("Ref. Forn"), 120},
                 {QStringLiteral("Fornecedor")},
                 {QStringLiteral("Data"), 100, Qt::AlignCenter}};
    if (!delivery)
        d.columns.append({QStringLiteral("Sem"), 50, right});
    // Ids 0, 1 and 2 are new, modify and remove in ItemClick; the third field of each item is its
    // icon index.
    d.mainItems = {
        {delivery ? QStringLiteral("Criar Nova Guia [INS]") : QStringLiteral("Criar Nova Devolução [INS]"),
         delivery ? QStringLiteral("Criação de Novas Guias de Fornecedores")
                  : QStringLiteral("Criação de Nova Guia de Devolução"),
         13, 0},
        {QStringLiteral("Modificar Documento [ENTER]"), QStringLiteral("Modificar o Documento Seleccionado"), 14, 1},
        {QStringLiteral("Remover Documento [DEL]"), QStringLiteral("Remover o Documento Seleccionado"), 15, 2}};
    d.otherItems = {{QStringLiteral("Visualizar o Documento"),
                     delivery ? QStringLiteral("Visualizar a Guia Seleccionada")
                              : QStringLiteral("Visualizar o Documento Seleccionada"),
                     2, 4},
                    {QStringLiteral("Imprimir Lista"),
                     delivery ? QStringLiteral("Imprimir lista de Guias Visivel")
                              : QStringLiteral("Imprimir lista de Devoluções Visivel"),
                     10, 5}};
    // The start date is the first of the current month from Clock::today, while the end date
    // defaults to the work date.
    d.defaultFrom = QDate(today.year(), today.month(), 1);
    return d;
}

} // namespace

// The base class is built first, so m_suppliers and m_grid already exist when fnome and lista are
// set to them.
TSupplierNoteList::TSupplierNoteList(SupplierNoteKind kind, QWidget* parent)
    : TSupplierDocumentList(noteList(kind), parent), fnome(m_suppliers), lista(m_grid), m_kind(kind)
{
}

ListQuery TSupplierNoteList::query(int supplier, const QDate& from, const QDate& to) const
{
    return SupplierNotes::listQuery(m_kind, supplier, from, to);
}

QTableWidgetItem* TSupplierNoteList::cell(const QSqlRecord& row, int column) const
{
    const SupplierNoteHeader h = SupplierNotes::headerOf(row);
    // All five texts are built for each row; `column` picks one, and column 4 is only asked for in
    // return lists.
    const QString texts[] = {QString::number(h.numero), h.numforn, h.nomeforn, ShortDate(h.data),
                             QString::number(h.semana)};
    return textCell(texts[column], column);
}

void TSupplierNoteList::afterEdit(int numero)
{
    // 0 means nothing was saved, and the list is left as it was.
    if (numero > 0)
        relist(numero);
}

void TSupplierNoteList::btNewClick()
{
    if (isDelivery(m_kind)) {
        TeditGF editor(this);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    } else {
        TeditGD editor(this);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    }
}

void TSupplierNoteList::btaltClick()
{
    if (isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    // The whole note is loaded and handed to the editor, which fills its header from it.
    const int numero = currentNumber();
    if (isDelivery(m_kind)) {
        const DeliveryNote note = DeliveryNotes::load(m_db, numero);
        TeditGF editor(this, &note);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    } else {
        const ReturnNote note = ReturnNotes::load(m_db, numero);
        TeditGD editor(this, &note);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    }
}

void TSupplierNoteList::btpreviewClick()
{
    if (isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    if (isDelivery(m_kind)) {
        TrptGF report(DeliveryNotes::load(m_db, currentNumber()));
        report.preview();
    } else {
        TrptGD report(ReturnNotes::load(m_db, currentNumber()));
        report.preview();
    }
}

void TSupplierNoteList::btdelClick()
{
    if (isEmpty() || lista->currentRow() < 0)
        return;
    if (!Ui::confirmOk(isDelivery(m_kind) ? QStringLiteral("Deseja apagar esta guia?")
                                          : QStringLiteral("Deseja apagar esta devolução?")))
        return;
    const int row = lista->currentRow();
    SupplierNotes::remove(m_db, m_kind, currentNumber());
    // Selecting -1 falls back to the removed row's index, which now shows the next document, or
    // the last row when the removed one was last.
    relist(-1, row);
}

void TSupplierNoteList::imprimir()
{
    // The whole list as last listed, not only the rows read so far.
    const SupplierNoteListing listing{
        datainicio->text(), datafim->text(), fnome->currentText(),
        isEmpty() ? QList<SupplierNoteHeader>()
                  : SupplierNotes::list(m_db, m_kind, m_listed.supplier, m_listed.from, m_listed.to)};
    if (isDelivery(m_kind)) {
        Trptguiasforn report(listing);
        report.preview();
    } else {
        Trptguiasdev report(listing);
        report.preview();
    }
}
