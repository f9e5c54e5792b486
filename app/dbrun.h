#pragma once

// Running one statement through libpq on a connection's link, for the Db layer's libpq path (app/dblibpq.cpp,
// app/dbstreamrow.cpp). Only those files include it.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>

#include <functional>
#include <memory>

namespace DbLink {

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// What to do with a result's rows: keep the whole result, or hand each row out as it arrives.
using RowSink = std::function<void(const PGresult*)>;

// Runs a statement through libpq on the named connection, by the rules of Db::query: a broken link is opened
// again outside a transaction and reported lost inside one (readyLink), a read that failed with the link is tried
// once more on a new one, a statement the server no longer holds is prepared again. Without `each` the whole result
// comes back; with it, each row goes to `each` as it arrives and nothing comes back.
Result runOnLink(const QString& name, QSqlDatabase& db, const QString& sql, const QVariantList& params,
                 const RowSink* each);

// The link is the server's, through the Qt driver: libpq can speak on it directly.
bool onLibpq(const QSqlDatabase& db);

} // namespace DbLink
