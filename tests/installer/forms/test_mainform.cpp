/*
 * GoogleTest cases that drive the installer's main form through its widgets. The Wizard fixture
 * optionally writes a Config.ini into a temporary working directory. It then builds the form over
 * a FakeControl, whose server state and start outcome each test sets. The tests click buttons and
 * read labels, fields and the stacked page index, all found by object name. WizardOnServer runs
 * the same form against the database server TestDb gives, writes the DBScript.inf it runs, and
 * drops the database and role made. Messages the form shows are read from a ScriptedUi made before
 * the action, which also hands out the queued answers to questions.
 */
#include "app/datalink.h"
#include "app/report/reportoutput.h"
#include "installer/forms/mainform.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A server whose state and start the test decides.
class FakeControl : public ServerControl
{
public:
    // Running unless a test changes it; set it after open() but before next(), because the server
    // page reads the state when it is entered.
    ServerState state = ServerState::Running;
    bool startResult = true;
    // Counts GetServiceState calls, so a test can tell the server page asked again when it was
    // re-entered.
    int stateTests = 0;
    // Each call the form made, in order, as text such as "setup install-it" or "admin sa Setup1";
    // the tests compare whole lists or filter them.
    QStringList calls;

    ServerState GetServiceState() override
    {
        ++stateTests;
        return state;
    }
    void StartServiceAndWait(std::function<void(bool)> done) override
    {
        calls << QStringLiteral("start");
        // The result arrives about 10 ms later through the event loop, with startResult as it is
        // when the timer fires. The form is seen while it waits, so tests must wait with QTRY_*.
        // Passing this as the context means the callback is dropped if the fake is destroyed
        // first.
        QTimer::singleShot(10, this, [this, done] { done(startResult); });
    }
    void RunSetup(const QString& command) override { calls << QStringLiteral("setup ") + command; }
    bool setupRunning() const override { return false; }
    void SetAdministrator(const QString& login, const QString& pw, std::function<void(bool, QString)> done) override
    {
        calls << QStringLiteral("admin %1 %2").arg(login, pw);
        // Reports success at once, synchronously, with an empty message.
        done(true, QString());
    }
};

class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Config.ini, DBScript.inf and the data-link file are written and read by relative name,
        // so the temporary directory becomes the working directory until TearDown restores this
        // path.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // libpq's password file is pointed into the temporary directory, so a test can check
        // whether the form wrote it and what it holds.
        qputenv("PGPASSFILE", dir.filePath(QStringLiteral("pgpass")).toUtf8());
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(previous);
    }

    // A default argument is a null QByteArray, and then no Config.ini is written; an empty but
    // non-null one would still create an empty file.
    void open(const QByteArray& configIni = QByteArray())
    {
        if (!configIni.isNull()) {
            QFile f(QStringLiteral("Config.ini"));
            f.open(QIODevice::WriteOnly);
            f.write(configIni);
        }
        // Kept as a raw pointer so a test can change state and read calls after the form has it;
        // the fixture never deletes it.
        server = new FakeControl;
        form = std::make_unique<Tmainform>(server);
        form->SetupWaitMs = 0;
        form->show();
        QApplication::setActiveWindow(form.get()); // focus moves only in the active window
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on even
        // if the window never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The name must equal a widget's objectName; findChild gives null otherwise, and the helpers
    // below use the result directly.
    template <class T> T* w(const char* name) { return form->findChild<T*>(QLatin1String(name)); }
    QLineEdit* edit(const char* name) { return w<QLineEdit>(name); }
    int pageIndex() { return w<QStackedWidget>("pcontrol")->currentIndex(); }
    void next() { QTest::mouseClick(w<QPushButton>("btnext"), Qt::LeftButton); }
    void back() { QTest::mouseClick(w<QPushButton>("btprevious"), Qt::LeftButton); }
    bool enabled(const char* name) { return w<QPushButton>(name)->isEnabled(); }
    // Types into a field and leaves it, as the user would.
    void type(const char* name, const QString& text)
    {
        // Focus is moved to btsair at the end. In the first test, text set directly is tidied only
        // once focus leaves, so leaving the field is part of what is tested.
        QLineEdit* e = edit(name);
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
        w<QPushButton>("btsair")->setFocus();
    }

    QTemporaryDir dir;
    QString previous;
    FakeControl* server = nullptr;
    std::unique_ptr<Tmainform> form;
};

TEST_F(Wizard, ReadsConfigIniAndFallsBackWhenItIsMissing)
{
    open();
    // With no Config.ini every caption and name is empty and the data-link name falls back to
    // config.udl.
    EXPECT_EQ(form->windowTitle(), QString());
    EXPECT_EQ(w<QLabel>("appname")->text(), QString());
    EXPECT_EQ(edit("databasename")->text(), QString());
    EXPECT_EQ(edit("utilizador")->text(), QString());
    EXPECT_EQ(form->UdlFileName, QStringLiteral("config.udl"));
    // No password is proposed that every installation would share.
    EXPECT_EQ(edit("adminpassword")->text(), QString());
    EXPECT_EQ(edit("password")->text(), QString());
    EXPECT_EQ(pageIndex(), 0);
    EXPECT_FALSE(enabled("btprevious"));
    EXPECT_TRUE(w<QPushButton>("btnext")->hasFocus());

    // A new form is needed to read the Config.ini written by the next open().
    form.reset();
    // Keys under [General] with CRLF line ends. Datalink becomes UdlFileName with its case kept,
    // while the user password is never taken from the file.
    open("[General]\r\nCaption=Instalação\r\nAppName=Tavix\r\nDataBaseName=loja\r\nUser=caixa\r\n"
         "Datalink=Tavix.UDL\r\nAdminPassword=Outra\r\n");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Instalação"));
    EXPECT_EQ(w<QLabel>("appname")->text(), QStringLiteral("Tavix"));
    EXPECT_EQ(edit("databasename")->text(), QStringLiteral("loja"));
    EXPECT_EQ(edit("utilizador")->text(), QStringLiteral("caixa"));
    EXPECT_EQ(form->UdlFileName, QStringLiteral("Tavix.UDL"));
    EXPECT_EQ(edit("adminpassword")->text(), QStringLiteral("Outra"));
    EXPECT_EQ(edit("password")->text(), QString());

    // The server name is upper case, passwords keep their case, fields lose surrounding blanks.
    type("servidor", QStringLiteral(" srv:5433 "));
    EXPECT_EQ(edit("servidor")->text(), QStringLiteral("SRV:5433"));
    type("adminpassword", QStringLiteral("Segredo"));
    EXPECT_EQ(edit("adminpassword")->text(), QStringLiteral("Segredo"));
    // Set without keystrokes: " \x01 caixa\t " must come back as "caixa", so the control character
    // goes along with the blanks and tab.
    edit("utilizador")->setFocus();
    edit("utilizador")->setText(QStringLiteral("\x01 caixa\t "));
    w<QPushButton>("btsair")->setFocus();
    EXPECT_EQ(edit("utilizador")->text(), QStringLiteral("caixa"));
}

TEST_F(Wizard, ServerPageTellsTheServerState)
{
    // A null label means srvlabel keeps the initial text; a null message means nothing is shown.
    struct Case
    {
        ServerState state;
        const char* label; // null: unchanged
        bool install, init;
        const char* message;
    };
    const char* initial = "Se já existe um servidor SQL instalado carregue apenas em \"Continuar\".";
    const Case cases[] = {
        {ServerState::None, "Não existe um servidor SQL neste computador, carregue em \"Instalar Servidor\"", true,
         false, nullptr},
        {ServerState::Stopped, "Existe um servidor SQL mas está parado, carregue em \"Iniciar Servidor\"", false, true,
         nullptr},
        {ServerState::Running, "Já existe um servidor SQL, carregue em \"Continuar\"", false, false, nullptr},
        {ServerState::Paused, nullptr, false, false,
         "O servidor está em modo pausa e não poderá ser utilizado\nPor favor consulte o seu administrador de "
         "sistema!"},
        {ServerState::StartPending, nullptr, false, false, nullptr},
    };
    // Each case gets a fresh ScriptedUi and form. StartPending expects the initial label, no
    // install or start button, and no message.
    for (const Case& c : cases) {
        ScriptedUi ui;
        open();
        server->state = c.state;
        next();
        ASSERT_EQ(pageIndex(), 1);
        // The streamed state number names the failing case in the test output.
        EXPECT_EQ(w<QLabel>("srvlabel")->text(), QString::fromUtf8(c.label ? c.label : initial)) << int(c.state);
        EXPECT_EQ(enabled("btinstall"), c.install) << int(c.state);
        EXPECT_EQ(enabled("btinit"), c.init) << int(c.state);
        EXPECT_TRUE(enabled("btnext")) << int(c.state);
        EXPECT_EQ(ui.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << int(c.state);
        form.reset();
    }
}

TEST_F(Wizard, SetupThenStartLeadOnOnlyOnceTheServerRuns)
{
    // ServerSetup becomes RunSetup's argument. SetupPassword is later given to the administrator
    // with login sa.
    open("[General]\r\nServerSetup=install-it\r\nSetupPassword=Setup1\r\n");
    server->state = ServerState::None;
    next();
    // While setup runs, every way on or back is disabled; QTRY_VERIFY then spins the event loop
    // until btinit becomes enabled.
    QTest::mouseClick(w<QPushButton>("btinstall"), Qt::LeftButton);
    EXPECT_FALSE(enabled("btprevious"));
    EXPECT_FALSE(enabled("btnext"));
    EXPECT_FALSE(enabled("btinstall"));
    EXPECT_EQ(server->calls, QStringList{QStringLiteral("setup install-it")});
    QTRY_VERIFY(enabled("btinit"));
    EXPECT_EQ(w<QLabel>("srvlabel")->text(),
              QStringLiteral("Quando terminar a instalação carregue em \"Iniciar Servidor\""));

    {
        ScriptedUi ui;
        // Read by the fake only when its timer fires, so it must be set before the click.
        server->startResult = false;
        QTest::mouseClick(w<QPushButton>("btinit"), Qt::LeftButton);
        EXPECT_FALSE(enabled("btinit")); // while it waits
        // Waits out the fake's delayed result before reading the message.
        QTRY_COMPARE(ui.shown().size(), 1);
        EXPECT_EQ(ui.shown()[0].text,
                  QStringLiteral("Erro ao iniciar o servidor SQL\nPor favor consulte o seu administrador de sistema!"));
        EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Error);
        EXPECT_TRUE(enabled("btinit")); // may be tried again
        EXPECT_FALSE(enabled("btnext"));
    }
    // A new ScriptedUi, made after the inner one's scope ended, so shown() holds only this second
    // attempt.
    ScriptedUi ui;
    server->startResult = true;
    QTest::mouseClick(w<QPushButton>("btinit"), Qt::LeftButton);
    QTRY_COMPARE(ui.shown().size(), 1);
    EXPECT_EQ(ui.shown()[0].text,
              QStringLiteral("Servidor iniciado com sucesso!\nA base de dados poderá ser instalada neste computador!"));
    EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Information);
    EXPECT_FALSE(enabled("btinit"));
    EXPECT_TRUE(enabled("btnext"));
    // The installed server's administrator gets the setup's password.
    EXPECT_TRUE(server->calls.contains(QStringLiteral("admin sa Setup1")));
}

// The installed server's administrator gets the password typed on the login page, or else a random one that
// the page then proposes and libpq's password file keeps; never one built into the program.
TEST_F(Wizard, SetupWithoutAConfiguredPasswordUsesTheTypedOneOrARandomOne)
{
    QString password; // the administrator's, as the login page then proposes it
    // One full install on a fresh form. An empty typed password skips the visit to the login page.
    auto install = [&](const QString& typed) {
        open("[General]\r\nServerSetup=install-it\r\n");
        server->state = ServerState::None;
        next();
        // The login page is page 2; the password is typed there, then back to the server page to
        // install.
        if (!typed.isEmpty()) {
            next();
            type("adminpassword", typed);
            back();
        }
        QTest::mouseClick(w<QPushButton>("btinstall"), Qt::LeftButton);
        QTRY_VERIFY(enabled("btinit"));
        ScriptedUi ui;
        QTest::mouseClick(w<QPushButton>("btinit"), Qt::LeftButton);
        QTRY_VERIFY(enabled("btnext"));
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Servidor iniciado com sucesso!\nA base de dados poderá ser "
                                                         "instalada neste computador!")});
        password = edit("adminpassword")->text();
        // Exactly one administrator call, with login sa and the same password the login page now
        // proposes.
        EXPECT_EQ(server->calls.filter(QStringLiteral("admin ")), QStringList{QStringLiteral("admin sa ") + password});
        form.reset();
    };
    install(QStringLiteral("Escolhida1"));
    EXPECT_EQ(password, QStringLiteral("Escolhida1"));
    // A typed password is not written to the password file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pgpass"))));

    install(QString());
    const QString first = password;
    // A generated password has 24 characters.
    EXPECT_EQ(first.size(), 24);
    QFile pgpass(dir.filePath(QStringLiteral("pgpass")));
    ASSERT_TRUE(pgpass.open(QIODevice::ReadOnly));
    // One libpq password-file line per host spelling, LOCALHOST and localhost, with port and
    // database as wildcards.
    EXPECT_EQ(QString::fromUtf8(pgpass.readAll()),
              QStringLiteral("LOCALHOST:*:*:sa:%1\nlocalhost:*:*:sa:%1\n").arg(first));
    // Neither group nor others may read the file.
    EXPECT_EQ((pgpass.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)).toInt(), 0);
    install(QString());
    EXPECT_NE(password, first);
}

TEST_F(Wizard, NavigationChecksEachPageAndGoesBack)
{
    // Two next() calls go from welcome to the login page, whose server field takes focus.
    open("[General]\r\nDataBaseName=loja\r\nUser=caixa\r\n");
    next();
    EXPECT_TRUE(enabled("btprevious"));
    next();
    ASSERT_EQ(pageIndex(), 2);
    EXPECT_TRUE(edit("servidor")->hasFocus());
    {
        ScriptedUi ui;
        // A server of blanks only is cleared, so the next() below fails with the first message and
        // stays.
        type("servidor", QStringLiteral("   "));
        EXPECT_EQ(edit("servidor")->text(), QString());
        next();
        type("servidor", QStringLiteral("localhost"));
        edit("administrador")->clear();
        next();
        // One message per refused next(), in order; focus goes to the field that failed.
        EXPECT_EQ(ui.texts(), QStringList({QStringLiteral("Falta identificar o servidor SQL!"),
                                           QStringLiteral("Falta identificar o Administrador do sistema!")}));
        EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Error);
        EXPECT_EQ(pageIndex(), 2);
        EXPECT_TRUE(edit("administrador")->hasFocus());
    }
    // Enter and the down arrow move on to the next field.
    edit("servidor")->setFocus();
    QTest::keyClick(edit("servidor"), Qt::Key_Return);
    EXPECT_TRUE(edit("administrador")->hasFocus());
    QTest::keyClick(edit("administrador"), Qt::Key_Down);
    EXPECT_TRUE(edit("adminpassword")->hasFocus());
    EXPECT_EQ(pageIndex(), 2);
    edit("administrador")->setText(QStringLiteral("postgres"));
    // Only the administrator's name is required on this page.
    edit("adminpassword")->clear(); // an empty administrator password is accepted
    next();
    ASSERT_EQ(pageIndex(), 3);
    EXPECT_TRUE(edit("databasename")->hasFocus());

    // Back to the server page tests the server again; forward again.
    const int tests = server->stateTests;
    // From the database page, two steps back reach the server page, which asks the server once
    // more.
    back();
    back();
    EXPECT_EQ(pageIndex(), 1);
    EXPECT_EQ(server->stateTests, tests + 1);
    next();
    EXPECT_TRUE(edit("servidor")->hasFocus());
    next();

    {
        ScriptedUi ui;
        edit("databasename")->clear();
        next();
        edit("databasename")->setText(QStringLiteral("loja"));
        edit("utilizador")->clear();
        next();
        EXPECT_EQ(ui.texts(), QStringList({QStringLiteral("Falta definir o nome da base de dados!"),
                                           QStringLiteral("Falta definir o nome do utilizador da base de dados!")}));
        EXPECT_EQ(pageIndex(), 3);
    }
    edit("utilizador")->setText(QStringLiteral("caixa"));
    edit("password")->clear();
    const QString question = QStringLiteral("Não foi introduzida password para o Utilizador!\nEmbora isso seja "
                                            "possível, constitui uma falha na segurança da base de dados.\nDeseja "
                                            "continuar?");
    {
        ScriptedUi ui;
        ui.answer(Ui::Answer::No);
        // Answering No keeps the database page and puts focus on the empty password.
        next();
        EXPECT_EQ(ui.texts(), QStringList{question});
        EXPECT_EQ(ui.shown()[0].title, QStringLiteral("Confirmação"));
        EXPECT_EQ(pageIndex(), 3);
        EXPECT_TRUE(edit("password")->hasFocus());
    }
    ScriptedUi ui;
    ui.answer(Ui::Answer::Yes);
    next();
    ASSERT_EQ(pageIndex(), 4);
    // The check page shows the server as tidied: "localhost" was typed, "LOCALHOST" is shown.
    EXPECT_EQ(edit("ck_servidor")->text(), QStringLiteral("LOCALHOST"));
    EXPECT_EQ(edit("ck_administrador")->text(), QStringLiteral("postgres"));
    EXPECT_EQ(edit("ck_databasename")->text(), QStringLiteral("loja"));
    EXPECT_EQ(edit("ck_utilizador")->text(), QStringLiteral("caixa"));
    // Four steps back from the check page reach the welcome page, where back is disabled.
    for (int i = 0; i < 4; ++i)
        back();
    EXPECT_EQ(pageIndex(), 0);
    EXPECT_FALSE(enabled("btprevious"));
}

TEST_F(Wizard, LeavingBeforeTheDatabaseIsMadeAsksFirst)
{
    open();
    const QString question = QStringLiteral("Se terminar a instalação neste momento a aplicação pode não ficar a "
                                            "funcionar!\nDeseja terminar mesmo assim?");
    {
        ScriptedUi ui;
        // Two No answers are queued, one for the button and one for Esc.
        ui.answer(Ui::Answer::No).answer(Ui::Answer::No);
        QTest::mouseClick(w<QPushButton>("btsair"), Qt::LeftButton);
        EXPECT_EQ(ui.texts(), QStringList{question});
        EXPECT_EQ(ui.shown()[0].title, QStringLiteral("Aviso"));
        EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Question);
        EXPECT_TRUE(form->isVisible());
        QTest::keyClick(form.get(), Qt::Key_Escape); // Esc asks too
        EXPECT_EQ(ui.texts(), QStringList({question, question}));
        EXPECT_TRUE(form->isVisible());
    }
    ScriptedUi ui;
    ui.answer(Ui::Answer::Yes);
    QTest::mouseClick(w<QPushButton>("btsair"), Qt::LeftButton);
    // Yes hides the form.
    EXPECT_FALSE(form->isVisible());
}

// The whole road on the throwaway server: the step, its pages, the data-link file and the error report.
class WizardOnServer : public Wizard
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so dir and the working directory exist before dir is used
        // below.
        Wizard::SetUp();
        TAVIX_REQUIRE_DB();
        params = *TestDb::server();
        // runTo gives only the host, so the server's port reaches libpq through PGPORT.
        qputenv("PGPORT", QByteArray::number(params.port));
        qputenv("PGPASSFILE", dir.filePath(QStringLiteral("pgpass")).toUtf8());
        database = QStringLiteral("nxw_%1").arg(getpid());
        user = QStringLiteral("nxw_user_%1").arg(getpid()); // tests run side by side
    }
    void TearDown() override
    {
        Wizard::TearDown();
        // database stays empty when SetUp stopped before naming it, and then there is nothing to
        // drop.
        if (database.isEmpty() || !TestDb::server())
            return;
        // A separate admin connection drops what the step made. FORCE ends connections still open
        // on the database, so the drop does not fail on them.
        const Db admin = Db::open(params, QStringLiteral("nx-admin"));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user));
        Db::remove(QStringLiteral("nx-admin"));
    }

    // From the welcome page to the step, with the throwaway server's socket folder as the server.
    void runTo(const QString& adminLogin)
    {
        // From welcome, next() twice reaches the login page; a next() on the check page (index 4)
        // starts the step. The caller checks the outcome.
        open("[General]\r\nDatalink=Tavix.UDL\r\n");
        next();
        next();
        edit("servidor")->setText(params.host);
        edit("administrador")->setText(adminLogin);
        edit("adminpassword")->clear();
        next();
        edit("databasename")->setText(database);
        edit("utilizador")->setText(user);
        edit("password")->setText(QStringLiteral("Segredo1"));
        next();
        ASSERT_EQ(pageIndex(), 4);
        next();
    }

    void script(const QByteArray& text)
    {
        // Truncate replaces any earlier script; batches are separated by GO lines.
        QFile f(QStringLiteral("DBScript.inf"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

    ConnectionParams params;
    QString database, user;
};

TEST_F(WizardOnServer, FailedLoginReturnsToTheDatabasePageThenTheStepSucceeds)
{
    script("CREATE TABLE IF NOT EXISTS produtos (codigo INTEGER)\nGO\n");
    {
        ScriptedUi ui;
        // A login the server does not know fails the connection and sends the form back to the
        // database page (index 3).
        runTo(QStringLiteral("nx_nobody"));
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Erro na ligação ao servidor!\nPor favor verifique os dados e "
                                                         "tente de novo.")});
        EXPECT_EQ(pageIndex(), 3);
        EXPECT_FALSE(form->InstallFinished);
    }
    ScriptedUi ui;
    // Back to the login page to fix the administrator, then on through the database and check
    // pages; the last next() runs the step, which ends on page 6.
    back();
    edit("administrador")->setText(QStringLiteral("postgres"));
    next();
    next();
    next();
    EXPECT_EQ(pageIndex(), 6);
    // On failure, the messages shown are printed with the assertion.
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
    EXPECT_TRUE(form->InstallFinished);
    EXPECT_FALSE(enabled("btprevious"));
    EXPECT_FALSE(enabled("btnext"));
    // The data-link file must hold the init string for the new user, database and host.
    EXPECT_EQ(DataLink::readInitString(QStringLiteral("Tavix.UDL")).value_or(QString()),
              DataLink::postgresInitString(user, database, params.host));
    QTest::mouseClick(w<QPushButton>("btsair"), Qt::LeftButton); // closes without a question
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WizardOnServer, FailedBatchesEndOnTheErrorPageAndPrint)
{
    // Three batches: the first succeeds, and the other two fail on a missing table and a division
    // by zero. That gives two list entries and the error page (index 7).
    script("CREATE TABLE IF NOT EXISTS produtos (codigo INTEGER)\nGO\nINSERT INTO missing VALUES (1)\nGO\n"
           "SELECT 1/0\nGO\n");
    ScriptedUi ui;
    runTo(QStringLiteral("postgres"));
    EXPECT_EQ(pageIndex(), 7);
    EXPECT_TRUE(form->InstallFinished);
    EXPECT_EQ(w<QListWidget>("erros")->count(), 2);
    QStringList printed;
    // The handler collects every page's text instead of previewing. The previous handler is
    // returned, and it is put back once the print button is clicked.
    const auto old = ReportOutput::setPreviewHandler([&](const ReportDocument& doc) {
        for (int i = 0; i < doc.pageCount(); ++i)
            printed += doc.pageTexts(i);
    });
    QTest::mouseClick(w<QPushButton>("btprint"), Qt::LeftButton);
    ReportOutput::setPreviewHandler(old);
    EXPECT_TRUE(printed.contains(QStringLiteral("Relatório de Erros")));
    // The second error's text must appear in the printed report.
    EXPECT_TRUE(printed.join(u'\n').contains(w<QListWidget>("erros")->item(1)->text()));
}

} // namespace
