/*
 * Lists the signed-in operator's parked sales in a two-column table and takes the chosen one back.
 * Each non-spontaneous show refills m_rows from SuspendedSales for op().CurrentOperatorId and
 * rebuilds the table from it, so table row i describes m_rows[i]. OK asks the store to recover
 * that row's sale for the current session. On success the result becomes answer() and the dialog
 * accepts; otherwise the operator is told and the list is refilled.
 */
#include "till/forms/vdsusp.h"

#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

Tvdsusp::Tvdsusp(QWidget* parent) : QDialog(parent), m_lista(new QTableWidget(0, 2, this))
{
    setObjectName(QStringLiteral("vdsusp"));
    setWindowTitle(QStringLiteral("Vendas Suspensas"));
    Touch::styleDialog(this);
    setFixedSize(484, 522);

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Data e Hora"), QStringLiteral("Valor")});
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->verticalHeader()->hide();
    m_lista->setColumnWidth(0, 226);
    m_lista->horizontalHeader()->setStretchLastSection(true);
    QFont f = m_lista->font();
    f.setPointSize(13);
    m_lista->setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Touch::heading(this, QStringLiteral("Vendas Suspenas")));
    layout->addWidget(Touch::note(this, QStringLiteral("Por favor seleccione a venda a recuperar")));
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_lista, 1);
    auto* arrows = new QVBoxLayout;
    QPushButton* up = Touch::key(this, QStringLiteral("btlistup"), QStringLiteral("▲"), 64, 80);
    QPushButton* down = Touch::key(this, QStringLiteral("btlistdown"), QStringLiteral("▼"), 64, 80);
    // qMax keeps ▲ at row 0 instead of stepping to -1.
    connect(up, &QPushButton::clicked, this, [this] { m_lista->selectRow(qMax(0, m_lista->currentRow() - 1)); });
    // ▼ stops at the last row: with 5 rows and row 4 current, qMin(4, 5) keeps row 4.
    connect(down, &QPushButton::clicked, this,
            [this] { m_lista->selectRow(qMin(m_lista->rowCount() - 1, m_lista->currentRow() + 1)); });
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    middle->addLayout(arrows);
    layout->addLayout(middle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_btok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 120, 60);
    QPushButton* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 120, 60);
    connect(m_btok, &QPushButton::clicked, this, &Tvdsusp::btokClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_btok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
}

void Tvdsusp::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        Ui::guarded([this] { fill(); });
    QDialog::showEvent(e);
}

void Tvdsusp::fill()
{
    m_rows = m_parked.list(op().CurrentOperatorId);
    // The row count is set before the items so that setItem's rows exist; rows left over from an
    // earlier, longer fill are dropped here.
    m_lista->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        m_lista->setItem(i, 0,
                         new QTableWidgetItem(m_rows[i].datahora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        auto* value = new QTableWidgetItem(m_rows[i].valor.formatEuro());
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lista->setItem(i, 1, value);
    }
    // The first sale is preselected so that OK works without a touch on the list.
    if (!m_rows.isEmpty())
        m_lista->selectRow(0);
    // With no parked sales OK is disabled. btokClick still checks the row, since it is public and
    // can be called directly.
    m_btok->setEnabled(!m_rows.isEmpty());
}

void Tvdsusp::btokClick()
{
    Ui::guarded([this] {
        const int row = m_lista->currentRow();
        // With no selection (-1) or a row outside m_rows, nothing happens and the dialog stays
        // open.
        if (row < 0 || row >= m_rows.size())
            return;
        // The recovery is tied to this session. An empty result means the sale could not be taken,
        // which the message puts down to another till; the list is then refilled from the store,
        // so the table shows what is still parked.
        const auto back = m_parked.recover(m_rows[row].id, run().SessionId);
        if (!back) {
            Ui::error(QStringLiteral("Esta venda já foi recuperada noutro posto!"));
            fill();
            return;
        }
        m_answer = back;
        accept();
    });
}
