#pragma once

#include "app/mastertable.h"

// The back-office users (table utilizadores). "ADMIN" is protected: its login stays and it is never removed.
namespace Users {
const MasterTable& table();

inline const QString AdminLogin = QStringLiteral("ADMIN");

// The password column's value for a typed password: blanks around it dropped (the login drops them too),
// then its salted hash; empty for no password.
QString StoredPassword(const QString& typed);

// "imagens/w1.bmp" ... "imagens/w8.bmp" in the program's folder.
QString BackgroundFile(int number);
// The signed-in user's background, written at once; a user that is no row of the table changes nothing.
void SetBackground(const Db& db, int userId, const QString& file);
} // namespace Users
