#include "installer/databasestep.h"

#include "app/datalink.h"
#include "installer/passwordfile.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <atomic>

namespace {
QString firstLine(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype nl = t.indexOf(u'\n');
    return (nl < 0 ? t : t.left(nl)).trimmed();
}

std::atomic<int> g_serial{0};

// Where Debian's libpq looks for the server's socket when it is given no host.
constexpr const char* LibpqSocketFolder = "/var/run/postgresql";

// Runs a text of one or more statements as one implicit transaction; throws with the primary message of the
// statement that failed.
void execBatch(const Db& db, const QString& sql)
{
    const QVariant handle = db.database().driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn)
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    // The script's "already exists, skipping" notices are no news to anyone.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(res);
    QString message;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn));
    }
    PQclear(res);
    if (!message.isNull())
        throw DbError(message);
}
} // namespace

DatabaseStep::DatabaseStep(DatabaseInputs inputs) : m_in(std::move(inputs))
{
    const int n = ++g_serial;
    m_csy = QStringLiteral("nerbix-csy-%1").arg(n);
    m_csa = QStringLiteral("nerbix-csa-%1").arg(n);
}

DatabaseStep::~DatabaseStep()
{
    close();
}

ConnectionParams DatabaseStep::serverParams(const QString& server, const QString& database, const QString& user,
                                            const QString& password)
{
    // The server is read as the data-link file's "Data Source" is, so both reach the same place.
    ConnectionParams p;
    ConnectionParams::splitDataSource(server, &p.host, &p.port);
    p.database = database;
    p.user = user;
    p.password = password;
    return p;
}

void DatabaseStep::step()
{
    ++m_position;
    if (progress)
        progress(m_position, m_maximum);
}

void DatabaseStep::close()
{
    m_script.CloseScript();
    Db::remove(m_csa);
    Db::remove(m_csy);
}

void DatabaseStep::runListed(const Db& db, const QString& sql)
{
    try {
        db.exec(sql);
    } catch (const DbError& e) {
        m_errors << firstLine(e.serverText().isEmpty() ? e.message() : e.serverText());
    }
}

bool DatabaseStep::isReservedRoleName(const QString& name)
{
    // The server reads "public" as every login even quoted, refuses "none" and the pg_ prefix, and the others
    // stand for whoever is connected. Refused whatever their case, which reads as the same name.
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("pg_")) ||
           QStringList{QStringLiteral("public"), QStringLiteral("none"), QStringLiteral("current_user"),
                       QStringLiteral("session_user"), QStringLiteral("current_role")}
               .contains(n);
}

bool DatabaseStep::addLogin(const Db& db)
{
    const QString user = db.quoteName(m_in.user);
    // A login that exists already keeps its password, as a second installation on the same server expects.
    const bool exists = db.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {m_in.user}).isValid();
    if (!exists) {
        QString sql = QStringLiteral("CREATE ROLE ") + user + QStringLiteral(" LOGIN");
        if (!m_in.password.isEmpty() && !isDomainUser(m_in.user))
            sql += QStringLiteral(" PASSWORD ") + db.quoteLiteral(m_in.password);
        // Without its login the rights would go to nobody, or to whoever the name reaches instead.
        const qsizetype listed = m_errors.size();
        runListed(db, sql);
        if (m_errors.size() > listed)
            return false;
    }
    // Read and write rights on the tables there are and on those the script is about to create.
    runListed(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") + user);
    // UPDATE lets a restore move the identity sequences past the rows it brings back.
    runListed(db, QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO ") + user);
    runListed(db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public "
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO ") +
                      user);
    runListed(db,
              QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO ") +
                  user);
    return true;
}

std::optional<Notice> DatabaseStep::namesRefusal() const
{
    // The data-link file holds 8-bit characters only: a name it cannot carry would give a file that opens
    // nothing, so it is refused before anything is created.
    for (const QString& name : {m_in.database, m_in.user, m_in.server}) {
        if (!DataLink::canHold(name))
            return Notice::error(QStringLiteral("O nome \"%1\" tem caracteres que o ficheiro de ligação à base de "
                                                "dados não aceita.\nUse apenas letras, algarismos e sinais da Europa "
                                                "Ocidental.")
                                     .arg(name));
    }
    if (isReservedRoleName(m_in.user))
        return Notice::error(QStringLiteral("O nome \"%1\" está reservado pelo servidor SQL e não pode ser o "
                                            "utilizador da base de dados.\nPor favor escolha outro nome.")
                                 .arg(m_in.user));
    return std::nullopt;
}

bool DatabaseStep::CreateDatabase()
{
    m_errors.clear();
    m_refusal.reset();
    m_position = 0;
    if (const std::optional<Notice> refused = namesRefusal()) {
        m_refusal = refused;
        return false;
    }
    const int batches = m_script.CountScriptBatches(scriptPath);
    if (batches < 0)
        return false;
    m_maximum = batches + 3;
    step();

    Db csy;
    try {
        csy = Db::open(serverParams(m_in.server, QStringLiteral("postgres"), m_in.admin, m_in.adminPassword), m_csy);
    } catch (const DbError&) {
        close();
        m_refusal = Notice::error(
            QStringLiteral("Erro na ligação ao servidor!\nPor favor verifique os dados e tente de novo."));
        return false;
    }
    step();

    Db csa;
    try {
        const bool exists =
            csy.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {m_in.database}).isValid();
        if (!exists)
            csy.exec(QStringLiteral("CREATE DATABASE ") + csy.quoteName(m_in.database));
        // Waits stay short for every session, also those of tools: a deadlock is looked for after a moment and
        // a row another workstation keeps locked fails the statement after a while, as the program's own
        // connections ask.
        runListed(csy, QStringLiteral("ALTER DATABASE %1 SET deadlock_timeout = '%2ms'")
                           .arg(csy.quoteName(m_in.database))
                           .arg(DeadlockTimeoutMs));
        runListed(csy, QStringLiteral("ALTER DATABASE %1 SET lock_timeout = '%2ms'")
                           .arg(csy.quoteName(m_in.database))
                           .arg(LockTimeoutMs));
        csa = Db::open(serverParams(m_in.server, m_in.database, m_in.admin, m_in.adminPassword), m_csa);
    } catch (const DbError&) {
        close();
        m_refusal =
            Notice{Notice::Kind::Plain,
                   QStringLiteral("Erro na criação da base de dados!\nPor favor verifique os dados e tente de novo."),
                   QString()};
        return false;
    }
    Db::remove(m_csy);
    step();

    // The administrator needs no login of its own: it owns everything it creates.
    const bool loginMade = m_in.user != m_in.admin && addLogin(csa);

    while (m_script.ReadNextBatch()) {
        step();
        try {
            execBatch(csa, m_script.batch());
        } catch (const DbError& e) {
            m_errors << firstLine(e.message());
        }
    }
    m_script.CloseScript();

    // The program adds columns to produtos at start-up, which only the table's owner may do.
    if (loginMade && csa.scalar(QStringLiteral("SELECT to_regclass('produtos') IS NOT NULL")).toBool())
        runListed(csa, QStringLiteral("ALTER TABLE produtos OWNER TO ") + csa.quoteName(m_in.user));

    close();
    return true;
}

QString DatabaseStep::initString() const
{
    if (isDomainUser(m_in.user))
        return DataLink::postgresIntegratedInitString(m_in.database, m_in.server);
    return DataLink::postgresInitString(m_in.user, m_in.database, m_in.server);
}

bool DatabaseStep::WriteDataLink(const QString& udlPath, QString* error) const
{
    if (!DataLink::write(udlPath, initString(), error))
        return false;
    if (isDomainUser(m_in.user) || m_in.password.isEmpty())
        return true;
    return StorePassword(m_in.server, m_in.database, m_in.user, m_in.password, error);
}

bool DatabaseStep::StorePassword(const QString& server, const QString& database, const QString& user,
                                 const QString& password, QString* error)
{
    const ConnectionParams p = serverParams(server, database, user, QString());
    // libpq looks a connection through its own default socket folder (also the one an empty host reaches) up
    // under "localhost", and any other server as it was given: a host name, an address or a socket folder.
    const QString host =
        p.host.isEmpty() || p.host == QLatin1String(LibpqSocketFolder) ? QStringLiteral("localhost") : p.host;
    const QString port = p.port > 0 ? QString::number(p.port) : QString();
    return PasswordFile::store(PasswordFile::path(), host, port, database, user, password, error);
}
