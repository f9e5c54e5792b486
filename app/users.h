#pragma once

#include "app/mastertable.h"

#include <QByteArray>
#include <QDate>

#include <optional>

class DbRow;

// A row of utilizadores as its editor shows and fills it; `values` is what a save writes. The secrets are stored
// hashes: one left out (nothing) keeps the stored value on a modify.
struct UserRow
{
    int codigo = 0;
    QString nome;
    QString login;
    std::optional<QString> password;
    QDate datacriacao; // none: NULL
    QString pergunta;
    std::optional<QString> resposta;
    QByteArray foto;
    std::optional<QString> fundo; // the background picture's file; nothing keeps the stored one

    static UserRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const UserRow&) const = default;
};

// The back-office users (table utilizadores). "ADMIN" is protected: its login stays and it is never removed.
namespace Users {
const MasterTable& table();

inline const QString AdminLogin = QStringLiteral("ADMIN");

// The password column's value for a typed password: blanks around it dropped (the login drops them too),
// then its salted hash; empty for no password.
QString StoredPassword(const QString& typed);
// The answer column's value for a typed answer to the security question, kept as the password is: the
// salted hash of its trimmed, upper-case text; empty for no answer.
QString StoredAnswer(const QString& typed);
// Answers an older database still holds in the clear become hashes, in one transaction; the column is
// widened first where it is too narrow for a hash (which only the table's owner may do). Returns how many
// answers were converted.
int HashClearAnswers(const Db& db);

// "imagens/w1.bmp" ... "imagens/w8.bmp" in the program's folder.
QString BackgroundFile(int number);
// The signed-in user's background, written at once; a user that is no row of the table changes nothing.
void SetBackground(const Db& db, int userId, const QString& file);
} // namespace Users
