#pragma once

#include "app/db.h"

#include <QDate>
#include <QList>
#include <QString>

// The support forum: messages sent to the software's authors and their answers. They live on a message
// server (a PostgreSQL database reached through its own data-link file, driven only through four SQL
// functions); the shop's table `mensagens` keeps a local copy of this account's messages.
namespace SupportMessages {

struct Message
{
    int codigo = 0;
    QString descricao;
    QDate data;
    QString mensagem;
    int importancia = 1; // 0 "Pouca", 1 "Normal", 2 "Urgente", 3 "Crítica"
    int estado = 0;      // 0 "Aguarda Resposta", 1 "Em Apreciação", 2 "Ver Resposta"
    QString resposta;
};

// Where the server is and which account is ours ("Tavix.ini" [MENSAGENS]).
struct Config
{
    QString dataLink = QStringLiteral("Mensagens.UDL"); // "Servidor"
    int account = 0;                                    // "Conta"
    bool iconView = true;                               // "Vista": ICON or LISTA
    int timeoutSeconds = 10; // how long each call may wait for the server, as long as opening the connection
};
Config readConfig(const QString& folder = QString());

// Why an exchange failed: the connection could not be made, the server refused a call, or it did not answer
// within the time-out (the message then is the whole explanation).
class Failure : public DbError
{
public:
    enum class Kind { Connect, Server, Timeout };
    Failure(Kind kind, const QString& message) : DbError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// One exchange at a time; the server's connection is opened for it and closed after it.
class Client
{
public:
    Client(const Db& local, const Config& config) : m_local(local), m_config(config) {}

    // Sends a message (new when `adding`: its code becomes the account's highest + 1) and stores it
    // locally once the server took it. Returns the message's code.
    int save(Message m, bool adding);
    // Removes a message on the server, then locally.
    void remove(int codigo);
    // Replaces the local copy with exactly the server's messages, only when the fetch succeeded.
    QList<Message> refresh();

    // The local copy, newest first.
    static QList<Message> local(const Db& db);
    static std::optional<Message> localMessage(const Db& db, int codigo);

private:
    Db connect() const;
    void storeLocally(const QList<Message>& messages, bool replaceAll, int onlyCode = 0);

    Db m_local;
    Config m_config;
};

} // namespace SupportMessages
