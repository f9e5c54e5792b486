/*
 * Lets the operator choose which of a customer's unpaid invoices to pay, using two tables:
 * unchosen invoices on the left and chosen ones on the right. An InvoiceSelection on the "cn"
 * connection for the run's session holds the choice. Each move button changes the selection and
 * then fill() redraws both tables and the selected total from it. The selection is loaded on an
 * application-driven show and closed in done(), for both OK and Cancel. The answer is true only
 * after OK.
 */
#include "till/forms/pagfa.h"

#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Read-only table with single-row selection, columns sized to their contents, the last column
// stretched and no horizontal scroll bar.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headings)
{
    auto* g = new QTableWidget(0, headings.size(), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headings);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->setStyleSheet(QStringLiteral("font-size: 10pt;"));
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for number, date and two amounts in the thousands side by side.
    g->setMinimumSize(350, 260);
    return g;
}

// Table cell; amounts pass right = true so they align right.
QTableWidgetItem* cell(const QString& text, bool right = false)
{
    auto* i = new QTableWidgetItem(text);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

} // namespace

// The selection is bound to the "cn" connection and the run's session id; the two tables differ
// only in column order.
Tpagfa::Tpagfa(int customer, QWidget* parent)
    : QDialog(parent), m_customer(customer), m_selection(Db(QStringLiteral("cn")), run().SessionId),
      m_origem(
          grid(this, "listaorigem",
               {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Total"), QStringLiteral("Deve")})),
      m_destino(
          grid(this, "listadestino",
               {QStringLiteral("Número"), QStringLiteral("Valor"), QStringLiteral("Data"), QStringLiteral("Deve")})),
      m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9, 22))
{
    setObjectName(QStringLiteral("pagfa"));
    setWindowTitle(QStringLiteral("Pagamento de facturas"));
    Touch::styleDialog(this);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(Touch::heading(this, QStringLiteral("Facturas por pagar")), 0, 0);
    layout->addWidget(Touch::heading(this, QStringLiteral("Facturas seleccionadas")), 0, 2);
    layout->addWidget(m_origem, 1, 0);
    layout->addWidget(m_destino, 1, 2);

    auto* moves = new QVBoxLayout;
    const std::pair<const char*, const char*> buttons[] = {
        {"btadd", "Adicionar"}, {"btaddall", "Adicionar Tudo"}, {"btdel", "Remover"}, {"btdelall", "Remover Tudo"}};
    for (const auto& [name, caption] : buttons) {
        QPushButton* b = Touch::key(this, QLatin1String(name), QString::fromUtf8(caption), 150, 54);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("font-size: 11pt;"));
        moves->addWidget(b);
        const QString n = QLatin1String(name);
        // The button name is captured by value and tells which action runs. Each action is wrapped
        // in Ui::guarded, which covers the database work in the selection.
        connect(b, &QPushButton::clicked, this, [this, n] {
            Ui::guarded([this, n] {
                if (n == QLatin1String("btadd")) {
                    const int numero = selected(m_origem);
                    // selected() returns 0 when no usable row is current, so nothing moves then.
                    if (numero > 0) {
                        m_selection.add(numero);
                        // Passing 0 for the origin focus selects the first remaining row there,
                        // while the destination selects the invoice just added.
                        fill(0, numero);
                    }
                } else if (n == QLatin1String("btdel")) {
                    const int numero = selected(m_destino);
                    if (numero > 0) {
                        m_selection.remove(numero);
                        fill(numero, 0);
                    }
                } else if (n == QLatin1String("btaddall")) {
                    m_selection.addAll();
                    // The default -1 focus selects the first row of each table.
                    fill();
                } else {
                    m_selection.removeAll();
                    fill();
                }
            });
        });
    }
    moves->addStretch();
    layout->addLayout(moves, 1, 1);

    // Builds an up/down pair for a table. The lambdas capture the table pointer and call the
    // static step(), which needs no dialog state.
    auto arrows = [this](QTableWidget* g, const char* up, const char* down) {
        auto* row = new QHBoxLayout;
        QPushButton* u = Touch::key(this, QLatin1String(up), QStringLiteral("▲"), 80, 48);
        QPushButton* d = Touch::key(this, QLatin1String(down), QStringLiteral("▼"), 80, 48);
        connect(u, &QPushButton::clicked, this, [g] { step(g, -1); });
        connect(d, &QPushButton::clicked, this, [g] { step(g, 1); });
        row->addWidget(u);
        row->addWidget(d);
        row->addStretch();
        return row;
    };
    layout->addLayout(arrows(m_origem, "btoup", "btodw"), 2, 0);
    layout->addLayout(arrows(m_destino, "btdup", "btddw"), 2, 2);

    auto* bottom = new QHBoxLayout;
    QPushButton* print = Touch::key(this, QStringLiteral("btprint"), QStringLiteral("Imprimir"), 130, 54);
    connect(print, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            // PrintOpenInvoices returns false when the customer has no open invoices, and the
            // operator is told so.
            if (!PrintOpenInvoices(Db(QStringLiteral("cn")), m_customer))
                Ui::error(QStringLiteral("Este cliente não tem facturas por liquidar!"));
        });
    });
    bottom->addWidget(print);
    bottom->addStretch();
    bottom->addWidget(Touch::note(this, QStringLiteral("Total seleccionado")));
    bottom->addWidget(m_lcdtotal);
    QPushButton* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 110, 54);
    QPushButton* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 140, 54);
    // Only OK sets the answer; Cancel rejects and leaves it as it was.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom, 3, 0, 1, 3);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);
    resize(790, 520);
}

void Tpagfa::showEvent(QShowEvent* e)
{
    // The selection is loaded from the database only on an application-driven show; window-system
    // shows keep the current tables.
    if (!e->spontaneous())
        Ui::guarded([this] {
            m_selection.load(m_customer);
            fill();
        });
    QDialog::showEvent(e);
}

void Tpagfa::done(int result)
{
    // Any result closes the selection, and the close is guarded so that QDialog::done still runs
    // if it fails.
    Ui::guarded([this] { m_selection.close(); });
    QDialog::done(result);
}

// Reads the invoice number from column 0 of the current row. It gives 0 when there is no current
// row, the cell is empty, or the text is not a number.
int Tpagfa::selected(QTableWidget* g) const
{
    const int row = g->currentRow();
    return row < 0 || !g->item(row, 0) ? 0 : g->item(row, 0)->text().toInt();
}

void Tpagfa::step(QTableWidget* g, int by)
{
    // Moves the selection by `by` rows and does nothing past either end; for example, row 0 with
    // by = -1 stays at row 0.
    const int row = g->currentRow() + by;
    if (row >= 0 && row < g->rowCount())
        g->selectRow(row);
}

void Tpagfa::fill(int originFocus, int destFocus)
{
    // Rebuilds a table from a list. valueFirst swaps columns 1 and 2, so the destination shows the
    // value before the date. The row to select defaults to the first row, or none when the list is
    // empty, and becomes the row whose number equals `focus`.
    auto put = [](QTableWidget* g, const QList<InvoiceSelection::Invoice>& list, bool valueFirst, int focus) {
        g->setRowCount(int(list.size()));
        int focusRow = list.isEmpty() ? -1 : 0;
        for (int i = 0; i < list.size(); ++i) {
            const auto& f = list[i];
            const QString day = f.data.toString(QStringLiteral("dd/MM/yyyy"));
            g->setItem(i, 0, cell(QString::number(f.numero)));
            g->setItem(i, valueFirst ? 2 : 1, cell(day));
            g->setItem(i, valueFirst ? 1 : 2, cell(f.valor.formatEuro(), true));
            g->setItem(i, 3, cell(f.deve.formatEuro(), true));
            if (f.numero == focus)
                focusRow = i;
        }
        if (focusRow >= 0)
            g->selectRow(focusRow);
    };
    put(m_origem, m_selection.unchosen(), false, originFocus);
    put(m_destino, m_selection.chosen(), true, destFocus);
    // The LED shows the total of the chosen invoices, taken from the selection.
    Touch::setLed(m_lcdtotal, LedAmount(m_selection.total()), 9);
}
