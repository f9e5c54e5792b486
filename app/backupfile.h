#pragma once

// What the backup, the restore and the backup file's layout share (app/backup*.cpp, app/restore.cpp); callers
// use app/backup.h.

#include "app/backup.h"

namespace Backup {

// A name quoted for either connection.
QString quoted(const QString& name);
void trace(const Observer& obs, const QString& line);
// The table's name as the connection spells it, or empty.
QString actualName(const QStringList& tables, const QString& name);
bool isMarker(const QString& table);
// "CREATE TABLE" of a file table with these columns.
QString createStatement(const QList<Column>& cols, const QString& table);

} // namespace Backup
