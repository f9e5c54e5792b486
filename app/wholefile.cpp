#include "app/wholefile.h"

#include "app/filecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A partial file's name: "." + the name + "." + twelve letters or digits + this. No file of the user's is named so.
constexpr QLatin1StringView PartialEnd(".tavix-partial");
constexpr int RandomLetters = 12;
constexpr char AccessList[] = "system.posix_acl_access";

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes the bytes of the file at `path` durable, whoever wrote them (a library that takes a name writes its own).
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The file a name leads to through its links, each read as it stands (relative to its own folder), to the first name
// that is no link: a link whose end is missing names the file to write. Empty when the links go round.
QString endOfLinks(const QString& path)
{
    QString at = path;
    std::vector<char> target(PATH_MAX + 1);
    for (int link = 0; link < 40; ++link) {
        const ssize_t size = ::readlink(QFile::encodeName(at).constData(), target.data(), target.size());
        if (size < 0)
            return at;
        const QString to = QFile::decodeName(QByteArray(target.data(), qsizetype(size)));
        at = QDir::isAbsolutePath(to) ? to : QFileInfo(at).dir().filePath(to);
    }
    return {};
}

// Whether the file's user has left it writable to the one running the program. The system answers for an ordinary
// user (access lists included). Root may write anything, so for root the mode decides: a file whose mode lets no one
// write it (its owner, its group or others) was made read-only, and is kept.
bool leftWritable(const QByteArray& name, const struct stat& st)
{
    if (::geteuid() != 0)
        return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
    return st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
}

// What stands under a name that is no regular file, as the user is told it; empty for a regular file.
QString whatIsThere(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("uma pasta");
    if (S_ISFIFO(mode))
        return QStringLiteral("um pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("um dispositivo de caracteres");
    if (S_ISBLK(mode))
        return QStringLiteral("um dispositivo de blocos");
    if (S_ISSOCK(mode))
        return QStringLiteral("um socket");
    return S_ISREG(mode) ? QString() : QStringLiteral("algo que não é um ficheiro");
}

// What is wrong with the file written, read back as its content asks; empty when it is whole.
QString contentFault(const QString& path, WholeFile::Content content)
{
    // Unbuffered: the checks read small pieces here and there, each read from the file as asked.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.size() == 0)
        return QStringLiteral("ficou vazio");
    return content == WholeFile::Content::Zip ? zipFault(file) : pdfFault(file);
}

// The name of a partial file for `name`, in `folder`. A long name is cut (at a character's end) so that the partial
// file's name stays within what a folder takes.
QString partialName(const QString& folder, const QString& name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < RandomLetters; ++i)
        random += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    const qsizetype room = NAME_MAX - 2 - RandomLetters - PartialEnd.size();
    QString base = name;
    while (QFile::encodeName(base).size() > room)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return QDir(folder).filePath(u'.' + base + u'.' + random + PartialEnd);
}

// The name a partial file's name is of, or nothing when it is no partial file's name.
std::optional<QString> partialOf(const QString& file)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\.(.+)\\.[a-z0-9]{%1}%2$").arg(RandomLetters).arg(QRegularExpression::escape(PartialEnd)));
    const QRegularExpressionMatch m = shape.match(file);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// Whether the open file is the one under the name now, a regular file of this user's with that name only.
bool isOwnPartial(int fd, const QByteArray& name)
{
    struct stat open = {}, named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(name.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino && S_ISREG(open.st_mode) && open.st_uid == ::geteuid() && open.st_nlink == 1;
}

// The file's access list as the system keeps it; empty when it has none (its mode says it all) or `error` is set.
QByteArray accessListOf(const QByteArray& name, QString& error)
{
    for (;;) {
        const ssize_t size = ::getxattr(name.constData(), AccessList, nullptr, 0);
        if (size < 0) {
            if (errno != ENODATA && errno != ENOTSUP)
                error = systemError();
            return {};
        }
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(name.constData(), AccessList, list.data(), size_t(list.size()));
        if (read >= 0)
            return list.first(read);
        if (errno != ERANGE) { // it grew between the two calls: again
            error = systemError();
            return {};
        }
    }
}

// An access list with nothing left to the file's own group. The list the system keeps is a version of four bytes,
// then entries of eight: a tag and the permissions (two bytes each), and whose id (four), little-endian.
QByteArray withoutOwnGroup(QByteArray list)
{
    constexpr uint16_t OwnGroup = 0x04;
    for (qsizetype at = 4; at + 8 <= list.size(); at += 8) {
        const uint16_t tag = uint16_t(uint8_t(list[at]) | uint8_t(list[at + 1]) << 8);
        if (tag == OwnGroup)
            list[at + 2] = list[at + 3] = 0;
    }
    return list;
}

// Gives the partial file, made for this user alone, who may read and write it: for a private file, this user alone,
// whatever access list its folder hands down; for one replacing `old` at `oldName`, who could before: its owner (as
// root) and group, then its mode whole (which the user's mask would cut) and its access list. Where the group cannot
// be kept (this user is not in it), no group gets what that one had: another group would read what it could not.
// Empty, or why it could not.
QString giveAccess(int fd, const QByteArray& oldName, const struct stat* old, WholeFile::Access access)
{
    if (access == WholeFile::Access::AsBefore && !old)
        return {}; // a new file: the system's usual
    QString error;
    const QByteArray list = old && access == WholeFile::Access::AsBefore ? accessListOf(oldName, error) : QByteArray();
    if (!error.isEmpty())
        return error;
    mode_t mode = S_IRUSR | S_IWUSR;
    bool groupKept = true;
    if (access == WholeFile::Access::AsBefore) {
        [[maybe_unused]] const int owned = ::fchown(fd, ::geteuid() == 0 ? old->st_uid : uid_t(-1), old->st_gid);
        struct stat now = {};
        if (::fstat(fd, &now) != 0)
            return systemError();
        groupKept = now.st_gid == old->st_gid;
        mode = old->st_mode & (groupKept ? 07777 : 07777 & ~S_IRWXG);
    }
    // A list the folder handed down goes first: the file has the list it replaces, or none.
    if (::fremovexattr(fd, AccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return systemError();
    if (::fchmod(fd, mode) != 0)
        return systemError();
    if (!list.isEmpty() && ::fsetxattr(fd, AccessList, groupKept ? list.constData() : withoutOwnGroup(list).constData(),
                                       size_t(list.size()), 0) != 0)
        return QStringLiteral("a lista de acesso do ficheiro anterior não pôde ser dada ao novo (%1)")
            .arg(systemError());
    return {};
}

} // namespace

WholeFile::WholeFile(const QString& path, Access access, Content content) : m_path(endOfLinks(path)), m_content(content)
{
    if (m_path.isEmpty()) {
        m_path = path;
        m_error = QString::fromLocal8Bit(std::strerror(ELOOP));
        return;
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat old;
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        m_refused = true;
        m_error = QStringLiteral("\"%1\" não é um ficheiro, é %2: não foi substituído.")
                      .arg(QDir::toNativeSeparators(path), whatIsThere(old.st_mode));
        return;
    }
    if (exists && !leftWritable(name, old)) {
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.")
                      .arg(QDir::toNativeSeparators(path));
        return;
    }
    // A file that replaces another, or a private one, is made for this user alone and then given its access whole; a
    // new file has a new file's usual mode.
    const mode_t made = exists || access == Access::Private ? S_IRUSR | S_IWUSR : 0644;
    const QFileInfo info(m_path);
    for (int attempt = 0; attempt < 100 && m_lock < 0; ++attempt) {
        const QString partial = partialName(info.absolutePath(), info.fileName());
        const QByteArray partialBytes = QFile::encodeName(partial);
        // A new file of its own: two writers of one name never share a partial file.
        const int fd =
            ::open(partialBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, made);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemError();
            return;
        }
        // Held before anything is written. A run removing leftovers that took it between its making and its lock
        // removes it: another is made.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isOwnPartial(fd, partialBytes)) {
            m_lock = fd;
            m_partial = partial;
        } else {
            ::close(fd);
        }
    }
    if (m_lock < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(EEXIST));
        return;
    }
    if (const QString why = giveAccess(m_lock, name, exists ? &old : nullptr, access); !why.isEmpty()) {
        m_error = why;
    } else {
        const int writer = ::fcntl(m_lock, F_DUPFD_CLOEXEC, 0);
        if (writer < 0 || !m_file.open(writer, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            m_error = writer < 0 ? systemError() : m_file.errorString();
            if (writer >= 0 && !m_file.isOpen())
                ::close(writer);
        }
    }
    if (!m_error.isEmpty()) {
        ::unlink(QFile::encodeName(m_partial).constData());
        ::close(m_lock);
        m_lock = -1;
        m_partial.clear();
    }
}

WholeFile::~WholeFile()
{
    if (m_lock < 0)
        return;
    m_file.close();
    if (!m_committed)
        ::unlink(QFile::encodeName(m_partial).constData());
    ::close(m_lock);
}

QString WholeFile::writeError() const
{
    // A write the disk took only in part is an error without a reason: the device says what one with none says.
    if (m_file.error() != QFileDevice::NoError && m_file.errorString() != QFile().errorString())
        return m_file.errorString();
    return QStringLiteral("o disco não recebeu tudo o que foi escrito, talvez por estar cheio");
}

bool WholeFile::commit(bool replace)
{
    if (m_lock < 0 || m_committed)
        return false;
    if (m_file.isOpen()) {
        const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
        m_file.close();
        if (!written || m_file.error() != QFileDevice::NoError) {
            m_error = writeError();
            return false;
        }
    }
    const QByteArray from = QFile::encodeName(m_partial);
    const QByteArray to = QFile::encodeName(m_path);
    if (!syncFile(m_partial)) {
        m_error = systemError();
        return false;
    }
    if (m_content != Content::Written) {
        if (const QString fault = contentFault(m_partial, m_content); !fault.isEmpty()) {
            m_error =
                QStringLiteral("o que foi escrito ficou incompleto (%1), talvez por o disco estar cheio").arg(fault);
            return false;
        }
    }
    // rename() replaces the name in one step; link() refuses a name already there.
    if (replace ? ::rename(from.constData(), to.constData()) != 0 : ::link(from.constData(), to.constData()) != 0) {
        m_error = systemError();
        return false;
    }
    if (replace)
        m_committed = true;
    return true;
}

bool WholeFile::write(const QString& path, const QByteArray& bytes, QString* error, Access access)
{
    WholeFile f(path, access);
    QString why;
    if (!f.isOpen())
        why = f.errorString();
    else if (f.file().write(bytes) != bytes.size())
        why = f.writeError();
    else if (!f.commit())
        why = f.errorString();
    if (error)
        *error = why;
    return why.isEmpty();
}

void WholeFile::removeLeftovers(const QString& folder, const QStringList& names)
{
    QList<QRegularExpression> ours;
    for (const QString& name : names)
        ours << QRegularExpression(QRegularExpression::wildcardToRegularExpression(name));
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const std::optional<QString> of = partialOf(entry);
        if (!of || std::none_of(ours.cbegin(), ours.cend(), [&](const auto& r) { return r.match(*of).hasMatch(); }))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat named = {};
        if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Unheld, and still the file under the name (a run renames its partial file once whole).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isOwnPartial(fd, path) && ::unlink(path.constData()) == 0) {
            const QByteArray journal = path + "-journal";
            if (::lstat(journal.constData(), &named) == 0 && S_ISREG(named.st_mode) && named.st_uid == ::geteuid())
                ::unlink(journal.constData());
        }
        ::close(fd);
    }
}
