/*
 * Tests the users table against a test database. It covers adds and modifies through saveMasterRow
 * with their refusals, deletes through removeMasterRow, passwords and security answers stored as
 * hashes, converting answers kept in the clear, the per-user background, and the UserRow mapping.
 * Each test builds its rows through the fixture's save helper and reads the columns back directly.
 */
#include "app/dbrow.h"
#include "app/globals.h"
#include "app/passwordhash.h"
#include "app/startup.h"
#include "app/users.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

namespace {

// Empties the users table after the base setup, so the first add in each test gets code 1 and no
// login is left over to clash.
class UsersTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec("DELETE FROM utilizadores");
    }
    // Builds the values the way a form would, with the name derived from the login ("Nome de
    // ANA"). The password key is added, hashed by Users::StoredPassword, only when a password is
    // passed; leaving it out is how a modify keeps the stored hash.
    SaveOutcome save(SaveMode mode, int code, const char* login, const char* password = nullptr)
    {
        QVariantMap v{{"nome", QStringLiteral("Nome de %1").arg(login)}, {"login", login}};
        if (password)
            v.insert("password", Users::StoredPassword(QString::fromUtf8(password)));
        return saveMasterRow(db(), Users::table(), mode, code, v);
    }
    QString stored(int code) const
    {
        return db().scalar("SELECT password FROM utilizadores WHERE codigo=?", {code}).toString();
    }
    ScriptedUi m_ui;
};

TEST_F(UsersTest, AddModifyDuplicateAndAdminRules)
{
    EXPECT_EQ(save(SaveMode::Add, 0, "ADMIN", "").code, 1); // first user: code 1
    EXPECT_EQ(save(SaveMode::Add, 0, "ANA", "x").code, 2);
    EXPECT_EQ(save(SaveMode::Add, 0, "RUI", "y").code, 3);

    struct Case
    {
        SaveMode mode;
        int code;
        const char* login;
        const char* refusal;
    };
    // The rows run in order: a duplicate login is refused on add and on modify. Code 1 may be
    // saved again, but not under a new login. Code 3 may keep or change its own login. Code 9 has
    // no row, so it is refused as removed.
    const Case cases[] = {
        {SaveMode::Add, 0, "ANA", "Atenção, já existe um utilizador com o mesmo Login."},
        {SaveMode::Modify, 3, "ANA", "Atenção, já existe um utilizador com o mesmo Login."}, // on modify too
        {SaveMode::Modify, 1, "CHEFE", "Não é permitido alterar o login do utilizador ADMINISTRADOR"},
        {SaveMode::Modify, 1, "ADMIN", ""}, // ADMIN keeps its login, the rest may change
        {SaveMode::Modify, 3, "RUI", ""},   // its own login
        {SaveMode::Modify, 3, "RUIVO", ""},
        {SaveMode::Modify, 9, "NOVO", "Atenção, este registo já não existe: foi removido entretanto noutro posto."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.code));
        const SaveOutcome r = save(c.mode, c.code, c.login);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.saved, !*c.refusal);
        // Every refusal but the missing row's names the login field.
        if (*c.refusal && c.code != 9) {
            EXPECT_EQ(r.field, "login");
        }
    }
    EXPECT_EQ(db().scalar("SELECT string_agg(login, ',' ORDER BY codigo) FROM utilizadores").toString(),
              "ADMIN,ANA,RUIVO");
    // The database refuses a second login too, whoever writes it.
    EXPECT_THROW(db().exec("INSERT INTO utilizadores (codigo, login) VALUES (10, 'ANA')"), DbError);

    // User 1 cannot be deleted. A successful delete returns an empty refusal, leaving 2 of the 3
    // rows.
    EXPECT_EQ(removeMasterRow(db(), Users::table(), 1), "Não é permitido a eliminação do utilizador ADMINISTRADOR");
    EXPECT_EQ(removeMasterRow(db(), Users::table(), 2), "");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM utilizadores").toInt(), 2);
}

TEST_F(UsersTest, PasswordIsAHashOfTheTrimmedTextAndAnEmptyFieldKeepsIt)
{
    // The hash is taken of the trimmed text, so logins with other spacing around "segredo" still
    // match, and the plain text is never in the column.
    const int ana = save(SaveMode::Add, 0, "ANA", "  segredo ").code;
    EXPECT_FALSE(stored(ana).contains("segredo"));
    EXPECT_TRUE(CheckUserLogin(db(), "ANA", "segredo").has_value());
    EXPECT_TRUE(CheckUserLogin(db(), "ANA", " segredo  ").has_value());
    EXPECT_FALSE(CheckUserLogin(db(), "ANA", "outro").has_value());

    const QString hash = stored(ana);
    ASSERT_TRUE(save(SaveMode::Modify, ana, "ANA").saved); // no password in the values: unchanged
    EXPECT_EQ(stored(ana), hash);
    ASSERT_TRUE(save(SaveMode::Modify, ana, "ANA", "novo").saved);
    EXPECT_TRUE(CheckUserLogin(db(), "ANA", "novo").has_value());
}

TEST_F(UsersTest, TheSecurityAnswerIsKeptAsThePasswordIsAndClearAnswersAreConverted)
{
    // The stored form of " azul " checks against "AZUL", so spaces and letter case in the answer
    // do not matter. A blank answer is stored as an empty string, not hashed.
    const QString stored = Users::StoredAnswer(" azul ");
    EXPECT_TRUE(PasswordHash::check("AZUL", stored));
    EXPECT_EQ(Users::StoredAnswer("  "), "");

    // A database made when answers were kept in the clear, in a column too narrow for a hash.
    db().exec("ALTER TABLE utilizadores ALTER COLUMN resposta TYPE VARCHAR(50)");
    db().exec("INSERT INTO utilizadores (codigo, login, pergunta, resposta) VALUES (1, 'ANA', 'COR', 'AZUL'), "
              "(2, 'RUI', NULL, ''), (3, 'EVA', 'MAR', NULL)");
    // Of the three rows, only ANA's non-empty answer is converted, even though the column was
    // narrowed. The NULL and empty answers stay empty. A second run finds nothing left to convert.
    EXPECT_EQ(Users::HashClearAnswers(db()), 1);
    const QString converted = db().scalar("SELECT resposta FROM utilizadores WHERE codigo = 1").toString();
    EXPECT_TRUE(PasswordHash::check("AZUL", converted));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM utilizadores WHERE codigo > 1 AND COALESCE(resposta, '') = ''").toInt(),
              2);
    EXPECT_EQ(Users::HashClearAnswers(db()), 0); // already hashed: unchanged
    EXPECT_EQ(db().scalar("SELECT resposta FROM utilizadores WHERE codigo = 1").toString(), converted);
}

TEST_F(UsersTest, BackgroundPickerWritesOnlyTheSignedInUsersRow)
{
    save(SaveMode::Add, 0, "ANA");
    save(SaveMode::Add, 0, "RUI");
    // Only the row with code 2 takes the file; code 1 stays NULL (shown as "-"), and code 77
    // matches no row and adds none.
    Users::SetBackground(db(), 2, Users::BackgroundFile(3));
    Users::SetBackground(db(), 77, Users::BackgroundFile(4)); // not a user of the table: nothing
    EXPECT_EQ(db().scalar("SELECT string_agg(COALESCE(fundo, '-'), ',' ORDER BY codigo) FROM utilizadores")
                  .toString()
                  .section(',', 0, 0),
              "-");
    EXPECT_TRUE(db().scalar("SELECT fundo FROM utilizadores WHERE codigo=2").toString().endsWith("imagens/w3.bmp"));
}

TEST_F(UsersTest, TheRowTypeWritesAndReadsEveryColumnAndLeavesOutTheSecretsItHasNot)
{
    const UserRow row{0, "Ana", "ANA", "hash", QDate(2026, 1, 2), "COR?", "azul", "foto", "imagens/w2.bmp"};
    const SaveOutcome a = saveMasterRow(db(), Users::table(), SaveMode::Add, 0, row.values());
    ASSERT_TRUE(a.saved);
    const auto read = [&] { return UserRow::read(DbRow(db().rows("SELECT * FROM utilizadores").first())); };
    UserRow expected = row;
    expected.codigo = a.code;
    EXPECT_TRUE(read() == expected);

    // A modify without the secrets and the background keeps the stored ones.
    UserRow renamed{a.code, "Ana Maria", "ANA", std::nullopt, QDate(), "COR?", std::nullopt, {}, std::nullopt};
    // The absent password, answer and background keep their stored values. The name, the null date
    // and the empty photo are written as given, as the expected row's changes show.
    ASSERT_TRUE(saveMasterRow(db(), Users::table(), SaveMode::Modify, a.code, renamed.values()).saved);
    expected.nome = "Ana Maria";
    expected.datacriacao = QDate();
    expected.foto.clear();
    EXPECT_TRUE(read() == expected);
}

} // namespace
