#include "installer/databasestep.h"

#include "app/connectionfailure.h"
#include "app/datalink.h"
#include "app/wholefile.h"
#include "installer/passwordfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>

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

// A standby, or a server or login set to read only: it would refuse the database and every batch.
bool takesNoWrites(const Db& db)
{
    try {
        return db
            .scalar(QStringLiteral("SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on'"))
            .toBool();
    } catch (const DbError&) {
        return false; // the steps that write say what failed
    }
}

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
    p.setDataSource(server);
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

QString DatabaseInputs::trimmed(const QString& field)
{
    qsizetype b = 0, e = field.size();
    while (b < e && field[b].unicode() <= ' ')
        ++b;
    while (e > b && field[e - 1].unicode() <= ' ')
        --e;
    return field.mid(b, e - b);
}

QString DatabaseStep::ownerRoleName(const QString& database)
{
    // The server cuts names at 63 bytes: the database's part is cut so that the whole name stays as written.
    const QString suffix = QStringLiteral("_dono");
    QString base = database;
    while ((base + suffix).toUtf8().size() > 63)
        base.chop(1);
    return base + suffix;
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
    m_loginExisted = exists;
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

bool DatabaseStep::shareTables(const Db& db)
{
    // The start-up changes the shop's tables as the program grows, which only a table's owner and the schema's
    // creators may do. Handed to one login, they would go from the login before with every right its owner had: they
    // belong to a role of their own instead, and every login of the database is a member. All of them, so that no
    // update ever needs the server's administrator: each table with its indexes and identity sequences, any other
    // sequence or view, and the shop's own functions, which an update may replace. What an extension brought stays
    // the extension's.
    const QString owner = ownerRoleName(m_in.database);
    const QVariant canLogin = db.scalar(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?"), {owner});
    if (canLogin.toBool()) { // someone's login: its rights are not ours to share
        m_errors << QStringLiteral("O utilizador \"%1\" já existe no servidor: as tabelas não lhe foram entregues.")
                        .arg(owner);
        return false;
    }
    if (!canLogin.isValid()) {
        const qsizetype listed = m_errors.size();
        runListed(db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(db.quoteName(owner)));
        if (m_errors.size() > listed)
            return false;
    }
    const QString objects = QStringLiteral(
        "FROM (SELECT CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE' "
        "ELSE 'TABLE' END AS kind, quote_ident(c.relname) AS name, c.relowner AS owner, c.oid, "
        "'pg_class'::regclass AS catalog FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace "
        "AND c.relkind IN ('r', 'p', 'v', 'm', 'S') AND NOT EXISTS (SELECT 1 FROM pg_depend t WHERE t.classid = "
        "'pg_class'::regclass AND t.objid = c.oid AND t.deptype IN ('a', 'i')) "
        "UNION ALL SELECT 'FUNCTION', quote_ident(p.proname) || '(' || pg_get_function_identity_arguments(p.oid) || "
        "')', p.proowner, p.oid, 'pg_proc'::regclass FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace "
        "AND p.prokind = 'f') o JOIN pg_roles r ON r.oid = o.owner WHERE r.rolname <> ? AND NOT EXISTS (SELECT 1 "
        "FROM pg_depend e WHERE e.classid = o.catalog AND e.objid = o.oid AND e.deptype = 'e')");
    // A login an earlier installer or start-up handed one of them to keeps its rights as a member; a superuser
    // needs none.
    QStringList members = {m_in.user};
    for (const QSqlRecord& r : db.rows(
             QStringLiteral("SELECT DISTINCT r.rolname ") + objects + QStringLiteral(" AND NOT r.rolsuper"), {owner}))
        members << r.value(0).toString();
    members.removeDuplicates();
    for (const QString& member : members)
        if (member != owner)
            runListed(db, QStringLiteral("GRANT %1 TO %2").arg(db.quoteName(owner), db.quoteName(member)));
    // The tables the start-up makes are made as that role.
    runListed(db, QStringLiteral("GRANT CREATE ON SCHEMA public TO ") + db.quoteName(owner));
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT o.kind, o.name ") + objects, {owner}))
        runListed(db, QStringLiteral("ALTER %1 public.%2 OWNER TO %3")
                          .arg(r.value(0).toString(), r.value(1).toString(), db.quoteName(owner)));
    return true;
}

std::optional<Notice> DatabaseStep::namesRefusal() const
{
    // What the wizard's pages refuse, refused here too, for the command that runs without them.
    const std::pair<const QString*, const char*> required[] = {
        {&m_in.server, "Falta identificar o servidor SQL!"},
        {&m_in.admin, "Falta identificar o Administrador do sistema!"},
        {&m_in.database, "Falta definir o nome da base de dados!"},
        {&m_in.user, "Falta definir o nome do utilizador da base de dados!"},
    };
    for (const auto& [value, missing] : required)
        if (DatabaseInputs::trimmed(*value).isEmpty())
            return Notice::error(QString::fromUtf8(missing));
    // The data-link file holds 8-bit characters only: a name it cannot carry would give a file that opens
    // nothing, so it is refused before anything is created.
    for (const QString& name : {m_in.database, m_in.user, m_in.server}) {
        if (!DataLink::canHold(name))
            return Notice::error(QStringLiteral("O nome \"%1\" tem caracteres que o ficheiro de ligação à base de "
                                                "dados não aceita.\nUse apenas letras, algarismos e sinais da Europa "
                                                "Ocidental.")
                                     .arg(name));
    }
    if (const std::optional<QString> servers = ConnectionParams::dataSourceRefusal(m_in.server))
        return Notice::error(*servers);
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
    if (takesNoWrites(csy)) {
        close();
        m_refusal = Notice::error(
            QStringLiteral("O servidor SQL \"%1\" só aceita leituras: é um servidor de reserva, enquanto o principal "
                           "não responde, ou um servidor posto só para leitura.\nA base de dados só pode ser criada no "
                           "servidor principal: verifique se está a funcionar (numa lista de servidores, se é o "
                           "primeiro a atender, ou defina PGTARGETSESSIONATTRS=read-write) e tente de novo.")
                .arg(m_in.server));
        return false;
    }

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
    m_loginExisted = m_in.user == m_in.admin;
    const bool loginMade = !m_loginExisted && addLogin(csa);

    // On a database that holds the shop's tables already, the script runs as the role that owns them: the
    // administrator never writes into a table a login may have given a trigger, a rule or a default of its own.
    // On a new one it runs as the administrator, who alone may turn on the server's modules, and hands all over.
    const bool asOwner =
        loginMade &&
        csa.scalar(QStringLiteral("SELECT 1 FROM pg_class WHERE relnamespace = 'public'::regnamespace LIMIT 1"))
            .isValid();
    bool owning = false;
    if (asOwner && shareTables(csa)) {
        const qsizetype listed = m_errors.size();
        runListed(csa, QStringLiteral("SET ROLE ") + csa.quoteName(ownerRoleName(m_in.database)));
        owning = m_errors.size() == listed;
    }
    while (m_script.ReadNextBatch()) {
        step();
        try {
            execBatch(csa, m_script.batch());
        } catch (const DbError& e) {
            m_errors << firstLine(e.message());
        }
    }
    m_script.CloseScript();

    if (owning)
        runListed(csa, QStringLiteral("RESET ROLE"));
    else if (loginMade && !asOwner)
        shareTables(csa);

    close();
    return true;
}

QString DatabaseStep::initString() const
{
    if (isDomainUser(m_in.user))
        return DataLink::postgresIntegratedInitString(m_in.database, m_in.server);
    return DataLink::postgresInitString(m_in.user, m_in.database, m_in.server);
}

namespace {

// The password file's bytes with the login's password on a line for each server of `server`: libpq looks the
// password of each server of a list up on its own line.
QByteArray withServerPasswords(QByteArray bytes, const QString& server, const QString& database, const QString& user,
                               const QString& password)
{
    for (const ConnectionParams::Server& s : DatabaseStep::serverParams(server, database, user, QString()).servers()) {
        const QString port = s.port > 0 ? QString::number(s.port) : QString();
        bytes = PasswordFile::withPassword(bytes, s.passwordFileHost(), port, database, user, password);
    }
    return bytes;
}

QString unreadablePasswordFile(const QString& why)
{
    return QStringLiteral("Não foi possível ler o ficheiro de passwords \"%1\".\n%2").arg(PasswordFile::path(), why);
}

} // namespace

std::optional<QByteArray> DatabaseStep::passwordFileWith(QString* error) const
{
    if (isDomainUser(m_in.user) || m_in.password.isEmpty())
        return std::nullopt; // the server's own authentication, or none: no line of ours
    const std::optional<QByteArray> now = PasswordFile::read(PasswordFile::path(), error);
    if (!now)
        return std::nullopt;
    return withServerPasswords(*now, m_in.server, m_in.database, m_in.user, m_in.password);
}

bool DatabaseStep::writeLinkFiles(const QString& udlPath, QString* error) const
{
    QString why;
    const std::optional<QByteArray> passwords = passwordFileWith(&why);
    if (!passwords && !why.isEmpty()) {
        if (error)
            *error = unreadablePasswordFile(why);
        return false;
    }
    return writeFiles(udlPath, passwords, error);
}

bool DatabaseStep::writeFiles(const QString& udlPath, const std::optional<QByteArray>& passwords, QString* error) const
{
    // Both made beside their names first: a file refused, or one that cannot be written whole, leaves both as they
    // were. The password file then takes its name before the data-link file, so a data-link file never names a
    // login whose password is not there; its line is the one the server accepts.
    const QString passwordPath = PasswordFile::path();
    if (passwords)
        QDir().mkpath(QFileInfo(passwordPath).absolutePath());
    std::optional<WholeFile> passwordFile;
    if (passwords)
        passwordFile.emplace(passwordPath, WholeFile::Access::Secret);
    WholeFile link(udlPath);
    const QByteArray linkBytes = DataLink::encode(initString());
    const auto put = [](WholeFile& f, const QByteArray& bytes) {
        if (!f.isOpen())
            return f.errorString();
        if (f.file().write(bytes) != bytes.size())
            return f.writeError();
        return QString();
    };
    const QString asTheyWere =
        QStringLiteral("\nO ficheiro de ligação e o ficheiro de passwords ficaram como estavam.");
    QString why;
    if (passwordFile && !(why = put(*passwordFile, *passwords)).isEmpty()) {
        if (error)
            *error =
                QStringLiteral("Não foi possível gravar o ficheiro de passwords \"%1\".\n%2").arg(passwordPath, why) +
                asTheyWere;
        return false;
    }
    if (!(why = put(link, linkBytes)).isEmpty()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o ficheiro de ligação \"%1\".\n%2").arg(udlPath, why) +
                     asTheyWere;
        return false;
    }
    if (passwordFile && !passwordFile->commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o ficheiro de passwords \"%1\".\n%2")
                         .arg(passwordPath, passwordFile->errorString()) +
                     asTheyWere;
        return false;
    }
    if (!link.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o ficheiro de ligação \"%1\".\n%2\nO ficheiro de ligação "
                                    "ficou como estava; o ficheiro de passwords já tem a password de \"%3\", a que "
                                    "o servidor aceitou.")
                         .arg(udlPath, link.errorString(), m_in.user);
        return false;
    }
    return true;
}

bool DatabaseStep::WriteDataLink(const QString& udlPath, QString* error) const
{
    // The files are made in memory and tried first, as the program will read them: nothing is written until the
    // program's login is known to come in with them, and then each is written once.
    QString why;
    const std::optional<QByteArray> passwords = passwordFileWith(&why);
    std::optional<QString> refused;
    if (!passwords && !why.isEmpty())
        refused = unreadablePasswordFile(why);
    else
        refused = refusedLogin(udlPath, passwords);
    if (refused) {
        if (error)
            *error =
                *refused + QStringLiteral("\nO ficheiro de ligação e o ficheiro de passwords ficaram como estavam.");
        return false;
    }
    return writeFiles(udlPath, passwords, error);
}

std::optional<QString> DatabaseStep::refusedLogin(const QString& udlPath,
                                                  const std::optional<QByteArray>& passwords) const
{
    // As the program opens its database: the data-link file's bytes read back, the password from libpq's password
    // file as it will be, here a private copy of it in a folder of its own.
    const QString name = QStringLiteral("nerbix-check-%1").arg(++g_serial);
    std::optional<QString> refused;
    QTemporaryDir copy;
    try {
        ConnectionParams params =
            ConnectionParams::fromInitString(DataLink::decode(DataLink::encode(initString())).value_or(QString()));
        if (passwords) {
            params.passfile = copy.filePath(QStringLiteral("pgpass"));
            QString why;
            if (!copy.isValid() || !WholeFile::write(params.passfile, *passwords, &why, WholeFile::Access::Private))
                throw DbError(QStringLiteral("Não foi possível experimentar a password: %1")
                                  .arg(copy.isValid() ? why : copy.errorString()));
        }
        Db::open(params, name);
    } catch (const DbError& e) {
        QString why = e.message();
        if (e.kind() == DbError::Kind::ConnectionLost) {
            const ConnectionFailure failure =
                ConnectionFailure::read(e.serverText(), serverParams(m_in.server, m_in.database, m_in.user, QString()));
            // The login kept the password it had: the one typed now opens nothing.
            if (failure.refusal == ConnectionFailure::Refusal::PasswordRefused && m_loginExisted)
                why = QStringLiteral("O utilizador \"%1\" já existia no servidor com outra password: a que foi "
                                     "introduzida não é a dele. Introduza a password que ele já tem (a dos outros "
                                     "postos), ou mude-a no servidor.\n%2")
                          .arg(m_in.user, e.serverText());
        }
        refused = QStringLiteral("A base de dados ficou criada, mas a aplicação não consegue entrar nela com o "
                                 "ficheiro de ligação \"%1\".\n%2")
                      .arg(udlPath, why);
    }
    Db::remove(name);
    return refused;
}

bool DatabaseStep::StorePassword(const QString& server, const QString& database, const QString& user,
                                 const QString& password, QString* error)
{
    // Every server's line at once: the file is written whole once, with all of them or none.
    const std::optional<QByteArray> now = PasswordFile::read(PasswordFile::path(), error);
    return now && PasswordFile::write(PasswordFile::path(), withServerPasswords(*now, server, database, user, password),
                                      error);
}
