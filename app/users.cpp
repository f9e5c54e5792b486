#include "app/users.h"

#include "app/globals.h"
#include "app/passwordhash.h"

#include <QDir>

namespace {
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
    };
    return t;
}

QString Users::StoredPassword(const QString& typed)
{
    return PasswordHash::forStorage(typed.trimmed());
}

QString Users::BackgroundFile(int number)
{
    return QDir(run().AppDir.isEmpty() ? QDir::currentPath() : run().AppDir)
        .filePath(QStringLiteral("imagens/w%1.bmp").arg(number));
}

void Users::SetBackground(const Db& db, int userId, const QString& file)
{
    db.exec(QStringLiteral("UPDATE utilizadores SET fundo=? WHERE codigo=?"), {file, userId});
}
