/*
 * Lets the till settle a customer's unpaid invoices with one receipt. InvoiceSelection keeps two
 * per-session work tables and moves rows between them: FAorigTemp holds the customer's open
 * invoices not yet chosen, and FAdestTemp holds the chosen ones. TillSettlement::settleInvoices
 * runs the customer, invoice and split-payment dialogs in turn, then hands the result to
 * RecordSettlement. In one transaction, RecordSettlement locks the invoices and marks them paid,
 * uses the notes listed for the receipt, lowers the debt, numbers the receipt, writes its rows and
 * drops the work rows. Printing comes after the commit, so a failed printout leaves the receipt
 * recorded.
 */
#include "till/settlement.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/listeddocument.h"
#include "app/settings.h"
#include "app/text.h"
#include "masterdata/customers.h"
#include "till/cashsession.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/tillengine.h"

namespace {

// An invoice row of numero, valor, data and deve.
InvoiceSelection::Invoice invoiceOf(const QSqlRecord& r)
{
    // The columns must be named numero, valor, data and deve; OpenInvoices renames total to valor
    // for this reason.
    const DbRow row(r);
    return {row.toInt(QStringLiteral("numero")), row.toMoney(QStringLiteral("valor")),
            row.toDate(QStringLiteral("data")), row.toMoney(QStringLiteral("deve"))};
}

QVariant settlementMoney(Money m)
{
    return m.toVariant();
}
QString settlementAmount(Money m)
{
    return m.toPlain(2);
}

// Empty until SetSettlementA4Printer supplies one; settle checks for it, so without one the
// receipt printer is used even when FormatFA is 1.
SettlementA4Printer& a4Printer()
{
    static SettlementA4Printer p;
    return p;
}

} // namespace

// ---------------------------------------------------------------- the invoice selection

InvoiceSelection::InvoiceSelection(const Db& db, int session) : m_db(db), m_session(session) {}

// Both sides of the session are emptied first, so a choice left from an earlier customer is gone.
// The unchosen side then takes the customer's invoices that are still unpaid and not cancelled,
// with the document total as valor. One transaction holds all of this, so a reader sees either the
// old lists or the new ones.
void InvoiceSelection::load(int customer)
{
    const WorkRowsWrite workRows;
    Transaction t(m_db);
    m_db.exec(QStringLiteral("DELETE FROM FAorigTemp WHERE sessao = ?"), {m_session});
    m_db.exec(QStringLiteral("DELETE FROM FAdestTemp WHERE sessao = ?"), {m_session});
    m_db.exec(QStringLiteral("INSERT INTO FAorigTemp (sessao, numero, valor, data, deve) "
                             "SELECT ?, numero, total, data, deve FROM documentos "
                             "WHERE doc = ? AND pago = 0 AND cliente = ? AND anulado = 0"),
              {m_session, DocKind::Invoice.code(), customer});
    t.commit();
}

// The table name is spliced into the SQL text; unchosen and chosen pass the two work table names.
QList<InvoiceSelection::Invoice> InvoiceSelection::read(const char* table) const
{
    QList<Invoice> out;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral("SELECT numero, valor, data, deve FROM %1 WHERE sessao = ? ORDER BY numero")
                       .arg(QLatin1String(table)),
                   {m_session}))
        out << invoiceOf(r);
    return out;
}

QList<InvoiceSelection::Invoice> InvoiceSelection::unchosen() const
{
    return read("FAorigTemp");
}
QList<InvoiceSelection::Invoice> InvoiceSelection::chosen() const
{
    return read("FAdestTemp");
}

// A NULL numero makes the first test true for every row, so addAll and removeAll move the whole
// session. SELECT * relies on RETURNING listing the columns in the order the INSERT names them.
void InvoiceSelection::move(const char* from, const char* to, const QVariant& numero)
{
    // One statement: an invoice is never on both sides, nor on neither.
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("WITH m AS (DELETE FROM %1 WHERE sessao = ? AND (?::int IS NULL OR numero = ?) "
                             "RETURNING sessao, numero, valor, data, deve) "
                             "INSERT INTO %2 (sessao, numero, valor, data, deve) SELECT * FROM m")
                  .arg(QLatin1String(from), QLatin1String(to)),
              {m_session, numero, numero});
}

void InvoiceSelection::add(int numero)
{
    move("FAorigTemp", "FAdestTemp", numero);
}
void InvoiceSelection::remove(int numero)
{
    move("FAdestTemp", "FAorigTemp", numero);
}
void InvoiceSelection::addAll()
{
    move("FAorigTemp", "FAdestTemp", QVariant(QMetaType::fromType<int>()));
}
void InvoiceSelection::removeAll()
{
    move("FAdestTemp", "FAorigTemp", QVariant(QMetaType::fromType<int>()));
}

Money InvoiceSelection::total() const
{
    return Money::fromSql(m_db.scalar(
        QStringLiteral("SELECT COALESCE(SUM(ROUND(deve, 2)), 0) FROM FAdestTemp WHERE sessao = ?"), {m_session}));
}

// Only the unchosen side is dropped; the chosen invoices stay so the recording can read them.
void InvoiceSelection::close()
{
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("DELETE FROM FAorigTemp WHERE sessao = ?"), {m_session});
}

// Drops the chosen side, as happens when a settlement is given up.
void InvoiceSelection::discard()
{
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("DELETE FROM FAdestTemp WHERE sessao = ?"), {m_session});
}

// Reads straight from documentos with the same filter as load, without using the work tables.
QList<InvoiceSelection::Invoice> InvoiceSelection::OpenInvoices(const Db& db, int customer)
{
    QList<Invoice> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT numero, total AS valor, data, deve FROM documentos WHERE doc = ? AND pago = 0 "
                                "AND cliente = ? AND anulado = 0 ORDER BY numero"),
                 {DocKind::Invoice.code(), customer}))
        out << invoiceOf(r);
    return out;
}

bool PrintOpenInvoices(const Db& db, int customer)
{
    const QList<InvoiceSelection::Invoice> open = InvoiceSelection::OpenInvoices(db, customer);
    // With no open invoice, nothing is printed and the caller learns this from the false return.
    if (open.isEmpty())
        return false;
    const Settings& s = settings();
    DocBegin();
    if (!s.DocTitle.isEmpty()) {
        DocBoldOn();
        DocLine(s.DocTitle);
        DocBoldOff();
    }
    DocText(s.DocHeader);
    DocSeparator();
    // Uses the run's working date but the clock's time of day.
    DocLine(QStringLiteral("Data : ") + run().WorkDate.toString(QStringLiteral("dd/MM/yyyy")) +
            QStringLiteral("  CONSULTA DE DOCUMENTOS"));
    DocLine(QStringLiteral("Hora : ") + Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
    DocSeparator();
    const QList<QSqlRecord> found = db.rows(QStringLiteral("SELECT nome, morada, codpostal, codpostal1, localidade, "
                                                           "contribuinte FROM clientes WHERE codigo = ?"),
                                            {customer});
    // The customer block is left out when the code has no clientes row.
    if (!found.isEmpty()) {
        const DbRow c(found.first());
        DocLine(c.toString(QStringLiteral("nome")));
        DocLine(c.toString(QStringLiteral("morada")));
        DocLine(c.toString(QStringLiteral("codpostal")) + u' ' + c.toString(QStringLiteral("codpostal1")) + u' ' +
                c.toString(QStringLiteral("localidade")));
        DocLine(QStringLiteral("Contribuinte: ") + c.toString(QStringLiteral("contribuinte")));
    }
    DocSeparator();
    DocLine(QStringLiteral("LISTA DE FACTURAS POR LIQUIDAR"));
    DocLine(QStringLiteral(" Numero   Data       Valor     Deve"));
    Money owed;
    for (const auto& i : open) {
        DocLine(PadLeft(QString::number(i.numero), 9) + u' ' +
                PadRight(i.data.toString(QStringLiteral("dd/MM/yyyy")), 10) + u' ' +
                PadLeft(settlementAmount(i.valor), 9) + u' ' + PadLeft(settlementAmount(i.deve), 9));
        // Each invoice is settled in its cents: the total is theirs, what settling them asks.
        owed += i.deve.cents();
    }
    DocSeparator();
    DocLine(QStringLiteral("TOTAL EM DIVIDA: ") + settlementAmount(owed));
    DocSeparator();
    DocText(s.DocFooter);
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
    for (int i = 0; i < 4; ++i)
        DocLine(QString());
    DocCut();
    DocPrint();
    return true;
}

// ---------------------------------------------------------------- the settlement

SettlementInput SettlementInput::fromTill(const Payment& paid)
{
    // Only the split amounts are taken from the payment. The customer's name is not copied,
    // because the recording reads nome from clientes.
    const TillSale& s = sale();
    SettlementInput in;
    in.SessionId = run().SessionId;
    in.WorkDate = run().WorkDate;
    in.CurrentOperatorId = op().CurrentOperatorId;
    in.CashSessionId = s.CashSessionId;
    in.UseCashSessions = settings().UseCashSessions;
    in.DocCustomerCode = s.DocCustomerCode;
    in.DocCustomerAddress = s.DocCustomerAddress;
    in.DocCustomerTaxNo = s.DocCustomerTaxNo;
    in.SplitCash = paid.SplitCash;
    in.SplitCheque = paid.SplitCheque;
    in.SplitDebitCard = paid.SplitDebitCard;
    in.SplitCreditCard = paid.SplitCreditCard;
    in.SplitCreditNotes = paid.SplitCreditNotes;
    return in;
}

namespace {
void writeSettlement(const Db& db, const SettlementInput& in, const QDateTime& now, ReceiptContent& c);
}

ReceiptContent RecordSettlement(const Db& db, const SettlementInput& in)
{
    // The amounts and the customer are set outside the transaction; the lists and the number are
    // filled inside it.
    ReceiptContent c;
    c.day = in.WorkDate;
    c.customer = in.DocCustomerCode;
    c.cash = in.SplitCash;
    c.cheque = in.SplitCheque;
    c.debitCard = in.SplitDebitCard;
    c.creditCard = in.SplitCreditCard;
    c.creditNotes = in.SplitCreditNotes;
    // One moment serves the whole receipt: it becomes the datahora of the receipt and of every
    // note the receipt uses.
    const QDateTime now = Clock::now();

    ReceiptContent written;
    db.transact([&] {
        // Reset from c each time the body runs, so the lists that writeSettlement appends to
        // always start empty.
        written = c;
        writeSettlement(db, in, now, written);
    });
    return written;
}

namespace {
void writeSettlement(const Db& db, const SettlementInput& in, const QDateTime& now, ReceiptContent& c)
{
    // Appended to every refusal message below.
    const QString notRecorded = QStringLiteral("\nO recibo não foi registado.");
    // The cash session is held first, before any invoice is touched.
    HoldCashSession(db, in.CashSessionId, in.WorkDate, in.UseCashSessions);
    const QList<QSqlRecord> chosen =
        db.rows(QStringLiteral("SELECT numero, deve FROM FAdestTemp WHERE sessao = ? ORDER BY numero"), {in.SessionId});
    // The screen checked this before the payment dialog; the recording checks it again against the
    // rows it reads itself.
    if (chosen.isEmpty())
        throw SettlementRefused(QStringLiteral("Não seleccionou nenhuma factura!") + notRecorded);
    // The invoices are locked in number order: a second settlement of one of them waits here and finds it paid.
    // What each one was before goes with its compensacoes row: cancelling the receipt puts it back.
    Money owedTotal;
    QList<QVariantList> before;
    const ListedAs owing{DocKind::Invoice,
                         QStringLiteral("pago = 0 AND anulado = 0"),
                         {},
                         QStringLiteral("deve"),
                         QStringLiteral("pagamento, tipo, datapag")};
    for (const QSqlRecord& r : chosen) {
        const DbRow row(r);
        const int numero = row.toInt(QStringLiteral("numero"));
        const Money listed = row.toMoney(QStringLiteral("deve"));
        // LockListed compares the invoice's deve with the value listed when it was chosen. Changed
        // means the amount differs, and any state other than AsListed means the invoice is no
        // longer open.
        const ListedRow open = LockListed(db, owing, numero, listed);
        if (open.state == ListedState::Changed)
            throw SettlementRefused(QStringLiteral("O valor em dívida da factura %1 foi alterado!").arg(numero) +
                                    notRecorded);
        if (open.state != ListedState::AsListed)
            throw SettlementRefused(QStringLiteral("A factura %1 já não está por pagar!").arg(numero) + notRecorded);
        const DbRow& invoice = *open.row;
        // Saves the invoice's own payment, type and payment date before the update overwrites
        // them.
        before << QVariantList{invoice.value(QStringLiteral("pagamento")), invoice.value(QStringLiteral("tipo")),
                               invoice.value(QStringLiteral("datapag"))};
        // The update repeats pago = 0 and must touch exactly one row, or the receipt is refused.
        if (db.exec(QStringLiteral("UPDATE documentos SET deve = 0, tipo = 0, pago = 1, datapag = ?, pagamento = ? "
                                   "WHERE doc = ? AND numero = ? AND pago = 0"),
                    {in.WorkDate, PaymentKind::Split.toSql(), DocKind::Invoice.code(), numero}) != 1)
            throw SettlementRefused(QStringLiteral("A factura %1 já não está por pagar!").arg(numero) + notRecorded);
        // The listed amount is what the receipt records as settled for this invoice.
        c.invoices << QPair<int, std::optional<Money>>(numero, listed);
        // Each invoice is paid in its cents; the debt goes down by what the invoices owed.
        c.total += listed.cents();
        // owedTotal keeps the exact amounts, which MoveDebt takes off the debt, while c.total adds
        // each amount in cents to give the receipt's value.
        owedTotal += listed;
    }

    // The notes handed over for this receipt, and no other notes listed at the till, as much of them as its payment
    // names.
    c.notes = ListedCreditNotes(db, in.SessionId, NotesFor::Settlement);
    // Each note's moment of recording, which marking it used overwrites: cancelling the receipt puts it back.
    QVariantList recorded;
    Money listed;
    for (const auto& [numero, valor] : c.notes) {
        listed += valor;
        // Any non-empty reason refuses the whole receipt.
        if (const QString why = ListedCreditNoteRefusal(db, numero, valor); !why.isEmpty())
            throw SettlementRefused(why + notRecorded);
        // Read before the update below overwrites datahora; recorded[i] belongs to c.notes[i].
        recorded << db.scalar(QStringLiteral("SELECT datahora FROM documentos WHERE doc = ? AND numero = ?"),
                              {DocKind::CreditNote.code(), numero});
        db.exec(QStringLiteral("UPDATE documentos SET pago = 1, tipo = 0, datapag = ?, datahora = ? "
                               "WHERE doc = ? AND numero = ?"),
                {in.WorkDate, now, DocKind::CreditNote.code(), numero});
    }
    // The notes must add up exactly to the payment's credit-note part. Example: notes of 5 and 3
    // pass for a part of 8, while the note of 5 alone fails; no notes at all pass only when the
    // part is 0.
    if (listed != in.SplitCreditNotes)
        throw SettlementRefused(QStringLiteral("As notas de crédito listadas já não são as que pagam o recibo.") +
                                notRecorded);

    // The customer, then the number last, as a till's sale locks them. The debt goes down by what the invoices
    // owed, on a customer who is still there.
    Customers::MoveDebt(db, in.DocCustomerCode, Money() - owedTotal, notRecorded);
    c.number = nextDocumentNumber(db, DocKind::Receipt);
    // before[i] matches c.invoices[i], because both were appended in the same pass over the chosen
    // rows.
    for (qsizetype i = 0; i < c.invoices.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO compensacoes (RC, FA, valor, data, fapagamento, fatipo, fadatapag) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{c.number, c.invoices[i].first, settlementMoney(*c.invoices[i].second), in.WorkDate} +
                    before[i]);
    // Which notes paid which receipt: cancelling it gives them back.
    for (qsizetype i = 0; i < c.notes.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO ncpagdoc (doc, numero, nc, valor, datahora) VALUES (?, ?, ?, ?, ?)"),
                {DocKind::Receipt.code(), c.number, c.notes[i].first, settlementMoney(c.notes[i].second), recorded[i]});

    // The name written comes from the clientes row, not from the name the till showed.
    const QVariant name = db.scalar(QStringLiteral("SELECT nome FROM clientes WHERE codigo = ?"), {in.DocCustomerCode});
    // The receipt is written as paid and owing nothing, with c.total as both its net value and its
    // total.
    db.exec(
        QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, pago, "
                       "datapag, tipo, pagamento, datahora, viatura, deve, dcomercial, idcx, contribuinte, morada) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?, 0, ?, ?, '', 0, 0, ?, ?, ?)"),
        {in.WorkDate, c.number, DocKind::Receipt.code(), in.DocCustomerCode, name.toString(), settlementMoney(c.total),
         settlementMoney(c.total), in.CurrentOperatorId, in.WorkDate, PaymentKind::Split.toSql(), now, in.CashSessionId,
         in.DocCustomerTaxNo, in.DocCustomerAddress});

    // Only the parts that SplitParts keeps get a docpag row, each one on the sale's cash session.
    for (const auto& [kind, valor] :
         SplitParts(in.SplitCash, in.SplitCheque, in.SplitDebitCard, in.SplitCreditCard, in.SplitCreditNotes))
        db.exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) VALUES (?, ?, ?, ?, ?)"),
                {c.number, DocKind::Receipt.code(), kind.toSql(), settlementMoney(valor), in.CashSessionId});
    // The work rows go with the commit: a link lost afterwards leaves nothing chosen to settle again.
    db.exec(QStringLiteral("WITH f AS (DELETE FROM FAdestTemp WHERE sessao = ?) DELETE FROM ncpag WHERE sessao = ? "
                           "AND doc IS NOT DISTINCT FROM ?"),
            {in.SessionId, in.SessionId, ListedDoc(NotesFor::Settlement)});
}
} // namespace

void PrintSettlementReceipt(const ReceiptContent& c, const Db& db)
{
    DocBegin();
    WriteReceiptRC(c, db, 2);
    DocPrint();
}

void SetSettlementA4Printer(SettlementA4Printer printer)
{
    // Replaces any printer set before; an empty function makes settle fall back to the receipt
    // printer.
    a4Printer() = std::move(printer);
}

// ---------------------------------------------------------------- the button

TillSettlement::TillSettlement(TillEngine& till, SettlementHost& host, const Db& db)
    : m_till(till), m_host(host), m_db(db)
{
    // The customer display is the default; display skips an empty writer.
    m_display = WriteCustomerDisplay;
}

void TillSettlement::display(int line, const QString& text)
{
    if (m_display)
        m_display(line, text);
}

void TillSettlement::settleInvoices()
{
    // Given up or refused, the selection and the credit notes chosen go and the sale shows again, on the display
    // first, which may have announced the change of a receipt that is not recorded; after a failure that is already
    // shown, a second failure of this clean-up is not shown again. A recorded receipt took its work rows with it.
    auto cleanUp = [this] {
        m_till.showSaleOnDisplay();
        InvoiceSelection(m_db, run().SessionId).discard();
        ForgetListedCreditNotes(m_db, run().SessionId, NotesFor::Settlement);
        m_till.RecalcTotals();
    };
    m_till.guarded([&] {
        bool recorded = false;
        try {
            // settle returns false for anything given up before recording, and true once a receipt
            // is recorded.
            recorded = settle();
        } catch (...) {
            try {
                cleanUp();
            } catch (const std::exception&) {
            }
            throw;
        }
        // After a recorded receipt, only the totals need redrawing.
        if (recorded)
            m_till.RecalcTotals();
        else
            cleanUp();
    });
}

bool TillSettlement::settle()
{
    m_till.stopLoginTimeout();
    m_till.ttlcd().stop();
    display(1, QStringLiteral("Pagamento facturas"));
    display(2, QStringLiteral("Aguarde..."));

    // Returning false here and below hands the clean-up to settleInvoices.
    if (!m_till.cashSessionUsable())
        return false;
    // A settlement starts with no notes listed: those of one given up whose clean-up failed would refuse this one.
    ForgetListedCreditNotes(m_db, run().SessionId, NotesFor::Settlement);

    const std::optional<DocumentCustomer> customer = m_host.pickCustomer();
    if (!customer)
        return false;
    TillSale& s = sale();
    s.setCustomer(*customer);
    // Code 0 means no customer and 1 a customer typed by hand; only a clientes row can owe
    // invoices.
    if (s.DocCustomerCode < 2) {
        m_till.tell(Notice::error(QStringLiteral("Por favor seleccione um cliente válido!")));
        return false;
    }
    // A false answer ends the settlement.
    if (!m_host.chooseInvoices(s.DocCustomerCode))
        return false;
    InvoiceSelection selection(m_db, run().SessionId);
    // The dialog may close with nothing chosen.
    if (selection.chosen().isEmpty()) {
        m_till.tell(Notice::error(QStringLiteral("Não seleccionou nenhuma factura!")));
        return false;
    }
    // This is what the payment dialog asks for: the chosen invoices' deve, each rounded to cents.
    const Money due = selection.total();
    const std::optional<Payment> paid = m_host.paySplit(due);
    if (!paid)
        return false;
    // The session may have been closed while the dialogs were open: the money goes to the one open now, and the
    // recording checks again that it still is.
    if (!m_till.cashSessionUsable())
        return false;
    display(1, QStringLiteral("Total: ") + DisplayAmount(due));
    display(2, QStringLiteral("Troco: ") + DisplayAmount(paid->ChangeDue));

    // A refusal thrown by the recording leaves settle here and reaches the clean-up in
    // settleInvoices.
    const ReceiptContent receipt = RecordSettlement(m_db, SettlementInput::fromTill(*paid));
    // Recorded: a printout that fails says so, and the operator does not settle the invoices again.
    QString notPrinted;
    try {
        // The A4 printer is used only when FormatFA is 1 and a printer is set; in every other case
        // the receipt printer prints it.
        if (settings().FormatFA == 1 && a4Printer())
            a4Printer()(receipt);
        else
            PrintSettlementReceipt(receipt, m_db);
    } catch (const DocFileError& e) {
        notPrinted = e.message();
    } catch (const DbError& e) {
        notPrinted = e.message();
    } catch (const std::exception& e) {
        notPrinted = QString::fromLocal8Bit(e.what());
    }
    if (!notPrinted.isEmpty())
        m_till.tell(Notice::error(
            QStringLiteral("O recibo nº %1 foi registado, mas não foi impresso:\n").arg(receipt.number) + notPrinted));
    // True even when nothing printed, because the receipt is recorded and there is nothing left to
    // clean.
    return true;
}
