/*
 * Shows a customer's pending tickets as a checkable list and pays the checked ones. The list is
 * loaded on the first show only, and every change to the checks recomputes the three totals. List
 * row i always stands for m_tickets[i]. The OK button calls Pay, closes the dialog, and only then
 * prints the chosen document, so a printing failure is reported without undoing the payment.
 */
#include "backoffice/forms/pagcli.h"

#include "app/dm.h"
#include "app/fonts.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace AccountPayment;

namespace {
// Creates a read-only, right-aligned field at most 130 pixels wide for one of the three totals.
QLineEdit* amountField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(130);
    return e;
}
} // namespace

Tpagcli::Tpagcli(int customer, const QString& name, QWidget* parent) : TcsEZForm(parent), m_customer(customer)
{
    setObjectName(QStringLiteral("Tpagcli"));
    setWindowTitle(QStringLiteral("Conta de Cliente (Pagamentos Pendentes)"));
    auto* top = new QVBoxLayout(this);

    auto* who = new QFormLayout;
    nome = new QLineEdit(name, this);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setReadOnly(true);
    who->addRow(QStringLiteral("Cliente"), nome);
    top->addLayout(who);

    auto* moves = new QGroupBox(QStringLiteral("Movimentos"), this);
    auto* mv = new QVBoxLayout(moves);
    const QFont fixed = Fonts::mono(0);
    // The header and the rows in fill use the same mono font and the same PadLeft widths of 9, 12
    // and 18, so the columns line up. The indent of 24 leaves room for the check boxes.
    auto* head = new QLabel(PadLeft(QStringLiteral("Documento"), 9) + PadLeft(QStringLiteral("Data"), 12) +
                                PadLeft(QStringLiteral("Valor"), 18),
                            moves);
    head->setFont(fixed);
    head->setIndent(24);
    mv->addWidget(head);
    lista = new QListWidget(moves);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setFont(fixed);
    lista->setMinimumSize(420, 200);
    mv->addWidget(lista);
    auto* sel = new QHBoxLayout;
    btall = new QPushButton(QStringLiteral("Seleccionar tudo"), moves);
    btnone = new QPushButton(QStringLiteral("Limpar selecção"), moves);
    sel->addWidget(btall);
    sel->addWidget(btnone);
    sel->addStretch();
    mv->addLayout(sel);
    top->addWidget(moves);

    auto* sums = new QFormLayout;
    fdivida = amountField(this, "fdivida");
    fpago = amountField(this, "fpago");
    fsaldo = amountField(this, "fsaldo");
    sums->addRow(QStringLiteral("Saldo actual"), fdivida);
    sums->addRow(QStringLiteral("Pagamento"), fpago);
    sums->addRow(QStringLiteral("Novo Saldo"), fsaldo);
    tipopag = new QComboBox(this);
    tipopag->setObjectName(QStringLiteral("tipopag"));
    tipopag->addItems(PaymentCaptions());
    opcao = new QComboBox(this);
    opcao->setObjectName(QStringLiteral("opcao"));
    opcao->addItems(OptionCaptions());
    sums->addRow(QStringLiteral("Pagamento em"), tipopag);
    sums->addRow(QStringLiteral("Opções"), opcao);
    top->addLayout(sums);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btok = new QPushButton(QStringLiteral("Pagar e actualizar conta corrente"), this);
    btok->setObjectName(QStringLiteral("btok"));
    cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setAutoDefault(false);
    buttons->addWidget(btok);
    buttons->addWidget(cancelar);
    top->addLayout(buttons);

    // Each check change recomputes the totals; the bulk changes in fill and tickAll block this
    // signal.
    connect(lista, &QListWidget::itemChanged, this, [this] { Ui::guarded([this] { processcc(); }); });
    connect(btall, &QPushButton::clicked, this, [this] { Ui::guarded([this] { tickAll(true); }); });
    connect(btnone, &QPushButton::clicked, this, [this] { Ui::guarded([this] { tickAll(false); }); });
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void Tpagcli::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    // The tickets are loaded once, on the first show, and later shows keep the checks as they are.
    if (!m_filled) {
        m_filled = true;
        Ui::guarded([this] { fill(); });
    }
}

void Tpagcli::fill()
{
    m_tickets = Pending(Db(Tdm::MainConnection), m_customer);
    PendingTotal = Money();
    // The signal blocker stops itemChanged from firing for each item added; the totals are
    // computed once, at the end.
    const QSignalBlocker block(lista);
    lista->clear();
    for (const Ticket& t : m_tickets) {
        auto* item = new QListWidgetItem(
            PadLeft(QString::number(t.numero), 9) + PadLeft(t.datapag, 12) + PadLeft(t.total.format(2), 18), lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // PendingTotal is the sum of every pending ticket, checked or not.
        PendingTotal += t.total;
    }
    processcc();
}

QList<Ticket> Tpagcli::ticked() const
{
    QList<Ticket> out;
    // Row i maps to m_tickets[i], and the loop stops at whichever count is smaller.
    for (int i = 0; i < lista->count() && i < m_tickets.size(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            out << m_tickets[i];
    return out;
}

void Tpagcli::processcc()
{
    SelectedTotal = Money();
    for (const Ticket& t : ticked())
        SelectedTotal += t.total;
    fdivida->setText(PendingTotal.format(2));
    fpago->setText(SelectedTotal.format(2));
    // New balance is pending minus checked: with 100.00 pending and 30.00 checked, it shows 70.00.
    fsaldo->setText((PendingTotal - SelectedTotal).format(2));
}

void Tpagcli::tickAll(bool on)
{
    {
        const QSignalBlocker block(lista);
        for (int i = 0; i < lista->count(); ++i)
            lista->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    processcc();
}

void Tpagcli::btokClick()
{
    if (m_tickets.isEmpty()) {
        Ui::error(QStringLiteral("Este cliente não tem valores em conta corrente!"));
        return;
    }
    // A zero selected total refuses payment even when tickets are checked but sum to zero.
    if (SelectedTotal.isZero()) {
        Ui::error(QStringLiteral("Não seleccionou nenhum documento para liquidar!"));
        return;
    }
    const QList<Ticket> paid = ticked();
    const PaymentKind code = PaymentCode(tipopag->currentIndex());
    // The option index is cast straight to Option, so the order of OptionCaptions must match the
    // enum's.
    const auto option = static_cast<Option>(opcao->currentIndex());
    const QDate day = run().workDateOrToday();
    // The payment is recorded before the dialog closes and before anything is printed.
    const Outcome o = Pay(Db(Tdm::MainConnection), m_customer, nome->text(), paid, code, option, day);
    // The payment is recorded: a printing failure says so and changes nothing.
    accept();
    // failureOf returns a Notice when printing fails. Options other than the cash sale and the
    // control voucher print nothing.
    const std::optional<Notice> notPrinted = failureOf([&] {
        if (option == Option::CashSale)
            PrintCashSale(o, code, day);
        else if (option == Option::ControlVoucher)
            PrintControlVoucher(o, paid, code, day);
    });
    if (notPrinted)
        Ui::error(QStringLiteral("O pagamento foi registado, mas o documento não foi impresso:\n") + notPrinted->text);
}
