#include "app/dblink.h"

#include "app/connectionfailure.h"
#include "app/dbownlink.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <vector>

namespace DbLink {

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

OpenTransactions& openTransactions()
{
    static OpenTransactions s;
    return s;
}

PreparedStatements& preparedStatements()
{
    static PreparedStatements s;
    return s;
}

SessionSettings& sessionSettings()
{
    static SessionSettings s;
    return s;
}

std::atomic<quint64> g_roundTrips{0};

void applySessionSettings(QSqlDatabase& db)
{
    const SessionSettings::List settings = sessionSettings().get(db.connectionName());
    PGconn* link = pgconn(db);
    if (settings.isEmpty() || !link)
        return;
    QStringList calls;
    std::vector<QByteArray> values;
    for (const auto& [name, value] : settings) {
        calls << QStringLiteral("set_config($%1, $%2, false)").arg(values.size() + 1).arg(values.size() + 2);
        values.push_back(name.toUtf8());
        values.push_back(value.toUtf8());
    }
    const QByteArray sql = (QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "))).toUtf8();
    std::vector<const char*> params;
    for (const QByteArray& v : values)
        params.push_back(v.constData());
    ++g_roundTrips;
    PGresult* r = PQexecParams(link, sql.constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString why = QString::fromUtf8(primary ? primary : PQerrorMessage(link)).trimmed();
    PQclear(r);
    if (ok)
        return;
    // A session without its time-outs could hold other workstations' rows for ever: none rather than that one.
    db.close();
    throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("Não foi possível ligar ao servidor de base de dados."),
                  why);
}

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

// A read bounded by dates (a listing, a list of documents) is planned for its dates: a plan kept from a
// month's listing reads two years badly, and the planning costs little beside such a read.
bool planForValues(const QString& sql, const QVariantList& params)
{
    bool dated = false;
    for (const QVariant& p : params)
        dated = dated || p.userType() == QMetaType::QDate;
    if (!dated)
        return false;
    // A cursor's query is planned as that query would be.
    static const QRegularExpression cursor(QStringLiteral("^\\s*DECLARE\\s.*?\\sFOR\\s+"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = cursor.match(sql); m.hasMatch())
        return planForValues(sql.mid(m.capturedEnd()), params);
    const QString head = sql.trimmed().left(6);
    if (head.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        return true;
    // A WITH that writes (a sale's rows in one statement) is no read: prepared once, like any other write.
    static const QRegularExpression writes(QStringLiteral("\\b(INSERT|UPDATE|DELETE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return head.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive) && !writes.match(sql).hasMatch();
}

const QString LostSentence = QStringLiteral("Perdeu-se a ligação ao servidor de base de dados.");

QString lostCause(const QString& state, const QString& otherwise)
{
    // A full disk under the write-ahead log stops the whole server (PANIC); so can a lack of memory.
    if (state == QLatin1String("53100"))
        return QStringLiteral("O disco do servidor de base de dados está cheio: o servidor parou e a ligação "
                              "perdeu-se. Liberte espaço nesse disco; se o servidor não voltar a arrancar sozinho, "
                              "arranque-o.");
    if (state.startsWith(QLatin1String("53")))
        return QStringLiteral("O servidor de base de dados parou por falta de recursos (espaço em disco, memória) e a "
                              "ligação perdeu-se. O registo do servidor diz o que lhe falta.");
    // What every other session hears when one server process dies.
    if (state == QLatin1String("57P02"))
        return QStringLiteral("Perdeu-se a ligação ao servidor de base de dados: um processo do servidor parou de "
                              "repente (o registo do servidor diz porquê; um disco cheio é uma das causas) e o "
                              "servidor terminou as ligações de todos os postos para recuperar.");
    return otherwise;
}

DbError lostError(const QString& serverText, const QString& state)
{
    return DbError(DbError::Kind::ConnectionLost, lostCause(state, LostSentence), serverText, state);
}

namespace {

// The parameters the link was opened with, as the driver keeps them.
ConnectionParams linkParams(const QSqlDatabase& db)
{
    ConnectionParams p;
    p.host = db.hostName();
    p.port = db.port();
    p.database = db.databaseName();
    p.user = db.userName();
    p.password = db.password();
    static const QRegularExpression timeout(QStringLiteral("(?:^|;)\\s*connect_timeout=(\\d+)"));
    if (const QRegularExpressionMatch m = timeout.match(db.connectOptions()); m.hasMatch())
        p.timeoutSeconds = m.captured(1).toInt();
    // A list of hosts with a port each carries them among the options.
    static const QRegularExpression ports(QStringLiteral("(?:^|;)\\s*port=([\\d,]+)"));
    if (const QRegularExpressionMatch m = ports.match(db.connectOptions()); m.hasMatch())
        for (const QString& each : m.captured(1).split(u',', Qt::SkipEmptyParts))
            p.ports << each.toInt();
    return p;
}

} // namespace

// Closes and opens the connection again with the options it was given; throws when the server is still away.
void reopen(QSqlDatabase& db)
{
    // A transaction's statements run on the link it began on: on a new one they would each commit by themselves, the
    // rest of the operation lost with the old link. It stays lost until its owner ends it.
    if (openTransactions().contains(db.connectionName())) {
        openTransactions().markLost(db.connectionName());
        throw DbError::ofStatement(QSqlError(), true, true, false);
    }
    preparedStatements().forget(db.connectionName());
    db.close();
    try {
        // Asked first as a start asks, on a link of our own closed again before the driver's opens.
        if (db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
            askServer(linkParams(db));
        if (!db.open())
            throw openFailure(db);
        applySessionSettings(db);
    } catch (const DbError& e) {
        // In the middle of an operation that recorded nothing yet, the user hears that nothing was.
        if (!DbOperation::nothingRecorded())
            throw;
        QString sentence = e.message();
        if (!e.serverText().isEmpty())
            sentence.chop(e.serverText().size() + 1);
        throw DbError(e.kind(), sentence + QStringLiteral(" Nada foi gravado."), e.serverText(), e.sqlState());
    }
}

void readyLink(QSqlDatabase& db)
{
    if (broken(db) || openTransactions().lost(db.connectionName()))
        reopen(db);
}

DbError openFailure(const QSqlDatabase& db)
{
    return openFailure(db.lastError().databaseText(), errorText(db.lastError()), linkParams(db));
}

DbError openFailure(const QString& libpq, const QString& fallback, const ConnectionParams& p)
{
    const ConnectionFailure failure = ConnectionFailure::read(libpq, p);
    const QString server = ConnectionFailure::serverText(libpq);
    return DbError(DbError::Kind::ConnectionLost,
                   failure.explanation.isEmpty()
                       ? QStringLiteral("Não foi possível ligar ao servidor de base de dados.")
                       : failure.explanation,
                   server.isEmpty() ? fallback : server);
}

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

// Set while rows() reads: its query is read once, forward, without the driver keeping a second copy.
thread_local bool t_forwardOnly = false;

} // namespace DbLink
