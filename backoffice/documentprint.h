#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"
#include "backoffice/salesdocuments.h"

#include <QDate>
#include <QString>

struct ReceiptContent;

// The back office's 40-column printouts of the sales documents: tickets, cash sales, invoices and credit notes
// from the session's work tables (cctemp, incidbak), receipts from their settled invoices. One layout for all,
// its differences told by the document. A reprint never opens the drawer and never touches the till's copy
// file: every copy is written again.
struct PrintedDocument
{
    DocKind doc = DocKind::Ticket; // a sales document
    int numero = 0;
    QDate data;
    int cliente = 0;
    QString nome, morada, contribuinte;
    PaymentKind pagamento = PaymentKind::fromSql(0);
    Money dcomercial;
    Money total;
    bool converted = false; // the cash sale just made from a ticket: its customer as typed, transport block

    static PrintedDocument of(const SalesDocument& d);
};

// What a receipt states besides its header: number, day, customer, total and the invoices it settled.
ReceiptContent ReceiptContentOf(const Db& db, const PrintedDocument& d);
// Writes the document's lines into the document text file that DocBegin opened.
void WriteDocumentText(const Db& db, int session, const PrintedDocument& d);
// The copies the workstation prints of this kind of document (credit notes and receipts: one).
int DocumentCopies(DocKind doc);
// Whether this kind prints on A4 ("Formato TK/VD/FA"; receipts follow invoices; credit notes never).
bool DocumentOnA4(DocKind doc);
// Prints the document text in its copies; the work tables must be prepared for all but receipts.
void PrintDocumentText(const Db& db, int session, const PrintedDocument& d);
