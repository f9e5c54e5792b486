#pragma once

#include "app/db.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <functional>

// Backups of the shop's database into SQLite files: a cumulative file "db/full.db" refreshed table by
// table from a built-in script, a dated snapshot of it after each run, and the restore of such a file
// into the database. The files keep one table "_" + name per copied table plus the two marker tables
// that make a file of the second generation.
namespace Backup {

// Where the files live, relative to the shop folder.
inline const QString TemplateFile = QStringLiteral("db/backup.db");
inline const QString FullFile = QStringLiteral("db/full.db");
inline const QString ScriptFile = QStringLiteral("backupscript.txt");
inline const QString TablePrefix = QStringLiteral("_");

struct Script
{
    QStringList exclusion;              // never copied
    QStringList copy;                   // copied whole
    QStringList byDate;                 // copied from the last backup date on
    QHash<QString, QString> dateColumn; // by lower-case table name

    QString dateColumnOf(const QString& table) const;
};

// The script every backup and restore uses, identical for every shop.
QString builtInScriptText();
// The script's three sections, read from an INI text.
Script parseScript(const QString& text);
// A script's text from its lists, headed by the product name and the moment it was built.
QString scriptText(const Script& script, const QDateTime& builtAt);
// Writes the built-in script to `path` and reads it back from there, as the program always has.
Script writeAndReadScript(const QString& path);

// The column type a server type gets in a backup file. Exact decimals are kept as text (never a binary
// float); the declared names keep the kinds apart for the layout check.
QString fileTypeFor(const QString& serverType);

// 2 when the target holds both marker tables, else when the source does; otherwise 1.
int generation(const QStringList& sourceTables, const QStringList& targetTables);
bool containsName(const QStringList& list, const QString& name);

// Table (and view) names of a connection, system tables left out.
QStringList listTables(const Db& db);

struct Column
{
    QString name;
    QString type; // the backup file's declared type (fileTypeFor of the server's)
    bool identity = false;
};
// Columns of a server table, in order.
QList<Column> serverColumns(const Db& server, const QString& table);
// Columns of a table of a backup file, in order.
QList<Column> fileColumns(const Db& file, const QString& table);

// "CREATE TABLE "_x" (...)" for a server table; empty when the table is blank or unknown.
QString createTableStatement(const Db& server, const QString& table, const QString& prefix);
// The two marker tables of a second-generation file.
QStringList markerTableStatements();

// The snapshot's name for a moment: "db/BAK_2006-08-29_18h12m23.db"; with `suffix` >= 0 the name ends
// in "(" + four hex digits + ").db" instead.
QString snapshotName(const QDateTime& moment, int suffix = -1);

// Opens (creating when missing) a backup file as the named SQLite connection.
Db openFile(const QString& path, const QString& connectionName);

// What a run reports back to its window.
struct Observer
{
    std::function<void(const QString& table, int count, int index)> progress;
    std::function<void(const QString& line)> trace; // table names and counts only, never field values
    std::function<void()> busy;                     // now and then within a long table, so the window stays alive
};

struct BackupResult
{
    bool refusedFirstGeneration = false;
    QStringList missingInFile; // listed tables the backup file lacks
    QStringList failed;        // the table that failed to copy, with the reason: the run wrote nothing
    QStringList recreated;     // tables in no list, rebuilt in the file
    QString snapshot;          // the snapshot written, empty when it failed
    QString snapshotError;     // the snapshot or the cumulative file could not be written: neither was
    QString unconfirmed;       // both were written and named, but the disk did not confirm the names: what to tell
    bool ok() const
    {
        return !refusedFirstGeneration && missingInFile.isEmpty() && failed.isEmpty() && !snapshot.isEmpty() &&
               unconfirmed.isEmpty();
    }
};

// Makes the template file at `path` from the server's columns: "_" + name for every whole and by-date table the
// server has, and the marker tables. It is made beside `path` and put in its place only once it is whole: a
// template that failed half made is never left for the next run to take.
void writeTemplate(const Db& server, const QString& path, const Script& script, const Observer& obs = {});

// One backup run into a file made from the template (already opened as `file`). Every table is read at one moment
// of the server (one snapshot) and copied whole, so what the file holds agrees with itself even while the tills
// sell. The first table that fails (or a listed table the file lacks) ends the run: the result says which and why,
// and the file is not a backup.
BackupResult backupTables(const Db& server, const Db& file, const Script& script, const Observer& obs = {});

// Copies a server table into a file table, replacing its rows: -1 when either side has no columns, else the rows
// copied. A file table whose columns differ from the server's (an upgrade added one) first takes the server's
// layout. One transaction on the file. Rows stream through COPY; no table is held in memory.
int copyTableByPosition(const Db& server, const Db& file, const QString& source, const QString& target,
                        const Observer& obs = {});

struct RestoreResult
{
    QStringList missingInFile;     // the shop's tables the file lacks, left as they were
    QStringList emptied;           // tables the file lacks that describe documents it restores: emptied
    QStringList keptWithDocuments; // tables of the file describing documents it lacks: left, like those
    QStringList missingInDatabase; // tables of the file the database lacks
    int tables = 0;
    qint64 rows = 0;
};

// Restores every table the backup wrote (the script's whole and by-date tables, then the tables in no
// list) from a backup file into the database, matching columns by name. Each row keeps its identity and
// the identity sequences move past the restored rows. A table that describes documents (their lines,
// payments, settling credit notes and receipts) follows them, so after any restore the two agree: emptied
// when the file has the documents without it, left as it was when the file lacks the documents. Every
// other table of the shop that the file lacks is left as it was; the result names them all. Every table
// is checked first: a file that is no backup, or holds a table with columns the database lacks, is refused
// before anything changes. So is a file whose balances (stock, customers' debts) and the documents moving them
// would come from different places, or documents without the lines saying what they moved: the two could not
// agree. Each kind's counter ends at least at the highest number its documents hold, and the cash sessions'
// sequence past every session that stands. One transaction: on any error (a damaged page included) nothing
// changes and DbError is thrown.
RestoreResult restoreTables(const Db& file, const Db& server, const Script& script, const Observer& obs = {});

// Whether any table of a backup file holds a row (the template holds none).
bool holdsData(const Db& file);

// The whole backup run of the window, from the shop folder: template made when missing, a new file made from it,
// the tables copied, the snapshot, and the new file put in the place of the cumulative one. A run that is not ok
// writes nothing: the cumulative file and the snapshots stay as the last good run left them; but for one whose files
// took their names while the disk did not confirm the cumulative file's (`unconfirmed`). A last backup date in
// "tavix.ini" ([GENERAL] "ultimobackup") is not read: a copy by date would keep documents as they were before a
// later cancel or settlement. Throws DbError when a connection or file fails (nothing written either).
// Every file a run writes is written beside its name first, as a partial file that the run holds locked (see
// WholeFile); a run that is killed leaves it, as big as the shop. Each run first removes from "db/" the partial
// files of its own names that no run holds and this user made, and each copy to a folder those of its copy there:
// never another file, nor the partial file of a run still writing it, nor one of another user's.
BackupResult runBackup(const Db& server, const QString& folder, const Observer& obs = {});

// The destination folder of the copy to a folder as stored: ending in a slash.
QString folderWithSlash(const QString& path);
// Copies the shop's cumulative backup file into the folder as "Backup.db", replacing an older copy; a failed
// copy leaves no half file. False with what happened, as the user is told it, in `why`.
bool copyToFolder(const QString& shopFolder, const QString& destination, QString* why = nullptr);

} // namespace Backup
