#include "app/backupstream.h"

#include "app/copyin.h"

#include <QSqlDriver>
#include <QSqlError>

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

namespace Backup {

namespace {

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

DbError serverError(PGconn* c, const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    return DbError::fromSql(QSqlError(QString(), text, QSqlError::StatementError, QString::fromLatin1(state)),
                            PQstatus(c) == CONNECTION_BAD);
}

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
    CopyOut(PGconn* c, const QString& sql) : m_c(c), m_stream(c) { startCopy(c, sql, PGRES_COPY_OUT); }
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
    DbStream m_stream;
    char* m_row = nullptr;
    bool m_done = false;
};

// COPY ... FROM STDIN on the server, fed in blocks. Left early, the copy is abandoned (the caller's
// transaction then rolls back).
class CopyIn
{
public:
    CopyIn(PGconn* c, const QString& sql) : m_c(c), m_stream(c)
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
    DbStream m_stream;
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

void busy(const Observer& obs, qint64 rows)
{
    if (obs.busy && (rows & 0x7FFF) == 0)
        obs.busy();
}

} // namespace

PGconn* serverLink(const Db& db)
{
    PGconn* c = db.statementLink();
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

const char* const kReadError = "Não foi possível ler a cópia de segurança: o ficheiro está danificado ou não é uma "
                               "cópia de segurança. Nada foi alterado.";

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

// The whole job's statements may run longer than the workstation's wait for one statement.
void noStatementTimeout(const Db& server)
{
    server.exec(QStringLiteral("SELECT set_config('statement_timeout', '0', true)"));
}

} // namespace Backup
