#pragma once

#include "tests/support/asuser.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

// Access lists as the system keeps them, read and written without the acl tools.

// An access list written as "u::rw,u:4242:rw,g::-,m::rw,o::-" (its entries in the system's order), as the system keeps
// it: a version, then a tag, permissions and an id for each entry, little-endian.
inline QByteArray aclBytes(const QString& text)
{
    QByteArray out;
    const auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * i) & 0xFF));
    };
    put(2, 4);
    for (const QString& entry : text.split(u',')) {
        const QStringList part = entry.split(u':');
        const bool named = !part[1].isEmpty();
        const quint32 tag = part[0] == u"u"   ? (named ? 0x02 : 0x01)
                            : part[0] == u"g" ? (named ? 0x08 : 0x04)
                            : part[0] == u"m" ? 0x10
                                              : 0x20;
        quint32 perm = 0;
        for (const QChar c : part[2])
            perm |= c == u'r' ? 4 : c == u'w' ? 2 : c == u'x' ? 1 : 0;
        put(tag, 2);
        put(perm, 2);
        put(named ? part[1].toUInt() : 0xFFFFFFFF, 4);
    }
    return out;
}

// The access list of a file in the form aclBytes takes; empty when it has none.
inline QString aclText(const QString& path, const char* kind = "system.posix_acl_access")
{
    char bytes[1024];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), kind, bytes, sizeof bytes);
    QStringList entries;
    const auto at = [&](ssize_t i, int n) {
        quint32 v = 0;
        for (int b = n - 1; b >= 0; --b)
            v = v << 8 | quint8(bytes[i + b]);
        return v;
    };
    for (ssize_t i = 4; i + 8 <= size; i += 8) {
        const quint32 tag = at(i, 2), perm = at(i + 2, 2), id = at(i + 4, 4);
        QString p;
        for (const auto& [bit, c] : {std::pair{4u, u'r'}, std::pair{2u, u'w'}, std::pair{1u, u'x'}})
            if (perm & bit)
                p += c;
        const QString kindOf = tag <= 0x02   ? QStringLiteral("u")
                               : tag <= 0x08 ? QStringLiteral("g")
                               : tag == 0x10 ? QStringLiteral("m")
                                             : QStringLiteral("o");
        entries << kindOf + u':' + (tag == 0x02 || tag == 0x08 ? QString::number(id) : QString()) + u':' +
                       (p.isEmpty() ? QStringLiteral("-") : p);
    }
    return entries.join(u',');
}

// Gives a file (or, as `kind` says, a folder's files to come) an access list; the system's reason when it refuses.
inline QString setAcl(const QString& path, const QString& text, const char* kind = "system.posix_acl_access")
{
    const QByteArray bytes = aclBytes(text);
    if (::setxattr(QFile::encodeName(path).constData(), kind, bytes.constData(), size_t(bytes.size()), 0) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// Whether files in `folder` keep access lists; why not, when they do not (a filesystem without them).
inline QString aclsRefusedIn(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("sonda"));
    QFile made(probe);
    if (!made.open(QIODevice::WriteOnly))
        return QStringLiteral("no file can be made in ") + folder;
    made.close();
    const QString refused = setAcl(probe, QStringLiteral("u::rw,u:4242:r,g::-,m::r,o::-"));
    QFile::remove(probe);
    return refused;
}

#define TAVIX_REQUIRE_ACLS(folder)                                                                                     \
    do {                                                                                                               \
        const QString refused = aclsRefusedIn(folder);                                                                 \
        TAVIX_REQUIRE(refused.isEmpty(), "the temporary folder's filesystem keeps no access lists ("                   \
                                             << refused.toStdString()                                                  \
                                             << "): put TMPDIR on one that does (ext4, tmpfs)");                       \
    } while (0)
