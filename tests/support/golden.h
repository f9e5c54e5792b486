/*
 * Golden-file helpers. golden returns the stored expected bytes for tests/<folder>/golden/<name>.
 * When TAVIX_UPDATE_GOLDEN is 1, it first writes the actual bytes there, so in that mode the
 * comparison is against what was just written.
 */
#pragma once

#include "tests/support/sourcedir.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Expected texts kept as files under tests/<folder>/golden; TAVIX_UPDATE_GOLDEN=1 writes them from the run.
inline QByteArray golden(const QString& folder, const QString& name, const QByteArray& actual)
{
    const QString file = sourcePath(QStringLiteral("tests/") + folder + QStringLiteral("/golden/") + name);
    if (qEnvironmentVariableIntValue("TAVIX_UPDATE_GOLDEN") == 1) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
    }
    QFile in(file);
    // A missing file gives a message naming it, which shows in the failed comparison.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("missing golden file " + name.toUtf8());
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    // Empty on failure, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
