#pragma once

#include <QString>

// Salted slow hash for user passwords and operator PINs, so the database never holds a secret in the clear.
// Stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
namespace PasswordHash {

// A new stored form for `secret`, with a fresh random salt.
QString make(const QString& secret);

// Whether `secret` matches the stored form; false for anything that is not a stored form made by make().
bool check(const QString& secret, const QString& stored);

// What a password or PIN column holds for a typed secret: its stored form, or empty for no secret.
QString forStorage(const QString& secret);

// Whether `stored` has the stored form's shape (used to tell a hash from a secret left in the clear).
bool isHash(const QString& stored);

} // namespace PasswordHash
