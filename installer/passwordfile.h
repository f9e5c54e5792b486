#pragma once

#include <QString>

// libpq's password file: "host:port:database:user:password" lines, mode 0600. The database user's password
// lives here, never in the data-link file.
namespace PasswordFile {

// $PGPASSFILE when set, else ~/.pgpass, as libpq looks for it.
QString path();
// Sets the password of the line for host, port, database and user, adding the line when there is none; the
// other lines stay as they were. An empty port stands for any ("*").
bool store(const QString& file, const QString& host, const QString& port, const QString& database, const QString& user,
           const QString& password, QString* error = nullptr);
// One field with ':' and '\' escaped.
QString escape(const QString& field);
// A new random password (letters and digits, from the system's random source), for a login whose password
// nobody typed: only this file keeps it.
QString generate();

} // namespace PasswordFile
