/*
 * Shows one employee's unpaid internal consumption as a list of tickable lines and pays the ticked
 * ones. The constructor loads the lines once into m_lines and adds one list item per line in the
 * same order, so chosen() can pair item i with m_lines[i]. PendingTotal is summed during that load
 * and is not changed afterwards. Every tick and both select buttons end in processcc, which works
 * out SelectedTotal from chosen() and rewrites the three amount fields. btokClick pays only the
 * chosen lines, closes the dialog and then prints the receipt.
 */
#include "masterdata/forms/pagemp.h"

#include "app/fonts.h"
#include "app/globals.h"
#include "app/ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds each of the three totals fields: read-only, right-aligned and at most 140 pixels wide, so
// only processcc ever writes them.
QLineEdit* paymentAmount(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(140);
    return e;
}
} // namespace

Tpagemp::Tpagemp(const Db& db, int employee, const QString& name, QWidget* parent)
    : TcsEZForm(parent), m_db(db), m_employee(employee)
{
    setObjectName(QStringLiteral("Tpagemp"));
    setWindowTitle(QStringLiteral("Conta de Empregados (Consumos Pendentes)"));
    resize(520, 460);
    auto* top = new QVBoxLayout(this);
    auto* who = new QFormLayout;
    nome = new QLineEdit(name, this);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setReadOnly(true);
    who->addRow(QStringLiteral("Empregado"), nome);
    top->addLayout(who);

    // The heading label and the list share one fixed-width font, so the spaced column titles stay
    // lined up over the text that ConsumptionListText gives each line.
    const QFont fixed = Fonts::mono(0);
    auto* heads = new QLabel(QStringLiteral("    Documento        Data             Valor"), this);
    heads->setFont(fixed);
    top->addWidget(heads);
    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setFont(fixed);
    top->addWidget(lista, 1);

    auto* selection = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Seleccionar tudo"), this);
    auto* none = new QPushButton(QStringLiteral("Limpar selecção"), this);
    all->setObjectName(QStringLiteral("seleccionartudo"));
    none->setObjectName(QStringLiteral("limparseleccao"));
    // With auto-default off, giving focus to either button does not make it the button that Enter
    // presses.
    for (QPushButton* b : {all, none}) {
        b->setAutoDefault(false);
        selection->addWidget(b);
    }
    selection->addStretch();
    top->addLayout(selection);

    auto* totals = new QFormLayout;
    fdivida = paymentAmount("fdivida", this);
    fpago = paymentAmount("fpago", this);
    fsaldo = paymentAmount("fsaldo", this);
    totals->addRow(QStringLiteral("Saldo actual"), fdivida);
    totals->addRow(QStringLiteral("Pagamento"), fpago);
    totals->addRow(QStringLiteral("Novo Saldo"), fsaldo);
    top->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btcancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btok = new QPushButton(QStringLiteral("Pagar e actualizar conta corrente"), this);
    btok->setObjectName(QStringLiteral("btok"));
    btcancelar->setAutoDefault(false);
    btok->setAutoDefault(false);
    buttons->addWidget(btcancelar);
    buttons->addWidget(btok);
    top->addLayout(buttons);

    connect(btcancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    // Any change to an item, including ticking or unticking it, makes processcc recompute the
    // totals.
    connect(lista, &QListWidget::itemChanged, this, [this] { processcc(); });

    Ui::guarded([this] {
        m_lines = PendingConsumption(m_db, m_employee);
        for (const ConsumptionLine& l : m_lines) {
            auto* item = new QListWidgetItem(ConsumptionListText(l), lista);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            PendingTotal += l.total;
        }
    });
    // Runs after the guarded load however that went, so the three fields are set even when the
    // employee has no pending lines.
    processcc();
    EZSetup();
}

QList<ConsumptionLine> Tpagemp::chosen() const
{
    QList<ConsumptionLine> out;
    // Stops at the shorter of the two lengths, so neither the list nor m_lines is ever indexed
    // past its end.
    for (int i = 0; i < lista->count() && i < m_lines.size(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            out << m_lines[i];
    return out;
}

void Tpagemp::processcc()
{
    // Rebuilt from zero on every call instead of adjusted, so it cannot drift from the ticks.
    // Example: lines of 10.00 and 20.00 give a pending total of 30.00; with only the first ticked,
    // Pagamento shows 10.00 and Novo Saldo shows 20.00.
    SelectedTotal = Money();
    for (const ConsumptionLine& l : chosen())
        SelectedTotal += l.total;
    fdivida->setText(PendingTotal.format(2));
    fpago->setText(SelectedTotal.format(2));
    fsaldo->setText((PendingTotal - SelectedTotal).format(2));
}

void Tpagemp::selectAll(bool on)
{
    // Blocks itemChanged while every item is set, so processcc runs once at the end and not once
    // per item.
    const QSignalBlocker block(lista);
    for (int i = 0; i < lista->count(); ++i)
        lista->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    processcc();
}

void Tpagemp::btokClick()
{
    // No pending lines at all gives its own message, which comes before the check that something
    // is ticked.
    if (m_lines.isEmpty()) {
        Ui::error(QStringLiteral("Este empregado não tem valores pendentes em consumo interno!"));
        return;
    }
    const QList<ConsumptionLine> paying = chosen();
    if (paying.isEmpty()) {
        Ui::error(QStringLiteral("Não seleccionou nenhum documento para liquidar!"));
        return;
    }
    // A non-empty answer is the reason the payment was refused. The dialog then stays open and
    // nothing is printed.
    const QString refusal = PayConsumption(m_db, m_employee, paying, run().WorkDate);
    if (!refusal.isEmpty()) {
        Ui::error(refusal);
        return;
    }
    // Paid and committed: a printer failure below is reported, the payment stays.
    accept();
    // Prints from the same snapshot of ticked lines that was paid, and does so after the dialog
    // has been accepted.
    PrintConsumptionPayment(nome->text(), paying);
}
