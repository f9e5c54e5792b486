#pragma once

#include "app/db.h"
#include "till/documenttext.h"
#include "till/saledata.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

// The 40-column receipt of a recorded sale, written to the document text file and printed in the copies the
// workstation asks for; for an invoice paid by split payment the receipt of the paid part follows in the same
// print. A document type set to A4 goes to the A4 printer instead, once one is installed. Throws DbError or
// DocFileError; the sale stays recorded.
void PrintTillReceipt(const SaleInput& in, const RecordedSale& sale, const Db& db = Db(QStringLiteral("cn")));

// The printing of till documents on A4, installed by the windows' library. The recording has already written
// everything the printout used to write (the customer's debt, the receipt of a part-paid invoice): an A4
// printer only prints, the receipt's number being in the recorded sale.
using TillDocumentA4Printer = std::function<void(const SaleInput& in, const RecordedSale& sale)>;
void SetTillDocumentA4Printer(TillDocumentA4Printer printer);
// How many copies of a document of this kind the workstation prints.
int CopiesOf(DocKind kind);
// Whether the workstation prints documents of this kind on A4.
bool PrintsOnA4(DocKind kind);

// Writes the receipt lines into the document text file that DocBegin opened (no printing).
void WriteTillReceipt(const SaleInput& in, const RecordedSale& sale, const Db& db);

// "FOLHA DE SERVICOS": the services the shop offers, on the receipt printer.
void PrintServiceSheet(const Db& db = Db(QStringLiteral("cn")));

// The receipt of the part of an invoice paid at once by a split payment.
ReceiptContent ReceiptOfPaidPart(const SaleInput& in, const RecordedSale& sale);

// The credit notes the session listed in ncpag for `f`, by number.
QList<QPair<int, Money>> ListedCreditNotes(const Db& db, int session, NotesFor f);
// Why a credit note listed as paying `valor` no longer pays it (gone, cancelled, used, or worth another value now),
// its row locked until the transaction ends; empty when it still does.
QString ListedCreditNoteRefusal(const Db& db, int numero, Money valor);

// The receipt's text as the till prints it, from the header to its cut after `blankLines` empty lines, into the
// document text file that DocBegin opened.
void WriteReceiptRC(const ReceiptContent& c, const Db& db, int blankLines);
