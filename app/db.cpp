#include "app/db.h"

#include "app/datalink.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QTimeZone>

DbError::DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

ConnectionParams ConnectionParams::fromInitString(const QString& initString)
{
    const auto f = DataLink::parse(initString);
    ConnectionParams p;
    p.database = DataLink::value(f, QStringLiteral("Initial Catalog"));
    p.user = DataLink::value(f, QStringLiteral("User ID"));
    p.password = DataLink::value(f, QStringLiteral("Password"));
    QString source = DataLink::value(f, QStringLiteral("Data Source")).trimmed();
    if (!source.startsWith(u'/')) {
        const int colon = source.lastIndexOf(u':');
        if (colon > 0) {
            bool ok = false;
            const int port = source.mid(colon + 1).toInt(&ok);
            if (ok) {
                p.port = port;
                source = source.left(colon);
            }
        }
        if (source == QLatin1String("(local)") || source == QLatin1String("."))
            source.clear();
    }
    p.host = source;
    return p;
}

static QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

Db Db::open(const ConnectionParams& params, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw DbError(QStringLiteral("O controlador PostgreSQL do Qt não está instalado."));
    if (db.isOpen())
        db.close();
    db.setHostName(params.host);
    if (params.port > 0)
        db.setPort(params.port);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    // QPSQL sends moments as UTC: the session must convert them to the client's zone.
    QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    zone.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_/+-]")));
    QString opts = QStringLiteral("connect_timeout=%1").arg(params.timeoutSeconds);
    if (!zone.isEmpty())
        opts += QStringLiteral(";options='-c TimeZone=%1'").arg(zone);
    db.setConnectOptions(opts);
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open())
        throw DbError(errorText(db.lastError()));
    return Db(connectionName);
}

Db Db::openDataLink(const QString& udlPath, const QString& connectionName)
{
    QString err;
    auto init = DataLink::readInitString(udlPath, &err);
    if (!init)
        throw DbError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(udlPath, err));
    return open(ConnectionParams::fromInitString(*init), connectionName);
}

void Db::remove(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool Db::isValid() const { return !m_name.isEmpty() && QSqlDatabase::contains(m_name); }
bool Db::isOpen() const { return isValid() && database().isOpen(); }
QSqlDatabase Db::database() const { return QSqlDatabase::database(m_name, false); }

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
    QSqlDatabase db = database();
    if (!db.isValid())
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    if (!db.isOpen() && !db.open())
        throw DbError(errorText(db.lastError()));
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(errorText(q.lastError()));
        return q;
    }
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()));
    for (const QVariant& p : params)
        q.addBindValue(toSql(p));
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
    return q;
}

int Db::exec(const QString& sql, const QVariantList& params) const { return query(sql, params).numRowsAffected(); }

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = query(sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

QList<QSqlRecord> Db::rows(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = query(sql, params);
    QList<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    return out;
}

void Db::begin() const
{
    if (!database().transaction())
        throw DbError(errorText(database().lastError()));
}

void Db::commit() const
{
    if (!database().commit())
        throw DbError(errorText(database().lastError()));
}

void Db::rollback() const { database().rollback(); }

bool Db::tableHasColumn(const QString& table, const QString& column) const
{
    return query(QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                                "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)"),
                 {table, column})
        .next();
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

Transaction::Transaction(const Db& db) : m_db(db) { m_db.begin(); }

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

int nextDocumentNumber(const Db& db, const QString& doc)
{
    static const QStringList known = {QStringLiteral("TK"), QStringLiteral("VD"), QStringLiteral("FA"),
                                      QStringLiteral("NC"), QStringLiteral("RC"), QStringLiteral("CF"),
                                      QStringLiteral("GF"), QStringLiteral("DF")};
    const QString col = doc.toLower();
    bool ok = false;
    for (const QString& k : known)
        ok = ok || k.toLower() == col;
    if (!ok)
        throw DbError(QStringLiteral("Tipo de documento desconhecido: %1").arg(doc));
    const QString take = QStringLiteral("UPDATE numdoc SET %1 = COALESCE(%1, 0) + 1 RETURNING %1").arg(col);
    QSqlQuery q = db.query(take);
    if (!q.next()) {
        // A table emptied by hand gets its row back, every number at 0; the lock keeps a second till from
        // adding another row meanwhile.
        db.exec(QStringLiteral("LOCK TABLE numdoc IN SHARE ROW EXCLUSIVE MODE"));
        db.exec(QStringLiteral("INSERT INTO numdoc (VD, TK, FA, CF, NC, RC, GF, DF) SELECT 0, 0, 0, 0, 0, 0, 0, 0 "
                               "WHERE NOT EXISTS (SELECT 1 FROM numdoc)"));
        q = db.query(take);
        if (!q.next())
            throw DbError(QStringLiteral("A tabela numdoc não tem registo."));
    }
    return q.value(0).toInt();
}
