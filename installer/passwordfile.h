#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// libpq's password file: "host:port:database:user:password" lines, mode 0600. The database user's password
// lives here, never in the data-link file.
namespace PasswordFile {

// $PGPASSFILE when set, else ~/.pgpass, as libpq looks for it.
QString path();
// The file's bytes, nothing for a missing file; no bytes at all, with the reason, when it cannot be read.
std::optional<QByteArray> read(const QString& file, QString* error = nullptr);
// The file's bytes with the password of the line for host, port, database and user set so that libpq finds it for
// that connection: libpq takes the first line that matches, so the line goes before an earlier one that would match
// it first, or takes the place of its own older line, and is added at the end when neither is there. The other lines
// stay as they were. An empty port stands for any ("*"), and for libpq's default port in the connection; "*" as the
// database for any database.
QByteArray withPassword(const QByteArray& bytes, const QString& host, const QString& port, const QString& database,
                        const QString& user, const QString& password);
// Writes the file whole, its owner's alone (libpq ignores one that others may read): a new one this user's; false
// with the reason when it cannot.
bool write(const QString& file, const QByteArray& bytes, QString* error = nullptr);
// One field with ':' and '\' escaped.
QString escape(const QString& field);
// A new random password (letters and digits, from the system's random source), for a login whose password
// nobody typed: only this file keeps it.
QString generate();

} // namespace PasswordFile
