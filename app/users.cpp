/*
 * Describes the utilizadores table to the master-table editor: its columns and labels, a delete
 * refusal for the ADMIN login, and a save rule on logins. UserRow moves a row between the database
 * and the map a save writes, leaving out any optional secret so a modify keeps the stored one.
 * Passwords and security answers are stored through PasswordHash after trimming, and answers are
 * also upper-cased. HashClearAnswers converts answers an older database holds in the clear, inside
 * one transaction.
 */
#include "app/users.h"

#include "app/dbrow.h"
#include "app/globals.h"
#include "app/passwordhash.h"

#include <QDir>

namespace {
// On a modify, the stored login is looked up by originalCode, so ADMIN cannot be renamed. Any
// login another row already holds is then refused, for inserts too. For example, saving code 3
// with "ana" while code 5 has "ana" counts 1 and is refused on the login field. An empty result
// lets the save go on.
SaveRefusal usersRule(const Db& db, SaveMode mode, int originalCode, int code, const QVariantMap& values)
{
    const QString login = values.value(QStringLiteral("login")).toString();
    if (mode == SaveMode::Modify) {
        const QString stored =
            db.scalar(QStringLiteral("SELECT login FROM utilizadores WHERE codigo=?"), {originalCode}).toString();
        if (stored == Users::AdminLogin && login != Users::AdminLogin)
            return {QStringLiteral("Não é permitido alterar o login do utilizador ADMINISTRADOR"),
                    QStringLiteral("login")};
    }
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM utilizadores WHERE login=? AND codigo<>?"), {login, code})
            .toInt() > 0)
        return {QStringLiteral("Atenção, já existe um utilizador com o mesmo Login."), QStringLiteral("login")};
    return {};
}
} // namespace

const MasterTable& Users::table()
{
    // Built once, on the first call. The delete check counts the ADMIN rows with the given code,
    // and its message is the one meant for refusing that delete.
    static const MasterTable t{
        QStringLiteral("utilizadores"),
        {QStringLiteral("nome"), QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("datacriacao"),
         QStringLiteral("pergunta"), QStringLiteral("resposta"), QStringLiteral("foto"), QStringLiteral("fundo")},
        {},
        {},
        {},
        {{QStringLiteral("SELECT COUNT(*) FROM utilizadores WHERE codigo=? AND login='ADMIN'"),
          QStringLiteral("Não é permitido a eliminação do utilizador ADMINISTRADOR")}},
        std::nullopt,
        {},
        usersRule,
        QStringLiteral("nome"),
        {},
        {{QStringLiteral("nome"), QStringLiteral("Nome")},
         {QStringLiteral("login"), QStringLiteral("Login")},
         {QStringLiteral("password"), QStringLiteral("Password")},
         {QStringLiteral("datacriacao"), QStringLiteral("Data de Criação")},
         {QStringLiteral("pergunta"), QStringLiteral("Pergunta")},
         {QStringLiteral("resposta"), QStringLiteral("Resposta")},
         {QStringLiteral("foto"), QStringLiteral("Foto")},
         {QStringLiteral("fundo"), QStringLiteral("Fundo")}},
        {QStringLiteral("password"), QStringLiteral("resposta")},
    };
    return t;
}

UserRow UserRow::read(const DbRow& r)
{
    return {r.toInt(QStringLiteral("codigo")),       r.toString(QStringLiteral("nome")),
            r.toString(QStringLiteral("login")),     r.toString(QStringLiteral("password")),
            r.toDate(QStringLiteral("datacriacao")), r.toString(QStringLiteral("pergunta")),
            r.toString(QStringLiteral("resposta")),  r.value(QStringLiteral("foto")).toByteArray(),
            r.toString(QStringLiteral("fundo"))};
}

QVariantMap UserRow::values() const
{
    // Bound whole: a member added to the row and not written below does not compile.
    [[maybe_unused]] const auto& [c, n, l, p, d, q, a, f, b] = *this;
    // An invalid date becomes a null QVariant, so the column is written as NULL instead of an
    // invalid date.
    QVariantMap v{{QStringLiteral("codigo"), codigo},
                  {QStringLiteral("nome"), nome},
                  {QStringLiteral("login"), login},
                  {QStringLiteral("datacriacao"), datacriacao.isValid() ? QVariant(datacriacao) : QVariant()},
                  {QStringLiteral("pergunta"), pergunta},
                  {QStringLiteral("foto"), foto}};
    // An absent secret or background leaves its key out of the map entirely.
    if (password)
        v.insert(QStringLiteral("password"), *password);
    if (resposta)
        v.insert(QStringLiteral("resposta"), *resposta);
    if (fundo)
        v.insert(QStringLiteral("fundo"), *fundo);
    return v;
}

QString Users::StoredPassword(const QString& typed)
{
    return PasswordHash::forStorage(typed.trimmed());
}

QString Users::StoredAnswer(const QString& typed)
{
    // Typed "lisboa " and "LISBOA" both hash the text "LISBOA", so the answer ignores case and
    // surrounding blanks.
    return PasswordHash::forStorage(typed.trimmed().toUpper());
}

int Users::HashClearAnswers(const Db& db)
{
    // Only non-empty answers that are not already hashes are gathered, and this happens before any
    // transaction starts.
    const QList<QSqlRecord> clear = [&] {
        QList<QSqlRecord> out;
        for (const QSqlRecord& r :
             db.rows(QStringLiteral("SELECT codigo, resposta FROM utilizadores WHERE resposta <> ''")))
            if (!PasswordHash::isHash(DbRow(r).toString(QStringLiteral("resposta"))))
                out << r;
        return out;
    }();
    // With nothing to convert, no transaction is opened and the column is never altered.
    if (clear.isEmpty())
        return 0;
    Transaction tx(db);
    const int width = db.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = 'utilizadores' "
                                               "AND column_name = 'resposta'"))
                          .toInt();
    // A NULL length (an unbounded type) reads as 0, so that column is left as it is.
    if (width > 0 && width < 255)
        db.exec(QStringLiteral("ALTER TABLE utilizadores ALTER COLUMN resposta TYPE VARCHAR(255)"));
    for (const QSqlRecord& rec : clear) {
        const DbRow r(rec);
        const QVariant answer = r.value(QStringLiteral("resposta"));
        // Matching on the old answer leaves alone any row whose answer changed after it was read.
        db.exec(QStringLiteral("UPDATE utilizadores SET resposta = ? WHERE codigo = ? AND resposta = ?"),
                {StoredAnswer(answer.toString()), r.value(QStringLiteral("codigo")), answer});
    }
    tx.commit();
    // The count is of the rows found, not of the rows the updates changed.
    return int(clear.size());
}

QString Users::BackgroundFile(int number)
{
    // When AppDir is empty, the current folder is used; number 3 gives "imagens/w3.bmp".
    return QDir(run().AppDir.isEmpty() ? QDir::currentPath() : run().AppDir)
        .filePath(QStringLiteral("imagens/w%1.bmp").arg(number));
}

void Users::SetBackground(const Db& db, int userId, const QString& file)
{
    // Written at once, with no transaction. If no row has that code, nothing changes.
    db.exec(QStringLiteral("UPDATE utilizadores SET fundo=? WHERE codigo=?"), {file, userId});
}
