#include "app/db.h"

#include "app/datalink.h"

#include <QDir>
#include <QTimeZone>

#include <libpq-fe.h>

namespace {
// Where Debian's libpq looks for the server's socket when it is given no host.
constexpr const char* LibpqSocketFolder = "/var/run/postgresql";

// libpq's default for one of its connection options (its environment variable, else its own default).
QString libpqDefault(const char* keyword)
{
    QString value;
    PQconninfoOption* options = PQconndefaults();
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromLocal8Bit(o->val);
    PQconninfoFree(options);
    return value;
}
} // namespace

namespace {

// One server of a "Data Source": its host and its port (-1 when it names none).
void splitServer(const QString& text, QString* host, int* port)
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
    // The server's own names for itself, in any case: the wizard's server field is in capitals.
    if (source.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || source == QLatin1String("."))
        source.clear();
    *host = source;
}

} // namespace

void ConnectionParams::setDataSource(const QString& source)
{
    // libpq takes a list of hosts and one port for all or one each: the ports as the list gives them.
    QStringList hosts;
    QList<int> given;
    for (const QString& server : source.split(u',')) {
        QString h;
        int p = -1;
        splitServer(server, &h, &p);
        hosts << h;
        given << p;
    }
    host = hosts.join(u',');
    ports.clear();
    port = given.first();
    if (given.count(port) == given.size())
        return;
    port = -1;
    const int fallback = effectivePort();
    for (const int p : given)
        ports << (p > 0 ? p : fallback);
}

std::optional<QString> ConnectionParams::dataSourceRefusal(const QString& source)
{
    // libpq reads an empty name in a list as its own default socket: a server nobody meant.
    const QStringList servers = source.split(u',');
    if (servers.size() > 1)
        for (const QString& s : servers)
            if (s.trimmed().isEmpty())
                return QStringLiteral("A lista de servidores \"%1\" tem um servidor sem nome. Separe os servidores "
                                      "por uma vírgula, cada um com a sua porta se for preciso (por exemplo "
                                      "\"srvA:5432,srvB:5432\").")
                    .arg(source);
    return std::nullopt;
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
    p.setDataSource(source);
    return p;
}

QString ConnectionParams::connectOptions() const
{
    QString options =
        QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;keepalives_count=%4")
            .arg(timeoutSeconds)
            .arg(KeepAliveIdleSeconds)
            .arg(KeepAliveIntervalSeconds)
            .arg(KeepAliveCount);
    // The driver takes one port: a list's go as libpq's option.
    if (!ports.isEmpty()) {
        QStringList each;
        for (const int p : ports)
            each << QString::number(p);
        options += QStringLiteral(";port=") + each.join(u',');
    }
    if (!passfile.isEmpty()) {
        QString quoted = passfile;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options += QStringLiteral(";passfile='") + quoted + u'\'';
    }
    return options;
}

int ConnectionParams::effectivePort() const
{
    if (port > 0)
        return port;
    const int fallback = libpqDefault("port").toInt();
    return fallback > 0 ? fallback : 5432;
}

QList<ConnectionParams::Server> ConnectionParams::servers() const
{
    QList<Server> out;
    const QStringList hosts = (host.isEmpty() ? libpqDefault("host") : host).split(u',');
    for (qsizetype i = 0; i < hosts.size(); ++i)
        out << Server{hosts[i], i < ports.size() ? ports[i] : port};
    return out;
}

QString ConnectionParams::Server::passwordFileHost() const
{
    // libpq looks each host of a list up on its own, its default socket folder (or none) as "localhost".
    return host.isEmpty() || host == QLatin1String(LibpqSocketFolder) ? QStringLiteral("localhost") : host;
}

QString ConnectionParams::passwordFile()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir::home().filePath(QStringLiteral(".pgpass"));
}

QList<std::pair<QString, QString>> ConnectionParams::sessionSettings() const
{
    QList<std::pair<QString, QString>> settings = {
        {QStringLiteral("lock_timeout"), QString::number(lockTimeoutMs)},
        {QStringLiteral("idle_in_transaction_session_timeout"), QString::number(IdleInTransactionTimeoutMs)},
        // The day's sums and listings cross the JIT's cost threshold and would spend more compiling than running.
        {QStringLiteral("jit"), QStringLiteral("off")},
        // The server's side of the link probes too: a workstation whose computer lost its power is noticed, and its
        // session ended, within a minute, so that its station's next run takes over what it held.
        {QStringLiteral("tcp_keepalives_idle"), QString::number(KeepAliveIdleSeconds)},
        {QStringLiteral("tcp_keepalives_interval"), QString::number(KeepAliveIntervalSeconds)},
        {QStringLiteral("tcp_keepalives_count"), QString::number(KeepAliveCount)},
    };
    const int statement = qBound(0, statementTimeoutSeconds, MaxStatementTimeoutSeconds);
    if (statement > 0)
        settings.append({QStringLiteral("statement_timeout"), QString::number(qint64(statement) * 1000)});
    // QPSQL sends moments as UTC: the session must convert them to the client's zone.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty())
        settings.append({QStringLiteral("TimeZone"), zone});
    return settings;
}
