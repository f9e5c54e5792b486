#include "app/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nenhum)");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Writes `bytes` through a WholeFile for `path` and gives it the name; false, and why, when it did not.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                WholeFile::Access access = WholeFile::Access::AsBefore)
{
    WholeFile file(path, access);
    const bool done = file.isOpen() && file.file().write(bytes) == bytes.size() && file.commit();
    if (why)
        *why = file.errorString();
    return done;
}

// The user's mask as a shop's machine has it, for the test's length.
class UsualMask
{
public:
    UsualMask() : m_old(::umask(022)) {}
    ~UsualMask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A name that leads through links (relative and absolute, into other folders) is the file at their end: that file is
// written, and each link stays the link it was. A link whose end is missing writes the file it names.
TEST(WholeFile, ANameThatIsALinkWritesTheFileAtTheLinksEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("meio")) && QDir(dir.path()).mkpath(QStringLiteral("fim")));
    const QString name = dir.filePath(QStringLiteral("rpt.csv"));
    const QString middle = dir.filePath(QStringLiteral("meio/ligacao.csv"));
    const QString end = dir.filePath(QStringLiteral("fim/folha.csv"));
    struct Case
    {
        const char* what;
        bool endExists;
        bool absoluteMiddle;
    };
    for (const Case& c : {Case{"a link to a link to a file", true, false}, Case{"absolute links", true, true},
                          Case{"a link to a link to no file", false, false}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        QFile::remove(middle);
        QFile::remove(end);
        if (c.endExists) {
            ASSERT_TRUE(put(end, "semana passada\n"));
        }
        ASSERT_EQ(::symlink(c.absoluteMiddle ? QFile::encodeName(middle).constData() : "meio/ligacao.csv",
                            QFile::encodeName(name).constData()),
                  0);
        ASSERT_EQ(::symlink(c.absoluteMiddle ? QFile::encodeName(end).constData() : "../fim/folha.csv",
                            QFile::encodeName(middle).constData()),
                  0);
        QString why;
        ASSERT_TRUE(writeWhole(name, "esta semana\n", &why)) << why.toStdString();
        EXPECT_EQ(readWhole(end), QByteArray("esta semana\n"));
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_TRUE(QFileInfo(middle).isSymLink());
        EXPECT_EQ(readWhole(name), QByteArray("esta semana\n"));
        EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("fim"))), QStringList{QStringLiteral("folha.csv")});
    }
    // Links that go round lead to no file: nothing is written.
    QFile::remove(name);
    QFile::remove(middle);
    ASSERT_EQ(::symlink("meio/ligacao.csv", QFile::encodeName(name).constData()), 0);
    ASSERT_EQ(::symlink("../rpt.csv", QFile::encodeName(middle).constData()), 0);
    QString why;
    EXPECT_FALSE(writeWhole(name, "esta semana\n", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("rpt.csv")});
}

// A file written over keeps its mode exactly, whatever the user's mask would take from a new file, and its owner and
// group; a new file has the usual mode, and a private one (a backup) is its user's alone whatever it replaces.
TEST(WholeFile, AFileWrittenOverKeepsItsMode)
{
    const UsualMask mask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rpt.csv"));
    for (const mode_t mode : {mode_t(0664), mode_t(0660), mode_t(0640), mode_t(0600), mode_t(0666), mode_t(0604)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        ASSERT_TRUE(put(path, "semana passada\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(writeWhole(path, "esta semana\n"));
        EXPECT_EQ(readWhole(path), QByteArray("esta semana\n"));
        EXPECT_EQ(modeOf(path), mode);
    }
    // Root writing over another's file gives it back to its owner and group, for whom its mode is.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_TRUE(writeWhole(path, "de outro\n"));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(65534));
        EXPECT_EQ(st.st_gid, gid_t(65534));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    }
    QFile::remove(path);
    ASSERT_TRUE(writeWhole(path, "nova\n"));
    EXPECT_EQ(modeOf(path), mode_t(0644));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    ASSERT_TRUE(writeWhole(path, "cópia\n", nullptr, WholeFile::Access::Private));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

// A file its user made read-only (no one may write it, by its mode: the test may run as root, whom the system lets
// write anything) is refused and kept as it was, through a link too; nothing is left beside it.
TEST(WholeFile, AFileMadeReadOnlyIsRefusedAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rpt.csv"));
    const QString link = dir.filePath(QStringLiteral("ligacao.csv"));
    ASSERT_EQ(::symlink("rpt.csv", QFile::encodeName(link).constData()), 0);
    for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0555)}) {
        for (const QString& name : {path, link}) {
            SCOPED_TRACE(testing::Message() << std::oct << mode << " " << name.toStdString());
            ASSERT_TRUE(put(path, "semana passada\n"));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            WholeFile file(name);
            EXPECT_FALSE(file.isOpen());
            EXPECT_TRUE(file.isRefused());
            EXPECT_EQ(file.errorString().toStdString(),
                      QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.")
                          .arg(name)
                          .toStdString());
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(readWhole(path), QByteArray("semana passada\n"));
            EXPECT_EQ(modeOf(path), mode);
            EXPECT_EQ(namesIn(dir.path()), (QStringList{QStringLiteral("ligacao.csv"), QStringLiteral("rpt.csv")}));
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
    }
}

} // namespace
