#include "app/backupfile.h"

#include "app/dbrow.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace Backup {

namespace {

// Decides which catalog listTables queries: any connection whose driver is not QSQLITE is taken as
// the server.
bool isSqlite(const Db& db)
{
    return db.database().driverName() == QLatin1String("QSQLITE");
}
} // namespace

QString quoted(const QString& name)
{
    // Embedded quotes are doubled, so a"b becomes "a""b" and a name cannot close the identifier
    // early; every name put into SQL here goes through this.
    QString s = name;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

void trace(const Observer& obs, const QString& line)
{
    // With no trace callback nothing happens; a longer line reaches the observer cut to its first
    // 255 characters.
    if (obs.trace)
        obs.trace(line.left(255));
}

// The table's name as the connection spells it, or empty.
QString actualName(const QStringList& tables, const QString& name)
{
    // The first case-insensitive match wins and its own spelling is returned; empty means absent,
    // which containsName relies on.
    for (const QString& t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

bool isMarker(const QString& table)
{
    // holdsData skips these two tables, so their rows never make a file count as holding data.
    return table.compare(QLatin1String("_AtomicBackup"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("_IniFiles"), Qt::CaseInsensitive) == 0;
}

QString fileTypeFor(const QString& serverType)
{
    // Lower-cased and cut at the first "(": "NUMERIC(12,4)" becomes "numeric" and maps to "DECIMAL
    // TEXT", and "timestamp(3) with time zone" becomes "timestamp", giving "DATETIME TEXT".
    const QString t = serverType.toLower().section(u'(', 0, 0).trimmed();
    static const QHash<QString, QString> map = {{"character varying", "TEXT"},
                                                {"varchar", "TEXT"},
                                                {"character", "TEXT"},
                                                {"char", "TEXT"},
                                                {"bpchar", "TEXT"},
                                                {"text", "MEMO TEXT"},
                                                {"name", "TEXT"},
                                                {"smallint", "SMALLINT"},
                                                {"int2", "SMALLINT"},
                                                {"integer", "INTEGER"},
                                                {"int4", "INTEGER"},
                                                {"int", "INTEGER"},
                                                {"bigint", "BIGINT"},
                                                {"int8", "BIGINT"},
                                                {"real", "REAL"},
                                                {"float4", "REAL"},
                                                {"double precision", "FLOAT"},
                                                {"float8", "FLOAT"},
                                                {"numeric", "DECIMAL TEXT"},
                                                {"decimal", "DECIMAL TEXT"},
                                                {"money", "DECIMAL TEXT"},
                                                {"boolean", "YESNO"},
                                                {"bool", "YESNO"},
                                                {"bytea", "BLOB"},
                                                {"date", "DATE TEXT"},
                                                {"timestamp without time zone", "DATETIME TEXT"},
                                                {"timestamp", "DATETIME TEXT"},
                                                {"timestamp with time zone", "DATETIME TEXT"},
                                                {"time without time zone", "TIME TEXT"},
                                                {"time", "TIME TEXT"}};
    // Any type not in the map, such as "uuid", is declared TEXT.
    return map.value(t, QStringLiteral("TEXT"));
}

bool containsName(const QStringList& list, const QString& name)
{
    return !actualName(list, name).isEmpty();
}

int generation(const QStringList& sourceTables, const QStringList& targetTables)
{
    auto marked = [](const QStringList& l) {
        return containsName(l, QStringLiteral("_AtomicBackup")) && containsName(l, QStringLiteral("_IniFiles"));
    };
    // The target is checked first, so a marked target is 2 whatever the source; a list holding
    // only one of the two markers counts as unmarked.
    if (marked(targetTables))
        return 2;
    return marked(sourceTables) ? 2 : 1;
}

QStringList listTables(const Db& db)
{
    QStringList out;
    // The file side lists tables and views without SQLite's internal ones; the server side lists
    // tables, views and partitioned tables of the current schema only. Both lists are sorted by
    // name.
    const QString sql =
        isSqlite(db)
            ? QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' "
                  "ORDER BY name")
            : QStringLiteral("SELECT c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r','v','p') ORDER BY c.relname");
    for (const QSqlRecord& r : db.rows(sql))
        out << DbRow(r).toString(QStringLiteral("name"));
    return out;
}

QList<Column> serverColumns(const Db& server, const QString& table)
{
    QList<Column> out;
    // attnum > 0 leaves out system columns and attisdropped removed ones; ordering by attnum keeps
    // declaration order, which the copy by position depends on. With a NULL modifier format_type
    // gives the bare type name.
    for (const QSqlRecord& rec :
         server.rows(QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL) AS tipo, "
                                    "a.attidentity <> '' AS identidade "
                                    "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                    "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 "
                                    "AND NOT a.attisdropped ORDER BY a.attnum"),
                     {table})) {
        const DbRow r(rec);
        out.append({r.toString(QStringLiteral("attname")), fileTypeFor(r.toString(QStringLiteral("tipo"))),
                    r.value(QStringLiteral("identidade")).toBool()});
    }
    return out;
}

QList<Column> fileColumns(const Db& file, const QString& table)
{
    QList<Column> out;
    // PRAGMA takes no parameters: the name goes in quoted.
    for (const QSqlRecord& rec : file.rows(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        const DbRow r(rec);
        out.append({r.toString(QStringLiteral("name")), r.toString(QStringLiteral("type")).toUpper(), false});
    }
    return out;
}

QString createStatement(const QList<Column>& cols, const QString& table)
{
    QStringList defs;
    // Only names and declared types are written: no key, default or constraint reaches the file
    // table.
    for (const Column& c : cols)
        defs << quoted(c.name) + u' ' + c.type;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), defs.join(QStringLiteral(", ")));
}

QString createTableStatement(const Db& server, const QString& table, const QString& prefix)
{
    // A blank name, or a table with no columns in the current schema, gives an empty statement,
    // which the callers in this document check for or pass to exec.
    if (table.trimmed().isEmpty())
        return {};
    const QList<Column> cols = serverColumns(server, table);
    if (cols.isEmpty())
        return {};
    return createStatement(cols, prefix + table);
}

QStringList markerTableStatements()
{
    // Both markers must exist for generation to return 2 for a file; their ids are AUTOINCREMENT.
    return {
        QStringLiteral("CREATE TABLE \"_AtomicBackup\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                       "DATETIME TEXT, \"error\" INTEGER, \"action\" INTEGER, \"softwarename\" TEXT, \"v1\" INTEGER, "
                       "\"v2\" INTEGER, \"v3\" INTEGER, \"v4\" INTEGER, \"trace\" TEXT)"),
        QStringLiteral("CREATE TABLE \"_IniFiles\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                       "DATETIME TEXT, \"filename\" TEXT, \"inifile\" MEMO TEXT)")};
}

Db openFile(const QString& path, const QString& connectionName)
{
    // Any earlier connection of this name is dropped first, so each backup step can reuse one
    // fixed name.
    Db::remove(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        throw DbError(QStringLiteral("O controlador SQLite do Qt não está instalado."));
    // A new file is private from its first byte; SQLite's journal takes the file's permissions.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        // NewOnly makes the open fail if a file appeared under the name after the check, instead
        // of taking that file over.
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            throw DbError(QStringLiteral("Não foi possível criar o ficheiro de cópia \"%1\".\n%2")
                              .arg(path, created.errorString()));
    }
    // An existing file is opened as it is, keeping its own mode.
    db.setDatabaseName(path);
    if (!db.open())
        throw DbError(
            QStringLiteral("Não foi possível abrir o ficheiro de cópia \"%1\".\n%2").arg(path, db.lastError().text()));
    // Only the connection name is handed on: the caller reaches the database through Db, and the
    // local QSqlDatabase goes out of scope.
    return Db(connectionName);
}

bool holdsData(const Db& file)
{
    for (const QString& t : listTables(file))
        if (!isMarker(t) && file.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(t))).toBool())
            return true;
    return false;
}

} // namespace Backup
