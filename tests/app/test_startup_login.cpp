/*
 * Checks CheckUserLogin and UserLogins against five seeded users: three with hashed passwords (one
 * of them a hash of the empty string), one with a NULL password and one with a plain-text
 * password. SetUp empties and reseeds the users table before every test, so each test starts from
 * the same rows. stored() reads the raw password column back so a test can see what a login wrote
 * there.
 */
#include "app/passwordhash.h"
#include "app/startup.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

namespace {

class UserLogin : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // With no test database there is nothing to seed, so the fixture stops here.
        if (IsSkipped())
            return;
        db().exec("DELETE FROM utilizadores");
        // The second user's hash is made from " rita " with its blanks, so it can never match,
        // because typed passwords lose their surrounding blanks before they are checked.
        db().exec("INSERT INTO utilizadores (codigo, nome, login, password) VALUES "
                  "(1, 'Administrador', 'ADMIN', ?), (2, 'Rita Sousa', 'RITA', ?), (3, 'Ana Lopes', 'ANA', ?), "
                  "(4, 'Balcão', 'BALCAO', NULL), (5, 'Velho', 'VELHO', 'abc')",
                  {PasswordHash::make("segredo"), PasswordHash::make(" rita "), PasswordHash::make("")});
    }
    QString stored(int codigo) const
    {
        return db().scalar("SELECT password FROM utilizadores WHERE codigo = ?", {codigo}).toString();
    }
};

TEST_F(UserLogin, ListsLoginsInAscendingOrder)
{
    EXPECT_EQ(UserLogins(db()), (QStringList{"ADMIN", "ANA", "BALCAO", "RITA", "VELHO"}));
}

TEST_F(UserLogin, AcceptsTheTypedPasswordWithoutSurroundingBlanksOnly)
{
    struct Case
    {
        const char* login;
        const char* typed;
        int user;
    };
    // Blanks are trimmed but case is kept: "  segredo\t" is accepted and "SEGREDO" is not. "  "
    // trims to "" and so matches the empty-string hash for ANA. A NULL password accepts an empty
    // entry. The lowercase login "admin" and an unknown login both fail.
    const Case cases[] = {
        {"ADMIN", "segredo", 1}, {"ADMIN", "  segredo\t", 1},
        {"ADMIN", "SEGREDO", 0}, {"ADMIN", "", 0},
        {"ADMIN", "segred", 0},  {"RITA", " rita ", 0},
        {"RITA", "rita", 0},     {"ANA", "", 3},
        {"ANA", "  ", 3},        {"ANA", "x", 0},
        {"BALCAO", "", 4},       {"NINGUEM", "", 0},
        {"admin", "segredo", 0},
    };
    for (const auto& c : cases) {
        const auto user = CheckUserLogin(db(), c.login, c.typed);
        // A rejected login yields no user, which counts as code 0 here.
        EXPECT_EQ(user ? user->codigo : 0, c.user) << c.login << " [" << c.typed << "]";
    }
    const auto admin = CheckUserLogin(db(), "ADMIN", "segredo");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->nome, "Administrador");
    EXPECT_EQ(admin->login, "ADMIN");
}

TEST_F(UserLogin, PasswordLeftInTheClearIsHashedAtTheFirstLogin)
{
    // A failed attempt against a plain-text password is case-sensitive and leaves the stored text
    // untouched.
    EXPECT_FALSE(CheckUserLogin(db(), "VELHO", "ABC"));
    EXPECT_EQ(stored(5), "abc");
    // " abc " trims to "abc" and matches, and that success replaces the plain text with a hash.
    ASSERT_TRUE(CheckUserLogin(db(), "VELHO", " abc "));
    EXPECT_TRUE(PasswordHash::isHash(stored(5)));
    EXPECT_FALSE(stored(5).contains("abc"));
    // After the rewrite, logins are checked against the hash, and the comparison is still
    // case-sensitive.
    EXPECT_TRUE(CheckUserLogin(db(), "VELHO", "abc"));
    EXPECT_FALSE(CheckUserLogin(db(), "VELHO", "ABC"));
}

} // namespace
