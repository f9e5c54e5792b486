#pragma once

#include "app/db.h"
#include "backoffice/documentprint.h"
#include "till/rptdoc.h"

#include <memory>

// A ticket, cash sale or invoice on the A4 form from the session's work tables, or a receipt on the A4
// receipt form, in the copies of its type. Nothing opens the drawer.
void PrintDocumentA4(const Db& db, int session, const PrintedDocument& d);

// The A4 form of a ticket, cash sale, invoice or credit note filled from the session's work tables, not printed.
std::unique_ptr<TrptDOC2> DocumentA4(const Db& db, int session, const PrintedDocument& d);
// The A4 receipt filled with the invoices it settled, not printed.
std::unique_ptr<TrptRC> ReceiptA4(const Db& db, const PrintedDocument& d);
