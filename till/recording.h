#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/notice.h"
#include "till/saledata.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// The refusal of a sale whose stored lines, total or listed credit notes are not what the till shows and
// charges: nothing was written, and the sale on the screen is still the customer's.
class SaleNotAsShown : public DbError
{
public:
    SaleNotAsShown();
};

// The till's recording of a sale: numbered, with its stock, lines, VAT summary, document row, customer
// debt, receipt of the paid part of an invoice, credit notes marked paid and payment parts, all in one
// transaction. On any error nothing is written and the error propagates (DbError); the session's lines are
// never touched. Several tills record at once: numbers come from numdoc inside the transaction, stock and
// debt move by relative updates, credit notes are claimed only while still unpaid and not cancelled.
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
    // The session's lines in id order, each marked with whether its product keeps stock.
    QList<SaleLine> readLines(int session) const;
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
    // Returns the products whose balance moved.
    QSet<int> moveStock(const SaleInput& in, const QList<SaleLine>& moved);
    void claimCreditNotes(const SaleInput& in);
    void writePrices(const QList<SaleLine>& lines);
    // `stocked`: the products whose balance the sale moved.
    void writeDocument(const SaleInput& in, RecordedSale& r, const QSet<int>& stocked);

    Db m_db;
    QList<SaleLine> m_moved;
};

// The stock change of a line: plus its quantity on a credit note, minus it otherwise.
Money StockChange(const SaleInput& in, const SaleLine& line);

// Moves the invoicing database's stock for the lines of a recorded sale (after the commit). Throws DbError.
void UpdateInvoicingStock(const Db& link, const SaleInput& in, const QList<SaleLine>& lines);

// The till's RecordSale: records the sale of the till's state paid as `paid`, moves the invoicing database's stock when
// that link is on and prints the document (a failure of either goes to `tell` as it happens; the sale stays recorded).
// The credit-note questions go to `ask`. With `shown`, only a sale whose stored lines are those is recorded
// (SaleNotAsShown). Returns the recorded document; throws DbError when nothing was recorded.
RecordedSale RecordSale(const Payment& paid, const SaleRecorder::RestockQuestion& ask, const NoticeSink& tell,
                        const Db& db = Db(QStringLiteral("cn")), LinePrices prices = LinePrices::AsKeyed,
                        std::optional<ShownSale> shown = std::nullopt);
