#pragma once

#include "app/db.h"
#include "backoffice/documentprint.h"

// A ticket, cash sale or invoice on the A4 form from the session's work tables, or a receipt on the A4
// receipt form, in the copies of its type. Nothing opens the drawer.
void PrintDocumentA4(const Db& db, int session, const PrintedDocument& d);
