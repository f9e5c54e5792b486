#pragma once

#include "app/db.h"
#include "app/notice.h"
#include "installer/schemascript.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the wizard's pages collect for the database step.
struct DatabaseInputs
{
    QString server; // host, host:port or the folder of the server's unix socket
    QString admin;  // administrator login
    QString adminPassword;
    QString database;
    QString user;     // the program's login; DOMAIN\user means the server's own authentication
    QString password; // the program's password

    // Blanks and control characters at both ends removed, as leaving a wizard's field does.
    static QString trimmed(const QString& field);
};

// The database step: tests the administrator login on the maintenance database, creates the database when
// it is missing, adds the program's login with read and write rights, and runs the schema script batch by
// batch. A failed batch is listed and the run goes on. A step refused before its end says why in refusal().
class DatabaseStep
{
public:
    explicit DatabaseStep(DatabaseInputs inputs);
    ~DatabaseStep();

    QString scriptPath = QStringLiteral("DBScript.inf");
    // Position and maximum of the progress bar, called whenever they change.
    std::function<void(int position, int maximum)> progress;

    // True when the script was run to its end; false when the step stopped early (nothing to undo).
    bool CreateDatabase();
    // Why the last CreateDatabase stopped early, for the user; nothing when it did not say.
    const std::optional<Notice>& refusal() const { return m_refusal; }
    // One line per failed batch or rights command.
    const QStringList& errors() const { return m_errors; }

    // Logs in once exactly as the program will with the data-link file naming the database and the program's login
    // and libpq's password file holding its password, both as they are about to be written, and then writes them.
    // False with the reason, for the user, when the login is refused or a file cannot be written; both files are then
    // as they were (nothing is written before the login came in), or it says which one was written.
    bool WriteDataLink(const QString& udlPath, QString* error) const;
    // The writing alone, without the login.
    bool writeLinkFiles(const QString& udlPath, QString* error) const;

    // Keeps the password of a login on the server named as in `server` in libpq's password file; "*" as the
    // database stands for any.
    static bool StorePassword(const QString& server, const QString& database, const QString& user,
                              const QString& password, QString* error);

    // Role names the server keeps for itself (public, none, pg_..., current_user ...): no login of ours.
    static bool isReservedRoleName(const QString& name);
    // The role that owns every table of that database, with every login of the database as its member.
    static QString ownerRoleName(const QString& database);
    // Why the names typed cannot make a database, before anything is created.
    std::optional<Notice> namesRefusal() const;

    // The initialisation string of the data-link file for these inputs.
    QString initString() const;
    // Connection parameters of the server named in `server`, for the given database and login.
    static ConnectionParams serverParams(const QString& server, const QString& database, const QString& user,
                                         const QString& password);
    static bool isDomainUser(const QString& user) { return user.contains(u'\\'); }

private:
    void step();
    void runListed(const Db& db, const QString& sql);
    // Creates the login when missing and gives it its rights; false, with nothing granted, when the login
    // could not be made.
    bool addLogin(const Db& db);
    // Hands every table of the shop to the owner role, of which the program's login and any login that owned one
    // before become members; false when there is no such role to hand them to.
    bool shareTables(const Db& db);
    // libpq's password file as it is with the program's password in it; nothing when no line of ours belongs there
    // (the server's own authentication, no password), or, with the reason in `error`, when it cannot be read.
    std::optional<QByteArray> passwordFileWith(QString* error) const;
    // Writes the password file as given (when given) and the data-link file.
    bool writeFiles(const QString& udlPath, const std::optional<QByteArray>& passwords, QString* error) const;
    // Why the program cannot log in with the data-link file and that password file, for the user; nothing when it
    // can.
    std::optional<QString> refusedLogin(const QString& udlPath, const std::optional<QByteArray>& passwords) const;
    void close();

    DatabaseInputs m_in;
    SchemaScript m_script;
    QStringList m_errors;
    std::optional<Notice> m_refusal;
    bool m_loginExisted = false; // the program's login was on the server before this run
    int m_position = 0;
    int m_maximum = 0;
    QString m_csy;
    QString m_csa;
};
