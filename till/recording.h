#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/notice.h"
#include "till/saledata.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <tuple>

// The refusal of a sale whose stored lines, total or listed credit notes are not what the till shows and
// charges: nothing was written, and the sale on the screen is still the customer's. `noneLeft`: not one of the
// shown lines is stored any more, as after a recording whose commit the till never heard of.
class SaleNotAsShown : public DbError
{
public:
    explicit SaleNotAsShown(bool noneLeft = false);
    bool noneLeft() const { return m_noneLeft; }

private:
    bool m_noneLeft = false;
};

// The refusal of a credit note for what a sale owed its customer, issued or given up since (on another screen that
// showed it too), or whose sale was cancelled since: nothing was written, and the line that carries it is no claim any
// more.
class ClaimSettled : public DbError
{
public:
    // Issued as note `issuedAs`, or given up (0).
    ClaimSettled(const DocumentKey& sale, int issuedAs);
    // The sale was cancelled since (in the back office).
    static ClaimSettled cancelled(const DocumentKey& sale);
    DocumentKey sale() const { return m_sale; }
    // The note that issued it, where one did.
    std::optional<int> issuedAs() const { return m_issuedAs; }

private:
    ClaimSettled(const DocumentKey& sale, const QString& why, std::optional<int> issuedAs);

    DocumentKey m_sale;
    std::optional<int> m_issuedAs;
};

// The rule of the till's money. Every money claim on the till (a line, a credit note handed over, a credit note's
// value, the excess of a payment with credit notes) belongs to the one sale on the screen that made it and to that
// sale's customer; a document records exactly the claims its own sale holds and names, nothing else; a refusal leaves
// every claim with its sale, and emptying the sale releases them. Here that is: the lines the screen shows (ShownSale,
// which a line only joins as the till keyed it), the credit notes listed for that sale's payment and no other
// document's (NotesFor), as much of them as the payment names, and a credit note's value with the sale and the
// customer it was keyed for (SaleLine::follows, keyedFor), all checked by the recording inside its transaction. An
// outcome is told in one of three ways, and truly: recorded; nothing recorded (do it again); not known (check before
// doing it again), whenever the link was lost in or after a commit (DbOperation, DbError::outcomeUnknown, NotRecorded).

// The till's recording of a sale: numbered, with its stock, lines, VAT summary, document row, customer
// debt, receipt of the paid part of an invoice, credit notes marked paid and payment parts, all in one
// transaction, which also empties the session's lines and listed credit notes: once it is committed there is
// nothing left to record again, whatever the link does next. On any error nothing is written, the session's
// lines stay, and the error propagates (DbError). Several tills record at once: numbers come from numdoc inside
// the transaction, stock and debt move by relative updates, credit notes are claimed only while still unpaid
// and not cancelled, and the cash session is held open (shared) until the commit.
class SaleRecorder
{
public:
    // On a credit note, asked once for each line whose product keeps stock, before anything is written:
    // true puts the goods back into stock.
    using RestockQuestion = std::function<bool(const SaleLine& line)>;

    explicit SaleRecorder(const Db& db = Db(QStringLiteral("cn")));

    // How long a recording waits for a row another till holds locked (numdoc, stock) before it fails,
    // unless the connection has a lock time-out of its own.
    static constexpr int LockTimeoutMs = 10000;

    // What a reading of the lines brings beside them: whether each product keeps stock, and its cost.
    struct LineFacts
    {
        bool stock = false;
        bool cost = false;
    };
    // The session's lines in id order, with the facts asked for.
    QList<SaleLine> readLines(int session, LineFacts facts) const;
    // Reads the lines, asks the questions of a credit note and records. Throws DbError.
    RecordedSale record(const SaleInput& in, const RestockQuestion& ask = {});
    // The lines whose stock moved (all but the declined lines of a credit note), for the invoicing link.
    const QList<SaleLine>& moved() const { return m_moved; }

    // The rates of the recorded lines with their sums, as step for step the summary is built.
    static QList<Incidence> Incidences(const QList<SaleLine>& lines, const QList<QPair<int, QString>>& rates);

private:
    // Throws SaleNotAsShown unless the stored lines are the ones shown, in their order, adding up to the total.
    static void refuseUnlessShown(const QList<SaleLine>& stored, const ShownSale& shown);
    // The transaction's statements, run again by the Db layer after a deadlock.
    void writeSale(const SaleInput& in, RecordedSale& r);
    // The balances a sale moved: its products' and the size and colour rows there were (an edition's row is made
    // when missing).
    struct MovedBalances
    {
        QSet<int> products;
        std::set<std::tuple<int, int, int>> colourSizes; // codigo, cor, tamanho
    };
    MovedBalances moveStock(const SaleInput& in, const QList<SaleLine>& moved);
    // The notes listed for the session that pay this sale, claimed; empty when none pays it.
    QList<QPair<int, Money>> claimCreditNotes(const SaleInput& in);
    // The sales a credit note's lines follow, as they stand now (the cash sale a conversion made of a ticket), held
    // until the commit; none for a note that follows none. Throws DbError when one of them was cancelled, and when a
    // line that follows a sale goes on anything but a note of that sale's lines alone.
    QList<DocumentKey> holdIssuers(const SaleInput& in, const QList<SaleLine>& lines);
    void writePrices(const QList<SaleLine>& lines);
    void writeDocument(const SaleInput& in, RecordedSale& r, const MovedBalances& stocked);

    Db m_db;
    QList<SaleLine> m_moved;
    // The claimed notes' moments of recording before the claim overwrote them: numero -> datahora as text.
    QMap<int, QString> m_noteMoments;
    QList<DocumentKey> m_issuers;
    // The sales whose owed credit note this note issues (ncdevida), locked while still owed.
    QList<DocumentKey> m_owed;
};

// The stock change of a line: plus its quantity on a credit note, minus it otherwise.
Money StockChange(const SaleInput& in, const SaleLine& line);

// Moves the invoicing database's stock for the lines of a recorded sale (after the commit). Throws DbError.
void UpdateInvoicingStock(const Db& link, const SaleInput& in, const QList<SaleLine>& lines);

// What the till tried to record and did not hear recorded.
enum class Attempted {
    Sale,
    CreditNote,
    FollowingCreditNote, // the note issued right after a sale that was recorded
};
// A credit note a sale owes, as the operator is told of it: "nota de crédito de 10,00 € (o excesso ...)".
QString OwedNoteName(const OwedNote& owed);
// The first line of what the operator is told of it: that nothing was recorded and it is still on the screen to do
// again; or, when the link was lost in or after its commit (`unknown`), that nobody knows, and to check before doing it
// again. The credit note the sale owes its customer, `owed`, is named with its amount, and where it is kept.
QString NotRecorded(Attempted what, bool unknown, const std::optional<OwedNote>& owed = std::nullopt);
// What the operator is told when the credit note that follows a sale just recorded was issued or given up on another
// screen meanwhile, or its sale cancelled: it leaves this screen, and nothing of it is kept for it.
QString FollowingNoteSettled(const ClaimSettled& settled, const std::optional<OwedNote>& owed);

// The till's RecordSale: records the sale of the till's state paid as `paid`, moves the invoicing database's stock when
// that link is on and prints the document (a failure of either goes to `tell` as it happens; the sale stays recorded).
// The credit-note questions go to `ask`. With `shown`, only a sale whose stored lines are those is recorded
// (SaleNotAsShown). `owes`: the credit note the sale owes its customer, recorded with it. Returns the recorded
// document; throws DbError when nothing was recorded.
RecordedSale RecordSale(const Payment& paid, const SaleRecorder::RestockQuestion& ask, const NoticeSink& tell,
                        const Db& db = Db(QStringLiteral("cn")), LinePrices prices = LinePrices::AsKeyed,
                        std::optional<ShownSale> shown = std::nullopt, std::optional<OwedNote> owes = std::nullopt);
