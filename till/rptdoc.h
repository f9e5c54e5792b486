#pragma once

#include "app/db.h"
#include "app/report/report.h"
#include "till/documentworktables.h"

#include <QList>
#include <QString>

#include <memory>

struct SaleInput;
struct RecordedSale;
struct ReceiptContent;

// The A4 look shared by the sales documents and the receipt: the logo (".jpg" before ".bmp") with the shop's
// header text under it, or the header text at the top without a logo.
void PlaceDocumentLogo(Report& r);

// The caption of copy i (from 0): "Original" ... "Nonuplicado", then "Cópia 10", "Cópia 11" ...
QString CopyName(int i);

// The A4 sales document: title with the customer and the copy's caption, one band per line (its comment
// beneath), "Continua..." with the running "Transporte" on every page but the last and "Continuação do
// documento" on every page but the first, then the VAT summary, the totals and the transport box.
// TrptDOC prints the lines of a till's recorded sale (vendas), TrptDOC2 those of a prepared document (cctemp).
// A line whose product or unit is gone still prints, with its own description.
class TrptDOC
{
public:
    TrptDOC();
    virtual ~TrptDOC() = default;

    Report R;
    ReportText& label(const QString& name) const { return R.text(name); }

    // The lines of a recorded document as vendas keeps them (the work rows it came from went with its commit).
    void setRecordedLines(const Db& db, DocKind doc, int numero);

    struct Totals
    {
        Money discountTotal;   // every discount of the lines
        Money individualTotal; // the lines' own discounts
        Money commercialPercent;
        Money total;
    };
    // The VAT rows in percentage order (the table grows past four rates) and the totals.
    void setSummary(const QList<DocumentWorkTables::VatRow>& rows, const Totals& t);
    // The transport box of a cash sale or invoice with transport guides, or none.
    void setTransport(bool on);
    // The customer: a file's customer (code above 1) from clientes, else the name, address and tax number given.
    void setCustomer(const Db& db, int code, const QString& nome, const QString& morada, const QString& contribuinte);
    // n copies, each with its caption.
    void setCopies(int n);

    // The till's document of a recorded sale, filled and ready to print.
    static std::unique_ptr<TrptDOC> ForTillSale(const SaleInput& in, const RecordedSale& r, const Db& db);

protected:
    explicit TrptDOC(const QString& valueField);

private:
    void build(const QString& valueField);
    int m_vatRows = 0;
};

class TrptDOC2 : public TrptDOC
{
public:
    TrptDOC2();
    // The session's cctemp lines.
    void setLines(const Db& db, int session);
    // Totals and VAT table from the session's work tables; `commercialPercent` is the document's.
    void setSummaryFromWorkTables(const Db& db, int session, Money commercialPercent);
};

// The A4 receipt "RC": customer, amount in figures and words, the documents it pays and what was handed over.
class TrptRC
{
public:
    TrptRC();
    Report R;
    ReportText& label(const QString& name) const { return R.text(name); }

    // Fills every label from the receipt and its customer; prints "Original" and "Duplicado". The till's receipt
    // also lists what was handed over ("Valores entregues:"); the back office's reprint only the invoices.
    void fill(const ReceiptContent& c, const Db& db, bool payments = true);
};

// The till's printing on A4: the sale's document in the copies of its type and, before it, the receipt of an
// invoice part paid at once. Everything it states was recorded with the sale.
void PrintTillDocumentA4(const SaleInput& in, const RecordedSale& r, const Db& db = Db(QStringLiteral("cn")));
// The receipt of an invoice settlement on A4.
void PrintReceiptA4(const ReceiptContent& c, const Db& db = Db(QStringLiteral("cn")));
