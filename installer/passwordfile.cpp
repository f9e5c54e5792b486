#include "installer/passwordfile.h"

#include "app/db.h"
#include "app/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

QString PasswordFile::path()
{
    return ConnectionParams::passwordFile();
}

QString PasswordFile::escape(const QString& field)
{
    QString out;
    for (QChar c : field) {
        if (c == u':' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

QString PasswordFile::generate()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 24; ++i) // about 143 bits
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return out;
}

namespace {
// The first four fields of a line, unescaped, or fewer when the line is not a password line.
QStringList keyFields(const QString& line)
{
    QStringList fields;
    QString cur;
    for (qsizetype i = 0; i < line.size() && fields.size() < 4; ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (c == u':') {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    return fields;
}
} // namespace

std::optional<QByteArray> PasswordFile::read(const QString& file, QString* error)
{
    QFile in(file);
    if (!in.exists())
        return QByteArray();
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return std::nullopt;
    }
    return in.readAll();
}

QByteArray PasswordFile::withPassword(const QByteArray& bytes, const QString& host, const QString& port,
                                      const QString& database, const QString& user, const QString& password)
{
    const QStringList key = {host, port.isEmpty() ? QStringLiteral("*") : port, database, user};
    QStringList escaped;
    for (const QString& f : key)
        escaped << escape(f);
    const QString entry = escaped.join(u':') + u':' + escape(password);

    QStringList lines;
    if (!bytes.isEmpty()) {
        lines = QString::fromUtf8(bytes).split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
    }
    // The connection the line is for, as libpq looks it up: no port means libpq's default one.
    ConnectionParams defaults;
    const QStringList sought = {host, port.isEmpty() ? QString::number(defaults.effectivePort()) : port, database,
                                user};
    const auto matches = [&sought](const QStringList& fields) {
        for (int i = 0; i < 4; ++i)
            if (fields[i] != QLatin1String("*") && sought[i] != QLatin1String("*") && fields[i] != sought[i])
                return false;
        return true;
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].startsWith(u'#') ? QStringList() : keyFields(lines[i]);
        if (fields.size() == 4 && matches(fields)) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        lines << entry;
        at = lines.size() - 1;
    } else if (keyFields(lines[at]) == key) {
        lines[at] = entry;
    } else {
        lines.insert(at, entry);
    }
    // An older line of its own further down would only mislead whoever reads the file.
    for (qsizetype i = lines.size() - 1; i > at; --i)
        if (!lines[i].startsWith(u'#') && keyFields(lines[i]) == key)
            lines.removeAt(i);
    return (lines.join(u'\n') + u'\n').toUtf8();
}

bool PasswordFile::write(const QString& file, const QByteArray& bytes, QString* error)
{
    // Written beside it and put in its place whole, never readable by others, not even for a moment.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return WholeFile::write(file, bytes, error, WholeFile::Access::Secret);
}
