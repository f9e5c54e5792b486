#pragma once

#include <QString>
#include <QVariant>

class Db;

// A saved document's row, locked for a writer that replaces or cancels it, and its version: the row's xmin,
// which every write of the row changes. Invalid when the row is gone. A writer that waited on another
// workstation's save, which wrote the row anew, looks again and finds the new version: the document changed,
// it is not gone. `table` and `keyColumn` are the program's own names.
QVariant lockDocumentVersion(const Db& db, const QString& table, const QString& keyColumn, int key);
