#include "app/settings.h"

#include "app/inifile.h"

Settings& settings()
{
    static Settings s;
    return s;
}

int CurrencyDecimals()
{
    return 2;
}

QString SettingsFilePath(const QString& folder)
{
    return FindFileIgnoringCase(QStringLiteral("Tavix.ini"), folder);
}

int LoadWaitTime(const IniFile&)
{
    return settings().WaitTime;
}

void LoadSharedTexts(const Db&)
{
}

void LoadWorkstationSettings(const IniFile&)
{
    settings().PrintEnabled = true;
}

QString SettingAmountText(Money amount)
{
    return amount.toPlain(4);
}
