#pragma once

// Rows between the server and a backup file, through the drivers' own handles (app/backup.cpp, app/restore.cpp).

#include "app/backup.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <vector>

namespace Backup {

// How a column's text from the server goes into the file.
enum class FieldKind { Text, Bool, Bytes };

extern const char* const kReadError;

PGconn* serverLink(const Db& db);
sqlite3* fileLink(const Db& db);
int streamToFile(PGconn* link, const QString& select, sqlite3* h, const QString& insert,
                 const std::vector<FieldKind>& kinds, const Observer& obs);
qint64 streamToServer(sqlite3* h, const QString& select, PGconn* link, const QString& copy, const Observer& obs);
void noStatementTimeout(const Db& server);

} // namespace Backup
