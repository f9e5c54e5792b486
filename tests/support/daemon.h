#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QString>

// A daemon the tests start for themselves (a pooler, a print scheduler): its program on the PATH, or where Debian
// puts daemons, outside a user's PATH; nothing when it is not installed.
inline QString FindDaemon(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin")}) : found;
}

// A daemon's log, for a failure's message; empty when it cannot be read.
inline QString DaemonLog(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
