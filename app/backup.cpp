#include "app/backup.h"

#include "app/clock.h"
#include "app/copyin.h"
#include "app/inifile.h"
#include "app/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Backup {

namespace {

const QStringList kExclusion = {
    "cctemp",     "ClientesView",  "comprastemp", "COMPTEMP",        "consinterno", "consumo",       "CRDList",
    "DEBList",    "detvendas",     "etiquetas",   "ExistenciaTemp",  "extclitemp",  "exttemp",       "FAdestTemp",
    "FAorigTemp", "folhaservicos", "grafmestemp", "guiasextTemp",    "idxserver",   "incidbak",      "Incidencias",
    "incidtemp",  "insertprod",    "ivatemp",     "Mensagens",       "ncpag",       "Prodfamtemp",   "Prodstock",
    "prodtemp",   "proptmp",       "resempdet",   "resempgeraltemp", "resemppro",   "resperiodicos", "resumovendas",
    "resvenpag",  "sessoes",       "srxclientes", "srxclientes1",    "srxprod",     "Stocktemp",     "tamanhos_temp",
    "TBTmpIN",    "totincid",      "totvendas",   "updct",           "updstock",    "vendastemp",    "vendastemp2",
    "venprodtemp"};

const QStringList kCopy = {"Armazens",
                           "CFExt",
                           "CFExt Anuladas",
                           "CFExtCT",
                           "Clientes",
                           "configuracao",
                           "cores",
                           "docpag",
                           "Empregados",
                           "empresa",
                           "Existencias",
                           "ExistenciasCT",
                           "ExistenciasJR",
                           "Familias",
                           "Fornecedores",
                           "guiasdev",
                           "guiasdevext",
                           "guiasext",
                           "guiasforn",
                           "Iva",
                           "numdoc",
                           "periodos",
                           "Produtos",
                           "produtos_cores",
                           "produtos_edicoes",
                           "produtos_tamanhos",
                           "prop",
                           "propext",
                           "proptipos",
                           "Subfamilias",
                           "suspenso",
                           "suspext",
                           "tamanhos",
                           "TiposPagamento",
                           "TKConvert",
                           "trailers",
                           "Unidades",
                           "Utilizadores",
                           "viaturas"};

const QList<QPair<QString, QString>> kByDate = {
    {"marcacoes", "dataval"}, {"CF Anuladas", "data"}, {"Caixa", "data"},         {"CF", "data"},
    {"compensacoes", "data"}, {"documentos", "data"},  {"entradascaixa", "data"}, {"saidascaixa", "data"},
    {"vendas", "data"}};

bool isSqlite(const Db& db)
{
    return db.database().driverName() == QLatin1String("QSQLITE");
}

QString quoted(const QString& name)
{
    QString s = name;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

void trace(const Observer& obs, const QString& line)
{
    if (obs.trace)
        obs.trace(line.left(255));
}

void removeName(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

// The table's name as the connection spells it, or empty.
QString actualName(const QStringList& tables, const QString& name)
{
    for (const QString& t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

bool isMarker(const QString& table)
{
    return table.compare(QLatin1String("_AtomicBackup"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("_IniFiles"), Qt::CaseInsensitive) == 0;
}

// Rows go through the drivers' own handles: COPY on the server's link and prepared statements on the
// file's, so no table is ever held in memory and no value pays for a QVariant on the way.
template <typename T> T* driverHandle(const Db& db, std::initializer_list<const char*> names)
{
    const QVariant h = db.isValid() && db.database().driver() ? db.database().driver()->handle() : QVariant();
    // The drivers name the handle's type by the struct behind the typedef (pg_conn*) or by the typedef.
    for (const char* name : names)
        if (h.isValid() && qstrcmp(h.typeName(), name) == 0)
            return *static_cast<T* const*>(h.constData());
    return nullptr;
}

PGconn* serverLink(const Db& db)
{
    PGconn* c = db.libpq();
    if (!c)
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    return c;
}

sqlite3* fileLink(const Db& db)
{
    sqlite3* h = driverHandle<sqlite3>(db, {"sqlite3*"});
    if (!h)
        throw DbError(QStringLiteral("O ficheiro da cópia de segurança não está aberto."));
    return h;
}

DbError serverError(PGconn* c, const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    return DbError::fromSql(QSqlError(QString(), text, QSqlError::StatementError, QString::fromLatin1(state)),
                            PQstatus(c) == CONNECTION_BAD);
}

const char* const kReadError = "Não foi possível ler a cópia de segurança: o ficheiro está danificado ou não é uma "
                               "cópia de segurança. Nada foi alterado.";
const char* const kWriteError = "Não foi possível escrever no ficheiro da cópia de segurança.";

DbError fileError(sqlite3* h, const char* sentence)
{
    return DbError(DbError::Kind::Other, QString::fromUtf8(sentence), QString::fromUtf8(sqlite3_errmsg(h)));
}

// One prepared statement of a backup file; every step checked, so a damaged page stops the job.
class FileStatement
{
public:
    FileStatement(sqlite3* h, const QString& sql, const char* sentence) : m_h(h), m_sentence(sentence)
    {
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &m_s, nullptr) != SQLITE_OK)
            throw fileError(h, sentence);
    }
    ~FileStatement() { sqlite3_finalize(m_s); }
    FileStatement(const FileStatement&) = delete;
    FileStatement& operator=(const FileStatement&) = delete;

    // True on a row, false at the end.
    bool step()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw fileError(m_h, m_sentence);
    }
    void reset() { sqlite3_reset(m_s); }
    sqlite3_stmt* get() const { return m_s; }

private:
    sqlite3* m_h;
    const char* m_sentence;
    sqlite3_stmt* m_s = nullptr;
};

void startCopy(PGconn* c, const QString& sql, ExecStatusType want)
{
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != want) {
        const DbError e = serverError(c, r);
        PQclear(r);
        throw e;
    }
    PQclear(r);
}

// The copy's own result: the server's error when it failed (or `streamOk` is false).
void endCopy(PGconn* c, bool streamOk)
{
    PGresult* r = PQgetResult(c);
    const bool ok = streamOk && PQresultStatus(r) == PGRES_COMMAND_OK;
    const DbError e = ok ? DbError(QString()) : serverError(c, r);
    PQclear(r);
    while (PGresult* more = PQgetResult(c))
        PQclear(more);
    if (!ok)
        throw e;
}

// COPY ... TO STDOUT on the server, one row at a time. Left early, the server is told to stop.
class CopyOut
{
public:
    CopyOut(PGconn* c, const QString& sql) : m_c(c) { startCopy(c, sql, PGRES_COPY_OUT); }
    ~CopyOut()
    {
        if (m_done)
            return;
        if (PGcancel* cancel = PQgetCancel(m_c)) {
            char buf[256];
            PQcancel(cancel, buf, sizeof buf);
            PQfreeCancel(cancel);
        }
        freeRow();
        while (PQgetCopyData(m_c, &m_row, 0) > 0)
            freeRow();
        while (PGresult* r = PQgetResult(m_c))
            PQclear(r);
    }
    CopyOut(const CopyOut&) = delete;
    CopyOut& operator=(const CopyOut&) = delete;

    // The next row's text without its line feed; false at the end.
    bool next(const char** data, int* size)
    {
        freeRow();
        const int n = PQgetCopyData(m_c, &m_row, 0);
        if (n > 0) {
            *data = m_row;
            *size = m_row[n - 1] == '\n' ? n - 1 : n;
            return true;
        }
        m_done = true;
        endCopy(m_c, n == -1);
        return false;
    }

private:
    void freeRow()
    {
        if (m_row)
            PQfreemem(m_row);
        m_row = nullptr;
    }
    PGconn* m_c;
    char* m_row = nullptr;
    bool m_done = false;
};

// COPY ... FROM STDIN on the server, fed in blocks. Left early, the copy is abandoned (the caller's
// transaction then rolls back).
class CopyIn
{
public:
    CopyIn(PGconn* c, const QString& sql) : m_c(c)
    {
        startCopy(c, sql, PGRES_COPY_IN);
        m_buf.reserve(kBlock + 4096);
    }
    ~CopyIn()
    {
        if (m_done)
            return;
        PQputCopyEnd(m_c, "interrompida");
        while (PGresult* r = PQgetResult(m_c))
            PQclear(r);
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    std::string& row() { return m_buf; }
    // After each row: sends a full block.
    void rowDone()
    {
        if (m_buf.size() >= kBlock)
            flush();
    }
    void finish()
    {
        flush();
        m_done = true;
        if (PQputCopyEnd(m_c, nullptr) != 1)
            throw serverError(m_c, nullptr);
        endCopy(m_c, true);
    }

private:
    static constexpr size_t kBlock = 256 * 1024;
    void flush()
    {
        if (!m_buf.empty() && PQputCopyData(m_c, m_buf.data(), int(m_buf.size())) != 1)
            throw serverError(m_c, nullptr);
        m_buf.clear();
    }
    PGconn* m_c;
    std::string m_buf;
    bool m_done = false;
};

// One field of COPY's text format, unescaped into `out`; false for NULL.
bool unescapeField(const char* p, const char* end, std::string& out)
{
    out.clear();
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N')
        return false;
    for (; p < end; ++p) {
        if (*p != '\\' || p + 1 == end) {
            out += *p;
            continue;
        }
        const char c = *++p;
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && p + 1 < end && std::isxdigit(static_cast<unsigned char>(p[1]))) {
                const char d = *++p;
                v = v * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                ++n;
            }
            out += char(v);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0', n = 1;
                while (n < 3 && p + 1 < end && p[1] >= '0' && p[1] <= '7') {
                    v = v * 8 + (*++p - '0');
                    ++n;
                }
                out += char(v);
            } else {
                out += c;
            }
        }
    }
    return true;
}

void appendEscaped(std::string& out, const char* p, int n)
{
    appendCopyText(out, p, n);
}

void appendHex(std::string& out, const unsigned char* p, int n)
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

// bytea's text as bytes: hex ("\x4142") or the escape format ("AB\001") Qt's driver sets for its session.
std::string bytesOf(const std::string& text)
{
    std::string out;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        out.reserve((text.size() - 2) / 2);
        auto nibble = [](char d) { return d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10; };
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            out += char(nibble(text[i]) << 4 | nibble(text[i + 1]));
        return out;
    }
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += char((text[i + 1] - '0') << 6 | (text[i + 2] - '0') << 3 | (text[i + 3] - '0'));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A file created for this user only: backups hold every business row and the users' secrets.
void makePrivate(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Copies a file into `target` through a private temporary file beside it and a rename, so a reader sees
// the old file or the new one, never a half or none. `replace` false: an existing target is kept.
bool copyPrivately(const QString& source, const QString& target, bool replace)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    QByteArray block;
    bool ok = true;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    ok = ok && in.error() == QFile::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (ok) {
        const QByteArray from = QFile::encodeName(partial);
        const QByteArray to = QFile::encodeName(target);
        // link() refuses an existing target; rename() replaces it in one step.
        ok = replace ? ::rename(from.constData(), to.constData()) == 0 : ::link(from.constData(), to.constData()) == 0;
    }
    QFile::remove(partial);
    return ok && QFileInfo::exists(target);
}

QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

} // namespace

QString Script::dateColumnOf(const QString& table) const
{
    return dateColumn.value(table.toLower(), QStringLiteral("default"));
}

QString builtInScriptText()
{
    QStringList lines = {QStringLiteral("# Backup script for TAVIX 6.6  #"),
                         QStringLiteral("# Built on 29-08-2006 18:12:23 #"), QString(),
                         QStringLiteral("[ExclusionList]")};
    for (const QString& t : kExclusion)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[CopyTableList]");
    for (const QString& t : kCopy)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[TablesByDateList]");
    for (const auto& [t, c] : kByDate)
        lines << t + u'=' + c;
    lines << QString();
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString scriptText(const Script& script, const QDateTime& builtAt)
{
    QStringList lines = {QStringLiteral("# Backup script for %1 %2.%3  #")
                             .arg(QStringLiteral("TAVIX"), QStringLiteral("6"), QStringLiteral("6")),
                         QStringLiteral("# Built on %1 %2 #")
                             .arg(builtAt.date().toString(QStringLiteral("dd/MM/yyyy")),
                                  builtAt.time().toString(QStringLiteral("HH:mm:ss"))),
                         QString(), QStringLiteral("[ExclusionList]")};
    for (const QString& t : script.exclusion)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[CopyTableList]");
    for (const QString& t : script.copy)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[TablesByDateList]");
    for (const QString& t : script.byDate)
        lines << t + u'=' + script.dateColumnOf(t);
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

Script parseScript(const QString& text)
{
    Script s;
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (key.isEmpty())
            continue;
        if (section == QLatin1String("exclusionlist"))
            s.exclusion << key;
        else if (section == QLatin1String("copytablelist"))
            s.copy << key;
        else if (section == QLatin1String("tablesbydatelist")) {
            s.byDate << key;
            if (!value.isEmpty())
                s.dateColumn.insert(key.toLower(), value);
        }
    }
    return s;
}

Script writeAndReadScript(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(builtInScriptText().toUtf8());
        f.close();
        QFile r(path);
        if (r.open(QIODevice::ReadOnly))
            return parseScript(QString::fromUtf8(r.readAll()));
    }
    // A folder that cannot be written still backs up with the same script.
    return parseScript(builtInScriptText());
}

QString fileTypeFor(const QString& serverType)
{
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
    if (marked(targetTables))
        return 2;
    return marked(sourceTables) ? 2 : 1;
}

QStringList listTables(const Db& db)
{
    QStringList out;
    const QString sql =
        isSqlite(db)
            ? QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' "
                  "ORDER BY name")
            : QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r','v','p') ORDER BY c.relname");
    QSqlQuery q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<Column> serverColumns(const Db& server, const QString& table)
{
    QList<Column> out;
    QSqlQuery q = server.query(QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL), a.attidentity <> '' "
                                              "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                              "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 "
                                              "AND NOT a.attisdropped ORDER BY a.attnum"),
                               {table});
    while (q.next())
        out.append({q.value(0).toString(), fileTypeFor(q.value(1).toString()), q.value(2).toBool()});
    return out;
}

QList<Column> fileColumns(const Db& file, const QString& table)
{
    QList<Column> out;
    // PRAGMA takes no parameters: the name goes in quoted.
    QSqlQuery q = file.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (q.next())
        out.append({q.value(1).toString(), q.value(2).toString().toUpper(), false});
    return out;
}

namespace {
QString createStatement(const QList<Column>& cols, const QString& table)
{
    QStringList defs;
    for (const Column& c : cols)
        defs << quoted(c.name) + u' ' + c.type;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), defs.join(QStringLiteral(", ")));
}
} // namespace

QString createTableStatement(const Db& server, const QString& table, const QString& prefix)
{
    if (table.trimmed().isEmpty())
        return {};
    const QList<Column> cols = serverColumns(server, table);
    if (cols.isEmpty())
        return {};
    return createStatement(cols, prefix + table);
}

QStringList markerTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE \"_AtomicBackup\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                       "DATETIME TEXT, \"error\" INTEGER, \"action\" INTEGER, \"softwarename\" TEXT, \"v1\" INTEGER, "
                       "\"v2\" INTEGER, \"v3\" INTEGER, \"v4\" INTEGER, \"trace\" TEXT)"),
        QStringLiteral("CREATE TABLE \"_IniFiles\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                       "DATETIME TEXT, \"filename\" TEXT, \"inifile\" MEMO TEXT)")};
}

QDate readLastBackupDate(const QString& folder)
{
    const QString path = FindFileIgnoringCase(QStringLiteral("tavix.ini"), folder);
    if (!QFileInfo::exists(path))
        return {};
    const QString v = IniFile(path).readString(QStringLiteral("GENERAL"), QStringLiteral("ultimobackup")).trimmed();
    for (const char* fmt : {"dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(v, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    return {};
}

QString snapshotName(const QDateTime& moment, int suffix)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    QString name = QStringLiteral("db/BAK_%1-%2-%3_%4h%5m%6")
                       .arg(QString::number(d.year()), TwoDigits(d.month()), TwoDigits(d.day()), TwoDigits(t.hour()),
                            TwoDigits(t.minute()), TwoDigits(t.second()));
    if (suffix >= 0)
        name += QStringLiteral("(%1)").arg(suffix, 4, 16, QLatin1Char('0')).toUpper();
    return name + QStringLiteral(".db");
}

Db openFile(const QString& path, const QString& connectionName)
{
    Db::remove(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        throw DbError(QStringLiteral("O controlador SQLite do Qt não está instalado."));
    // A new file is private from its first byte; SQLite's journal takes the file's permissions.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            throw DbError(QStringLiteral("Não foi possível criar o ficheiro de cópia \"%1\".\n%2")
                              .arg(path, created.errorString()));
    }
    db.setDatabaseName(path);
    if (!db.open())
        throw DbError(
            QStringLiteral("Não foi possível abrir o ficheiro de cópia \"%1\".\n%2").arg(path, db.lastError().text()));
    return Db(connectionName);
}

void buildTemplate(const Db& server, const Db& templateFile, const Script& script, const Observer& obs)
{
    const QStringList serverTables = listTables(server);
    Transaction tx(templateFile);
    for (const QString& t : listTables(templateFile))
        templateFile.exec(QStringLiteral("DROP TABLE %1").arg(quoted(t)));
    for (const QStringList& list : {script.copy, script.byDate}) {
        for (const QString& name : list) {
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty())
                continue; // a table this shop's database does not have
            const QString ddl = createTableStatement(server, actual, TablePrefix);
            trace(obs, QStringLiteral("TableDDL: ") + ddl);
            templateFile.exec(ddl);
        }
    }
    for (const QString& ddl : markerTableStatements()) {
        trace(obs, QStringLiteral("TableDDL: ") + ddl);
        templateFile.exec(ddl);
    }
    tx.commit();
}

namespace {

enum class FieldKind { Text, Bool, Bytes };

bool sameLayout(const QList<Column>& server, const QList<Column>& file)
{
    if (server.size() != file.size())
        return false;
    for (qsizetype i = 0; i < server.size(); ++i)
        if (server[i].name != file[i].name || server[i].type != file[i].type)
            return false;
    return true;
}

// The file's table takes the server's layout, keeping its rows in the columns both have (inside the
// caller's transaction on the file).
void bringLayoutUpToDate(const Db& file, const QList<Column>& server, const QList<Column>& old, const QString& target)
{
    const QString fresh = target + QStringLiteral("_novo");
    file.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(fresh)));
    file.exec(createStatement(server, fresh));
    QStringList common;
    for (const Column& c : server)
        if (std::any_of(old.cbegin(), old.cend(), [&](const Column& o) { return o.name == c.name; }))
            common << quoted(c.name);
    if (!common.isEmpty())
        file.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                      .arg(quoted(fresh), common.join(QStringLiteral(", ")), quoted(target)));
    file.exec(QStringLiteral("DROP TABLE %1").arg(quoted(target)));
    file.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(fresh), quoted(target)));
}

void busy(const Observer& obs, qint64 rows)
{
    if (obs.busy && (rows & 0x7FFF) == 0)
        obs.busy();
}

// Rows of a server table (COPY's text) into a prepared insert of the file.
int streamToFile(PGconn* link, const QString& select, sqlite3* h, const QString& insert,
                 const std::vector<FieldKind>& kinds, const Observer& obs)
{
    FileStatement ins(h, insert, kWriteError);
    sqlite3_stmt* st = ins.get();
    const int n = int(kinds.size());
    std::vector<std::string> fields(static_cast<size_t>(n));
    CopyOut out(link, QStringLiteral("COPY (%1) TO STDOUT").arg(select));
    const char* data = nullptr;
    int size = 0;
    int rows = 0;
    while (out.next(&data, &size)) {
        const char* p = data;
        const char* const end = data + size;
        for (int i = 0; i < n; ++i) {
            const char* tab = i + 1 < n ? static_cast<const char*>(std::memchr(p, '\t', size_t(end - p))) : end;
            if (!tab)
                tab = end;
            std::string& f = fields[size_t(i)];
            if (!unescapeField(p, tab, f)) {
                sqlite3_bind_null(st, i + 1);
            } else if (kinds[size_t(i)] == FieldKind::Bool) {
                sqlite3_bind_int(st, i + 1, f == "t" ? 1 : 0);
            } else if (kinds[size_t(i)] == FieldKind::Bytes) {
                f = bytesOf(f);
                sqlite3_bind_blob(st, i + 1, f.data(), int(f.size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_text(st, i + 1, f.data(), int(f.size()), SQLITE_STATIC);
            }
            p = tab < end ? tab + 1 : end;
        }
        ins.step();
        ins.reset();
        busy(obs, ++rows);
    }
    return rows;
}

// Rows of a file table into a server table by COPY, every value as COPY's text.
qint64 streamToServer(sqlite3* h, const QString& select, PGconn* link, const QString& copy, const Observer& obs)
{
    FileStatement sel(h, select, kReadError);
    sqlite3_stmt* st = sel.get();
    CopyIn in(link, copy);
    std::string& buf = in.row();
    const int n = sqlite3_column_count(st);
    char number[32];
    qint64 rows = 0;
    while (sel.step()) {
        for (int i = 0; i < n; ++i) {
            if (i)
                buf += '\t';
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                buf += "\\N";
                break;
            case SQLITE_INTEGER: {
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_int64(st, i));
                buf.append(number, r.ptr);
                break;
            }
            case SQLITE_FLOAT: {
                // The shortest text that reads back as the same double.
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_double(st, i));
                buf.append(number, r.ptr);
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
                buf += "\\\\x";
                appendHex(buf, bytes, sqlite3_column_bytes(st, i));
                break;
            }
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                appendEscaped(buf, text, sqlite3_column_bytes(st, i));
            }
            }
        }
        buf += '\n';
        in.rowDone();
        busy(obs, ++rows);
    }
    in.finish();
    return rows;
}

// The base tables of the server (views take no rows back).
QStringList serverBaseTables(const Db& server)
{
    QStringList out;
    QSqlQuery q = server.query(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                                              "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN "
                                              "('r','p') ORDER BY c.relname"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The whole job's statements may run longer than the workstation's wait for one statement.
void noStatementTimeout(const Db& server)
{
    server.exec(QStringLiteral("SELECT set_config('statement_timeout', '0', true)"));
}

} // namespace

int copyTableByPosition(const Db& server, const Db& file, const QString& source, const QString& target,
                        const QDate& fromDate, const QString& dateColumn, const Observer& obs)
{
    const QList<Column> src = serverColumns(server, source);
    const QList<Column> dst = fileColumns(file, target);
    if (src.isEmpty() || dst.isEmpty())
        return -1;

    QStringList names;
    std::vector<FieldKind> kinds;
    for (const Column& c : src) {
        names << quoted(c.name);
        kinds.push_back(c.type == QLatin1String("YESNO")  ? FieldKind::Bool
                        : c.type == QLatin1String("BLOB") ? FieldKind::Bytes
                                                          : FieldKind::Text);
    }
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoted(source));
    const bool byDate = !dateColumn.isEmpty() && fromDate.isValid();
    if (byDate)
        select += QStringLiteral(" WHERE %1 >= current_setting('tavix.backup_from')::date OR %1 IS NULL")
                      .arg(quoted(dateColumn));

    std::optional<Transaction> read;
    if (!server.inTransaction())
        read.emplace(server);
    noStatementTimeout(server);
    if (byDate)
        server.exec(QStringLiteral("SELECT set_config('tavix.backup_from', ?, true)"),
                    {fromDate.toString(QStringLiteral("yyyy-MM-dd"))});

    Transaction tx(file);
    // A table whose columns changed on the server (an upgrade) is brought to the new layout first.
    if (!sameLayout(src, dst))
        bringLayoutUpToDate(file, src, dst, target);
    if (byDate)
        file.exec(QStringLiteral("DELETE FROM %1 WHERE %2 >= ? OR %2 IS NULL").arg(quoted(target), quoted(dateColumn)),
                  {fromDate.toString(QStringLiteral("yyyy-MM-dd"))});
    else
        file.exec(QStringLiteral("DELETE FROM %1").arg(quoted(target)));
    const int n =
        streamToFile(serverLink(server), select, fileLink(file),
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoted(target), names.join(QStringLiteral(", ")), placeholders(int(src.size()))),
                     kinds, obs);
    tx.commit();
    if (read)
        read->commit();
    return n;
}

BackupResult backupTables(const Db& server, const Db& file, const Script& script, const QDate& lastBackup,
                          const Observer& obs)
{
    BackupResult r;
    const QStringList fileTables = listTables(file);
    const QStringList serverTables = listTables(server);
    if (generation(serverTables, fileTables) == 1) {
        r.refusedFirstGeneration = true;
        return r;
    }
    trace(obs, QStringLiteral("Target Backup Generation Detected As: G2"));

    // Tables in no list are rebuilt from the server's columns, so no data is lost.
    QStringList remaining = serverTables;
    for (const QStringList* list : {&script.copy, &script.byDate, &script.exclusion})
        for (const QString& name : *list)
            removeName(remaining, name);
    int total = int(remaining.size());
    for (const QStringList* list : {&script.copy, &script.byDate})
        for (const QString& name : *list)
            total += containsName(serverTables, name) ? 1 : 0;
    int done = 0;
    auto progress = [&](const QString& name) {
        if (obs.progress)
            obs.progress(name, total, done);
    };

    auto copyList = [&](const QStringList& list, bool byDate) {
        for (const QString& name : list) {
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exist on the server").arg(name));
                continue;
            }
            const QString target = TablePrefix + name;
            progress(name);
            ++done;
            if (!containsName(fileTables, target)) {
                r.missingInFile << target;
                continue;
            }
            const QString column = byDate ? script.dateColumnOf(name) : QString();
            trace(obs, (byDate ? QStringLiteral("Processing Table By Date ") : QStringLiteral("Processing Table ")) +
                           target);
            try {
                const int n = copyTableByPosition(server, file, actual, actualName(fileTables, target),
                                                  byDate ? lastBackup : QDate(), column, obs);
                if (n < 0)
                    r.failed << QStringLiteral("%1: tabela sem colunas").arg(name);
                trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            } catch (const DbError& e) {
                r.failed << QStringLiteral("%1: %2").arg(name, e.message());
            }
        }
    };
    copyList(script.copy, false);
    copyList(script.byDate, true);
    for (const QString& name : script.exclusion)
        trace(obs, QStringLiteral("Excluding table") + name);

    for (const QString& name : remaining) {
        const QString target = TablePrefix + name;
        progress(name);
        ++done;
        try {
            {
                Transaction tx(file);
                if (containsName(fileTables, target))
                    file.exec(QStringLiteral("DROP TABLE %1").arg(quoted(actualName(fileTables, target))));
                const QString ddl = createTableStatement(server, name, TablePrefix);
                trace(obs, QStringLiteral("TableDDL: ") + ddl);
                if (!ddl.isEmpty())
                    file.exec(ddl);
                tx.commit();
            }
            const int n = copyTableByPosition(server, file, name, target, {}, {}, obs);
            if (n < 0)
                r.failed << QStringLiteral("%1: tabela sem colunas").arg(name);
            trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            r.recreated << name;
        } catch (const DbError& e) {
            r.failed << QStringLiteral("%1: %2").arg(name, e.message());
        }
    }
    if (obs.progress)
        obs.progress(QString(), total, total);
    return r;
}

namespace {
const char* const kNotABackup = "O ficheiro escolhido não é uma cópia de segurança. Nada foi alterado.";

struct TableRestore
{
    QString name;                             // as the script or the file names it
    QString source;                           // in the file; empty: the table is only emptied
    QString target;                           // in the database
    QStringList sourceColumns, targetColumns; // quoted, pairwise
    QStringList identity;                     // the target's identity columns
};

// Tables whose rows describe the documents of another: their lines, payments, the credit notes and receipts
// that settled them, what they were converted into. They follow their documents in a restore, so the two
// always agree: a cancel of a restored document gives back what the restored data says it took, never what a
// document of today with the same number took.
const QList<QPair<QString, QStringList>> kDescribing = {
    {"documentos", {"vendas", "docpag", "ncpagdoc", "compensacoes", "TKConvert"}},
    {"CF", {"CFExt", "CFExtCT"}},
    {"CF Anuladas", {"CFExt Anuladas"}},
    {"guiasforn", {"guiasext"}},
    {"guiasdev", {"guiasdevext"}},
    {"suspenso", {"suspext"}},
};

// The documents table a table describes; empty when it describes none.
QString documentsOf(const QString& table)
{
    for (const auto& [documents, describing] : kDescribing)
        if (containsName(describing, table))
            return documents;
    return {};
}
} // namespace

RestoreResult restoreTables(const Db& file, const Db& server, const Script& script, const Observer& obs)
{
    RestoreResult r;
    const QStringList serverTables = serverBaseTables(server);
    QList<TableRestore> plan;
    QStringList foreign;
    // Every table is read and compared before any row of the database is touched.
    try {
        const QStringList fileTables = listTables(file);
        const QString prefix = generation(fileTables, serverTables) == 2 ? TablePrefix : QString();
        // The script's tables first, in order, then every other table the backup wrote (those in no list).
        QStringList names = script.copy + script.byDate;
        const qsizetype listed = names.size();
        for (const QString& t : fileTables)
            if (!isMarker(t) && t.startsWith(prefix, Qt::CaseInsensitive)) {
                const QString name = t.mid(prefix.size());
                if (!containsName(names, name) && !containsName(script.exclusion, name))
                    names << name;
            }
        // Then the shop's tables that no list excludes and the file lacks (one made before they existed): they are
        // told, as kept or emptied, never passed over in silence.
        for (const QString& t : serverTables)
            if (!containsName(names, t) && !containsName(script.exclusion, t))
                names << t;
        const auto inFile = [&](const QString& name) { return !actualName(fileTables, prefix + name).isEmpty(); };
        bool isBackup = false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString source = actualName(fileTables, prefix + name);
            const QString target = actualName(serverTables, name);
            const QString documents = documentsOf(name);
            if (source.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exists in source DB").arg(prefix + name));
                if (target.isEmpty())
                    continue; // a table this shop does not have is not missing
                if (!documents.isEmpty() && inFile(documents)) {
                    // Its rows belong to documents the restore replaces: none of them describes a restored one.
                    r.emptied << name;
                    plan << TableRestore{name, {}, target, {}, {}, {}};
                } else {
                    r.missingInFile << name;
                }
                continue;
            }
            isBackup = isBackup || i < listed;
            if (target.isEmpty()) {
                r.missingInDatabase << name;
                continue;
            }
            if (!documents.isEmpty() && !inFile(documents)) {
                // The shop's documents stay; so do the rows that describe them.
                r.keptWithDocuments << name;
                continue;
            }
            TableRestore t{name, source, target, {}, {}, {}};
            QHash<QString, QString> targetByLower;
            for (const Column& c : serverColumns(server, target)) {
                targetByLower.insert(c.name.toLower(), c.name);
                if (c.identity)
                    t.identity << c.name;
            }
            QStringList unknown;
            for (const Column& c : fileColumns(file, source)) {
                const QString to = targetByLower.value(c.name.toLower());
                if (to.isEmpty()) {
                    unknown << c.name;
                    continue;
                }
                t.sourceColumns << quoted(c.name);
                t.targetColumns << quoted(to);
            }
            if (!unknown.isEmpty() || t.sourceColumns.isEmpty())
                foreign << QStringLiteral("%1: %2").arg(name, unknown.isEmpty() ? QStringLiteral("sem colunas")
                                                                                : unknown.join(QStringLiteral(", ")));
            plan << t;
        }
        if (!isBackup)
            throw DbError(QString::fromUtf8(kNotABackup));
    } catch (const DbError& e) {
        if (e.message() == QString::fromUtf8(kNotABackup))
            throw;
        throw DbError(DbError::Kind::Other, QString::fromUtf8(kReadError),
                      e.serverText().isEmpty() ? e.message() : e.serverText());
    }
    if (!foreign.isEmpty())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("A cópia de segurança tem tabelas com colunas que esta base de dados não tem. "
                                     "Nada foi alterado."),
                      foreign.join(u'\n'));

    PGconn* link = serverLink(server);
    sqlite3* h = fileLink(file);
    const int total = int(plan.size());
    Transaction tx(server);
    noStatementTimeout(server);
    for (int i = 0; i < total; ++i) {
        const TableRestore& t = plan[i];
        if (obs.progress)
            obs.progress(t.name, total, i);
        server.exec(QStringLiteral("DELETE FROM %1").arg(quoted(t.target)));
        if (t.source.isEmpty()) {
            trace(obs, QStringLiteral("Emptied table %1: the file has its documents without it").arg(t.target));
            ++r.tables;
            continue;
        }
        trace(obs, QStringLiteral("Processing Table ") + t.source);
        // Each row keeps its identity: parked sales keep their lines, documents the order of theirs.
        const qint64 n = streamToServer(
            h, QStringLiteral("SELECT %1 FROM %2").arg(t.sourceColumns.join(QStringLiteral(", ")), quoted(t.source)),
            link,
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoted(t.target), t.targetColumns.join(QStringLiteral(", "))),
            obs);
        for (const QString& c : t.identity)
            server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), GREATEST(COALESCE((SELECT max(%1) "
                                       "FROM %2), 0) + 1, 1), false)")
                            .arg(quoted(c), quoted(t.target)),
                        {quoted(t.target), c});
        trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(t.source, t.target));
        r.rows += n;
        ++r.tables;
    }
    for (const QString& name : script.exclusion)
        trace(obs, QStringLiteral("Excluding table") + name);
    tx.commit();
    if (obs.progress)
        obs.progress(QString(), total, total);
    return r;
}

bool holdsData(const Db& file)
{
    for (const QString& t : listTables(file))
        if (!isMarker(t) && file.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(t))).toBool())
            return true;
    return false;
}

BackupResult runBackup(const Db& server, const QString& folder, const Observer& obs)
{
    const QDir dir(folder);
    trace(obs, QStringLiteral("Starting Backup at ") + Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    dir.mkpath(QStringLiteral("db"));
    const Script script = writeAndReadScript(dir.filePath(ScriptFile));

    const QString templatePath = dir.filePath(TemplateFile);
    if (!QFileInfo::exists(templatePath)) {
        // No template ships with the program: it is made from the server's own tables.
        const QString name = QStringLiteral("tavix_backup_template");
        {
            Db t = openFile(templatePath, name);
            buildTemplate(server, t, script, obs);
        }
        Db::remove(name);
    }

    const QString fullPath = dir.filePath(FullFile);
    QDate lastBackup;
    if (QFileInfo::exists(fullPath))
        lastBackup = readLastBackupDate(folder);
    else if (!copyPrivately(templatePath, fullPath, false))
        throw DbError(QStringLiteral("Ocorreu um erro ao criar o ficheiro de backups incrementais.\nO ficheiro "
                                     "FULL.DB não foi criado"));
    // Files an older version left readable by others are closed too.
    makePrivate(templatePath);
    makePrivate(fullPath);

    BackupResult r;
    const QString name = QStringLiteral("tavix_backup_full");
    {
        Db file = openFile(fullPath, name);
        r = backupTables(server, file, script, lastBackup, obs);
        file.database().close();
    }
    Db::remove(name);
    if (r.refusedFirstGeneration)
        return r;

    const QDateTime now = Clock::now();
    QString snap = dir.filePath(snapshotName(now));
    if (QFileInfo::exists(snap))
        snap = dir.filePath(snapshotName(now, int(QRandomGenerator::global()->bounded(1000))));
    if (QFileInfo::exists(snap) || !copyPrivately(fullPath, snap, false))
        r.snapshotError = QStringLiteral("Não foi possível criar a cópia \"%1\".").arg(QFileInfo(snap).fileName());
    else
        r.snapshot = snap;
    trace(obs, QStringLiteral("Backup ended at ") + Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    return r;
}

QString folderWithSlash(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path);
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

bool copyToFolder(const QString& shopFolder, const QString& destination)
{
    // The cumulative file holds the data; the template next to it is empty.
    const QString source = QDir(shopFolder).filePath(FullFile);
    if (destination.isEmpty() || !QFileInfo(source).isFile() || !QFileInfo(destination).isDir())
        return false;
    return copyPrivately(source, destination + QStringLiteral("Backup.db"), true);
}

} // namespace Backup
