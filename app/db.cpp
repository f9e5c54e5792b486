#include "app/db.h"

#include "app/datalink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>
#include <QTimeZone>

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

DbError::DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

DbError::DbError(Kind kind, const QString& sentence, const QString& serverText, const QString& sqlState)
    : DbError(serverText.isEmpty() ? sentence : sentence + u'\n' + serverText)
{
    m_kind = kind;
    m_serverText = serverText;
    m_sqlState = sqlState;
}

namespace {

// The server's words for the operator: the message with its detail and hint, without the severity, the
// SQLSTATE in brackets, or the lines that quote the statement ("LINE 1: ...", QUERY, CONTEXT).
QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    QStringList kept;
    const QStringList lines = t.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        line.remove(state);
        if (i == 0)
            kept << line.remove(severity);
        else if (line.startsWith(QLatin1String("DETAIL:")) || line.startsWith(QLatin1String("HINT:")))
            kept << line;
    }
    return kept.join(u'\n');
}

PGconn* pgconn(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt names the type by the struct behind libpq's typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// The link is known to be gone (libpq noticed it on the last exchange).
bool broken(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    PGconn* c = pgconn(db);
    return c && PQstatus(c) == CONNECTION_BAD;
}

bool lostState(const QString& state)
{
    // 08: connection exceptions; 57P01-03: the server shut down; 25P03: idle in transaction too long.
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03") || state == QLatin1String("25P03");
}

// Open transactions by connection name: a Db is only a name, so the state lives here. Connections of
// several threads share the set.
class OpenTransactions
{
public:
    void insert(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_names.insert(name);
    }
    bool remove(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_names.remove(name);
    }
    bool contains(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_names.contains(name);
    }

private:
    QMutex m_mutex;
    QSet<QString> m_names;
};

OpenTransactions& openTransactions()
{
    static OpenTransactions s;
    return s;
}

// Statements prepared on each connection, by their text: parsed and planned once, then only executed. Kept
// by connection name and forgotten when that connection's link is another one (reopened, or a new backend).
// The values go into EXECUTE through the driver's own quoting, as the driver does for the statements it
// prepares itself; every call gets a query object of its own, so a result still being read is never run
// over by the next use of the same statement.
class PreparedStatements
{
public:
    static constexpr int Bound = 256; // per connection; the least recently used is dropped beyond it

    struct Lookup
    {
        QString name;       // the prepared statement's name
        bool known = false; // already prepared on this link
        QString evicted;    // a statement to deallocate first to stay within the bound
    };

    Lookup find(const QString& connection, PGconn* link, const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        Conn& c = current(connection, link);
        Lookup r;
        auto it = c.byText.find(sql);
        if (it != c.byText.end()) {
            it->lastUse = ++c.tick;
            r.name = it->name;
            r.known = true;
            return r;
        }
        r.name = QStringLiteral("tvx_%1").arg(++c.next);
        if (c.byText.size() >= Bound) {
            auto oldest = c.byText.begin();
            for (auto i = c.byText.begin(); i != c.byText.end(); ++i)
                if (i->lastUse < oldest->lastUse)
                    oldest = i;
            r.evicted = oldest->name;
            c.byText.erase(oldest);
        }
        return r;
    }
    void add(const QString& connection, PGconn* link, const QString& sql, const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        Conn& c = current(connection, link);
        c.byText.insert(sql, {name, ++c.tick});
    }
    void drop(const QString& connection, const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_conns.find(connection);
        if (it != m_conns.end())
            it->byText.remove(sql);
    }
    void forget(const QString& connection)
    {
        QMutexLocker lock(&m_mutex);
        m_conns.remove(connection);
    }
    int count(const QString& connection)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_conns.constFind(connection);
        return it == m_conns.cend() ? 0 : int(it->byText.size());
    }

private:
    struct Entry
    {
        QString name;
        quint64 lastUse = 0;
    };
    struct Conn
    {
        PGconn* link = nullptr;
        int backend = 0;
        quint64 tick = 0;
        int next = 0;
        QHash<QString, Entry> byText;
    };
    Conn& current(const QString& connection, PGconn* link)
    {
        Conn& c = m_conns[connection];
        const int backend = link ? PQbackendPID(link) : 0;
        if (c.link != link || c.backend != backend) {
            c.byText.clear();
            c.link = link;
            c.backend = backend;
        }
        return c;
    }

    QMutex m_mutex;
    QHash<QString, Conn> m_conns;
};

PreparedStatements& preparedStatements()
{
    static PreparedStatements s;
    return s;
}

std::atomic<quint64> g_roundTrips{0};

// '?' placeholders as the server numbers them ($1, $2 ...); a '?' inside quotes is text.
QString numberedPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    qsizetype from = 0; // the text not yet copied starts here
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'?') {
            out += QStringView(sql).sliced(from, i - from);
            out += u'$';
            out += QString::number(++n);
            from = i + 1;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
    }
    out += QStringView(sql).sliced(from);
    return out;
}

// A value as the driver writes it into a statement: NULL for a null value of any type.
QString literal(const QSqlDriver* driver, const QVariant& v)
{
    bool null = !v.isValid() || v.isNull();
    switch (v.userType()) {
    case QMetaType::QString:
        null = null || v.toString().isNull();
        break;
    case QMetaType::QByteArray:
        null = null || v.toByteArray().isNull();
        break;
    default:
        break;
    }
    QSqlField f(QString(), v.metaType());
    if (!null)
        f.setValue(v);
    return driver->formatValue(f);
}

// The statement with its values written in, for a statement planned for the values it runs with.
QString inlinedStatement(const QSqlDriver* driver, const QString& sql, const QVariantList& params)
{
    QString out;
    out.reserve(sql.size() + 16 * params.size());
    QChar quote;
    qsizetype n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'?' && n < params.size()) {
            out += literal(driver, Db::toSql(params[n++]));
        } else {
            if (c == u'\'' || c == u'"')
                quote = c;
            out += c;
        }
    }
    return out;
}

// A read bounded by dates (a listing, a list of documents) is planned for its dates: a plan kept from a
// month's listing reads two years badly, and the planning costs little beside such a read.
bool planForValues(const QString& sql, const QVariantList& params)
{
    bool dated = false;
    for (const QVariant& p : params)
        dated = dated || p.userType() == QMetaType::QDate;
    if (!dated)
        return false;
    const QString head = sql.trimmed().left(6);
    if (head.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        return true;
    // A WITH that writes (a sale's rows in one statement) is no read: prepared once, like any other write.
    static const QRegularExpression writes(QStringLiteral("\\b(INSERT|UPDATE|DELETE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return head.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive) && !writes.match(sql).hasMatch();
}

const QString LostSentence = QStringLiteral("Perdeu-se a ligação ao servidor de base de dados.");

DbError lostError(const QString& serverText)
{
    return DbError(DbError::Kind::ConnectionLost, LostSentence, serverText);
}

// Closes and opens the connection again with the options it was given; throws when the server is still away.
void reopen(QSqlDatabase& db)
{
    preparedStatements().forget(db.connectionName());
    db.close();
    if (!db.open())
        throw DbError(DbError::Kind::ConnectionLost,
                      QStringLiteral("Não foi possível ligar ao servidor de base de dados."),
                      errorText(db.lastError()));
}

// --- The hot paths (exec, scalar, rows, forEach) run through libpq on the connection's own link: the values go
// as text parameters of a statement prepared once, instead of a statement text with every value quoted in by
// the driver, and a row is read by its columns' types decided once per result, instead of a QSqlQuery and a
// QSqlRecord built anew per row. The values handed out are those the driver hands out.

// The driver's reading of a column, by its type OID (Qt's own table, OIDs it does not name read as text).
enum class Column : unsigned char { Text, Bool, Int, LongLong, Numeric, Double, Date, Time, DateTime, Bytes };

Column columnOf(Oid type)
{
    switch (type) {
    case 16:
        return Column::Bool;
    case 20:
        return Column::LongLong;
    case 21:
    case 23:
    case 24:
    case 28:
    case 29:
    case 2278:
        return Column::Int;
    case 1700:
        return Column::Numeric;
    case 700:
    case 701:
        return Column::Double;
    case 702:
    case 703:
    case 1082:
        return Column::Date;
    case 1083:
    case 1266:
        return Column::Time;
    case 1114:
    case 1184:
        return Column::DateTime;
    case 17:
        return Column::Bytes;
    default:
        return Column::Text;
    }
}

QMetaType metaTypeOf(Column c)
{
    switch (c) {
    case Column::Bool:
        return QMetaType(QMetaType::Bool);
    case Column::Int:
        return QMetaType(QMetaType::Int);
    case Column::LongLong:
        return QMetaType(QMetaType::LongLong);
    case Column::Numeric:
    case Column::Double:
        return QMetaType(QMetaType::Double);
    case Column::Date:
        return QMetaType(QMetaType::QDate);
    case Column::Time:
        return QMetaType(QMetaType::QTime);
    case Column::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case Column::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case Column::Text:
        break;
    }
    return QMetaType(QMetaType::QString);
}

// A value as the driver reads it from its column's text.
QVariant readValue(const PGresult* r, int row, int col, Column kind, QMetaType type)
{
    if (PQgetisnull(r, row, col))
        return QVariant(type, nullptr);
    const char* v = PQgetvalue(r, row, col);
    const int length = PQgetlength(r, row, col);
    switch (kind) {
    case Column::Text:
        return QString::fromUtf8(v, length);
    case Column::Bool:
        return QVariant(v[0] == 't');
    case Column::Int:
        return QVariant(std::atoi(v));
    case Column::LongLong: {
        // The driver's own split: a value that is not negative comes as unsigned.
        const QByteArray b = QByteArray::fromRawData(v, length);
        return v[0] == '-' ? QVariant(b.toLongLong()) : QVariant(b.toULongLong());
    }
    case Column::Numeric:
        return QString::fromLatin1(v, length); // exact, as QSql::HighPrecision reads it
    case Column::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(v, length).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(v, "NaN") == 0)
            return qQNaN();
        if (qstricmp(v, "Infinity") == 0)
            return qInf();
        if (qstricmp(v, "-Infinity") == 0)
            return -qInf();
        return {};
    }
    case Column::Date:
        if (length == 10 && v[4] == '-' && v[7] == '-') // the ISO form, read without a parser
            return QDate(std::atoi(v), std::atoi(v + 5), std::atoi(v + 8));
        return QDate::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::Time:
        return QTime::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::DateTime:
        return QDateTime::fromString(QString::fromLatin1(v, length), Qt::ISODate).toLocalTime();
    case Column::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    }
    return {};
}

// A result's columns: how each is read, and the record the driver describes them with.
struct Columns
{
    explicit Columns(const PGresult* r)
    {
        const int n = PQnfields(r);
        kinds.reserve(n);
        types.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Oid oid = PQftype(r, i);
            kinds.push_back(columnOf(oid));
            types.push_back(metaTypeOf(kinds.back()));
            QSqlField f(QString::fromUtf8(PQfname(r, i)), types.back());
            f.setValue(QVariant(types.back()));
            int length = PQfsize(r, i);
            int precision = PQfmod(r, i);
            constexpr int header = 4; // a varlena's length word, counted in the type modifier
            switch (oid) {
            case 1114:
            case 1184:
                precision = 3;
                break;
            case 1700:
                if (precision != -1) {
                    length = precision >> 16;
                    precision = (precision - header) & 0xffff;
                }
                break;
            case 1560: // bit, varbit
            case 1562:
                length = precision;
                precision = -1;
                break;
            default:
                if (length == -1 && precision >= header) {
                    length = precision - header;
                    precision = -1;
                }
            }
            f.setLength(length);
            f.setPrecision(precision);
            record.append(f);
        }
    }

    QVariant value(const PGresult* r, int row, int col) const { return readValue(r, row, col, kinds[col], types[col]); }

    // The record of a row: `into` holds this result's fields already (from `record`).
    void read(const PGresult* r, int row, QSqlRecord& into) const
    {
        for (int c = 0; c < int(kinds.size()); ++c)
            into.setValue(c, value(r, row, c));
    }

    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    QSqlRecord record;
};

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A statement's values as libpq takes them: text as Db::toSql writes it, NULL as a null pointer. `typed`
// gives numbers the types their literals would have (for a statement planned for its values).
class TextParams
{
public:
    TextParams(const QVariantList& params, bool typed)
    {
        const qsizetype n = params.size();
        m_offsets.reserve(n);
        if (typed)
            m_types.reserve(n);
        for (const QVariant& p : params) {
            const QVariant v = Db::toSql(p);
            Oid type = 0;
            bool null = !v.isValid() || v.isNull();
            qsizetype at = m_text.size();
            switch (v.userType()) {
            case QMetaType::QString: {
                const QString s = v.toString();
                null = null || s.isNull();
                m_text += s.toUtf8();
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                null = null || b.isNull();
                m_text += "\\x";
                m_text += b.toHex();
                break;
            }
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                m_text += v.toString().toLatin1();
                bool fits = false;
                const qlonglong i = v.toLongLong(&fits);
                type = fits && i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? 23 : 20;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                if (qIsInf(d)) {
                    m_text += d < 0 ? "-Infinity" : "Infinity";
                } else {
                    m_text += v.toString().toLatin1();
                    type = qIsNaN(d) ? 0 : 1700;
                }
                break;
            }
            default:
                m_text += v.toString().toUtf8();
                break;
            }
            m_text += '\0';
            m_offsets.push_back(null ? -1 : at);
            if (typed)
                m_types.push_back(null ? 0 : type);
        }
        m_values.reserve(n);
        for (qsizetype at : m_offsets)
            m_values.push_back(at < 0 ? nullptr : m_text.constData() + at);
    }
    int count() const { return int(m_values.size()); }
    const char* const* values() const { return m_values.data(); }
    const Oid* types() const { return m_types.empty() ? nullptr : m_types.data(); }

private:
    QByteArray m_text;
    std::vector<qsizetype> m_offsets;
    std::vector<const char*> m_values;
    std::vector<Oid> m_types;
};

// The driver's error for a failed statement, so that DbError::fromSql words it as it always has.
QSqlError statementError(PGconn* link, const PGresult* r)
{
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(link));
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(link));
    if (r)
        text += QStringLiteral("(%1)").arg(state);
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, state);
}

// Links whose result is being handed out row by row (forEach) on this thread: any other statement on such a
// link would silently cut that read short.
thread_local QList<PGconn*> t_streaming;

void refuseWhileStreaming(PGconn* link)
{
    if (link && t_streaming.contains(link))
        throw DbError(QStringLiteral("Uma leitura da base de dados ainda em curso foi interrompida por outra operação "
                                     "na mesma ligação."));
}

// What to do with a result's rows: keep the whole result, or hand each row out as it arrives.
using RowSink = std::function<void(const PGresult*)>;

bool isRead(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

void refuseNul(const QVariantList& params)
{
    // The server refuses the character anyway; said here in the same words on every path.
    for (const QVariant& p : params)
        if (p.userType() == QMetaType::QString && p.toString().contains(QChar(0)))
            throw DbError(DbError::Kind::ValueRefused, QStringLiteral("Um dos textos contém um carácter inválido."),
                          QStringLiteral("O carácter nulo (código 0) não pode ser gravado."));
}

// Discards what is left of a result (a read stopped half-way), as the driver does before its next statement.
void drain(PGconn* link)
{
    while (PGresult* r = PQgetResult(link))
        PQclear(r);
}

// Runs a statement through libpq on the named connection, by the rules of Db::query: a broken link is opened
// again outside a transaction and reported lost inside one, a read that failed with the link is tried once
// more on a new one, a statement the server no longer holds is prepared again. Without `each` the whole result
// comes back; with it, each row goes to `each` as it arrives and nothing comes back.
Result runOnLink(const QString& name, QSqlDatabase& db, const QString& sql, const QVariantList& params,
                 const RowSink* each)
{
    const bool inTx = openTransactions().contains(name);
    if (broken(db)) {
        if (inTx) {
            openTransactions().remove(name);
            throw lostError(QString());
        }
        reopen(db);
    }
    refuseNul(params);
    const bool dated = !params.isEmpty() && planForValues(sql, params);
    const TextParams values(params, dated);
    const bool retry = !inTx && isRead(sql);
    for (int attempt = 0;; ++attempt) {
        PGconn* link = pgconn(db);
        refuseWhileStreaming(link);
        drain(link);
        Result failed;
        Result kept;
        bool prepared = false;
        bool rowsOut = false;
        int sent = 0;
        if (params.isEmpty()) {
            ++g_roundTrips;
            sent = PQsendQuery(link, sql.toUtf8().constData());
        } else if (dated) {
            ++g_roundTrips;
            sent = PQsendQueryParams(link, numberedPlaceholders(sql).toUtf8().constData(), values.count(),
                                     values.types(), values.values(), nullptr, nullptr, 0);
        } else {
            prepared = true;
            PreparedStatements& cache = preparedStatements();
            const PreparedStatements::Lookup found = cache.find(name, link, sql);
            if (!found.evicted.isEmpty()) {
                ++g_roundTrips;
                PQclear(PQexec(link, ("DEALLOCATE " + found.evicted).toLatin1().constData()));
            }
            const QByteArray statement = found.name.toLatin1();
            if (!found.known) {
                ++g_roundTrips;
                Result made(
                    PQprepare(link, statement.constData(), numberedPlaceholders(sql).toUtf8().constData(), 0, nullptr));
                if (PQresultStatus(made.get()) == PGRES_COMMAND_OK)
                    cache.add(name, link, sql, found.name);
                else
                    failed = std::move(made);
            }
            if (!failed) {
                ++g_roundTrips;
                sent = PQsendQueryPrepared(link, statement.constData(), values.count(), values.values(), nullptr,
                                           nullptr, 0);
            }
        }
        if (sent) {
            if (each) {
                PQsetSingleRowMode(link);
                t_streaming.append(link);
            }
            try {
                while (PGresult* r = PQgetResult(link)) {
                    Result got(r);
                    const ExecStatusType status = PQresultStatus(r);
                    if (status == PGRES_SINGLE_TUPLE) {
                        rowsOut = true;
                        (*each)(r);
                    } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
                        if (!kept)
                            kept = std::move(got);
                    } else if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                        kept = std::move(got); // a COPY is its caller's to carry on
                        break;
                    } else if (!failed) {
                        failed = std::move(got);
                    }
                }
            } catch (...) {
                drain(link);
                if (each)
                    t_streaming.removeOne(link);
                throw;
            }
            if (each)
                t_streaming.removeOne(link);
            if (!failed)
                return kept;
        }
        const bool lost = broken(db);
        if (lost && retry && attempt == 0 && !rowsOut) {
            reopen(db);
            continue;
        }
        const QSqlError error = statementError(link, failed.get());
        const QString state = error.nativeErrorCode();
        // 26000: gone (DEALLOCATE ALL, DISCARD); 0A000: a table changed under a statement that selects "*".
        if (prepared && sent && (state == QLatin1String("26000") || state == QLatin1String("0A000"))) {
            if (state == QLatin1String("26000"))
                preparedStatements().forget(name);
            else
                preparedStatements().drop(name, sql);
            if (!lost && !inTx && attempt == 0 && !rowsOut)
                continue;
        }
        if (lost || lostState(state))
            openTransactions().remove(name);
        throw DbError::fromSql(error, lost);
    }
}

// The link is the server's, through the Qt driver: libpq can speak on it directly.
bool onLibpq(const QSqlDatabase& db)
{
    return db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

} // namespace

DbError DbError::fromSql(const QSqlError& e, bool connectionLost)
{
    const QString state = e.nativeErrorCode().trimmed();
    const QString server = errorText(e);
    if (connectionLost || lostState(state))
        return lostError(server);
    struct Rule
    {
        const char* state; // a full SQLSTATE, or its class of two characters
        Kind kind;
        const char* sentence;
    };
    static const Rule rules[] = {
        {"55P03", Kind::LockTimeout,
         "Um registo necessário está ocupado por outro posto há demasiado tempo. A operação não foi gravada; "
         "tente de novo dentro de momentos."},
        {"57014", Kind::Timeout, "A operação excedeu o tempo de espera e foi cancelada."},
        {"22001", Kind::ValueRefused, "Um dos textos é demasiado longo para o campo onde vai ser gravado."},
        {"22021", Kind::ValueRefused, "Um dos textos contém um carácter inválido."},
        {"22P05", Kind::ValueRefused, "Um dos textos contém um carácter que a base de dados não aceita."},
        {"22003", Kind::ValueRefused, "Um dos valores está fora dos limites permitidos."},
        {"40P01", Kind::Conflict, "A operação entrou em conflito com outro posto e foi anulada. Tente de novo."},
        {"40001", Kind::Conflict, "A operação entrou em conflito com outro posto e foi anulada. Tente de novo."},
        {"22", Kind::ValueRefused, "A base de dados recusou um dos valores."},
    };
    for (const Rule& r : rules)
        if (state.startsWith(QLatin1String(r.state)))
            return DbError(r.kind, QString::fromUtf8(r.sentence), server, state);
    return DbError(Kind::Other, QStringLiteral("A base de dados recusou a operação."), server, state);
}

void ConnectionParams::splitDataSource(const QString& text, QString* host, int* port)
{
    QString source = text.trimmed();
    *port = -1;
    const auto takePort = [&](qsizetype colon) {
        bool ok = false;
        const int p = source.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p <= 65535) {
            *port = p;
            source.truncate(colon);
        }
    };
    if (source.startsWith(u'[')) {
        // [IPv6 address] or [IPv6 address]:port
        const qsizetype close = source.indexOf(u']');
        if (close > 0) {
            if (close + 1 < source.size() && source[close + 1] == u':')
                takePort(close + 1);
            source = source.mid(1, close - 1);
        }
    } else if (source.count(u':') == 1 || (source.startsWith(u'/') && source.contains(u':'))) {
        // host:port, or a socket folder followed by :port. Two colons or more outside brackets are a bare
        // IPv6 address, which carries no port.
        takePort(source.lastIndexOf(u':'));
    }
    if (source == QLatin1String("(local)") || source == QLatin1String("."))
        source.clear();
    *host = source;
}

ConnectionParams ConnectionParams::fromInitString(const QString& initString)
{
    const auto f = DataLink::parse(initString);
    ConnectionParams p;
    const QString source = DataLink::value(f, QStringLiteral("Data Source")).trimmed();
    p.database = DataLink::value(f, QStringLiteral("Initial Catalog")).trimmed();
    // Without these libpq would fall back to its defaults and reach some other database.
    if (source.isEmpty() || p.database.isEmpty())
        throw DbError(DbError::Kind::DataLink, QStringLiteral("O ficheiro de ligação à base de dados está danificado."),
                      QStringLiteral("Faltam o servidor (\"Data Source\") ou a base de dados (\"Initial Catalog\")."));
    p.user = DataLink::value(f, QStringLiteral("User ID"));
    p.password = DataLink::value(f, QStringLiteral("Password"));
    splitDataSource(source, &p.host, &p.port);
    return p;
}

QString ConnectionParams::connectOptions() const
{
    // QPSQL sends moments as UTC: the session must convert them to the client's zone.
    QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    zone.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_/+-]")));
    // No JIT: the day's sums and listings cross its cost threshold and would spend more compiling than running.
    QString server = QStringLiteral("-c lock_timeout=%1 -c idle_in_transaction_session_timeout=%2 -c jit=off")
                         .arg(lockTimeoutMs)
                         .arg(IdleInTransactionTimeoutMs);
    const int statement = qBound(0, statementTimeoutSeconds, MaxStatementTimeoutSeconds);
    if (statement > 0)
        server += QStringLiteral(" -c statement_timeout=%1").arg(qint64(statement) * 1000);
    if (!zone.isEmpty())
        server += QStringLiteral(" -c TimeZone=%1").arg(zone);
    return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                          "keepalives_count=%4;options='%5'")
        .arg(timeoutSeconds)
        .arg(KeepAliveIdleSeconds)
        .arg(KeepAliveIntervalSeconds)
        .arg(KeepAliveCount)
        .arg(server);
}

Db Db::open(const ConnectionParams& params, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw DbError(QStringLiteral("O controlador PostgreSQL do Qt não está instalado."));
    if (db.isOpen())
        db.close();
    openTransactions().remove(connectionName);
    preparedStatements().forget(connectionName);
    db.setHostName(params.host);
    db.setPort(params.port > 0 ? params.port : -1);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setConnectOptions(params.connectOptions());
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open())
        throw DbError(DbError::Kind::ConnectionLost,
                      QStringLiteral("Não foi possível ligar ao servidor de base de dados."),
                      errorText(db.lastError()));
    return Db(connectionName);
}

Db Db::openDataLink(const QString& udlPath, const QString& connectionName, int statementTimeoutSeconds)
{
    QString err;
    auto init = DataLink::readInitString(udlPath, &err);
    if (!init && QFileInfo(udlPath).isFile())
        throw DbError(DbError::Kind::DataLink,
                      QStringLiteral("O ficheiro de ligação à base de dados \"%1\" está danificado.").arg(udlPath),
                      err);
    if (!init)
        throw DbError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(udlPath, err));
    ConnectionParams p = ConnectionParams::fromInitString(*init);
    p.statementTimeoutSeconds = statementTimeoutSeconds;
    return open(p, connectionName);
}

void Db::remove(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    openTransactions().remove(connectionName);
    preparedStatements().forget(connectionName);
    QSqlDatabase::removeDatabase(connectionName);
}

pg_conn* Db::libpq() const
{
    return isValid() ? pgconn(database()) : nullptr;
}

bool Db::isValid() const
{
    return !m_name.isEmpty() && QSqlDatabase::contains(m_name);
}
bool Db::isOpen() const
{
    return isValid() && database().isOpen();
}
QSqlDatabase Db::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QVariant Db::toSql(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return v;
    const int t = v.userType();
    if (t == qMetaTypeId<Money>())
        return v.value<Money>().toSql();
    switch (t) {
    case QMetaType::QDateTime:
        return v.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

namespace {
// Set while rows() reads: its query is read once, forward, without the driver keeping a second copy.
thread_local bool t_forwardOnly = false;
} // namespace

QSqlQuery Db::query(const QString& sql, const QVariantList& params) const
{
    const bool forwardOnly = std::exchange(t_forwardOnly, false);
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    refuseWhileStreaming(pgconn(db));
    const bool inTx = inTransaction();
    if (broken(db)) {
        if (inTx) {
            openTransactions().remove(m_name);
            throw lostError(QString());
        }
        reopen(db);
    }
    // The driver sends values inside the statement's text, where a NUL would cut it short.
    refuseNul(params);
    // A read that failed only because the link had dropped since the last statement is tried once more on a
    // new link; a write is not, since the server may have done it before the link went.
    const bool retry = !inTx && isRead(sql);
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(db);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.setForwardOnly(forwardOnly);
        bool ok;
        bool stale = false;
        if (params.isEmpty()) {
            ++g_roundTrips;
            ok = q.exec(sql);
        } else if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL && planForValues(sql, params)) {
            ++g_roundTrips;
            ok = q.exec(inlinedStatement(db.driver(), sql, params));
        } else if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
            ok = runPrepared(db, q, sql, params, &stale);
        } else {
            // Other drivers (the SQLite backup files) bind their values themselves.
            ++g_roundTrips;
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant& p : params)
                    q.addBindValue(toSql(p));
                ok = q.exec();
            }
        }
        if (ok)
            return q;
        const bool lost = broken(db);
        if (lost && retry && attempt == 0) {
            reopen(db);
            continue;
        }
        // A statement the server no longer holds as we prepared it is prepared again, where nothing is lost
        // by trying once more.
        if (stale && !lost && !inTx && attempt == 0)
            continue;
        if (lost || lostState(q.lastError().nativeErrorCode()))
            openTransactions().remove(m_name);
        throw DbError::fromSql(q.lastError(), lost);
    }
}

bool Db::runPrepared(QSqlDatabase& db, QSqlQuery& q, const QString& sql, const QVariantList& params, bool* stale) const
{
    PGconn* link = pgconn(db);
    PreparedStatements& cache = preparedStatements();
    const PreparedStatements::Lookup found = cache.find(m_name, link, sql);
    if (!found.evicted.isEmpty()) {
        ++g_roundTrips;
        QSqlQuery(db).exec(QStringLiteral("DEALLOCATE ") + found.evicted);
    }
    if (!found.known) {
        ++g_roundTrips;
        if (!q.exec(QStringLiteral("PREPARE ") + found.name + QStringLiteral(" AS ") + numberedPlaceholders(sql)))
            return false;
        cache.add(m_name, link, sql, found.name);
    }
    const QSqlDriver* driver = db.driver();
    QString text = QStringLiteral("EXECUTE ") + found.name + QStringLiteral(" (");
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += literal(driver, toSql(params[i]));
    }
    text += u')';
    ++g_roundTrips;
    if (q.exec(text))
        return true;
    // 26000: gone (DEALLOCATE ALL, DISCARD); 0A000: a table changed under a statement that selects "*".
    const QString state = q.lastError().nativeErrorCode().trimmed();
    if (state == QLatin1String("26000")) {
        cache.forget(m_name);
        *stale = true;
    } else if (state == QLatin1String("0A000")) {
        cache.drop(m_name, sql);
        *stale = true;
    }
    return false;
}

quint64 Db::roundTrips()
{
    return g_roundTrips.load();
}

bool Db::hasLockTimeout() const
{
    static const QRegularExpression option(QStringLiteral("lock_timeout=(\\d+)"));
    const QRegularExpressionMatch m = option.match(database().connectOptions());
    return m.hasMatch() && m.captured(1).toLongLong() > 0;
}

void Db::setApplicationName(const QString& name) const
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!allowed.match(name).hasMatch())
        throw DbError(QStringLiteral("Nome de ligação inválido: %1").arg(name));
    QSqlDatabase db = database();
    static const QRegularExpression earlier(QStringLiteral(";?application_name=[A-Za-z0-9_-]*"));
    QString options = db.connectOptions().remove(earlier);
    db.setConnectOptions(options + QStringLiteral(";application_name=") + name);
    scalar(QStringLiteral("SELECT set_config('application_name', ?, false)"), {name});
}

int Db::preparedCount() const
{
    return preparedStatements().count(m_name);
}

int Db::exec(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db))
        return query(sql, params).numRowsAffected();
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        QSqlQuery q = query(sql, params);
        if (!q.next())
            return {};
        return q.value(0);
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return {};
    const Column kind = columnOf(PQftype(r.get(), 0));
    return readValue(r.get(), 0, 0, kind, metaTypeOf(kind));
}

QList<QSqlRecord> Db::rows(const QString& sql, const QVariantList& params) const
{
    QList<QSqlRecord> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            out.append(q.record());
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    if (n == 0)
        return out;
    const Columns columns(r.get());
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QSqlRecord rec = columns.record;
        columns.read(r.get(), i, rec);
        out.append(std::move(rec));
    }
    return out;
}

QList<QVariantList> Db::rowValues(const QString& sql, const QVariantList& params) const
{
    QList<QVariantList> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << q.value(c);
            out << values;
        }
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    const int width = PQnfields(r.get());
    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    for (int c = 0; c < width; ++c) {
        kinds.push_back(columnOf(PQftype(r.get(), c)));
        types.push_back(metaTypeOf(kinds.back()));
    }
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVariantList values;
        values.reserve(width);
        for (int c = 0; c < width; ++c)
            values << readValue(r.get(), i, c, kinds[c], types[c]);
        out << values;
    }
    return out;
}

void Db::forEach(const QString& sql, const QVariantList& params,
                 const std::function<void(const QSqlRecord&)>& row) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            row(q.record());
        return;
    }
    // One record for the whole read: its fields are described once, then only their values change.
    std::optional<Columns> columns;
    QSqlRecord rec;
    const RowSink each = [&](const PGresult* r) {
        if (!columns) {
            columns.emplace(r);
            rec = columns->record;
        }
        columns->read(r, 0, rec);
        row(rec);
    };
    runOnLink(m_name, db, sql, params, &each);
}

void Db::begin() const
{
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    refuseWhileStreaming(pgconn(db));
    openTransactions().remove(m_name);
    if (broken(db))
        reopen(db);
    ++g_roundTrips;
    if (!db.transaction()) {
        // BEGIN changes nothing, so a link that turns out dead is simply opened again.
        if (!broken(db))
            throw DbError::fromSql(db.lastError(), false);
        reopen(db);
        if (!db.transaction())
            throw DbError::fromSql(db.lastError(), broken(db));
    }
    openTransactions().insert(m_name);
}

void Db::commit() const
{
    QSqlDatabase db = database();
    refuseWhileStreaming(pgconn(db));
    const bool wasOpen = openTransactions().remove(m_name);
    if (!wasOpen || broken(db))
        throw DbError(DbError::Kind::ConnectionLost,
                      QStringLiteral("Perdeu-se a ligação ao servidor de base de dados antes de a operação ser "
                                     "gravada. A operação não foi gravada."),
                      QString());
    ++g_roundTrips;
    if (!db.commit()) {
        const bool lost = broken(db);
        if (lost)
            throw DbError(DbError::Kind::ConnectionLost,
                          QStringLiteral("Perdeu-se a ligação ao servidor de base de dados ao gravar a operação. "
                                         "Confirme se ficou gravada antes de a repetir."),
                          errorText(db.lastError()));
        throw DbError::fromSql(db.lastError(), false);
    }
}

void Db::rollback() const
{
    openTransactions().remove(m_name);
    QSqlDatabase db = database();
    if (db.isValid() && !broken(db)) {
        ++g_roundTrips;
        db.rollback();
    }
}

bool Db::inTransaction() const
{
    return openTransactions().contains(m_name);
}

namespace {
std::atomic<quint64> g_conflictRetries{0};
}

quint64 Db::conflictRetries()
{
    return g_conflictRetries.load();
}

void Db::rollbackAfter(const DbError& e, int attempt) const
{
    rollback();
    if (e.kind() != DbError::Kind::Conflict || attempt >= ConflictAttempts)
        throw; // the error as it came, whatever its class
    ++g_conflictRetries;
    // Random, so two workstations that met once do not meet again at the same moment.
    QThread::msleep(QRandomGenerator::global()->bounded(5, 20 + 30 * attempt));
}

bool Db::tableHasColumn(const QString& table, const QString& column) const
{
    // The catalogue itself: information_schema's views cost tens of milliseconds on a database of this size.
    return scalar(
               QStringLiteral("SELECT 1 FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                              "WHERE c.relnamespace = current_schema()::regnamespace AND lower(c.relname) = lower(?) "
                              "AND lower(a.attname) = lower(?) AND a.attnum > 0 AND NOT a.attisdropped LIMIT 1"),
               {table, column})
        .isValid();
}

QString Db::quoteName(const QString& name) const
{
    QString s = name;
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + s + u'"';
}

QString Db::quoteLiteral(const QString& value) const
{
    QSqlField f(QString(), QMetaType(QMetaType::QString));
    f.setValue(value);
    QString s = database().driver()->formatValue(f);
    if (s.isEmpty() || s.front() != u'\'') { // no driver at hand: standard quoting
        QString t = value;
        t.replace(QLatin1String("'"), QLatin1String("''"));
        s = u'\'' + t + u'\'';
    }
    return s;
}

Transaction::Transaction(const Db& db) : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

void lockStock(const Db& db, const QList<int>& products)
{
    if (products.isEmpty())
        return;
    QStringList codes;
    for (int p : products)
        codes << QString::number(p);
    db.exec(QStringLiteral("SELECT codigo FROM existencias WHERE codigo = ANY (?::int[]) ORDER BY codigo FOR UPDATE"),
            {QVariant(u'{' + codes.join(u',') + u'}')});
}

QVariant lockDocumentVersion(const Db& db, const QString& table, const QString& keyColumn, int key)
{
    const QString sql = QStringLiteral("SELECT xmin::text FROM %1 WHERE %2 = ? FOR UPDATE").arg(table, keyColumn);
    const QVariant v = db.scalar(sql, {key});
    // The row waited on was deleted by a save that inserted it again: this statement's snapshot predates that
    // row, the next statement's does not.
    return v.isValid() ? v : db.scalar(sql, {key});
}
