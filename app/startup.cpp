/*
 * Runs the program's start-up and holds the helpers it uses. Startup::run sets the caption and
 * AppDir, reads the settings file once and shows the wait window when one is configured. It then
 * connects and hands over to continueStartup, which upgrades the schema, loads texts and settings,
 * asks for the access mode, logs in back-office users, registers the session and, in till mode,
 * runs the operator screens. Any failure calls end(), which only records m_ended and m_exitCode;
 * each caller returns at once, and run() reads these to choose its Result. The free functions give
 * translations, station conflict warnings, path conversion and login checks.
 */
#include "app/startup.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/passwordhash.h"
#include "app/portuguese.h"
#include "app/settings.h"
#include "app/users.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool fileExists(const QString& name)
{
    // A blank or all-whitespace name is refused before the file system is touched; backslashes are
    // converted first, and a directory does not count.
    return !name.trimmed().isEmpty() && QFileInfo(LocalFileName(name)).isFile();
}

} // namespace

QStringList InstallQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList missing;
    // The catalogue installed last is searched first.
    for (const QString& name : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_PT")}) {
        // Each translator is parented to the application so it lives as long as the application
        // does; a catalogue that fails to load is deleted at once and its name recorded.
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(name, folder)) {
            QCoreApplication::installTranslator(t);
        } else {
            delete t;
            missing << name;
        }
    }
    // Installed after both Qt catalogues, so its own words are looked up before theirs.
    QCoreApplication::installTranslator(new EuropeanPortuguese(QCoreApplication::instance()));
    if (!missing.isEmpty())
        qWarning("Traduções do Qt em falta: %s", qPrintable(missing.join(QStringLiteral(", "))));
    // Empty when both catalogues loaded.
    return missing;
}

QString LocalFileName(const QString& name)
{
    QString n = name;
    // Only separators change, so "c:\fotos\a.jpg" becomes "c:/fotos/a.jpg" with the drive letter
    // kept.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

bool MainCloseQuery()
{
    // The close is refused only when the customer waiting window was created and no retry is
    // flagged yet; if it was never created, the close always goes on.
    return run().CloseRetry || !run().SpotCreated;
}

QString Startup::version()
{
    return QStringLiteral("6.6.0.c");
}

QString Startup::caption()
{
    return QStringLiteral("%1 (V%2) (PostgreSQL)").arg(QStringLiteral("Orvane Tavix"), version());
}

Startup::Result Startup::run()
{
    // Inside this member, an unqualified run() would name Startup::run itself, so the global run
    // state is reached as ::run().
    m_windows.setCaption(caption());
    ::run().AppDir = QDir::currentPath() + QLatin1Char('/');

    // Read once: every setting of the start-up comes from this copy.
    const IniFile ini = IniFile::loaded(SettingsFilePath());
    // m_waitShown records that the window is open, so closeWait() can be called on every path
    // without closing it twice.
    if (LoadWaitTime(ini) > 0) {
        m_windows.showWait();
        m_waitShown = true;
    }
    // connect() has already reported the error and called end(1).
    if (!connect())
        return Result::Ended;

    try {
        // continueStartup uses the same IniFile copy, so the settings file is never read twice
        // during one start.
        continueStartup(ini);
    } catch (const DbError& e) {
        // An unexpected database error ends the program rather than leaving it half started.
        closeWait();
        m_windows.tell(Notice::error(e.message()));
        // The ttping timer is stopped first; the session row is deleted only if one was
        // registered, which shows as a non-zero SessionId.
        m_dm.ttping()->stop();
        if (::run().SessionId != 0) {
            try {
                m_dm.DeleteSession();
            } catch (const DbError&) {
                // The connection is gone; the row shows by its last keep-alive when the run ended.
            }
        }
        // Sets m_ended, so the check below returns Result::Ended.
        end(1);
    }
    if (m_ended)
        return Result::Ended;
    // Every other path that ends the start has set m_ended, so only StartMode 1 (till) or 2 (back
    // office) reaches here.
    return ::run().StartMode == 1 ? Result::TillDone : Result::BackOffice;
}

bool Startup::connect()
{
    try {
        m_dm.openMain(); // the waiting time is also the time any one statement may take
    } catch (const DbError& e) {
        // closeWait does nothing when the wait window was never shown.
        closeWait();
        // Beneath the sentence, what was refused and what to check, then the server's or libpq's own words.
        m_windows.tell(Notice::error(QStringLiteral("Erro na ligação ao servidor de base de dados!\n") + e.message()));
        end(1);
        return false;
    }
    return true;
}

void Startup::continueStartup(const IniFile& ini)
{
    std::optional<DbError> refusal;
    // On failure, refusal holds the error that blocked the upgrade, if there was one; when it is
    // empty, only the general sentence is shown.
    if (!m_dm.UpgradeProductSchema(&refusal)) {
        QString text = QStringLiteral("Base de dados de versão incorrecta! Não foi possivel actualizar!");
        // A standby refuses every change: the version is not what is wrong.
        if (refusal && refusal->kind() == DbError::Kind::ReadOnly)
            text = refusal->message();
        else if (refusal) {
            // The server's own words are preferred; the error's message is used only when the
            // server gave none.
            text += u'\n' + (refusal->serverText().isEmpty() ? refusal->message() : refusal->serverText());
            // 42501: the login may not change the tables, as on a database an earlier installer made.
            if (refusal->sqlState() == QLatin1String("42501"))
                text += QStringLiteral("\nO utilizador desta ligação não pode alterar as tabelas da base de dados. "
                                       "Corra de novo o passo da base de dados do Nerbix, como administrador do "
                                       "servidor (por exemplo postgres), e volte a abrir o programa.");
        }
        m_windows.tell(Notice::error(text));
        closeWait();
        // end(1) and return: run() sees m_ended and returns Ended without registering a session.
        end(1);
        return;
    }
    // The wait window stays up through connection and upgrade only; the rest of the start runs
    // without it.
    closeWait();
    try {
        // Answers an older version stored in the clear are kept as the passwords are.
        Users::HashClearAnswers(m_dm.cn);
    } catch (const DbError& e) {
        // A failure here is reported, but the start goes on.
        m_windows.tell(Notice::error(
            QStringLiteral("Não foi possível proteger as respostas de recuperação dos utilizadores.\n") + e.message()));
    }

    // LoadSharedTexts gives a notice only when something is missing.
    if (const std::optional<Notice> missing = LoadSharedTexts(m_dm.cn))
        m_windows.tell(*missing);
    // Settings come from the ini copy read once in run(), not from a new read of the file.
    LoadWorkstationSettings(ini);
    ::run().SpotShowing = false;
    ::run().SpotCreated = false;
    settings().PrintEnabled = true;

    // Runs in every mode, before the user picks one, so the rows of code 0 exist whatever follows.
    placeholderRows();

    m_windows.chooseAccess();
    // chooseAccess sets StartMode; any value other than 1 (till) or 2 (back office) ends the
    // program with code 0.
    if (::run().StartMode != 1 && ::run().StartMode != 2) {
        end(0);
        return;
    }
    m_windows.startEntryTimer();

    if (::run().StartMode == 2) {
        // A refused login calls end(0); returning before RegisterSession keeps Result::Ended free
        // of a session row.
        backOfficeLogin();
        if (m_ended)
            return;
    }

    // Only a till registers with its station number; a back-office session passes none.
    m_dm.RegisterSession(::run().CurrentUserId, ::run().CurrentUserName,
                         ::run().StartMode == 1 ? std::optional(settings().StationNumber) : std::nullopt);
    // Only a warning: the till still starts when its station is already live elsewhere.
    if (::run().StartMode == 1)
        if (const std::optional<Notice> inUse =
                StationInUse(settings().StationNumber, ::run().RunsLiveAtStart, Tdm::ThisMachine()))
            m_windows.tell(*inUse);
    // Left work is cleared before the keep-alive starts, and both happen only after the session
    // row exists.
    m_dm.ClearLeftWork();
    m_dm.StartKeepAlive();

    if (settings().InvoicingLink)
        m_windows.importInvoicing();

    // In till mode the sales screen opens only if an operator signed in (CurrentOperatorId > 0),
    // and the main window is closed either way, so run() reports TillDone.
    if (::run().StartMode == 1) {
        m_windows.showBackdrop();
        m_windows.operatorSignIn();
        if (op().CurrentOperatorId > 0)
            m_windows.salesScreen();
        m_windows.closeBackdrop();
        m_windows.closeMain();
    }

    // Reached in both modes, in till mode only after the main window has been told to close.
    FileUnderSessionZero(m_dm.cn);
}

std::optional<Notice> StationInUse(int station, const QList<LiveRun>& live, const QString& thisMachine)
{
    // Only runs on the same station number count. For station 3 with a live run on caixa 3 from
    // "POS1" and thisMachine "pos1", the text says "neste computador (POS1)" and the advice about
    // a double start is added.
    QStringList where;
    bool here = false;
    for (const LiveRun& r : live) {
        if (r.caixa != station)
            continue;
        // A run with no machine name never counts as this machine, even when thisMachine is also
        // empty.
        const bool same = !r.maquina.isEmpty() && r.maquina.compare(thisMachine, Qt::CaseInsensitive) == 0;
        here = here || same;
        const QString computer = same                  ? QStringLiteral("neste computador (%1)").arg(r.maquina)
                                 : r.maquina.isEmpty() ? QStringLiteral("noutro computador")
                                                       : QStringLiteral("no computador %1").arg(r.maquina);
        where << computer + QStringLiteral(", aberto a ") +
                     r.entrada.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
    }
    // No other run on this station: nothing to tell.
    if (where.isEmpty())
        return std::nullopt;
    QString text = QStringLiteral("O posto %1 já está em uso: o Tavix está a correr como posto %1 %2.\n\n")
                       .arg(station)
                       .arg(where.join(QStringLiteral(", e ")));
    if (here)
        text += QStringLiteral("Se o abriu duas vezes neste computador, feche um dos dois. ");
    text += QStringLiteral("Cada caixa precisa de um número de posto só seu: a sessão de caixa, o fecho e as notas de "
                           "crédito por emitir são do posto. Dê a esta caixa outro número em Configuração > Aplicação, "
                           "página \"Frontoffice\", campo \"Número do posto\", e volte a abrir o programa.\n\n"
                           "Até lá pode vender: o que está no ecrã de cada caixa fica nesse ecrã.");
    return Notice::warning(text);
}

void Startup::placeholderRows()
{
    InsertPlaceholderRows(m_dm.cn);
}

void InsertPlaceholderRows(const Db& db)
{
    // Every table keeps a row 0 "# NAO DEFINIDO #" that loose codes fall back on. Two workstations starting
    // at once may both find it missing: the second insert then simply adds nothing.
    db.exec(QStringLiteral(
        "INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade, iva, fornecedor, precocompra, "
        "precovenda, retalho, composto, top, ivacompra, devolucao, balanca, tamcor) "
        "VALUES (0, '# NAO DEFINIDO #', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) ON CONFLICT (codigo) DO NOTHING"));
    // The product row's familia 0 and subfamilia 0, and the sub-family's familia 0, all point at
    // the rows of code 0 added here.
    db.exec(QStringLiteral(
        "INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #') ON CONFLICT (codigo) DO NOTHING"));
    db.exec(QStringLiteral("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (0, '# NAO DEFINIDO #', 0) "
                           "ON CONFLICT (codigo) DO NOTHING"));
}

void Startup::backOfficeLogin()
{
    const Db& db = m_dm.cn;
    // A valid value means at least one user exists; with an empty table the back office opens
    // without a login, as user 0 with no name.
    const bool hasUsers = db.scalar(QStringLiteral("SELECT 1 FROM utilizadores LIMIT 1")).isValid();
    if (hasUsers) {
        ::run().LoginOk = false;
        m_windows.login();
        // LoginOk was reset to false just before the dialog, so only a successful login in the
        // dialog can let the start go on.
        if (!::run().LoginOk) {
            end(0);
            return;
        }
        // The user's own background; a blank or missing file leaves the current background.
        const QString fundo =
            db.scalar(QStringLiteral("SELECT fundo FROM utilizadores WHERE codigo = ?"), {::run().CurrentUserId})
                .toString();
        if (fileExists(fundo))
            m_windows.setBackground(LocalFileName(fundo));
    } else {
        ::run().LoginOk = true;
        ::run().CurrentUserId = 0;
        ::run().CurrentUserName.clear();
        // Without users, the workstation's configured picture is used, under the same file check.
        if (fileExists(settings().BackgroundPicture))
            m_windows.setBackground(LocalFileName(settings().BackgroundPicture));
    }
}

void FileUnderSessionZero(const Db& db)
{
    // Each table is updated on its own; once no NULLs remain, a later start changes nothing.
    db.exec(QStringLiteral("UPDATE caixa SET idcx = 0 WHERE idcx IS NULL"));
    db.exec(QStringLiteral("UPDATE documentos SET idcx = 0 WHERE idcx IS NULL"));
    db.exec(QStringLiteral("UPDATE saidascaixa SET idcx = 0 WHERE idcx IS NULL"));
    db.exec(QStringLiteral("UPDATE entradascaixa SET idcx = 0 WHERE idcx IS NULL"));
}

void Startup::end(int code)
{
    // Only records the outcome; callers must return at once, and run() turns m_ended into
    // Result::Ended.
    m_ended = true;
    m_exitCode = code;
}

void Startup::closeWait()
{
    // Keeps a second call from closing the wait window again.
    if (!m_waitShown)
        return;
    m_waitShown = false;
    m_windows.closeWait();
}

QStringList UserLogins(const Db& db)
{
    QStringList logins;
    for (const auto& r : db.rows(QStringLiteral("SELECT login FROM utilizadores ORDER BY login ASC")))
        logins << DbRow(r).toString(QStringLiteral("login"));
    return logins;
}

std::optional<UserAccount> CheckUserLogin(const Db& db, const QString& login, const QString& typed)
{
    // If several users share a login, the one with the lowest codigo is checked.
    const auto rows =
        db.rows(QStringLiteral(
                    "SELECT codigo, nome, login, password FROM utilizadores WHERE login = ? ORDER BY codigo LIMIT 1"),
                {login});
    if (rows.isEmpty())
        return std::nullopt;
    const DbRow r(rows.first());
    // Only the typed text is trimmed, so a typed "abc " matches a stored "abc".
    const QString secret = typed.trimmed();
    const QString stored = r.toString(QStringLiteral("password"));
    // A stored hash is checked through PasswordHash; any other stored value is treated as a
    // clear-text password.
    if (PasswordHash::isHash(stored)) {
        if (!PasswordHash::check(secret, stored))
            return std::nullopt;
    } else {
        if (secret != stored)
            return std::nullopt;
        // After a clear-text match the password is stored as a hash, so the next login takes the
        // hash path.
        db.exec(QStringLiteral("UPDATE utilizadores SET password = ? WHERE codigo = ?"),
                {PasswordHash::make(secret), r.value(QStringLiteral("codigo"))});
    }
    return UserAccount{r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("nome")),
                       r.toString(QStringLiteral("login"))};
}
