#pragma once

#include "app/db.h"

#include <QString>

// The three product searches. Results go to srxprod under the run's session, so workstations never see
// each other's results; the match runs on the server.
enum class ProductSearchKind {
    Word,         // word in code, description, reference or barcode; only a to z are case-folded
    WordEditions, // the same among products sold by editions
    IgnoreAccents // pattern in description, code, reference or barcode, ignoring accents and case
};

namespace ProductSearch {

// Empties the session's results and fills them for the word; returns how many rows were found.
// An empty word lists every product for the word searches.
int fill(const Db& db, int session, ProductSearchKind kind, const QString& word);
// Empties the session's results.
void clear(const Db& db, int session);
// The grid's statement over the session's results, in one of the orders of the search dialogs
// ("descricao", "codigo", "referencia", "codbarras"); one parameter, the session.
QString resultsQuery(const QString& orderColumn);

} // namespace ProductSearch

// The word as the word search compares it: a to z upper-cased, every other character kept.
QString UpperAsciiOnly(const QString& text);
