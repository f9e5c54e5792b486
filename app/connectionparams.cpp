#include "app/db.h"

#include "app/datalink.h"

#include <QTimeZone>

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
    return QStringLiteral(
               "connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;keepalives_count=%4")
        .arg(timeoutSeconds)
        .arg(KeepAliveIdleSeconds)
        .arg(KeepAliveIntervalSeconds)
        .arg(KeepAliveCount);
}

QList<std::pair<QString, QString>> ConnectionParams::sessionSettings() const
{
    QList<std::pair<QString, QString>> settings = {
        {QStringLiteral("lock_timeout"), QString::number(lockTimeoutMs)},
        {QStringLiteral("idle_in_transaction_session_timeout"), QString::number(IdleInTransactionTimeoutMs)},
        // The day's sums and listings cross the JIT's cost threshold and would spend more compiling than running.
        {QStringLiteral("jit"), QStringLiteral("off")},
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
