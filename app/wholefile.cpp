#include "app/wholefile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

} // namespace

WholeFile::WholeFile(const QString& path, Access access) : m_path(path)
{
    // A name that is a link is the file it points to: the link stays.
    const QFileInfo target(path);
    if (target.isSymLink())
        m_path = target.symLinkTarget();
    const QFileDevice::Permissions permissions =
        access == Access::Private ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
        : QFileInfo::exists(m_path)
            ? QFile::permissions(m_path)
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
    if (!m_made) {
        m_error = m_file.errorString();
        m_file.setFileName(QString());
    }
}

WholeFile::~WholeFile()
{
    if (!m_made || m_committed)
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool WholeFile::commit(bool replace)
{
    if (!m_made || m_committed)
        return false;
    if (m_file.isOpen()) {
        const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
        m_file.close();
        if (!written || m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
    }
    const QByteArray from = QFile::encodeName(m_file.fileName());
    const QByteArray to = QFile::encodeName(m_path);
    if (!syncFile(m_file.fileName())) {
        m_error = systemError();
        return false;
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
