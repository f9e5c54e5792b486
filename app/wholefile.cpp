#include "app/wholefile.h"

#include "app/filecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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
    if (exists && !leftWritable(name, old)) {
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.")
                      .arg(QDir::toNativeSeparators(path));
        return;
    }
    // A file that replaces another is made for this user alone, then given the other's mode whole, which the user's
    // mask would cut; a new file has a new file's usual mode.
    const mode_t mode = access == Access::Private ? S_IRUSR | S_IWUSR : exists ? old.st_mode & 07777 : 0;
    const QFileDevice::Permissions permissions =
        mode != 0 ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && !m_made; ++attempt) {
        QString partial = m_path + u'.';
        for (int i = 0; i < 6; ++i)
            partial += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
        m_file.setFileName(partial);
        // A new file of its own: two writers of one name never share a partial file.
        m_made = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions);
        if (!m_made && !QFileInfo::exists(partial))
            break;
    }
    // The owner and group it replaces, as far as this user may give them (root: both; another: a group of its own),
    // so that the mode means for the same people what it meant.
    if (m_made && exists && access == Access::AsBefore) {
        [[maybe_unused]] const int owned =
            ::fchown(m_file.handle(), ::geteuid() == 0 ? old.st_uid : uid_t(-1), old.st_gid);
    }
    if (m_made && mode != 0 && ::fchmod(m_file.handle(), mode) != 0) {
        m_error = systemError();
        m_file.close();
        QFile::remove(m_file.fileName());
        m_made = false;
    } else if (!m_made) {
        m_error = m_file.errorString();
    }
    if (!m_made)
        m_file.setFileName(QString());
}

WholeFile::~WholeFile()
{
    if (!m_made || m_committed)
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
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
    if (!m_made || m_committed)
        return false;
    if (m_file.isOpen()) {
        const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
        m_file.close();
        if (!written || m_file.error() != QFileDevice::NoError) {
            m_error = writeError();
            return false;
        }
    }
    const QByteArray from = QFile::encodeName(m_file.fileName());
    const QByteArray to = QFile::encodeName(m_path);
    if (!syncFile(m_file.fileName())) {
        m_error = systemError();
        return false;
    }
    if (m_content != Content::Written) {
        if (const QString fault = contentFault(m_file.fileName(), m_content); !fault.isEmpty()) {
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
