/*
 * Keeps the local mensagens table in step with the remote message server. Each Client exchange
 * opens the server connection under one fixed name, runs the server's SQL functions and, through
 * Closer, removes that connection when the block ends. A DbError from the server is turned into a
 * Failure by serverFailure. The local table changes only after the server block has finished
 * without throwing, so a failed exchange leaves the local copy as it was. readConfig supplies the
 * server, the account and the view from the settings file.
 */
#include "app/supportmessages.h"

#include "app/inifile.h"
#include "app/settings.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

namespace SupportMessages {

namespace {
// Every exchange opens and removes the connection under this one name.
const QString kConnection = QStringLiteral("cnmsg");
const QString kSection = QStringLiteral("MENSAGENS");

Message fromRecord(const QSqlRecord& r)
{
    Message m;
    m.codigo = r.value(QStringLiteral("codigo")).toInt();
    m.descricao = r.value(QStringLiteral("descricao")).toString();
    m.data = r.value(QStringLiteral("data")).toDate();
    m.mensagem = r.value(QStringLiteral("mensagem")).toString();
    m.importancia = r.value(QStringLiteral("importancia")).toInt();
    m.estado = r.value(QStringLiteral("estado")).toInt();
    m.resposta = r.value(QStringLiteral("resposta")).toString();
    return m;
}

// A call the server left unanswered was cancelled by it; anything else it refused is passed on.
Failure serverFailure(const DbError& e, int timeoutSeconds)
{
    // Both a statement time-out and a lock time-out are reported as Timeout, with the configured
    // seconds, for example "... em 10 s ...".
    if (e.kind() == DbError::Kind::Timeout || e.kind() == DbError::Kind::LockTimeout)
        return Failure(Failure::Kind::Timeout, QStringLiteral("O centro de mensagens não respondeu em %1 s e o pedido "
                                                              "foi cancelado... verifique a ligação à internet.")
                                                   .arg(timeoutSeconds));
    return Failure(Failure::Kind::Server, e.message());
}

// Closes the server's connection whatever happens.
struct Closer
{
    ~Closer() { Db::remove(kConnection); }
};
} // namespace

Config readConfig(const QString& folder)
{
    const IniFile ini(SettingsFilePath(folder));
    Config c;
    // A blank "Servidor" keeps the default data-link file.
    const QString link = ini.readString(kSection, QStringLiteral("Servidor")).trimmed();
    if (!link.isEmpty())
        c.dataLink = link;
    // A missing or non-numeric "Conta" gives account 0.
    c.account = ini.readString(kSection, QStringLiteral("Conta"), QStringLiteral("0")).trimmed().toInt();
    // Only "ICON", after trimming and in any case, selects the icon view; a missing key defaults
    // to it, and any other value gives the list view.
    c.iconView = ini.readString(kSection, QStringLiteral("Vista"), QStringLiteral("ICON")).trimmed().toUpper() ==
                 QLatin1String("ICON");
    return c;
}

Db Client::connect() const
{
    try {
        // A failed open removes the named connection here, because no Closer exists yet to do it.
        return Db::openDataLink(m_config.dataLink, kConnection, m_config.timeoutSeconds);
    } catch (const DbError& e) {
        Db::remove(kConnection);
        // Failure is itself a DbError, so save catches Failure first and rethrows it unchanged
        // rather than wrapping it again as a Server failure.
        throw Failure(Failure::Kind::Connect, e.message());
    }
}

int Client::save(Message m, bool adding)
{
    {
        Db server = connect();
        Closer closer;
        try {
            // Delete and insert together, so a modification is never left half-done on the server.
            Transaction tx(server);
            // The new code is the account's highest plus one: highest 41 gives 42, and an account
            // with no messages gives 1 through COALESCE.
            if (adding)
                m.codigo =
                    server
                        .scalar(QStringLiteral("SELECT COALESCE(maxcod, 0) FROM getmaxmessage(?)"), {m_config.account})
                        .toInt() +
                    1;
            // Delete then insert makes one call path for new and changed messages; for a new code
            // the delete finds nothing.
            server.query(QStringLiteral("SELECT deletemessage(?, ?)"), {m_config.account, m.codigo});
            server.query(
                QStringLiteral("SELECT insertmessage(?, ?, ?, ?, ?, ?, ?, ?)"),
                {m_config.account, m.codigo, m.descricao, m.mensagem, m.importancia, m.data, m.estado, m.resposta});
            tx.commit();
        } catch (const Failure&) {
            throw;
        } catch (const DbError& e) {
            throw serverFailure(e, m_config.timeoutSeconds);
        }
    }
    // Reached only after the server block ended without throwing; only the row of this code is
    // replaced locally.
    storeLocally({m}, false, m.codigo);
    return m.codigo;
}

void Client::remove(int codigo)
{
    {
        Db server = connect();
        Closer closer;
        try {
            server.query(QStringLiteral("SELECT deletemessage(?, ?)"), {m_config.account, codigo});
        } catch (const DbError& e) {
            throw serverFailure(e, m_config.timeoutSeconds);
        }
    }
    // If the server call throws, this line is never reached and the local row stays.
    m_local.exec(QStringLiteral("DELETE FROM mensagens WHERE codigo = ?"), {codigo});
}

QList<Message> Client::refresh()
{
    QList<Message> fetched;
    {
        Db server = connect();
        Closer closer;
        try {
            for (const QSqlRecord& r : server.rows(QStringLiteral("SELECT codigo, descricao, data, mensagem, estado, "
                                                                  "resposta, importancia FROM getmessages(?)"),
                                                   {QString::number(m_config.account)}))
                fetched.append(fromRecord(r));
        } catch (const DbError& e) {
            throw serverFailure(e, m_config.timeoutSeconds);
        }
    }
    // Reached only when the whole fetch succeeded, so an error leaves the old local copy whole.
    storeLocally(fetched, true);
    return fetched;
}

void Client::storeLocally(const QList<Message>& messages, bool replaceAll, int onlyCode)
{
    // The delete and the inserts are committed together at the end.
    Transaction tx(m_local);
    if (replaceAll)
        m_local.exec(QStringLiteral("DELETE FROM mensagens"));
    else
        m_local.exec(QStringLiteral("DELETE FROM mensagens WHERE codigo = ?"), {onlyCode});
    for (const Message& m : messages)
        m_local.exec(QStringLiteral("INSERT INTO mensagens (codigo, descricao, data, mensagem, importancia, estado, "
                                    "resposta) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {m.codigo, m.descricao, m.data, m.mensagem, m.importancia, m.estado, m.resposta});
    tx.commit();
}

QList<Message> Client::local(const Db& db)
{
    QList<Message> out;
    // Newest date first; messages of the same date come in ascending code order.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT * FROM mensagens ORDER BY data DESC, codigo")))
        out.append(fromRecord(r));
    return out;
}

std::optional<Message> Client::localMessage(const Db& db, int codigo)
{
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT * FROM mensagens WHERE codigo = ?"), {codigo});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

} // namespace SupportMessages
