#include "till/payment.h"

#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/notice.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/receipt.h"
#include "till/recording.h"
#include "till/rptticketfolhaservico.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QScopeGuard>
#include <QSqlRecord>

#include <exception>

namespace {

QVariant paymentMoney(Money m)
{
    return QVariant::fromValue(m);
}

const Money PaymentHundred = Money::fromUnits(100);

QString totalLine()
{
    return QStringLiteral("Total: ") + DisplayAmount(sale().TillTotal);
}
QString changeLine(Money change)
{
    return QStringLiteral("Troco: ") + DisplayAmount(change);
}

bool isTicket()
{
    return sale().CurrentDocType == DocKind::Ticket;
}

} // namespace

// ---------------------------------------------------------------- keypads and LED labels

KeypadCount::KeypadCount(int decimals, int width) : m_decimals(qBound(0, decimals, 4)), m_width(width) {}

bool KeypadCount::digit(int d)
{
    if (text().size() >= m_width)
        return false;
    m_count = m_count * 10 + d;
    return true;
}

Money KeypadCount::value() const
{
    std::int64_t step = 1;
    for (int i = m_decimals; i < 4; ++i)
        step *= 10;
    return Money::fromRaw(m_count * step);
}

QString KeypadCount::text() const
{
    return value().toDot(m_decimals);
}

QString KeypadCount::shown() const
{
    return PadLeft(text(), m_width);
}

// ---------------------------------------------------------------- cash

void CashTender::start(Money due)
{
    // The customer is asked for the cents of the amount, and pays them exactly.
    m_due = due.cents();
    m_entry.start();
}

// ---------------------------------------------------------------- split payment

void SplitPayment::start(Money total)
{
    // The parts cover the cents of the total: a total stored with four decimals is paid to the cent.
    total = total.cents();
    m_total = total;
    m_parts.fill(Money());
    m_entry.start();
    m_missing = total;
    m_handed = Money();
    m_change = -total;
}

void SplitPayment::take(Part part)
{
    m_parts[part] = m_entry.value();
    recompute();
}

void SplitPayment::takeCreditNotes(Money used)
{
    m_parts[CreditNotes] = used;
    recompute();
}

void SplitPayment::invoiceRest()
{
    m_parts[Invoice] = m_missing;
    recompute();
}

void SplitPayment::recompute()
{
    Money all;
    for (Money p : m_parts)
        all += p;
    m_change = all - m_total;
    // Credit notes of more than two decimals must not leave a change of a fraction of a cent.
    if (m_change > Money() && m_change < Money::fromCents(1))
        m_change = Money();
    m_missing = m_total - all;
    m_handed = all - m_parts[Invoice];
    m_entry.start();
}

// ---------------------------------------------------------------- credit notes as payment

void ForgetListedCreditNotes(const Db& db, int session, NotesFor f)
{
    const WorkRowsWrite workRows;
    db.exec(QStringLiteral("DELETE FROM ncpag WHERE sessao = ? AND doc IS NOT DISTINCT FROM ?"),
            {session, ListedDoc(f)});
}

void ForgetSessionLines(const Db& db, int session)
{
    const WorkRowsWrite workRows;
    db.exec(QStringLiteral("WITH n AS (DELETE FROM ncpag WHERE sessao = ? AND doc IS NULL) DELETE FROM consumo WHERE "
                           "sessao = ?"),
            {session, session});
}

CreditNoteSelection::CreditNoteSelection(const Db& db, int session, NotesFor f) : m_db(db), m_session(session), m_for(f)
{
}

void CreditNoteSelection::start(Money amount)
{
    m_amount = amount;
    ForgetListedCreditNotes(m_db, m_session, m_for);
    reload();
}

QString CreditNoteSelection::add(int number)
{
    if (number == 0)
        return QStringLiteral("Por favor indique o número da nota de crédito!");
    const QList<QSqlRecord> found =
        m_db.rows(QStringLiteral("SELECT total, data, anulado, pago FROM documentos WHERE doc = ? AND numero = ?"),
                  {DocKind::CreditNote.code(), number});
    if (found.isEmpty())
        return QStringLiteral("A nota de crédito indicada não existe!");
    const DbRow note(found.first());
    if (note.toBool(QStringLiteral("anulado")))
        return QStringLiteral("A nota de crédito indicada foi anulada!");
    if (note.toBool(QStringLiteral("pago")))
        return QStringLiteral("A nota de crédito indicada já foi utilizada!");
    for (const Note& n : m_notes)
        if (n.numero == number)
            return QStringLiteral("Esta nota de crédito já consta da lista!");
    Money value = note.toMoney(QStringLiteral("total"));
    if (value < Money())
        value = -value; // credit notes are stored with negative totals
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor, data, doc) VALUES (?, ?, ?, ?, ?)"),
              {m_session, number, paymentMoney(value), note.toDate(QStringLiteral("data")), ListedDoc(m_for)});
    reload();
    return QString();
}

void CreditNoteSelection::remove(int number)
{
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("DELETE FROM ncpag WHERE sessao = ? AND numero = ? AND doc IS NOT DISTINCT FROM ?"),
              {m_session, number, ListedDoc(m_for)});
    reload();
}

void CreditNoteSelection::reload()
{
    m_notes.clear();
    m_sum = Money();
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT numero, valor, data FROM ncpag WHERE sessao = ? AND "
                                                        "doc IS NOT DISTINCT FROM ? ORDER BY numero"),
                                         {m_session, ListedDoc(m_for)})) {
        const DbRow row(r);
        Note n{row.toInt(QStringLiteral("numero")), row.toMoney(QStringLiteral("valor")),
               row.toDate(QStringLiteral("data"))};
        m_sum += n.valor;
        m_notes << n;
    }
}

// ---------------------------------------------------------------- payment buttons

TillPayments::TillPayments(TillEngine& till, PaymentHost& host, const Db& db) : m_till(till), m_host(host), m_db(db)
{
    m_display = WriteCustomerDisplay;
}

void TillPayments::display(int line, const QString& text)
{
    if (m_display)
        m_display(line, text);
}

bool TillPayments::hasLines() const
{
    // The lines on the screen are the session's consumo, read back after every change.
    return m_till.hasLines();
}

ShownSale TillPayments::shownSale() const
{
    ShownSale shown;
    for (const QSqlRecord& l : m_till.lines())
        shown.lines << ShownLine{l.value(QStringLiteral("id")).toInt(), Money::fromSql(l.value(QStringLiteral("qtd"))),
                                 Money::fromSql(l.value(QStringLiteral("valor")))};
    shown.total = sale().TillTotal;
    return shown;
}

bool TillPayments::record(DocKind kindBefore, const Payment& paid, LinePrices prices, std::optional<OwedNote> owes)
{
    const bool creditNote = sale().CurrentDocType == DocKind::CreditNote;
    std::exception_ptr failure;
    QString why;
    bool asShown = false;
    bool unknown = false;               // the link was lost in or after its commit
    std::optional<DocumentKey> settled; // the claim a line carries was issued or given up on another screen
    try {
        const RecordedSale r = RecordSale(
            paid,
            [this](const SaleLine& l) {
                return m_host.confirm(QStringLiteral("Deseja reintroduzir ") + GeneralNumber(l.qtd) +
                                      QStringLiteral(" x \"") + l.descricao + QStringLiteral("\"  no stock?"));
            },
            [this](const Notice& n) { m_till.tell(n); }, m_db, prices, shownSale(), owes);
        m_recorded = DocumentKey{r.doc, r.number};
        return true;
    } catch (const SaleNotAsShown& e) {
        // The screen keeps the sale the customer was charged for: reading the rows back would show another. With none
        // of its lines left it may have gone in already, by a commit whose answer was lost: nobody knows.
        failure = std::current_exception();
        why = e.message();
        asShown = true;
        unknown = e.noneLeft();
    } catch (const ClaimSettled& e) {
        failure = std::current_exception();
        why = e.message();
        settled = e.sale();
    } catch (const DbError& e) {
        failure = std::current_exception();
        why = e.message();
        unknown = e.outcomeUnknown();
    } catch (const MoneyError& e) {
        failure = std::current_exception();
        why = e.message();
    } catch (...) {
        // Unforeseen, and told by the handler's guard: the display takes back the payment it announced all the same.
        if (!m_followsCommit)
            m_till.showSaleOnDisplay();
        throw;
    }
    // Nothing was written, or nobody knows: the sale goes back to the kind it was keyed as, and the screen shows what
    // the session holds (nothing, once a commit whose answer was lost has taken its lines).
    sale().CurrentDocType = kindBefore;
    bool dropped = false; // the line of a claim settled elsewhere left the screen
    if (!asShown) {
        try {
            if (settled) {
                m_till.forgetSettledClaim(*settled);
                dropped = true;
            }
            m_till.refreshLines();
            m_till.RecalcTotals();
            // A sale gone in with what it owes its customer leaves that on the screen, to be issued.
            if (!m_followsCommit)
                m_till.showOwedNote();
        } catch (const DbError&) {
            // The same fault, told below: the lines on the screen are still the sale's.
        }
    }
    // A note that follows a recorded sale fails on its own: the sale that it follows says so.
    if (m_followsCommit)
        std::rethrow_exception(failure);
    // The customer's display announced the payment: it shows the sale still owed before the operator hears why not.
    m_till.showSaleOnDisplay();
    m_till.tell(
        Notice::error((dropped ? QStringLiteral("A nota de crédito não foi emitida e sai do ecrã.\n")
                               : NotRecorded(creditNote ? Attempted::CreditNote : Attempted::Sale, unknown, owes)) +
                      why));
    return false;
}

std::optional<Payment> TillPayments::askPayment(Settled how, Money due, bool& issueExcess)
{
    using C = PaymentHost::Confirmation;
    Payment paid;
    switch (how) {
    case Settled::Cash: {
        const std::optional<CashPayment> cash = m_host.askCash(due, settings().CheckChange > 0);
        // The cash dialogs offer the paper afresh: after a cancel the next receipt prints.
        sale().PrintEnabled = cash ? cash->print : true;
        if (!cash)
            return std::nullopt;
        paid.AmountTendered = cash->tendered;
        paid.ChangeDue = cash->change;
        break;
    }
    case Settled::Cheque:
    case Settled::DebitCard:
    case Settled::CreditCard: {
        const C kind = how == Settled::Cheque ? C::Cheque : how == Settled::DebitCard ? C::DebitCard : C::CreditCard;
        if (!m_host.confirmPayment(kind, due))
            return std::nullopt;
        break;
    }
    case Settled::CreditNotes: {
        const std::optional<CreditNotesPayment> notes = m_host.askCreditNotes(due);
        if (!notes)
            return std::nullopt;
        paid.AmountTendered = notes->tendered;
        paid.ChangeDue = notes->excess;
        issueExcess = notes->issueExcess;
        break;
    }
    case Settled::Split:
        return m_host.askSplit(due);
    }
    return paid;
}

void TillPayments::settle(Settled how)
{
    if (!hasLines() || !m_till.cashSessionUsable())
        return;
    TillSale& s = sale();
    const Settings& st = settings();
    const DocKind kind = s.CurrentDocType;
    m_till.stopLoginTimeout();
    const Money due = how == Settled::CreditNotes ? s.TillTotal : s.TillTotal.cents();
    m_till.ttlcd().stop();

    // Per way of paying, in the order of Settled: the display's first line and the payment's kind.
    struct Way
    {
        const char* before;
        PaymentKind kind;
    };
    static constexpr Way ways[] = {
        {"Pagamento dinheiro", PaymentKind::Cash},      {"Pagamento em cheque", PaymentKind::Cheque},
        {"Cartao de Debito", PaymentKind::DebitCard},   {"Cartao de Credito", PaymentKind::CreditCard},
        {"Notas de Credito", PaymentKind::CreditNotes}, {"Pagamento desdobrado", PaymentKind::Split}};
    const Way& way = ways[int(how)];
    display(1, QString::fromLatin1(way.before));
    display(2, totalLine());

    if (isTicket()) {
        s.DocCustomerCode = 0;
        s.DocCustomerName.clear();
        s.DocCustomerAddress.clear();
        s.DocCustomerTaxNo.clear();
    } else if (!takeCustomer(m_host.askCustomerData())) {
        m_till.RecalcTotals();
        return;
    }
    if (s.CurrentDocType == DocKind::CashSale && st.TransportGuides && !takeVehicle()) {
        if (how == Settled::Cash || how == Settled::Split)
            m_till.RecalcTotals();
        return;
    }

    bool issueExcess = false;
    std::optional<Payment> paid = askPayment(how, due, issueExcess);
    if (!paid) {
        if (how == Settled::Split || how == Settled::CreditNotes)
            ForgetListedCreditNotes(m_db, run().SessionId);
        if (how == Settled::CreditNotes)
            m_till.RestartLoginTimeout();
        m_till.RecalcTotals();
        return;
    }
    paid->PaymentCode = way.kind;
    // A part left owing makes the sale an invoice.
    if (how == Settled::Split && paid->SplitInvoice > Money())
        s.CurrentDocType = DocKind::Invoice;

    switch (how) {
    case Settled::Cash:
    case Settled::Split:
        display(1, totalLine());
        // The confirmation without an amount leaves no change to show.
        display(2, how == Settled::Cash && st.CheckChange <= 0 ? QStringLiteral("Pagamento efectuado")
                                                               : changeLine(paid->ChangeDue));
        break;
    case Settled::CreditNotes:
        display(1, QStringLiteral("Impressao Documento"));
        display(2, QStringLiteral("Pagamento efectuado"));
        break;
    default:
        display(1, totalLine());
        display(2, QStringLiteral("Pagamento efectuado"));
        break;
    }

    // What the sale will owe its customer is known before it is recorded, and recorded with it: the excess of the notes
    // handed over, or the discount for the next purchase (whose percentage, when asked, is asked now).
    std::optional<OwedNote> owes;
    if (issueExcess && paid->ChangeDue > Money())
        owes = OwedNote{OwedNote::Excess, paid->ChangeDue, std::nullopt};
    else if (st.CreditNoteMode > 0 && how != Settled::CreditNotes &&
             (how != Settled::Split || paid->SplitInvoice.isZero()))
        owes = voucherOwed(how == Settled::Split ? paid->SplitCreditNotes : Money());

    if (!record(kind, *paid, LinePrices::AsKeyed, owes))
        return;
    // The credit notes that follow are this sale's: cancelling it takes them back. Their lines carry it, so a line the
    // server refused, left on the screen, is still this sale's note wherever it is issued later.
    m_issuedBy = m_recorded;
    m_followsCommit = true;
    const auto followUpsDone = qScopeGuard([this] {
        m_issuedBy.reset();
        m_followsCommit = false;
    });

    // The sale is recorded and off the screen's work rows: what follows can fail only on its own, and says so.
    const bool excess = owes && owes->kind == OwedNote::Excess;
    std::optional<ClaimSettled> settled; // issued or given up on another screen meanwhile, or its sale cancelled
    const std::optional<Notice> failure = failureOf([&] {
        try {
            if (owes && owes->kind == OwedNote::Voucher) {
                m_till.ClearSaleLines();
                issueVoucher(*owes);
            }
            // The credit note for the excess follows at once: the operator stays signed in for it.
            m_till.ClearSale(excess);

            if (excess) {
                s.NewCreditNoteValue = owes->valor;
                issueCreditNote();
            }
        } catch (const ClaimSettled& e) {
            settled = e;
        }
    });
    if (failure || settled) {
        // Nothing is kept for this screen of a note settled elsewhere: its line has gone.
        m_till.tell(
            settled ? Notice::error(FollowingNoteSettled(*settled, owes))
                    : Notice::error(NotRecorded(Attempted::FollowingCreditNote, DbOperation::outcomeUnknown(), owes) +
                                    failure->text));
        // The screen shows the note's line left over, to be issued later as this sale's note, or nothing; a note that
        // never reached the screen is put on it from where the sale keeps it.
        if (!m_till.guarded([this] {
                m_till.refreshLines();
                m_till.RecalcTotals();
                m_till.showOwedNote();
            }) ||
            !hasLines())
            m_till.ClearSale();
    }
}

// A database error ends the handler where it stands, shown to the operator; the sale stays as it is.
void TillPayments::payCash()
{
    m_till.guarded([this] { settle(Settled::Cash); });
}
void TillPayments::payByCheque()
{
    m_till.guarded([this] { settle(Settled::Cheque); });
}
void TillPayments::payByDebitCard()
{
    m_till.guarded([this] { settle(Settled::DebitCard); });
}
void TillPayments::payByCreditCard()
{
    m_till.guarded([this] { settle(Settled::CreditCard); });
}
void TillPayments::payWithCreditNotes()
{
    m_till.guarded([this] { settle(Settled::CreditNotes); });
}
void TillPayments::paySplit()
{
    m_till.guarded([this] { settle(Settled::Split); });
}
void TillPayments::chargeToAccount()
{
    m_till.guarded([this] { onAccount(); });
}
void TillPayments::recordInternalUse()
{
    m_till.guarded([this] { internalConsumption(); });
}
void TillPayments::refundWithCreditNote()
{
    m_till.guarded([this] { issueCreditNote(); });
}

void TillPayments::IssueCreditNoteByPercentage(Money paidWithNotes)
{
    m_till.guarded([this, paidWithNotes] { creditNoteByPercentage(paidWithNotes); });
}

void TillPayments::onAccount()
{
    if (!hasLines() || !m_till.cashSessionUsable())
        return;
    TillSale& s = sale();
    const DocKind kind = s.CurrentDocType;
    m_till.stopLoginTimeout();
    if (!takeCustomer(m_host.pickCustomer())) {
        m_till.RecalcTotals();
        return;
    }
    if (settings().TransportGuides && !takeVehicle()) {
        m_till.RecalcTotals();
        return;
    }
    doc().KeepTicketCopy = true;
    s.CurrentDocType = DocKind::Invoice;
    Payment paid;
    paid.PaymentCode = PaymentKind::CustomerAccount;
    paid.DocPending = 1;
    if (record(kind, paid))
        m_till.ClearSale();
}

void TillPayments::internalConsumption()
{
    if (!hasLines() || !m_till.cashSessionUsable())
        return;
    TillSale& s = sale();
    m_till.stopLoginTimeout();
    if (s.CurrentDocType == DocKind::CashSale) {
        m_till.tell(Notice::error(QStringLiteral("Não pode adicionar Consumo Interno em modo \"Venda a Dinheiro\"")));
        m_till.RestartLoginTimeout();
        return;
    }
    // The operator takes the goods at their purchase price.
    const QList<QSqlRecord> lines = m_db.rows(
        QStringLiteral("SELECT c.id, c.qtd, p.precocompra FROM consumo c LEFT JOIN produtos p ON p.codigo = c.codigo "
                       "WHERE c.sessao = ? AND c.id = ANY(?::int[]) ORDER BY c.id"),
        {run().SessionId, IdArray(m_till.lineIds())});
    Money atCost;
    for (const QSqlRecord& l : lines) {
        const DbRow line(l);
        atCost += Money::mul(line.toMoney(QStringLiteral("qtd")), line.toMoney(QStringLiteral("precocompra")));
    }

    const bool accepted = m_host.confirmPayment(PaymentHost::Confirmation::InternalConsumption, atCost);
    s.DocCustomerCode = 0;
    s.DocCustomerName = op().CurrentOperatorName;
    m_till.RestartLoginTimeout();
    if (!accepted)
        return;

    // The lines go at cost with the recording, so a sale that fails stays at its sale prices.
    Payment paid;
    paid.PaymentCode = PaymentKind::InternalConsumption;
    paid.DocPending = 1;
    if (record(s.CurrentDocType, paid, LinePrices::AtCost))
        m_till.ClearSale();
}

void TillPayments::addCreditNoteLine(Money value, int vat)
{
    TillSale& s = sale();
    // On an empty screen the line starts the sale: the total held until now is the sale just paid's.
    if (!hasLines()) {
        s.TillTotal = Money();
        s.TillArticleCount = 0;
    }
    const WorkRowsWrite workRows;
    // Marked as a note's value, with the sale it follows where there is one and the customer it is keyed for: the
    // claim is theirs wherever the line goes until the note is issued.
    const QList<QSqlRecord> added = m_db.rows(
        QStringLiteral(
            "INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, desconto, preco2, unid1, "
            "unid2, qtd2, comentario, tamcor, tamanho, cor, pr1, pr2, pr3, empid, dcomercial, origemdoc, "
            "origemnum, origemcli, origemnome) VALUES (?, 0, ?, 1, ?, ?, ?, 0, ?, 0, 0, 0, '', 0, 0, 0, 0, "
            "0, 0, ?, 0, ?, ?::int, ?, ?) RETURNING *"),
        {run().SessionId, QStringLiteral("Nota de crédito"), paymentMoney(value), vat, paymentMoney(value),
         paymentMoney(value), op().CurrentOperatorId, m_issuedBy ? m_issuedBy->doc.code() : DocKind::CreditNote.code(),
         m_issuedBy ? QVariant(m_issuedBy->numero) : QVariant(QMetaType::fromType<int>()), s.DocCustomerCode,
         s.DocCustomerName});
    // What the note records is this line, as the till keyed it: not the session's lines read back, which after a link
    // lost may hold an earlier try's line the till never heard of.
    m_till.showAdded(added);
}

void TillPayments::issueCreditNote()
{
    if (!m_till.cashSessionUsable())
        return;
    TillSale& s = sale();
    const DocKind kind = s.CurrentDocType;
    const bool bare = !hasLines();
    m_till.stopLoginTimeout();
    const bool ok = takeCustomer(m_host.pickCustomer());
    m_till.RestartLoginTimeout();
    if (!ok) {
        letOwedGo();
        return;
    }
    if (bare) {
        // The note a sale owes is proposed at what it owes, and issued at nothing else.
        const Money owed = s.NewCreditNoteValue;
        const std::optional<CreditNoteAmount> note = m_host.askCreditNoteValue(s.NewCreditNoteValue);
        m_till.RestartLoginTimeout();
        if (!note) {
            letOwedGo();
            return;
        }
        s.NewCreditNoteValue = note->amount;
        std::optional<QString> slip;
        if (s.NewCreditNoteValue <= Money())
            slip = QStringLiteral("O valor da nota de crédito deve ser superior a zero!");
        else if (m_issuedBy && s.NewCreditNoteValue != owed)
            slip = QStringLiteral("O valor da nota de crédito é o que a venda %1 %2 deve ao cliente: %3.")
                       .arg(m_issuedBy->doc.code())
                       .arg(m_issuedBy->numero)
                       .arg(owed.formatEuro());
        if (slip) {
            m_till.tell(Notice::error(*slip));
            // The operator's slip, not the customer's choice: what the sale owes stays owed, on the screen.
            if (m_issuedBy)
                m_till.showOwedNote();
            return;
        }
        addCreditNoteLine(s.NewCreditNoteValue, note->vat);
    }

    // Goods returned at what the customer paid for them: the net unit price, discounts included, written
    // with the recording.
    const Money commercial = s.CommercialDiscount;
    s.CommercialDiscount = Money();
    if (recordCreditNote(kind, LinePrices::ReturnedNetUnit)) {
        m_till.ClearSale();
    } else {
        s.CommercialDiscount = commercial;
    }
}

bool TillPayments::takeCustomer(const std::optional<DocumentCustomer>& customer)
{
    if (customer)
        sale().setCustomer(*customer);
    return customer.has_value();
}

bool TillPayments::takeVehicle()
{
    const std::optional<QString> plate = m_host.askVehicle(sale().DocCustomerCode);
    if (plate)
        sale().SaleVehicle = *plate;
    return plate.has_value();
}

std::optional<OwedNote> TillPayments::voucherOwed(Money paidWithNotes)
{
    TillSale& s = sale();
    const Settings& st = settings();
    if (paidWithNotes > Money() && !st.DiscountOnDifference)
        return std::nullopt;
    const Notice zero = Notice::error(QStringLiteral("O valor da percentagem de desconto deve ser superior a zero!"));
    // Asked, the percentage of the last note is offered again. A zero keyed is the operator's slip: the dialog comes
    // back, and only its cancel, the customer's choice, gives the discount up.
    std::optional<CreditNoteAmount> note = CreditNoteAmount{st.CreditNoteDiscount, st.CreditNoteVat};
    if (st.CreditNoteMode == 2) {
        m_till.stopLoginTimeout();
        while ((note = m_host.askCreditNotePercent(s.NewCreditNotePercent)) && note->amount.isZero())
            m_till.tell(zero);
    }
    m_till.RestartLoginTimeout();
    if (!note)
        return std::nullopt;
    s.NewCreditNotePercent = note->amount;
    if (s.NewCreditNotePercent.isZero()) {
        m_till.tell(zero);
        return std::nullopt;
    }
    // What stays with the shop is rounded to the cent; the note is the rest of the amount paid.
    const Money base = s.TillTotal - paidWithNotes;
    const Money kept = Money::fromCents(roundHalfEven(
        __int128(base.raw()) * (PaymentHundred - s.NewCreditNotePercent).raw(), __int128(Money::Scale) * Money::Scale));
    return OwedNote{OwedNote::Voucher, base - kept, note->vat};
}

void TillPayments::issueVoucher(const OwedNote& owed)
{
    TillSale& s = sale();
    const DocKind kind = s.CurrentDocType;
    m_till.stopLoginTimeout();
    if (isTicket()) {
        const bool ok = takeCustomer(m_host.pickCustomer());
        m_till.RestartLoginTimeout();
        if (!ok) {
            letOwedGo();
            return;
        }
    }
    s.NewCreditNoteValue = owed.valor;
    addCreditNoteLine(owed.valor, owed.iva.value_or(settings().CreditNoteVat));
    s.CommercialDiscount = Money();
    // Refused, its line stays on the screen with the sale it follows, as the excess's does, to be issued later.
    recordCreditNote(kind, LinePrices::AsKeyed);
}

void TillPayments::creditNoteByPercentage(Money paidWithNotes)
{
    if (const std::optional<OwedNote> owed = voucherOwed(paidWithNotes))
        issueVoucher(*owed);
}

void TillPayments::letOwedGo()
{
    // The operator let the note that follows the sale go in its own dialogs, as the customer chose: the sale owes it no
    // more. Refused, it stays owed and comes back to the screen.
    if (m_issuedBy)
        m_db.exec(QStringLiteral("UPDATE ncdevida SET nc = 0 WHERE doc = ? AND numero = ? AND nc IS NULL"),
                  {m_issuedBy->doc.code(), m_issuedBy->numero});
}

bool TillPayments::recordCreditNote(DocKind kindBefore, LinePrices prices)
{
    m_till.stopLoginTimeout();
    sale().CurrentDocType = DocKind::CreditNote;
    Payment paid;
    paid.PaymentCode = PaymentKind::CreditNoteIssued;
    paid.DocPending = 1;
    return record(kindBefore, paid, prices);
}

void TillPayments::reprintLast()
{
    m_till.RestartLoginTimeout();
    try {
        DocReprintLast(op().RightOpenDrawer);
    } catch (const DocFileError& e) {
        m_till.tell(Notice::error(e.message()));
    }
}

void TillPayments::printServiceSheet()
{
    try {
        PrintServiceSheetChoice(m_db);
    } catch (const DocFileError& e) {
        m_till.tell(Notice::error(e.message()));
    } catch (const DbError& e) {
        m_till.tell(Notice::error(e.message()));
    }
}
