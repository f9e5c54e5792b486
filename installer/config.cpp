#include "installer/config.h"

#include "app/inifile.h"

namespace {
// Values are read through a 128-byte buffer: at most 127 characters come back.
QString readGeneral(const IniFile& ini, const char* key, const QString& def)
{
    return ini.readString(QStringLiteral("General"), QLatin1String(key), def, 128);
}
} // namespace

QString DefaultSetupCommand()
{
    return QStringLiteral("DEBIAN_FRONTEND=noninteractive apt-get install -y postgresql");
}

InstallerConfig InstallerConfig::load(const QString& path)
{
    const IniFile ini(FindFileIgnoringCase(path));
    InstallerConfig c;
    c.Caption = readGeneral(ini, "Caption", QString());
    c.AppName = readGeneral(ini, "AppName", QString());
    c.DataBaseName = readGeneral(ini, "DataBaseName", QString());
    c.User = readGeneral(ini, "User", QString());
    c.UdlFileName = readGeneral(ini, "Datalink", QStringLiteral("config.udl"));
    // No password is built in: one that every installation shared would open every shop's server.
    c.AdminPassword = readGeneral(ini, "AdminPassword", QString());
    c.Password = readGeneral(ini, "Password", QString());
    c.SetupCommand = ini.readString(QStringLiteral("General"), QStringLiteral("ServerSetup"), DefaultSetupCommand());
    // The setup's password must be the one the login page proposes: PostgreSQL passwords keep their case.
    c.SetupPassword = readGeneral(ini, "SetupPassword", c.AdminPassword);
    bool ok = false;
    c.ServerWaitSeconds = readGeneral(ini, "ServerWait", QString()).toInt(&ok);
    if (!ok || c.ServerWaitSeconds <= 0)
        c.ServerWaitSeconds = 60;
    return c;
}
