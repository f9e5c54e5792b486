#include "app/db.h"

#include "app/datalink.h"
#include "app/dblink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>

#include <atomic>
#include <utility>

DbError::DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

DbError::DbError(Kind kind, const QString& sentence, const QString& serverText, const QString& sqlState)
    : DbError(serverText.isEmpty() ? sentence : sentence + u'\n' + serverText)
{
    m_kind = kind;
    m_serverText = serverText;
    m_sqlState = sqlState;
}

using namespace DbLink;

namespace {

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

} // namespace

namespace {

// What a lost link leaves of the operation, said after the loss.
const QString UnknownOutcome = QStringLiteral(" Confirme se ficou gravada antes de a repetir.");
const QString NothingRecordedAfterLoss = QStringLiteral(" Nada foi gravado.");

thread_local int t_operations = 0;    // operations open on this thread, one inside another
thread_local bool t_recorded = false; // something of the outermost one is recorded
thread_local bool t_unknown = false;  // the link was lost in or after a commit of it
thread_local int t_workRows = 0;      // work rows being written: nothing of them counts as recorded

} // namespace

DbOperation::DbOperation()
{
    if (t_operations++ == 0)
        t_recorded = t_unknown = false;
}

DbOperation::~DbOperation()
{
    --t_operations;
}

bool DbOperation::nothingRecorded()
{
    return t_operations > 0 && !t_recorded && !t_unknown;
}

void DbOperation::recorded()
{
    if (t_workRows == 0)
        t_recorded = true;
}

void DbOperation::outcomeLost()
{
    if (t_workRows == 0)
        t_unknown = true;
}

bool DbOperation::outcomeUnknown()
{
    return t_operations > 0 && t_unknown;
}

DbOperationAside::DbOperationAside()
    : m_operations(t_operations), m_recorded(t_recorded), m_unknown(t_unknown), m_workRows(t_workRows)
{
    t_operations = 0;
    t_recorded = t_unknown = false;
    t_workRows = 0;
}

DbOperationAside::~DbOperationAside()
{
    t_operations = m_operations;
    t_recorded = m_recorded;
    t_unknown = m_unknown;
    t_workRows = m_workRows;
}

WorkRowsWrite::WorkRowsWrite()
{
    ++t_workRows;
}

WorkRowsWrite::~WorkRowsWrite()
{
    --t_workRows;
}

bool WorkRowsWrite::active()
{
    return t_workRows > 0;
}

DbError DbError::ofStatement(const QSqlError& e, bool connectionLost, bool inTransaction, bool write)
{
    const QString state = e.nativeErrorCode().trimmed();
    if (!connectionLost && !lostState(state))
        return fromSql(e, false);
    QString sentence = lostError(QString(), state).message();
    // Inside a transaction the server undoes what it was given, and a run's own work rows are no part of the books;
    // a write of the books outside any was its own commit, which the server may have made before the link went.
    const bool unknown = write && !inTransaction && !WorkRowsWrite::active();
    if (unknown) {
        DbOperation::outcomeLost();
        sentence += UnknownOutcome;
    } else if ((inTransaction || write) && DbOperation::nothingRecorded()) {
        sentence += NothingRecordedAfterLoss;
    }
    DbError lost(Kind::ConnectionLost, sentence, errorText(e), state);
    lost.m_outcomeUnknown = unknown;
    return lost;
}

DbError DbError::fromSql(const QSqlError& e, bool connectionLost)
{
    const QString state = e.nativeErrorCode().trimmed();
    const QString server = errorText(e);
    if (connectionLost || lostState(state))
        return lostError(server, state);
    // What the user is told of a refusal, by its SQLSTATE (a full one, or its class of two characters), searched in
    // this order. A statement the server refused is undone, and so is the transaction it was in: while nothing else
    // of the operation is recorded, the user hears so and may do it again (`undone`); after a commit, only what
    // still holds (`after`).
    struct Rule
    {
        const char* state;
        Kind kind;
        const char* sentence;
        const char* undone = nullptr;
        const char* after = nullptr;
    };
    static const Rule rules[] = {
        {"55P03", Kind::LockTimeout, "Um registo necessário está ocupado por outro posto há demasiado tempo.",
         "Nada foi gravado: tente de novo dentro de momentos."},
        {"57014", Kind::Timeout, "A operação excedeu o tempo de espera e foi cancelada."},
        {"22001", Kind::ValueRefused, "Um dos textos é demasiado longo para o campo onde vai ser gravado."},
        {"22021", Kind::ValueRefused, "Um dos textos contém um carácter inválido."},
        {"22P05", Kind::ValueRefused, "Um dos textos contém um carácter que a base de dados não aceita."},
        {"22003", Kind::ValueRefused, "Um dos valores está fora dos limites permitidos."},
        {"40P01", Kind::Conflict, "A operação entrou em conflito com outro posto e foi anulada.",
         "Nada foi gravado: tente de novo."},
        {"40001", Kind::Conflict, "A operação entrou em conflito com outro posto e foi anulada.",
         "Nada foi gravado: tente de novo."},
        // A statement of the transaction that was not the operation's to tell failed before (the keep-alive's sign of
        // life, in an operation's dialog), and the server ended the transaction with it.
        {"25P02", Kind::Other, "A operação foi anulada pelo servidor depois de um passo anterior ter falhado.",
         "Nada foi gravado: tente de novo."},
        {"22", Kind::ValueRefused, "A base de dados recusou um dos valores."},
        {"53100", Kind::ServerFull, "O disco do servidor de base de dados está cheio e o servidor recusou a operação.",
         "Nada foi gravado: liberte espaço nesse disco (ou peça-o a quem administra o servidor) e repita a operação.",
         "Liberte espaço nesse disco (ou peça-o a quem administra o servidor)."},
        {"53200", Kind::ServerFull, "O servidor de base de dados ficou sem memória e recusou a operação.",
         "Nada foi gravado: tente de novo dentro de momentos; se isto se repetir, veja o registo do servidor.",
         "Se isto se repetir, veja o registo do servidor."},
        {"53", Kind::ServerFull,
         "O servidor de base de dados não tem os recursos que a operação pede (espaço em disco, memória, ou um limite "
         "da sua configuração) e recusou-a.",
         "Nada foi gravado. O registo do servidor diz o que lhe falta.", "O registo do servidor diz o que lhe falta."},
        // A standby, which the link reached while the primary was down, or a server put in read-only mode. The link
        // stays on it until it breaks, so once the primary is back a program opened again finds it.
        {"25006", Kind::ReadOnly,
         "O servidor de base de dados só aceita leituras e recusou a operação: é um servidor de reserva, enquanto o "
         "principal não responde, ou um servidor posto só para leitura.",
         "Nada foi gravado: repita a operação quando o servidor principal voltar a responder; se for recusada de novo, "
         "feche e volte a abrir o programa.",
         "Verifique o servidor principal (ou peça-o a quem administra o servidor)."},
        // Our statements are prepared under names of this link's session: one already there came from another
        // workstation, which a pooler in transaction mode hands the same server session.
        {"42P05", Kind::Other, SharedServerSession},
    };
    for (const Rule& r : rules) {
        if (!state.startsWith(QLatin1String(r.state)))
            continue;
        QString sentence = QString::fromUtf8(r.sentence);
        if (const char* more = DbOperation::nothingRecorded() ? r.undone : r.after)
            sentence += u' ' + QString::fromUtf8(more);
        return DbError(r.kind, sentence, server, state);
    }
    return DbError(Kind::Other, QStringLiteral("A base de dados recusou a operação."), server, state);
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
    // A transaction open on the link closed here went with it: its owner's statements stay refused until it ends it.
    openTransactions().markLost(connectionName);
    preparedStatements().forget(connectionName);
    sessionSettings().set(connectionName, params.sessionSettings());
    db.setHostName(params.host);
    db.setPort(params.port > 0 ? params.port : -1);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setConnectOptions(params.connectOptions());
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open())
        throw openFailure(db);
    applySessionSettings(db);
    return Db(connectionName);
}

Db Db::openDataLink(const QString& udlPath, const QString& connectionName, int statementTimeoutSeconds)
{
    ConnectionParams p = dataLinkParams(udlPath);
    p.statementTimeoutSeconds = statementTimeoutSeconds;
    return open(p, connectionName);
}

ConnectionParams Db::dataLinkParams(const QString& udlPath)
{
    QString err;
    auto init = DataLink::readInitString(udlPath, &err);
    if (!init && QFileInfo(udlPath).isFile())
        throw DbError(DbError::Kind::DataLink,
                      QStringLiteral("O ficheiro de ligação à base de dados \"%1\" está danificado.").arg(udlPath),
                      err);
    if (!init)
        throw DbError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(udlPath, err));
    return ConnectionParams::fromInitString(*init);
}

void Db::remove(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    openTransactions().markLost(connectionName);
    preparedStatements().forget(connectionName);
    sessionSettings().forget(connectionName);
    QSqlDatabase::removeDatabase(connectionName);
}

pg_conn* Db::libpq() const
{
    return isValid() ? pgconn(database()) : nullptr;
}

pg_conn* Db::statementLink() const
{
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    refuseWhileStreaming(pgconn(db));
    readyLink(db);
    return pgconn(db);
}

bool Db::streaming() const
{
    return DbLink::streaming(libpq());
}

DbSession DbSession::of(const pg_conn* link)
{
    return link && PQstatus(link) == CONNECTION_OK ? DbSession{link, PQbackendPID(link)} : DbSession{};
}

DbSession Db::session() const
{
    return DbSession::of(libpq());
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

QSqlQuery Db::query(const QString& sql, const QVariantList& params) const
{
    const bool forwardOnly = std::exchange(t_forwardOnly, false);
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    refuseWhileStreaming(pgconn(db));
    readyLink(db);
    const bool inTx = inTransaction();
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
        if (ok) {
            if (!inTx && !isRead(sql))
                DbOperation::recorded();
            return q;
        }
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
            openTransactions().markLost(m_name);
        throw DbError::ofStatement(q.lastError(), lost, inTx, !isRead(sql));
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
    for (const auto& [name, value] : sessionSettings().get(m_name))
        if (name == QLatin1String("lock_timeout"))
            return value.toLongLong() > 0;
    return false;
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

void Db::begin() const
{
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    refuseWhileStreaming(pgconn(db));
    readyLink(db);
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
    const bool lost = openTransactions().lost(m_name);
    const bool wasOpen = openTransactions().remove(m_name);
    if (!wasOpen || lost || broken(db))
        throw DbError(DbError::Kind::ConnectionLost,
                      QStringLiteral("Perdeu-se a ligação ao servidor de base de dados antes de a operação ser "
                                     "gravada.") +
                          (DbOperation::nothingRecorded() ? QStringLiteral(" Nada foi gravado.") : QString()),
                      QString());
    ++g_roundTrips;
    if (!db.commit()) {
        if (broken(db)) {
            // The server may have made the commit before the link went: nobody here knows.
            DbOperation::outcomeLost();
            DbError lost(DbError::Kind::ConnectionLost,
                         lostCause(db.lastError().nativeErrorCode().trimmed(),
                                   QStringLiteral("Perdeu-se a ligação ao servidor de base de dados ao gravar a "
                                                  "operação.")) +
                             UnknownOutcome,
                         errorText(db.lastError()));
            lost.m_outcomeUnknown = true;
            throw lost;
        }
        throw DbError::fromSql(db.lastError(), false);
    }
    DbOperation::recorded();
}

void Db::rollback() const
{
    const bool lost = openTransactions().lost(m_name);
    openTransactions().remove(m_name);
    // A link of that name opened since the loss holds nothing of it.
    QSqlDatabase db = database();
    if (db.isValid() && !lost && !broken(db)) {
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

QHash<QString, int> Db::textWidths(const QString& table) const
{
    QHash<QString, int> widths;
    for (const QSqlRecord& r :
         rows(QStringLiteral("SELECT lower(a.attname), a.atttypmod - 4 FROM pg_attribute a JOIN pg_class c ON c.oid = "
                             "a.attrelid WHERE c.relnamespace = current_schema()::regnamespace AND lower(c.relname) = "
                             "lower(?) AND a.attnum > 0 AND NOT a.attisdropped AND a.atttypmod > 4 AND a.atttypid IN "
                             "('varchar'::regtype, 'bpchar'::regtype)"),
              {table}))
        widths.insert(r.value(0).toString(), r.value(1).toInt());
    return widths;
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
