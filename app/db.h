#pragma once

#include "app/money.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

struct pg_conn;   // libpq's PGconn
struct pg_result; // libpq's PGresult
namespace DbLink {
struct StreamColumns;
}

// One server session of a link: the libpq link and the server process behind it; none while the link is down.
struct DbSession
{
    const pg_conn* link = nullptr;
    int backend = 0;

    static DbSession of(const pg_conn* link);
    bool isLive() const { return backend != 0; }
    bool operator==(const DbSession&) const = default;
};

// A database error. Handlers catch it at their edge and show message(): a sentence of ours in Portuguese
// and, beneath it, the server's own text.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        ConnectionLost, // the server is gone, or the session was ended
        LockTimeout,    // a row stayed locked by another workstation longer than LockTimeoutMs
        Timeout,        // the statement ran longer than "Tempo de espera"
        ValueRefused,   // a value too long, out of range or with a character the database refuses
        Conflict,       // deadlock or serialisation failure between workstations
        DataLink,       // the data-link file is damaged
        ServerFull,     // the server lacks the disk space, memory or other resource the statement needed
        ReadOnly,       // the server takes no writes: a standby answering while the primary is down
    };

    explicit DbError(const QString& message);
    DbError(Kind kind, const QString& sentence, const QString& serverText, const QString& sqlState = QString());

    // The sentence, and the server's text on the next line when there is one.
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    QString serverText() const { return m_serverText; }
    QString sqlState() const { return m_sqlState; }

    // The error of a failed statement, classified by its SQLSTATE; connectionLost when the link is gone.
    static DbError fromSql(const QSqlError& e, bool connectionLost);
    // The error of a statement run inside a transaction or not, writing or reading: a link lost under it is told by
    // what became of it (DbOperation).
    static DbError ofStatement(const QSqlError& e, bool connectionLost, bool inTransaction, bool write);

    // The link was lost in or after the commit of what failed (a COMMIT, or a write outside any transaction): the
    // server may have recorded it, and nobody here knows.
    bool outcomeUnknown() const { return m_outcomeUnknown; }

private:
    friend class Db;

    QString m_message;
    Kind m_kind = Kind::Other;
    bool m_outcomeUnknown = false;
    QString m_serverText;
    QString m_sqlState;
};

// One operation of the user's on this thread, from a window's handler to its end: failureOf() opens one, and one
// opened inside another is part of it. Its outcome is told in one of three ways, and truly: recorded; nothing
// recorded (do it again), while no commit and no statement outside a transaction wrote anything of it; or not known
// (check before doing it again), once the link was lost in or after a commit of it. Outside any operation nobody
// knows, and no failure says that nothing was recorded.
class DbOperation
{
public:
    DbOperation();
    ~DbOperation();
    DbOperation(const DbOperation&) = delete;
    DbOperation& operator=(const DbOperation&) = delete;

    static bool nothingRecorded();
    // The Db layer's word that something is now recorded for good.
    static void recorded();
    // The Db layer's word that the link was lost in or after a commit: something may be recorded, or not.
    static void outcomeLost();
    // Since the operation began, the link was lost in or after one of its commits.
    static bool outcomeUnknown();
};

// While one lives, this thread is outside any operation it was in: what runs then is none of it (the run's sign of
// life ticking inside an operation's dialog; another till's run played inside one, in a test of two tills on one
// thread), and its failures say nothing of what the operation recorded.
class DbOperationAside
{
public:
    DbOperationAside();
    ~DbOperationAside();
    DbOperationAside(const DbOperationAside&) = delete;
    DbOperationAside& operator=(const DbOperationAside&) = delete;

private:
    int m_operations;
    bool m_recorded;
    bool m_unknown;
    int m_workRows;
};

// While one lives, what this thread writes is a run's own work rows (the lines on its screen, a search, a selection,
// the credit notes listed for a payment, its session's sign of life, a number handed out): no part of the shop's
// books, so none of it counts as recorded for the operation, and a refusal after it still says that nothing was.
class WorkRowsWrite
{
public:
    WorkRowsWrite();
    ~WorkRowsWrite();
    WorkRowsWrite(const WorkRowsWrite&) = delete;
    WorkRowsWrite& operator=(const WorkRowsWrite&) = delete;

    // One lives on this thread now.
    static bool active();
};

// While one lives, rows go through a link on this thread as they come: a read handed out row by row, a COPY out or in.
// Any other statement on that link would cut them short, or wait for ever behind them: it is refused.
class DbStream
{
public:
    explicit DbStream(pg_conn* link);
    ~DbStream();
    DbStream(const DbStream&) = delete;
    DbStream& operator=(const DbStream&) = delete;

private:
    pg_conn* m_link;
};

// How long a statement waits for a row another workstation holds locked, and how long the server lets a
// session sit inside an open transaction: one stuck till never stalls the others for long.
inline constexpr int LockTimeoutMs = 10000;
inline constexpr int IdleInTransactionTimeoutMs = 120000;
// How long the server lets a wait go on before it looks for a deadlock: writers lock in one order, so one is
// rare, and it is broken (then retried) before a till's sale feels slow. Set on the database by the installer.
inline constexpr int DeadlockTimeoutMs = 100;
// How many times a transaction runs when the server broke a deadlock or a serialisation conflict in it.
inline constexpr int ConflictAttempts = 4;
// TCP keep-alives: a vanished peer is noticed within about idle + interval * count seconds.
inline constexpr int KeepAliveIdleSeconds = 30;
inline constexpr int KeepAliveIntervalSeconds = 10;
inline constexpr int KeepAliveCount = 3;
// statement_timeout is an int of milliseconds: a longer wait makes the server refuse the session.
inline constexpr int MaxStatementTimeoutSeconds = 2147483;

struct ConnectionParams
{
    // Host name, or the folder of the server's unix socket; several, separated by commas, for libpq to try in turn
    // (a server and its standby). Empty: libpq's default.
    QString host;
    int port = -1;    // the port of every host; -1: libpq's default
    QList<int> ports; // of a list whose hosts have ports of their own, one each in its order (port is then -1)
    QString database;
    QString user;
    QString password; // empty: libpq's password file supplies it
    QString passfile; // that password file for this connection alone; empty: libpq's own ($PGPASSFILE, ~/.pgpass)
    int timeoutSeconds = 10;
    int statementTimeoutSeconds = 0; // 0: none
    int lockTimeoutMs = LockTimeoutMs;

    // From a data-link initialisation string: "Data Source" is a host, host:port, an IPv6 address (bare
    // or as [address]:port) or a socket folder (optionally folder:port), or several of them separated by commas,
    // each with its own port ("srvA:5432,srvB:5433"). Throws DbError when the string lacks "Data Source" or
    // "Initial Catalog".
    static ConnectionParams fromInitString(const QString& initString);
    // Sets host, port and ports from "Data Source" alone.
    void setDataSource(const QString& source);
    // Why a "Data Source" names no server libpq can take (a list with an empty name in it); nothing when it does.
    static std::optional<QString> dataSourceRefusal(const QString& source);
    // The libpq options this connection is opened with (connect time-out, keep-alives, a list's ports).
    QString connectOptions() const;
    // The port libpq connects to: the one given, else its default (PGPORT, or 5432).
    int effectivePort() const;

    // One server libpq may connect to.
    struct Server
    {
        QString host; // as written; libpq's default where none is
        int port = -1;
        // The name libpq looks its password up under in its password file: "localhost" for its own default
        // socket folder, any other folder, host name or address as given.
        QString passwordFileHost() const;
    };
    // Each server of `host` with its port, in the order libpq tries them.
    QList<Server> servers() const;
    // libpq's password file: $PGPASSFILE, else ~/.pgpass.
    static QString passwordFile();
    // The server settings its sessions run with (time-outs, JIT, time zone), by name. Set on each session as
    // soon as it opens: a connection pooler refuses them as options of the start-up.
    QList<std::pair<QString, QString>> sessionSettings() const;
};

// A row of a read handed out as it arrives (Db::forEachRow), its values taken by position from what the server
// sent: no record is built for it. Valid only during the call that hands it out.
class DbStreamRow
{
public:
    int count() const;
    QString name(int column) const;
    // Where a column sits, to be found once for a whole read; throws DbError when the query lacks it.
    int indexOf(const QString& column) const;
    // A NUMERIC or floating-point column: the values Money reads exactly.
    bool isNumber(int column) const;
    // A TIMESTAMP column without a time zone.
    bool isMoment(int column) const;
    bool isNull(int column) const;
    // The value as Db::rows and Db::forEach hand it out. A text the column repeats from the value asked for
    // before is that same value, not read again.
    QVariant value(int column) const;
    // A number column's value, exact (NULL: 0); throws MoneyError for one Money cannot hold.
    Money money(int column) const;
    // A TIMESTAMP column's moment: the wall time and instant value() gives, at the offset from UTC the local
    // zone has that day. The offset is found once a day of the read, not through the C library's time-zone code
    // for each row (which re-reads the zone file each time where TZ is not set). Null for NULL.
    QDateTime moment(int column) const;
    // money() and moment() as values to hold, NULL as value() gives it: the value kept for a repeated text is
    // handed out as it is.
    QVariant moneyValue(int column) const;
    QVariant momentValue(int column) const;

    // value(), moneyValue() or momentValue() put into `into`, which is left as it is when it holds that very value
    // already: a listing reads every column of thousands of rows into the same two rows' places.
    enum class As { Plain, Money, Moment };
    void read(int column, As as, QVariant& into) const;

    // A column's text as the server sent it, for what is printed straight from it without making the value
    // (libpq's reads only; a view without data for NULL or a read through the driver: an empty text has data), and
    // what kind of value that text is. Plain views, not optionals: they come back in registers, row after row.
    enum class Text { Other, Int, Plain, Numeric, Date, Moment };
    Text textKind(int column) const;
    std::string_view text(int column) const;
    // Whether a TIMESTAMP column's text (as text() gives it) is the wall time moment() gives, "YYYY-MM-DD HH:MM:SS"
    // with up to three decimals, a valid date and time: not so on a day the clocks change, nor another form of text.
    bool isWallTime(int column, std::string_view text) const;

private:
    friend class Db;
    friend class DbHeldRows;
    DbStreamRow(const pg_result* result, int row, DbLink::StreamColumns* columns)
        : m_result(result), m_row(row), m_columns(columns)
    {
    }
    DbStreamRow(const QSqlQuery* query, const QSqlRecord* record) : m_query(query), m_record(record) {}

    const pg_result* m_result = nullptr;
    int m_row = 0;
    DbLink::StreamColumns* m_columns = nullptr;
    const QSqlQuery* m_query = nullptr;
    const QSqlRecord* m_record = nullptr;
};

// A read's result held whole, its rows handed one at a time as they are asked for (Db::readHeld): a cursor's batch
// is read row by row as the rows are wanted, not made into values all at once beforehand.
class DbHeldRows
{
public:
    int count() const;
    // The row, as Db::forEachRow hands it; valid while these rows are held.
    DbStreamRow row(int index) const;

private:
    friend class Db;
    struct Held;
    std::shared_ptr<Held> m_held;
};

// One connection to the shop's database, by Qt connection name. Cheap to copy.
// Every statement is parameterised: values are bound with '?' placeholders, never spliced into text. A
// statement with values is prepared once per connection (a bounded set, by its text) and then only executed.
class Db
{
public:
    Db() = default;
    explicit Db(const QString& connectionName) : m_name(connectionName) {}

    // Opens (or reopens) the named connection; throws DbError when it cannot.
    static Db open(const ConnectionParams& params, const QString& connectionName);
    // Reads a data-link file and opens the connection it names; statements then run at most
    // statementTimeoutSeconds (0: no limit).
    static Db openDataLink(const QString& udlPath, const QString& connectionName, int statementTimeoutSeconds = 0);
    // What a data-link file names; throws DbError when it cannot be read or is damaged.
    static ConnectionParams dataLinkParams(const QString& udlPath);
    // Opens the connection as a start does, before anything is changed in the database: two links of its own first
    // tell the server from a connection pooler (PgBouncer) and a pooler that keeps each link's server session from one
    // that hands the sessions from link to link (transaction mode), which is refused, as is a pooler that cannot
    // reach the server or has no second session free. Nothing keeps them waiting longer than the connection's
    // time-out, and nothing is set on a server session until the check has passed.
    static Db openAtStart(const ConnectionParams& params, const QString& connectionName);
    static void remove(const QString& connectionName);

    bool isValid() const;
    bool isOpen() const;
    // The link's libpq connection as it is now; null when there is none.
    pg_conn* libpq() const;
    // The link's libpq connection for a statement that a job sends through libpq itself (COPY), readied as every
    // statement's link is (begin()); null for a link that is not the server's. Throws DbError.
    pg_conn* statementLink() const;
    // Rows go through the link on this thread as they come (DbStream): no other statement may run on it now.
    bool streaming() const;
    // The server session the link is on now: what a session held (prepared statements, cursors) is gone once this
    // changes, as when the link was opened again under the same name.
    DbSession session() const;
    QString connectionName() const { return m_name; }
    QSqlDatabase database() const;

    // Runs a statement and returns its positioned-before-first query.
    QSqlQuery query(const QString& sql, const QVariantList& params = {}) const;
    // Runs a statement; returns the number of rows it touched.
    int exec(const QString& sql, const QVariantList& params = {}) const;
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    // All rows as records.
    QList<QSqlRecord> rows(const QString& sql, const QVariantList& params = {}) const;
    // All rows as their values by column, for a short read taken column by column: a record costs a copy of
    // its field on every value asked of it.
    QList<QVariantList> rowValues(const QString& sql, const QVariantList& params = {}) const;
    // Hands each row to `row` as it is read, without keeping the result; the record is only valid during
    // the call. Throwing from `row` stops the read.
    void forEach(const QString& sql, const QVariantList& params,
                 const std::function<void(const QSqlRecord&)>& row) const;
    // The same read for long listings: each row by position (DbStreamRow) as it arrives, with no record built for
    // it, which costs more than the server's read of the row. `whole` takes the result at once and then hands its
    // rows out, for a read its statement bounds (a cursor's batch): libpq then makes one result, not one a row.
    void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const DbStreamRow&)>& row,
                    bool whole = false) const;
    // Runs a read on the server's link and holds its rows (empty for a local file's link, which cannot hold them):
    // a cursor's FETCH. Throws DbError.
    DbHeldRows readHeld(const QString& sql) const;

    // A connection found broken is reopened by begin and by a statement outside a transaction. Inside one, the
    // transaction is lost: every statement on the connection, the run's keep-alive included, is refused as lost and
    // never run on a new link (nor on one opened again by its name meanwhile) until the transaction's owner ends it,
    // by its rollback or a commit that fails.
    void begin() const;
    void commit() const;
    void rollback() const;
    bool inTransaction() const;

    // Runs `body` inside one transaction and commits it. When the server breaks a deadlock or a serialisation
    // conflict, all of it is rolled back and `body` runs again after a short random pause, up to
    // ConflictAttempts runs in all, before the error reaches the caller. So `body` only talks to the database
    // and sets its results afresh on each run; what is shown or printed comes after. Inside a transaction that
    // is already open, `body` runs once in it and that transaction's owner decides.
    template <typename Body> void transact(Body&& body) const
    {
        if (inTransaction()) {
            body();
            return;
        }
        for (int attempt = 1;; ++attempt) {
            try {
                begin();
                body();
                commit();
                return;
            } catch (const DbError& e) {
                rollbackAfter(e, attempt);
            } catch (...) {
                rollback();
                throw;
            }
        }
    }
    // Runs of a transaction repeated after a conflict, by every connection so far (for measurements).
    static quint64 conflictRetries();

    bool tableHasColumn(const QString& table, const QString& column) const;
    // How many characters each text column of a limited width in `table` takes, by its name in lower case; a
    // column of any length (text, bytes) or of another kind is not there.
    QHash<QString, int> textWidths(const QString& table) const;

    // Statements sent to the server by every connection of the program so far (for measurements).
    static quint64 roundTrips();
    // Statements kept prepared on this connection.
    int preparedCount() const;
    // The connection's sessions run with a lock time-out of their own.
    bool hasLockTimeout() const;
    // Names the connection's session on the server (pg_stat_activity.application_name), now and on every
    // reopening of the link. Letters, digits, '-' and '_' only.
    void setApplicationName(const QString& name) const;

    // The driver's quoting of a name ("CF Anuladas") or a literal, for the few statements that take no
    // parameters (roles, databases).
    QString quoteName(const QString& name) const;
    QString quoteLiteral(const QString& value) const;

    // How a value goes to the server: Money as exact text, dates and moments as local text.
    static QVariant toSql(const QVariant& v);

private:
    // Rolls back the failed run of transact; rethrows unless it was a conflict worth another run, after a pause.
    void rollbackAfter(const DbError& e, int attempt) const;
    // Runs a statement with values, prepared once per link; *stale when the prepared form had gone.
    bool runPrepared(QSqlDatabase& db, QSqlQuery& q, const QString& sql, const QVariantList& params, bool* stale) const;

    QString m_name;
};

// One business fact, one transaction: rolls back unless committed. It runs once: a deadlock or a serialisation
// conflict reaches the caller as DbError (Kind::Conflict).
//
// Which one a writer takes:
// - Db::transact() when it locks rows that other workstations' writers lock too, in the order of
//   app/lockorder.h: stock, a customer's account, numdoc, a saved document (a sale, a receipt, a purchase or a
//   supplier note, a cancel, a conversion). The server may break a deadlock there, and the rerun spares the
//   operator the error. Its body must be safe to run again: database work only, its results set afresh on
//   each run, nothing shown, printed or asked inside.
// - Transaction for the rest: this workstation's own rows (work tables, its session, its parked sales), a
//   master table's row, a backup file, a read that wants one snapshot, and work that cannot simply run again
//   (on two connections at once, or fed by its caller).
// A transact() inside an open transaction joins it. A Transaction does not nest: its commit would end the
// transaction already open, so open one only where none is (std::optional<Transaction> when !inTransaction()).
class Transaction
{
public:
    explicit Transaction(const Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db m_db;
    bool m_done = false;
};
