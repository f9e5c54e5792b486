/*
 * Runs the installer's database step from the command line, with no windows. The options, the
 * NERBIX_* environment variables and Config.ini together fill in a DatabaseInputs. DatabaseStep
 * first creates the database and then writes the data-link file. Each outcome has its own exit
 * code: 1 for bad input or failed creation, 3 for a data link that could not be written, 2 when
 * the step collected errors, 0 for success.
 */
#include "installer/databasecommand.h"

#include "app/inifile.h"
#include "installer/config.h"
#include "installer/databasestep.h"

#include <QCommandLineParser>
#include <QTextStream>

// Only checks whether the flag is present anywhere in the arguments; nothing is parsed here.
bool IsDatabaseCommand(const QStringList& args)
{
    return args.contains(QStringLiteral("--database"));
}

int RunDatabaseCommand(const QStringList& args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria a base de dados da aplicação sem janelas."));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Corre o passo da base de dados."));
    // Server and admin have defaults. Name and user have none, so isSet below chooses between the
    // option and Config.ini.
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Servidor SQL."),
                                    QStringLiteral("servidor"), QStringLiteral("LOCALHOST"));
    const QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("Administrador do servidor."),
                                   QStringLiteral("login"), QStringLiteral("sa"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Nome da base de dados."),
                                  QStringLiteral("nome"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Utilizador da base de dados."),
                                  QStringLiteral("login"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Script da base de dados."),
                                    QStringLiteral("ficheiro"), QStringLiteral("DBScript.inf"));
    const QCommandLineOption datalink(QStringLiteral("datalink"), QStringLiteral("Ficheiro de ligação a escrever."),
                                      QStringLiteral("ficheiro"));
    parser.addOptions({database, server, admin, name, user, script, datalink});
    parser.addHelpOption();
    // parse() reports unknown or malformed options through errorText, and the command returns 1.
    if (!parser.parse(args)) {
        err << parser.errorText() << '\n';
        return 1;
    }

    const InstallerConfig config = InstallerConfig::load();
    // The names as the wizard's fields give them once left: without blanks at either end.
    DatabaseInputs in;
    in.server = DatabaseInputs::trimmed(parser.value(server));
    in.admin = DatabaseInputs::trimmed(parser.value(admin));
    // Without either, the administrator logs in as libpq finds it (its password file, the local socket).
    in.adminPassword = qEnvironmentVariable("NERBIX_ADMIN_PASSWORD", config.AdminPassword);
    // An option given on the command line overrides Config.ini even if it is blank. After
    // trimming, a value of only blanks becomes empty and is refused below.
    in.database = DatabaseInputs::trimmed(parser.isSet(name) ? parser.value(name) : config.DataBaseName);
    in.user = DatabaseInputs::trimmed(parser.isSet(user) ? parser.value(user) : config.User);
    if (in.database.isEmpty() || in.user.isEmpty()) {
        err << "Falta definir o nome da base de dados e o utilizador (--name, --user).\n";
        return 1;
    }
    // The program's login gets no password nobody chose; set and empty means a login without one.
    if (qEnvironmentVariableIsSet("NERBIX_PASSWORD")) {
        in.password = qEnvironmentVariable("NERBIX_PASSWORD");
    } else if (!config.Password.isEmpty()) {
        in.password = config.Password;
    } else {
        err << "Falta a password do utilizador da base de dados: defina-a na variável de ambiente NERBIX_PASSWORD "
               "(vazia para um utilizador sem password) ou em Password no Config.ini.\n";
        return 1;
    }

    DatabaseStep dbstep(in);
    dbstep.scriptPath = FindFileIgnoringCase(parser.value(script));
    if (!dbstep.CreateDatabase()) {
        // The step's own reason for refusing, when it gives one, is printed before the general
        // failure line.
        if (const std::optional<Notice>& refusal = dbstep.refusal())
            err << refusal->title << ": " << refusal->text << '\n';
        err << "A base de dados não foi criada.\n";
        return 1;
    }
    QString why;
    // Without --datalink the file name comes from Config.ini's Datalink, which load() defaults to
    // config.udl.
    const QString udl = parser.isSet(datalink) ? parser.value(datalink) : config.UdlFileName;
    if (!dbstep.WriteDataLink(udl, &why)) {
        err << why << '\n';
        return 3;
    }
    // Collected errors are checked only after the data link is written, so a run that reports
    // errors and returns 2 has still written the file.
    if (!dbstep.errors().isEmpty()) {
        err << "Lista de erros\n";
        for (const QString& e : dbstep.errors())
            err << e << '\n';
        return 2;
    }
    return 0;
}
