#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The data-link file ("Tavix.UDL"): FF FE, then UTF-16LE lines "[oledb]", the comment line and the
// initialisation string, each ended by CR LF. Passwords never go into it (libpq's password file holds them).
namespace DataLink {

// Every character's Windows-1252 code becomes one 16-bit unit; CR LF follows.
QByteArray toUtf16Line(const QString& text);
// False when the text holds a character the file cannot carry (outside Windows-1252, or a control).
bool canHold(const QString& text);
QByteArray encode(const QString& initString);
// Replaces the file; false with a message when it cannot be written whole.
bool write(const QString& path, const QString& initString, QString* error = nullptr);

// The initialisation string of a data-link file, or nothing when the file is missing or not one.
std::optional<QString> readInitString(const QString& path, QString* error = nullptr);
std::optional<QString> decode(const QByteArray& bytes);

// "Key=Value;Key=Value": keys are matched ignoring case; values may be quoted with " or '.
QMap<QString, QString> parse(const QString& initString);
QString value(const QMap<QString, QString>& fields, const QString& key);

// The initialisation string written for a PostgreSQL database.
QString postgresInitString(const QString& user, const QString& database, const QString& server);
// The same without a user: the server's own authentication names the login (a DOMAIN\user installation).
QString postgresIntegratedInitString(const QString& database, const QString& server);

} // namespace DataLink
