/*
 * Serves two modes in one dialog: day totals by document type, or a document-by-document detail
 * with filters for cancelled and unsettled account documents. Listar fills the grid from a fresh
 * query and keeps the rows and range it used. Imprimir is enabled only when the grid has rows, and
 * prints the kept data rather than re-reading the fields. In totals mode the check boxes stay null
 * and confirm never reads them.
 */
#include "backoffice/forms/totvendas.h"

#include "app/dates.h"
#include "app/text.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Grid items are read-only through the grid's edit triggers. The right flag aligns numbers and
// amounts to the right, centred vertically.
QTableWidgetItem* totalsCell(const QString& text, bool right = false)
{
    auto* i = new QTableWidgetItem(text);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// Every amount in the grid is right-aligned in euro format.
QTableWidgetItem* money(Money m)
{
    return totalsCell(m.formatEuro(), true);
}

} // namespace

Ttotvendas::Ttotvendas(bool detail, QWidget* parent)
    : ListingDialog(detail ? QStringLiteral("Tdetvendas") : QStringLiteral("Ttotvendas"),
                    detail ? QStringLiteral("Detalhe de Vendas") : QStringLiteral("Totais de Vendas"), parent),
      m_detail(detail), m_grid(new QTableWidget(this))
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data incorrecta"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), QStringLiteral("Data incorrecta"));
    if (detail) {
        m_anul = addCheck(QStringLiteral("anul"), QStringLiteral("Incluir Anulados"));
        m_cc = addCheck(QStringLiteral("cc"), QStringLiteral("Incluir Contas de Clientes não liquidadas"));
        m_ce = addCheck(QStringLiteral("ce"), QStringLiteral("Incluir Consumo de Empregados não liquidados"));
    }
    m_grid->setObjectName(QStringLiteral("lista"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    // The totals grid has more columns and starts wider than the detail grid.
    m_grid->setMinimumSize(detail ? 560 : 680, 300);
    const QStringList heads =
        detail ? QStringList{QStringLiteral("Número"), QStringLiteral("Doc"), QStringLiteral("Data"),
                             QStringLiteral("Valor"),  QStringLiteral("C"),   QStringLiteral("P"),
                             QStringLiteral("A")}
               : QStringList{QStringLiteral("Data"),     QStringLiteral("Tickets"),    QStringLiteral("V. Dinheiro"),
                             QStringLiteral("Facturas"), QStringLiteral("N. Crédito"), QStringLiteral("Total")};
    m_grid->setColumnCount(int(heads.size()));
    m_grid->setHorizontalHeaderLabels(heads);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The one-letter markers (account, paid, cancelled) need no more than their letter: the whole row fits.
    if (detail)
        for (int c = 4; c < 7; ++c)
            m_grid->setColumnWidth(c, 36);
    addWide(m_grid);
    // The print button is added beside the listing button. Its enabled state is set only in this
    // constructor and in confirm.
    QPushButton* ok = addButtons(QStringLiteral("Listar"), {{QStringLiteral("btprint"), QStringLiteral("Imprimir")}});
    ok->setObjectName(QStringLiteral("btok"));
    QPushButton* printButton = button(QStringLiteral("btprint"));
    printButton->setEnabled(false);
    connect(printButton, &QPushButton::clicked, this,
            [this, printButton] { runListing(printButton, [this] { print(); }); });
}

void Ttotvendas::checkDates(QDate& from, QDate& to)
{
    from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Falta definir a data inicial"));
    to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Falta definir a data final"));
    if (to < from)
        fail(dateField(QStringLiteral("datafinal")),
             QStringLiteral("A data final não deve ser inferior à data inicial"));
}

void Ttotvendas::confirm()
{
    QDate from, to;
    checkDates(from, to);
    m_listed = {from, to};
    QPushButton* printButton = button(QStringLiteral("btprint"));
    // Print is disabled and the grid emptied before the query. If the query fails part-way,
    // nothing stale is left on show or offered for printing.
    printButton->setEnabled(false);
    m_grid->setRowCount(0);
    int row = 0;
    if (m_detail) {
        m_rows = salesDetail(db(), from, to, m_anul->isChecked(), m_cc->isChecked(), m_ce->isChecked());
        // Rows are created before filling so each setItem lands in an existing row. row counts
        // along with the loop.
        m_grid->setRowCount(int(m_rows.size()));
        for (const SalesDetailRow& r : m_rows) {
            m_grid->setItem(row, 0, totalsCell(QString::number(r.numero), true));
            m_grid->setItem(row, 1, totalsCell(r.doc));
            m_grid->setItem(row, 2, totalsCell(ShortDate(r.data)));
            m_grid->setItem(row, 3, money(r.total));
            m_grid->setItem(row, 4, totalsCell(r.tipo));
            m_grid->setItem(row, 5, totalsCell(r.pago));
            m_grid->setItem(row, 6, totalsCell(r.anul));
            ++row;
        }
    } else {
        m_totals = salesTotals(db(), from, to);
        m_grid->setRowCount(int(m_totals.days.size()));
        for (const DayTotals& d : m_totals.days) {
            m_grid->setItem(row, 0, totalsCell(ShortDate(d.data)));
            m_grid->setItem(row, 1, money(d.TK));
            m_grid->setItem(row, 2, money(d.VD));
            m_grid->setItem(row, 3, money(d.FA));
            m_grid->setItem(row, 4, money(d.NC));
            m_grid->setItem(row, 5, money(d.total));
            ++row;
        }
    }
    // Widths are recomputed from the new contents on each listing.
    m_grid->resizeColumnsToContents();
    // Printing is offered only when the query returned rows.
    printButton->setEnabled(m_grid->rowCount() > 0);
}

void Ttotvendas::print()
{
    // Prints the rows kept by the last listing, not the cells of the grid.
    if (m_detail)
        printSalesDetail(m_rows);
    else
        // The dates the totals were listed for, whatever the fields say since.
        printSalesTotals(m_totals, ShortDate(m_listed.first), ShortDate(m_listed.second));
}
