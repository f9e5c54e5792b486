/*
 * Turns libpq's text for a failed connection into a Refusal and a Portuguese explanation of what
 * to check. read tries the cases in a fixed order: PgBouncer's own phrases, then the Readings
 * table, then libpq messages that quote a name, the password-file case, and socket and network
 * errors. The first case that matches wins, and text that matches none leaves Other with an empty
 * explanation. where and portOf render the ConnectionParams' servers into the messages, and filled
 * puts the connection's values into a table entry's placeholders. serverText and the two pooler
 * functions build text for callers that have already settled on the case.
 */
#include "app/connectionfailure.h"

#include "app/db.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

// Gives capture group 1 of pattern in the libpq text, or an empty string when there is no match;
// read calls it only after the same pattern has matched.
QString quoted(const QString& libpqError, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch m = pattern.match(libpqError);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The port libpq connects a server to.
int portOf(const ConnectionParams& p, const ConnectionParams::Server& s)
{
    // A server's own port wins. Otherwise the fallback is libpq's default port, else 5432; e.g. a
    // Data Source of "srvA,srvB" names no port and shows libpq's default for both.
    return s.port > 0 ? s.port : p.effectivePort();
}

// Where the link went, as the user wrote it: the host, or libpq's own socket folder, and the port; each server of
// a list.
QString where(const ConnectionParams& p)
{
    // An empty host is shown as passwordFileHost(), that is "localhost".
    QStringList each;
    for (const ConnectionParams::Server& s : p.servers())
        each << QStringLiteral("\"%1\", porta %2")
                    .arg(s.host.isEmpty() ? s.passwordFileHost() : s.host)
                    .arg(portOf(p, s));
    // E.g. "srvA:5432,srvB:5433" gives "\"srvA\", porta 5432 ou \"srvB\", porta 5433".
    return each.join(QStringLiteral(" ou "));
}

} // namespace

// Keeps each line that is not blank and does not begin with whitespace, trimmed; an indented hint
// and the empty piece after a trailing newline are both dropped.
QString ConnectionFailure::serverText(const QString& libpqError)
{
    QStringList lines;
    for (const QString& line : libpqError.split(u'\n'))
        if (!line.trimmed().isEmpty() && !line.front().isSpace())
            lines << line.trimmed();
    return lines.join(u'\n');
}

// read calls this with 0 and gets the pooler-report wording; a positive wait names the seconds the
// first statement went unanswered.
QString ConnectionFailure::poolerCannotReachServer(const ConnectionParams& p, int waitedSeconds)
{
    // Any waitedSeconds of 0 or less takes the second wording, which has no %2 to fill.
    const QString what =
        waitedSeconds > 0
            ? QStringLiteral("A ligação a %1 abriu, mas em %2 s não veio resposta: o agrupador de ligações (PgBouncer) "
                             "que ali atende não conseguiu chegar ao servidor de base de dados para este posto.")
                  .arg(where(p))
                  .arg(waitedSeconds)
            : QStringLiteral("O agrupador de ligações (PgBouncer) em %1 não conseguiu chegar ao servidor de base de "
                             "dados.")
                  .arg(where(p));
    // The advice is the same for both wordings, so it is appended once after the choice.
    return what + QStringLiteral(
                      " Verifique se o servidor de base de dados está a correr e se admite o agrupador (o registo do "
                      "agrupador diz porquê: a linha [databases] do pgbouncer.ini, as passwords do userlist.txt, o "
                      "pg_hba.conf do servidor), e se o default_pool_size do agrupador chega para as ligações de todos "
                      "os postos. Depois de uma falha, o agrupador só volta a tentar ao fim de server_login_retry "
                      "segundos.");
}

// %1 takes where(p), listing every server of the list, and %2 takes the wait in seconds.
QString ConnectionFailure::poolerHasNoSessionLeft(const ConnectionParams& p, int waitedSeconds)
{
    return QStringLiteral(
               "O agrupador de ligações (PgBouncer) em %1 deu a este posto uma sessão do servidor de base de "
               "dados, mas em %2 s não lhe deu a segunda, que o arranque usa por um momento para ver se "
               "cada ligação fica com a sua: todas as sessões que o agrupador pode abrir estão ocupadas. "
               "Aumente o default_pool_size do pgbouncer.ini para que chegue para as ligações de todos os "
               "postos, mais uma no arranque de cada um (e o max_connections do servidor para as do "
               "agrupador).")
        .arg(where(p))
        .arg(waitedSeconds);
}

namespace {

using Refusal = ConnectionFailure::Refusal;

// A refusal told by its words (any of them) in libpq's text, or by the system's reason for a failed socket, and what
// the user is told of it: {where}, {user}, {database} and {passwords} stand for the connection's own. Searched in
// this order.
struct Reading
{
    // Phrases searched case-insensitively anywhere in libpq's text; any one of them selects the
    // entry.
    std::initializer_list<const char*> words;
    // The category read reports when this entry is the first to match.
    Refusal refusal;
    // UTF-8 text with {where}, {user}, {database} and {passwords} placeholders, filled by
    // filled().
    const char* explanation;
    // An errno whose strerror text also selects the entry; 0 means none. It is tested before the
    // words.
    int systemError = 0;
};

// The first matching entry wins, so order decides overlaps. A password refusal at one address
// outranks a missing pg_hba rule at another, and ClosedAtOnce, being last, yields to any specific
// refusal in the same text. Both pg_hba entries give NoRule but explain different causes.
const Reading Readings[] = {
    {{"no more connections allowed"}, // PgBouncer's max_client_conn
     Refusal::TooManyConnections,
     "O agrupador de ligações (PgBouncer) em {where} não aceita mais ligações. Aumente o max_client_conn do "
     "pgbouncer.ini para as ligações de todos os postos, e veja se há programas com ligações esquecidas."},
    {{"too many clients already", "remaining connection slots are reserved", "too many connections for"},
     Refusal::TooManyConnections,
     "O servidor de base de dados em {where} não aceita mais ligações. Verifique o max_connections do postgresql.conf "
     "e o limite de ligações (CONNECTION LIMIT) do utilizador \"{user}\" e da base de dados \"{database}\", que têm de "
     "chegar para as ligações de todos os postos, e se há programas com ligações esquecidas."},
    {{"the database system is starting up", "the database system is shutting down",
      "the database system is in recovery mode", "the database system is not yet accepting",
      "the database system is not accepting"},
     Refusal::ServerNotReady,
     "O servidor de base de dados em {where} está a arrancar, a parar ou a recuperar de uma paragem, e ainda não "
     "aceita ligações. Tente de novo dentro de momentos; se isto se repetir, veja o registo do servidor e se o disco "
     "do servidor tem espaço livre: com o disco cheio, o servidor não consegue recuperar."},
    {{"is not permitted to log in"},
     Refusal::LoginNotAllowed,
     "O utilizador \"{user}\" existe no servidor, mas não tem permissão para entrar. Dê-lha como administrador do "
     "servidor (ALTER ROLE ... LOGIN)."},
    {{"permission denied for database"},
     Refusal::NoConnectRight,
     "O utilizador \"{user}\" não tem permissão para se ligar à base de dados \"{database}\". Dê-lha como "
     "administrador do servidor (GRANT CONNECT ON DATABASE ...)."},
    {{"is not currently accepting connections"},
     Refusal::DatabaseClosed,
     "A base de dados \"{database}\" está fechada a novas ligações no servidor. Abra-a como administrador do servidor "
     "(ALTER DATABASE ... ALLOW_CONNECTIONS true)."},
    {{"no such database"}, // PgBouncer: no line of [databases] leads there
     Refusal::NoDatabase,
     "O agrupador de ligações (PgBouncer) em {where} não conhece a base de dados \"{database}\". Acrescente-a à secção "
     "[databases] do pgbouncer.ini (ou uma linha \"*\" que leve ao servidor), e verifique a base de dados (\"Initial "
     "Catalog\") no ficheiro de ligação."},
    {{"Peer authentication failed"},
     Refusal::PeerRule,
     "Pelo socket local, o servidor só admite o utilizador \"{user}\" a quem entrou no sistema com esse mesmo nome "
     "(regra \"peer\" do pg_hba.conf, como o Debian o instala). Indique como servidor (\"Data Source\") o endereço do "
     "servidor, por exemplo localhost, onde ele pede a password, ou admita este utilizador por password no "
     "pg_hba.conf."},
    {{"password authentication failed", "SASL authentication failed"}, // the server, PgBouncer
     Refusal::PasswordRefused,
     "O servidor recusou a password do utilizador \"{user}\". Verifique a password desse utilizador no ficheiro de "
     "passwords \"{passwords}\"."},
    {{"no pg_hba.conf entry"},
     Refusal::NoRule,
     "O pg_hba.conf do servidor não tem nenhuma regra que admita o utilizador \"{user}\" na base de dados "
     "\"{database}\" a partir deste posto. Acrescente-lhe uma."},
    {{"pg_hba.conf rejects connection"},
     Refusal::NoRule,
     "O pg_hba.conf do servidor tem uma regra que recusa o utilizador \"{user}\" na base de dados \"{database}\" a "
     "partir deste posto (reject). Altere-a, ou ponha acima dela uma que o admita."},
    // libpq's own, for a link that asks for a server taking writes (target_session_attrs) and met a standby.
    {{"session is read-only", "server is in hot standby mode"},
     Refusal::ReadOnly,
     "Em {where} não atende nenhum servidor de base de dados que aceite gravações: o que atende só aceita leituras (um "
     "servidor de reserva, enquanto o principal não responde, ou um servidor posto só para leitura), e esta ligação "
     "pede um que as aceite (target_session_attrs). Verifique se o servidor principal está a funcionar e se está na "
     "lista de servidores (\"Data Source\") do ficheiro de ligação."},
    {{"received invalid response to SSL negotiation", "expected authentication request from server"},
     Refusal::NotAServer,
     "O que atende em {where} não é um servidor de base de dados PostgreSQL nem um agrupador de ligações. Verifique "
     "o servidor e a porta (\"Data Source\") no ficheiro de ligação."},
    {{"server closed the connection unexpectedly"},
     Refusal::ClosedAtOnce,
     "A ligação a {where} foi fechada do outro lado antes de vir resposta: o servidor de base de dados ou o agrupador "
     "de ligações terminou-a (o seu registo diz porquê), ou o que ali atende não é um deles. Verifique se o servidor "
     "está a funcionar, e o servidor e a porta (\"Data Source\") no ficheiro de ligação.",
     ECONNRESET},
};

// The explanation with the connection's own in its places, each put in once: a name that reads like a place stays.
QString filled(const char* explanation, const QHash<QString, QString>& values)
{
    // Placeholders are lowercase ASCII names in braces; compiled once for every call.
    static const QRegularExpression place(QStringLiteral("\\{([a-z]+)\\}"));
    const QString text = QString::fromUtf8(explanation);
    QString out;
    qsizetype from = 0;
    // Walks the matches left to right, copying the text between them, so a value that itself
    // contains "{user}" is never expanded again.
    for (QRegularExpressionMatchIterator it = place.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The literal run between the end of the previous placeholder and the start of this one.
        out += QStringView(text).sliced(from, m.capturedStart() - from);
        // An unknown name keeps its own "{name}" text instead of becoming empty.
        out += values.value(m.captured(1), m.captured(0));
        // The next literal run starts just past the closing brace.
        from = m.capturedEnd();
    }
    // Appends the tail; with no placeholders, from stays 0 and the whole text is returned.
    return out + QStringView(text).sliced(from);
}

} // namespace

// Each branch sets refusal and explanation together, and only one branch runs, in the order
// written.
ConnectionFailure ConnectionFailure::read(const QString& e, const ConnectionParams& p)
{
    // libpq tries each address of a host in turn and lists every failure: what the server itself said, where any
    // attempt reached it, matters more than an address that did not answer. libpq's own words are in English
    // (Debian ships no Portuguese catalogue for it), the server's too until it knows the login.
    const auto has = [&e](const char* text) { return e.contains(QLatin1String(text), Qt::CaseInsensitive); };
    // The system's reason for a failed socket comes in the system's language, as this process reads it.
    const auto hasSystemError = [&e](int code) { return e.contains(QString::fromLocal8Bit(std::strerror(code))); };
    // Computed once because both the socket branch and the TCP branch below use it; either the
    // localized system text or libpq's English phrase counts.
    const bool refused = hasSystemError(ECONNREFUSED) || has("Connection refused");
    // An empty user leaves libpq to pick the login itself, so the messages name it generically.
    const QString user = p.user.isEmpty() ? QStringLiteral("(utilizador do sistema)") : p.user;
    // PGPASSFILE, else .pgpass in the home folder; it is shown in messages and checked on disk in
    // the password branch.
    const QString passwords = ConnectionParams::passwordFile();
    // Compiled once per process; group 1 is the quoted name passed to quoted().
    static const QRegularExpression database(QStringLiteral("database \"(.*)\" does not exist"));
    static const QRegularExpression role(QStringLiteral("role \"(.*)\" does not exist"));
    static const QRegularExpression host(QStringLiteral("could not translate host name \"(.*)\" to"));
    static const QRegularExpression socket(QStringLiteral("on socket \"([^\"]*)\" failed"));
    // Scans Readings in order, and within an entry tests the system error before the words,
    // returning the first hit or null.
    const auto reading = [&]() -> const Reading* {
        for (const Reading& r : Readings) {
            if (r.systemError && hasSystemError(r.systemError))
                return &r;
            for (const char* words : r.words)
                if (has(words))
                    return &r;
        }
        return nullptr;
    };
    // Starts as Other with an empty explanation, which is what is returned when no branch matches.
    ConnectionFailure f;
    // PgBouncer's words: it has tried the server and failed, or waited for a server session in vain.
    if (has("server login has been failing") || has("query_wait_timeout") ||
        has("pgbouncer cannot connect to server")) {
        // Tested before the table, so a pooler report that also carries a server's refusal words
        // is read as the pooler's.
        f.refusal = Refusal::PoolerCannotReachServer;
        // 0 selects the wording for the pooler's own report rather than a timed wait.
        f.explanation = poolerCannotReachServer(p, 0);
    } else if (const Reading* r = reading()) {
        f.refusal = r->refusal;
        // Every placeholder gets a value here, so no "{name}" text survives in the table's
        // explanations.
        f.explanation = filled(r->explanation, {{QStringLiteral("where"), where(p)},
                                                {QStringLiteral("user"), user},
                                                {QStringLiteral("database"), p.database},
                                                {QStringLiteral("passwords"), passwords}});
    } else if (database.match(e).hasMatch()) {
        // Tested after the table, so PgBouncer's "no such database" entry has already claimed its
        // case.
        f.refusal = Refusal::NoDatabase;
        // E.g. database "stock" does not exist puts stock into %1.
        f.explanation = QStringLiteral("O servidor não tem a base de dados \"%1\". Verifique o nome da base de dados "
                                       "(\"Initial Catalog\") no ficheiro de ligação.")
                            .arg(quoted(e, database));
    } else if (role.match(e).hasMatch()) {
        // Same shape as the database case, for a login name the server does not know.
        f.refusal = Refusal::NoLogin;
        f.explanation = QStringLiteral("O servidor não tem o utilizador \"%1\". Verifique o utilizador (\"User ID\") "
                                       "no ficheiro de ligação.")
                            .arg(quoted(e, role));
    } else if (has("no password supplied")) {
        // libpq says no more than that: whether its password file was there, and why it passed it over, is looked
        // at here as libpq looks at it.
        const QFileInfo file(passwords);
        // Any group or other bit makes the file count as ignored; e.g. mode 0640 sets ReadGroup
        // and leads to PasswordFileIgnored.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // libpq looks each server of a list up on a line of its own.
        QStringList servers;
        // One line per server, host as the password file would name it, so the advice lists
        // exactly what the file must match.
        for (const ConnectionParams::Server& s : p.servers())
            servers << QStringLiteral("servidor \"%1\", porta %2").arg(s.passwordFileHost()).arg(portOf(p, s));
        // Chooses singular or plural wording for one server or a list.
        const bool list = servers.size() > 1;
        // E.g. two servers give "servidor \"srvA\", porta 5432 e servidor \"srvB\", porta 5433,
        // base de dados \"stock\", utilizador \"app\"".
        const QString connection = QStringLiteral("%1, base de dados \"%2\", utilizador \"%3\"")
                                       .arg(servers.join(QStringLiteral(" e ")), p.database, user);
        // No file at all: the advice is to create it with the lines for this connection.
        if (!file.exists()) {
            f.refusal = Refusal::NoPassword;
            f.explanation =
                QStringLiteral("O servidor pede a password do utilizador \"%1\", mas não existe o ficheiro "
                               "de passwords \"%2\". Crie-o, legível só pelo seu dono (chmod 600), com %3 "
                               "desta ligação: %4.")
                    .arg(user, passwords,
                         list ? QStringLiteral("uma linha para cada servidor") : QStringLiteral("a linha"), connection);
        } else if (!file.isFile() || (file.permissions() & others)) {
            // A path that exists but is not a regular file also takes this branch.
            f.refusal = Refusal::PasswordFileIgnored;
            f.explanation =
                QStringLiteral("O servidor pede a password do utilizador \"%1\", mas o ficheiro de passwords "
                               "\"%2\" foi ignorado porque outros utilizadores do sistema o podem ler. "
                               "Torne-o legível só pelo seu dono (chmod 600 \"%2\").")
                    .arg(user, passwords);
        } else {
            // The file is there and private, so the advice points to its missing line for this
            // connection.
            f.refusal = Refusal::NoPassword;
            f.explanation =
                QStringLiteral("O servidor pede a password do utilizador \"%1\", mas o ficheiro de passwords "
                               "\"%2\" %3 para esta ligação: %4.")
                    .arg(user, passwords,
                         list ? QStringLiteral("não tem a linha de cada um dos servidores")
                              : QStringLiteral("não tem nenhuma linha"),
                         connection);
        }
    } else if (host.match(e).hasMatch()) {
        // DNS failed for a host of the list; quoted gives the name libpq tried.
        f.refusal = Refusal::UnknownHost;
        f.explanation = QStringLiteral("O nome do servidor \"%1\" não é conhecido. Verifique o servidor (\"Data "
                                       "Source\") no ficheiro de ligação e a resolução de nomes da rede.")
                            .arg(quoted(e, host));
    } else if (socket.match(e).hasMatch() && hasSystemError(EACCES)) {
        // Both conditions are needed: the socket wording ties it to a Unix socket and EACCES to
        // permissions.
        f.refusal = Refusal::SocketDenied;
        f.explanation = QStringLiteral("Este utilizador do sistema não pode usar o socket \"%1\" do servidor. "
                                       "Verifique as permissões do socket e da sua pasta (unix_socket_permissions e "
                                       "unix_socket_directories no postgresql.conf), ou indique como servidor (\"Data "
                                       "Source\") o endereço do servidor.")
                            .arg(quoted(e, socket));
    } else if (socket.match(e).hasMatch() && (hasSystemError(ENOENT) || refused)) {
        // Tested before plain refused, so a refused Unix socket is reported as a missing socket
        // rather than a port.
        f.refusal = Refusal::NoSocket;
        f.explanation = QStringLiteral("Não há nenhum servidor de base de dados no socket \"%1\". Verifique se o "
                                       "servidor está a correr neste computador e se a pasta e a porta do servidor "
                                       "(\"Data Source\") no ficheiro de ligação são as dele.")
                            .arg(quoted(e, socket));
    } else if (refused) {
        // TCP refusal at any listed server; the message names all of them.
        f.refusal = Refusal::PortRefused;
        f.explanation = QStringLiteral("Nenhum servidor de base de dados atende em %1. Verifique se o servidor está "
                                       "a correr e aceita ligações nessa porta (listen_addresses e port no "
                                       "postgresql.conf), e o servidor (\"Data Source\") no ficheiro de ligação.")
                            .arg(where(p));
    } else if (hasSystemError(EHOSTUNREACH) || hasSystemError(ENETUNREACH) || hasSystemError(ETIMEDOUT) ||
               has("No route to host") || has("Network is unreachable")) {
        // ETIMEDOUT is counted here, so a system connect timeout reads as unreachable and not as
        // NoAnswer.
        f.refusal = Refusal::Unreachable;
        f.explanation =
            QStringLiteral("Este posto não consegue chegar a %1 pela rede. Verifique a ligação deste posto à "
                           "rede (cabo, rede sem fios, endereço), se o computador do servidor está ligado e "
                           "na mesma rede e se nenhuma firewall o bloqueia, e o servidor (\"Data Source\") "
                           "no ficheiro de ligação.")
                .arg(where(p));
    } else if (has("timeout expired")) { // libpq's own connect_timeout
        // Last of the cases; the seconds shown are timeoutSeconds, the value connectOptions passes
        // as connect_timeout.
        f.refusal = Refusal::NoAnswer;
        f.explanation =
            QStringLiteral("A ligação a %1 ficou %2 s sem resposta: o endereço não responde (um computador "
                           "desligado, uma firewall que retém as ligações), ou algo a aceitou e ficou calado "
                           "(um servidor de base de dados parado a meio, um serviço que não é o dele). "
                           "Verifique se o servidor de base de dados está a correr e responde nessa porta, "
                           "se nenhuma firewall no caminho retém as ligações, e o servidor (\"Data "
                           "Source\") no ficheiro de ligação.")
                .arg(where(p))
                .arg(p.timeoutSeconds);
    }
    // Returned as Other with an empty explanation when no case matched.
    return f;
}
