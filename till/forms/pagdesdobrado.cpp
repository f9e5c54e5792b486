/*
 * Runs a split payment on a keypad dialog, keeping all amounts in a SplitPayment. The keypad
 * digits build its entry amount, and each part button hands that entry to the split. After each
 * change, refresh() redraws every LED from the split and locks the part buttons once the total is
 * covered. The credit-note part goes through a picker dialog, and the customer for an invoiced
 * part goes through a customer picker; both can be replaced through setters. A show started by the
 * application restarts the split, and OK builds the Payment answer only when the parts cover the
 * total.
 */
#include "till/forms/pagdesdobrado.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/modalanswer.h"
#include "till/forms/pagncrparcial.h"
#include "till/forms/pagnum.h"
#include "till/forms/srxclitouch.h"
#include "till/sale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Bold caption label used above the LEDs.
QLabel* small(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// The smaller LED size shared by the sums and the part amounts; the total and entry LEDs use 24
// instead of 18.
QLabel* led(QWidget* parent, const char* name)
{
    return Touch::led(parent, QString::fromLatin1(name), 9, 18);
}

} // namespace

Tpagdesdobrado::Tpagdesdobrado(Money due, NotesFor f, QWidget* parent)
    : KeypadDialog(parent), m_due(due), m_notesFor(f), m_lcdpago(Touch::led(this, QStringLiteral("lcdpago"), 9, 24)),
      m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9, 24)), m_lcdfalta(led(this, "lcdfalta")),
      m_lcdentregue(led(this, "lcdentregue")), m_lcdtroco(led(this, "lcdtroco")),
      m_refusal(this, QStringLiteral("TROCO INSUFICIENTE !!!"))
{
    setObjectName(QStringLiteral("pagdesdobrado"));
    setWindowTitle(QStringLiteral("Pagamento Desdobrado"));
    // Default customer picker: asks the touch customer dialog and sets the sale's customer only
    // when one is chosen, returning whether it was.
    m_pickCustomer = [this] {
        const auto c = askModal<Tsrxclitouch>(this);
        if (c)
            sale().setCustomer(*c);
        return c.has_value();
    };
    // Default credit-note picker: the partial credit-note dialog, bounded by the given limit and
    // listed for this dialog's NotesFor.
    m_pickCreditNotes = [this](Money limit) { return askModal<Tpagncrparcial>(this, limit, m_notesFor); };
    TintLed(m_lcdpago, QStringLiteral("#ffd42a"));
    TintLed(m_lcdtroco, QStringLiteral("#ff4d4d"));

    auto* top = new QGridLayout;
    top->addWidget(small(this, QStringLiteral("Valor do Documento")), 0, 0);
    top->addWidget(m_lcdtotal, 1, 0);
    top->addWidget(small(this, QStringLiteral("Introduza o valor e seleccione o pagamento")), 2, 0);
    top->addWidget(m_lcdpago, 3, 0);

    // These four arrays are indexed by part number, so they must follow the order of
    // SplitPayment::Part and hold at least PartCount entries.
    static const char* const buttons[] = {"btpag1", "btpag2", "btpag3", "btpag4", "btpag5", "btcc"};
    static const char* const captions[] = {"Dinheiro >>>",          "Cheque >>>",           "Cartão de Débito >>>",
                                           "Cartão de Crédito >>>", "Notas de Crédito >>>", "Factura >>>"};
    static const char* const labels[] = {"lcdnum", "lcdchq", "lcddeb", "lcdcrd", "lcdncr", "lcdcc"};
    static const char* const names[] = {"Dinheiro",          "Cheque",           "Cartão de Débito",
                                        "Cartão de Crédito", "Notas de Crédito", "Valor a Facturar"};
    auto* parts = new QGridLayout;
    parts->setHorizontalSpacing(10);
    parts->setVerticalSpacing(4);
    for (int p = 0; p < SplitPayment::PartCount; ++p) {
        auto* b = Touch::key(this, QString::fromLatin1(buttons[p]), QString::fromUtf8(captions[p]), 250, 44);
        b->setStyleSheet(QStringLiteral("font-size: 13pt;"));
        m_partButtons[p] = b;
        m_partLabels[p] = led(this, labels[p]);
        m_partLabels[p]->setToolTip(QString::fromUtf8(names[p]));
        parts->addWidget(b, p, 0);
        parts->addWidget(m_partLabels[p], p, 1);
        // The credit-note and invoice parts have their own handlers; every other part just takes
        // the typed entry.
        if (p == SplitPayment::CreditNotes)
            connect(b, &QPushButton::clicked, this, &Tpagdesdobrado::creditNotes);
        else if (p == SplitPayment::Invoice)
            connect(b, &QPushButton::clicked, this, [this] {
                // Invoicing the rest ends the split, so all part buttons are disabled here even
                // when refresh() has not locked them.
                m_split.invoiceRest();
                refresh();
                for (QPushButton* button : m_partButtons)
                    button->setEnabled(false);
            });
        else
            connect(b, &QPushButton::clicked, this, [this, p] { take(SplitPayment::Part(p)); });
    }

    auto* sums = new QGridLayout;
    sums->addWidget(small(this, QStringLiteral("Valor em Falta")), 0, 0);
    sums->addWidget(small(this, QStringLiteral("Valor Entregue")), 0, 1);
    sums->addWidget(small(this, QStringLiteral("Troco")), 0, 2);
    sums->addWidget(m_lcdfalta, 1, 0);
    sums->addWidget(m_lcdentregue, 1, 1);
    sums->addWidget(m_lcdtroco, 1, 2);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addLayout(top);
    left->addLayout(parts);
    left->addLayout(sums);
    left->addWidget(m_refusal.label());
    left->addStretch();

    placeBesideKeypad(left);
}

// Enabled only while allowed and the split is not yet covered; showEvent applies the flag again on
// each show.
void Tpagdesdobrado::setInvoiceAllowed(bool allowed)
{
    m_invoiceAllowed = allowed;
    m_partButtons[SplitPayment::Invoice]->setEnabled(allowed && !m_split.covered());
}

void Tpagdesdobrado::showEvent(QShowEvent* e)
{
    // Only an application-driven show (show or exec) restarts the split and clears the answer; a
    // spontaneous one from the window system, such as un-minimizing, keeps the work in progress.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_split.start(m_due);
        m_lcdtotal->setText(LedAmount(m_due));
        for (int p = 0; p < SplitPayment::PartCount; ++p)
            m_partButtons[p]->setEnabled(p != SplitPayment::Invoice || m_invoiceAllowed);
        refresh();
    }
    KeypadDialog::showEvent(e);
}

void Tpagdesdobrado::refresh()
{
    m_lcdpago->setText(m_split.entry().shown());
    for (int p = 0; p < SplitPayment::PartCount; ++p)
        m_partLabels[p]->setText(LedAmount(m_split.part(SplitPayment::Part(p))));
    // The missing amount and the change use the dashed form, which LedAmountOrDashes picks for
    // some values.
    m_lcdfalta->setText(LedAmountOrDashes(m_split.missing()));
    m_lcdentregue->setText(LedAmount(m_split.handedOver()));
    m_lcdtroco->setText(LedAmountOrDashes(m_split.change()));
    // Once the parts cover the total the part buttons are done: to change a part, start again.
    if (m_split.covered())
        for (QPushButton* b : m_partButtons)
            b->setEnabled(false);
}

void Tpagdesdobrado::digitKey(int d)
{
    m_split.entry().digit(d);
    refresh();
}

void Tpagdesdobrado::backKey()
{
    m_split.entry().back();
    refresh();
}

void Tpagdesdobrado::clearKey()
{
    m_split.entry().clear();
    refresh();
}

void Tpagdesdobrado::take(SplitPayment::Part part)
{
    m_split.take(part);
    refresh();
}

void Tpagdesdobrado::creditNotes()
{
    // The picker is bounded by the split's credit-note limit; a value means the dialog was
    // confirmed with that sum.
    if (const std::optional<Money> used = m_pickCreditNotes(m_split.creditNotesLimit())) {
        m_split.takeCreditNotes(*used);
    } else {
        // The dialog listed the notes afresh: after a cancel none of them pays, neither do earlier ones.
        try {
            // A database error is shown but does not stop the credit-note part from being reset
            // below.
            ForgetListedCreditNotes(Db(Tdm::MainConnection), run().SessionId, m_notesFor);
        } catch (const DbError& e) {
            Ui::error(e.message());
        }
        // After a cancel the credit-note part is set to zero.
        m_split.takeCreditNotes(Money());
    }
    refresh();
}

// Refuses OK with the warning label until the parts cover the total; otherwise answers a Split
// payment and accepts.
void Tpagdesdobrado::okKey()
{
    if (!m_split.covered()) {
        m_refusal.show();
        return;
    }
    Payment paid;
    paid.PaymentCode = PaymentKind::Split;
    paid.AmountTendered = m_split.handedOver();
    paid.ChangeDue = m_split.change();
    // Cash is stored as what the split keeps in cash, not the cash part itself, while the tendered
    // amount and the change are stored separately.
    paid.SplitCash = m_split.cashKept();
    paid.SplitCheque = m_split.part(SplitPayment::Cheque);
    paid.SplitDebitCard = m_split.part(SplitPayment::DebitCard);
    paid.SplitCreditCard = m_split.part(SplitPayment::CreditCard);
    paid.SplitCreditNotes = m_split.part(SplitPayment::CreditNotes);
    paid.SplitInvoice = m_split.part(SplitPayment::Invoice);
    if (paid.SplitInvoice > Money()) {
        // An invoice needs a customer of the file; without one the split stays open.
        if (sale().DocCustomerCode <= 1 && !(m_pickCustomer && m_pickCustomer()))
            return;
        // A positive invoiced part marks the document as pending.
        paid.DocPending = 1;
    }
    m_answer = paid;
    accept();
}
