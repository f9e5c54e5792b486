#pragma once

#include <QString>

// The installer's configuration file ".\Config.ini", section "General", read once when the wizard opens.
// The passwords and the server setup command live here rather than in the program.
struct InstallerConfig
{
    QString Caption;           // window caption
    QString AppName;           // application name on the welcome page
    QString DataBaseName;      // initial database name
    QString User;              // initial database user
    QString UdlFileName;       // "Datalink": the data-link file the database step writes
    QString AdminPassword;     // initial text of the administrator password field (empty when not set)
    QString Password;          // initial text of the database user's password field (empty when not set)
    QString SetupCommand;      // "ServerSetup": shell command that installs the database server
    QString SetupPassword;     // password the server setup gives the administrator login (empty: none set)
    int ServerWaitSeconds = 0; // "ServerWait": bound on the wait for the server to start

    static InstallerConfig load(const QString& path = QStringLiteral("Config.ini"));
};

// Installs Debian's PostgreSQL server packages.
QString DefaultSetupCommand();
