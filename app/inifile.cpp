#include "app/inifile.h"

IniFile::IniFile(const QString& path) : m_path(path)
{
}

QString IniFile::readString(const QString&, const QString&, const QString& Default, int) const
{
    return Default;
}

bool IniFile::hasKey(const QString&, const QString&) const
{
    return false;
}

QStringList IniFile::sections() const
{
    return {};
}

QStringList IniFile::keys(const QString&) const
{
    return {};
}

bool IniFile::writeString(const QString&, const QString&, const QString&)
{
    return false;
}

bool IniFile::deleteKey(const QString&, const QString&)
{
    return false;
}

IniFile::Encoding IniFile::encoding() const
{
    return Encoding::Utf8;
}

QString IniFile::decodeWindows1252(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray IniFile::encodeWindows1252(const QString& text)
{
    return text.toLatin1();
}

bool IniFile::isValidUtf8(const QByteArray&)
{
    return true;
}

QString FindFileIgnoringCase(const QString& name, const QString& folder)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}
