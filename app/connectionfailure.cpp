#include "app/connectionfailure.h"

#include "app/db.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace {

QString quoted(const QString& libpqError, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch m = pattern.match(libpqError);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString ConnectionFailure::serverText(const QString& libpqError)
{
    QStringList lines;
    for (const QString& line : libpqError.split(u'\n'))
        if (!line.trimmed().isEmpty() && !line.front().isSpace())
            lines << line.trimmed();
    return lines.join(u'\n');
}

QString ConnectionFailure::poolerCannotReachServer(const ConnectionParams& p, int waitedSeconds)
{
    const QString where =
        QStringLiteral("\"%1\", porta %2").arg(p.host.isEmpty() ? p.passwordFileHost() : p.host).arg(p.effectivePort());
    const QString what =
        waitedSeconds > 0
            ? QStringLiteral("A ligação a %1 abriu, mas em %2 s não veio resposta: o agrupador de ligações (PgBouncer) "
                             "que ali atende não conseguiu chegar ao servidor de base de dados para este posto.")
                  .arg(where)
                  .arg(waitedSeconds)
            : QStringLiteral("O agrupador de ligações (PgBouncer) em %1 não conseguiu chegar ao servidor de base de "
                             "dados.")
                  .arg(where);
    return what + QStringLiteral(
                      " Verifique se o servidor de base de dados está a correr e se admite o agrupador (o registo do "
                      "agrupador diz porquê: a linha [databases] do pgbouncer.ini, as passwords do userlist.txt, o "
                      "pg_hba.conf do servidor), e se o default_pool_size do agrupador chega para as ligações de todos "
                      "os postos. Depois de uma falha, o agrupador só volta a tentar ao fim de server_login_retry "
                      "segundos.");
}

ConnectionFailure ConnectionFailure::read(const QString& e, const ConnectionParams& p)
{
    // libpq tries each address of a host in turn and lists every failure: what the server itself said, where any
    // attempt reached it, matters more than an address that did not answer. libpq's own words are in English
    // (Debian ships no Portuguese catalogue for it), the server's too until it knows the login.
    const auto has = [&e](const char* text) { return e.contains(QLatin1String(text), Qt::CaseInsensitive); };
    // The system's reason for a failed socket comes in the system's language, as this process reads it.
    const auto hasSystemError = [&e](int code) { return e.contains(QString::fromLocal8Bit(std::strerror(code))); };
    const bool refused = hasSystemError(ECONNREFUSED) || has("Connection refused");
    const QString user = p.user.isEmpty() ? QStringLiteral("(utilizador do sistema)") : p.user;
    const QString passwords = ConnectionParams::passwordFile();
    static const QRegularExpression database(QStringLiteral("database \"(.*)\" does not exist"));
    static const QRegularExpression role(QStringLiteral("role \"(.*)\" does not exist"));
    static const QRegularExpression host(QStringLiteral("could not translate host name \"(.*)\" to"));
    static const QRegularExpression socket(QStringLiteral("on socket \"([^\"]*)\" failed"));
    ConnectionFailure f;
    // PgBouncer's words: it has tried the server and failed, or waited for a server session in vain.
    if (has("server login has been failing") || has("query_wait_timeout") ||
        has("pgbouncer cannot connect to server")) {
        f.refusal = Refusal::PoolerCannotReachServer;
        f.explanation = poolerCannotReachServer(p, 0);
    } else if (has("Peer authentication failed")) {
        f.refusal = Refusal::PeerRule;
        f.explanation = QStringLiteral("Pelo socket local, o servidor só admite o utilizador \"%1\" a quem entrou no "
                                       "sistema com esse mesmo nome (regra \"peer\" do pg_hba.conf, como o Debian o "
                                       "instala). Indique como servidor (\"Data Source\") o endereço do servidor, por "
                                       "exemplo localhost, onde ele pede a password, ou admita este utilizador por "
                                       "password no pg_hba.conf.")
                            .arg(user);
    } else if (has("password authentication failed") || has("SASL authentication failed")) { // the server, PgBouncer
        f.refusal = Refusal::PasswordRefused;
        f.explanation = QStringLiteral("O servidor recusou a password do utilizador \"%1\". Verifique a password desse "
                                       "utilizador no ficheiro de passwords \"%2\".")
                            .arg(user, passwords);
    } else if (database.match(e).hasMatch()) {
        f.refusal = Refusal::NoDatabase;
        f.explanation = QStringLiteral("O servidor não tem a base de dados \"%1\". Verifique o nome da base de dados "
                                       "(\"Initial Catalog\") no ficheiro de ligação.")
                            .arg(quoted(e, database));
    } else if (role.match(e).hasMatch()) {
        f.refusal = Refusal::NoLogin;
        f.explanation = QStringLiteral("O servidor não tem o utilizador \"%1\". Verifique o utilizador (\"User ID\") "
                                       "no ficheiro de ligação.")
                            .arg(quoted(e, role));
    } else if (has("no pg_hba.conf entry")) {
        f.refusal = Refusal::NoRule;
        f.explanation = QStringLiteral("O pg_hba.conf do servidor não tem nenhuma regra que admita o utilizador \"%1\" "
                                       "na base de dados \"%2\" a partir deste posto. Acrescente-lhe uma.")
                            .arg(user, p.database);
    } else if (has("no password supplied")) {
        // libpq says no more than that: whether its password file was there, and why it passed it over, is looked
        // at here as libpq looks at it.
        const QFileInfo file(passwords);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QString connection = QStringLiteral("servidor \"%1\", porta %2, base de dados \"%3\", utilizador \"%4\"")
                                       .arg(p.passwordFileHost())
                                       .arg(p.effectivePort())
                                       .arg(p.database, user);
        if (!file.exists()) {
            f.refusal = Refusal::NoPassword;
            f.explanation = QStringLiteral("O servidor pede a password do utilizador \"%1\", mas não existe o ficheiro "
                                           "de passwords \"%2\". Crie-o, legível só pelo seu dono (chmod 600), com a "
                                           "linha desta ligação: %3.")
                                .arg(user, passwords, connection);
        } else if (!file.isFile() || (file.permissions() & others)) {
            f.refusal = Refusal::PasswordFileIgnored;
            f.explanation =
                QStringLiteral("O servidor pede a password do utilizador \"%1\", mas o ficheiro de passwords "
                               "\"%2\" foi ignorado porque outros utilizadores do sistema o podem ler. "
                               "Torne-o legível só pelo seu dono (chmod 600 \"%2\").")
                    .arg(user, passwords);
        } else {
            f.refusal = Refusal::NoPassword;
            f.explanation =
                QStringLiteral("O servidor pede a password do utilizador \"%1\", mas o ficheiro de passwords "
                               "\"%2\" não tem nenhuma linha para esta ligação: %3.")
                    .arg(user, passwords, connection);
        }
    } else if (host.match(e).hasMatch()) {
        f.refusal = Refusal::UnknownHost;
        f.explanation = QStringLiteral("O nome do servidor \"%1\" não é conhecido. Verifique o servidor (\"Data "
                                       "Source\") no ficheiro de ligação e a resolução de nomes da rede.")
                            .arg(quoted(e, host));
    } else if (socket.match(e).hasMatch() && (hasSystemError(ENOENT) || refused)) {
        f.refusal = Refusal::NoSocket;
        f.explanation = QStringLiteral("Não há nenhum servidor de base de dados no socket \"%1\". Verifique se o "
                                       "servidor está a correr neste computador e se a pasta e a porta do servidor "
                                       "(\"Data Source\") no ficheiro de ligação são as dele.")
                            .arg(quoted(e, socket));
    } else if (refused) {
        f.refusal = Refusal::PortRefused;
        f.explanation = QStringLiteral("Nenhum servidor de base de dados atende em \"%1\", porta %2. Verifique se o "
                                       "servidor está a correr e aceita ligações nessa porta (listen_addresses e port "
                                       "no postgresql.conf), e o servidor (\"Data Source\") no ficheiro de ligação.")
                            .arg(p.host)
                            .arg(p.effectivePort());
    }
    return f;
}
