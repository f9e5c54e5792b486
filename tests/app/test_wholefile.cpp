#include "app/backup.h"
#include "app/datalink.h"
#include "app/inifile.h"
#include "app/wholefile.h"
#include "tests/support/accesslist.h"
#include "tests/support/asuser.h"
#include "tests/support/interposed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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
        ASSERT_TRUE(WholeFile::write(name, "esta semana\n", &why)) << why.toStdString();
        EXPECT_EQ(readWhole(end), QByteArray("esta semana\n"));
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_TRUE(QFileInfo(middle).isSymLink());
        EXPECT_EQ(readWhole(name), QByteArray("esta semana\n"));
        EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("fim"))), QStringList{QStringLiteral("folha.csv")});
    }
    // A folder reached through a link, whose file links up out of it: ".." leads from where the folder really is, as
    // the system opens the name ("casa/Tavix" is "dados/lojas/loja1", its file "../comum/Tavix.UDL").
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("casa")) && root.mkpath(QStringLiteral("dados/lojas/loja1")) &&
                root.mkpath(QStringLiteral("dados/lojas/comum")));
    ASSERT_EQ(
        ::symlink("../dados/lojas/loja1", QFile::encodeName(root.filePath(QStringLiteral("casa/Tavix"))).constData()),
        0);
    ASSERT_EQ(::symlink("../comum/Tavix.UDL",
                        QFile::encodeName(root.filePath(QStringLiteral("dados/lojas/loja1/Tavix.UDL"))).constData()),
              0);
    const QString shared = root.filePath(QStringLiteral("dados/lojas/comum/Tavix.UDL"));
    ASSERT_TRUE(put(shared, "semana passada\n"));
    {
        QString why;
        ASSERT_TRUE(WholeFile::write(root.filePath(QStringLiteral("casa/Tavix/Tavix.UDL")), "esta semana\n", &why))
            << why.toStdString();
        EXPECT_EQ(readWhole(shared), QByteArray("esta semana\n"));
        EXPECT_EQ(namesIn(QFileInfo(shared).path()), QStringList{QStringLiteral("Tavix.UDL")});
        EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("dados/lojas/loja1/Tavix.UDL"))).isSymLink());
        EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{QStringLiteral("casa"), QStringLiteral("dados"), QStringLiteral("fim"),
                               QStringLiteral("meio"), QStringLiteral("rpt.csv")}));
    }
    // Links that go round lead to no file: nothing is written.
    QFile::remove(name);
    QFile::remove(middle);
    ASSERT_EQ(::symlink("meio/ligacao.csv", QFile::encodeName(name).constData()), 0);
    ASSERT_EQ(::symlink("../rpt.csv", QFile::encodeName(middle).constData()), 0);
    QString why;
    EXPECT_FALSE(WholeFile::write(name, "esta semana\n", &why));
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
        ASSERT_TRUE(WholeFile::write(path, "esta semana\n"));
        EXPECT_EQ(readWhole(path), QByteArray("esta semana\n"));
        EXPECT_EQ(modeOf(path), mode);
    }
    // Root writing over another's file gives it back to its owner and group, for whom its mode is.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_TRUE(WholeFile::write(path, "de outro\n"));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(65534));
        EXPECT_EQ(st.st_gid, gid_t(65534));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    }
    // A new file is as any program's new file: what the user's mask leaves of all.
    for (const auto& [userMask, made] : {std::pair{mode_t(022), mode_t(0644)}, std::pair{mode_t(002), mode_t(0664)},
                                         std::pair{mode_t(077), mode_t(0600)}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << userMask);
        QFile::remove(path);
        const mode_t was = ::umask(userMask);
        const bool written = WholeFile::write(path, "nova\n");
        ::umask(was);
        ASSERT_TRUE(written);
        EXPECT_EQ(modeOf(path), made);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    ASSERT_TRUE(WholeFile::write(path, "cópia\n", nullptr, WholeFile::Access::Private));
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

// A file shared through an access list (here a second user may read and write it, its group nothing: 0660 to ls)
// keeps that list whole when written over, so the mode gives its group nothing and the second user keeps access. A
// file without a list stays without one, whatever list its folder hands down to new files; a private file (a backup)
// takes none.
TEST(WholeFile, AFileWrittenOverKeepsItsAccessList)
{
    const UsualMask mask;
    QTemporaryDir dir;
    TAVIX_REQUIRE_ACLS(dir.path());
    const QString path = dir.filePath(QStringLiteral("folha.csv"));
    struct Case
    {
        const char* what;
        const char* acl;
        mode_t mode;
        bool folderList;
    };
    for (const Case& c :
         {Case{"a second user may read and write", "u::rw,u:4242:rw,g::-,m::rw,o::-", 0660, false},
          Case{"a named group, its own group and others", "u::rw,u:4242:r,g::r,g:4343:rw,m::rw,o::r", 0664, false},
          Case{"a list of its own in a folder that hands another down", "u::rw,u:4242:rw,g::-,m::rw,o::-", 0660, true},
          Case{"no list, in a folder that hands one down", "", 0640, true}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        ::removexattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default");
        ASSERT_TRUE(put(path, "semana passada\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        if (*c.acl) {
            ASSERT_EQ(setAcl(path, QLatin1String(c.acl)), QString());
        }
        if (c.folderList) {
            ASSERT_EQ(setAcl(dir.path(), QStringLiteral("u::rwx,u:4545:rwx,g::rx,g:4646:rwx,m::rwx,o::-"),
                             "system.posix_acl_default"),
                      QString());
        }
        ASSERT_EQ(aclText(path), QLatin1String(c.acl));
        ASSERT_EQ(modeOf(path), c.mode);
        QString why;
        ASSERT_TRUE(WholeFile::write(path, "esta semana\n", &why)) << why.toStdString();
        EXPECT_EQ(readWhole(path), QByteArray("esta semana\n"));
        EXPECT_EQ(aclText(path).toStdString(), c.acl);
        EXPECT_EQ(modeOf(path), c.mode);
        ASSERT_TRUE(WholeFile::write(path, "cópia\n", &why, WholeFile::Access::Private)) << why.toStdString();
        EXPECT_EQ(aclText(path), QString());
        EXPECT_EQ(modeOf(path), mode_t(0600));
    }
}

// A user who writes over a file of a group it is not in cannot keep that group: the new file is of the writer's own
// group. The old group keeps what it had through an entry of its own in the file's access list, and the writer's group
// gets what others had (never what only the old group had); a writer in the file's group keeps it and its mode. A file
// whose group may do less than others is refused and kept: a user in both groups would gain what others have. Root
// makes the files and the writer is an ordinary user: no ordinary user can make a file of a group it is not in.
TEST(WholeFile, AFileWhoseGroupCannotBeKeptKeepsItsGroupsAccessInItsList)
{
    TAVIX_REQUIRE(::geteuid() == 0, "only root can make a file of a group its writer is not in");
    const std::optional<TestUser> user = TestUser::ordinary();
    TAVIX_REQUIRE(user.has_value(), "this machine has no user nobody to write as");
    QTemporaryDir dir;
    TAVIX_REQUIRE_ACLS(dir.path());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("folha.csv"));
    const gid_t other = 4343;
    ASSERT_NE(user->gid, other);
    struct Case
    {
        const char* what;
        gid_t group;
        mode_t mode;
        const char* acl;
        mode_t written;
        const char* writtenAcl;
    };
    for (const Case& c : {
             Case{"the writer's own group", user->gid, 0640, "", 0640, ""},
             Case{"a group the writer is not in", other, 0640, "", 0640, "u::rw,g::-,g:4343:r,m::r,o::-"},
             Case{"a group the writer is not in, others may read", other, 0664, "", 0664,
                  "u::rw,g::r,g:4343:rw,m::rw,o::r"},
             Case{"a group the writer is not in, with a named group in its list", other, 0640,
                  "u::rw,g::r,g:4444:r,m::r,o::-", 0640, "u::rw,g::-,g:4343:r,g:4444:r,m::r,o::-"},
             Case{"open to all, 0666", other, 0666, "", 0666, ""},
             Case{"a group that may do less than others", other, 0604, "", 0604, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        ASSERT_TRUE(put(path, "semana passada\n"));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user->uid, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        if (*c.acl) {
            ASSERT_EQ(setAcl(path, QLatin1String(c.acl)), QString());
        }
        const std::optional<QByteArray> why = runAs(*user, [&] {
            QString error;
            return WholeFile::write(path, "esta semana\n", &error) ? QByteArray() : error.toUtf8() + " ";
        });
        ASSERT_TRUE(why.has_value());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.written) << std::oct << (st.st_mode & 07777);
        if (!c.writtenAcl) {
            EXPECT_EQ(why->toStdString(),
                      QStringLiteral("O ficheiro \"%1\" não foi substituído: gravado por este "
                                     "utilizador, mudaria de dono ou de grupo, e quem o podia abrir "
                                     "não ficaria com o mesmo acesso. ")
                          .arg(path)
                          .toStdString());
            EXPECT_EQ(readWhole(path), QByteArray("semana passada\n"));
            EXPECT_EQ(st.st_gid, other);
            EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("folha.csv")});
            continue;
        }
        EXPECT_EQ(why->toStdString(), "");
        EXPECT_EQ(readWhole(path), QByteArray("esta semana\n"));
        EXPECT_EQ(st.st_uid, user->uid);
        EXPECT_EQ(st.st_gid, user->gid);
        EXPECT_EQ(aclText(path).toStdString(), c.writtenAcl);
    }
}

// A name that is no file (a FIFO, a socket, a folder, a device, named or through a link) is refused, saying what is
// there, and stays what it was: nothing is written beside it.
TEST(WholeFile, ANameThatIsNoFileIsRefusedSayingWhatIsThere)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fila.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString socket = dir.filePath(QStringLiteral("socket.csv"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socket).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QString folder = dir.filePath(QStringLiteral("pasta.csv"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.csv")));
    // A printer's device, reached through a link: as root, a node made here (the system's own would be replaced by
    // the fault this looks for); an ordinary user may link to the system's, in a folder closed to it.
    const QString printer = dir.filePath(QStringLiteral("impressora.pdf"));
    const QString node = dir.filePath(QStringLiteral("lp0"));
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::symlink(::geteuid() == 0 ? "lp0" : "/dev/null", QFile::encodeName(printer).constData()), 0);
    struct Case
    {
        QString name;
        const char* what;
        mode_t kind;
    };
    QList<Case> cases{{fifo, "um pipe (FIFO)", S_IFIFO},
                      {socket, "um socket", S_IFSOCK},
                      {folder, "uma pasta", S_IFDIR},
                      {printer, "um dispositivo de caracteres", S_IFCHR}};
    if (::geteuid() == 0)
        cases.append({node, "um dispositivo de caracteres", S_IFCHR});
    const QStringList before = namesIn(dir.path()) + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WholeFile file(c.name);
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(file.isRefused());
        EXPECT_EQ(file.errorString().toStdString(),
                  QStringLiteral("\"%1\" não é um ficheiro, é %2: não foi substituído.")
                      .arg(c.name, QString::fromUtf8(c.what))
                      .toStdString());
        EXPECT_FALSE(file.commit());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(c.name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(namesIn(dir.path()) + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    }
    ::close(listening);
}

// Whoever may write the folder may put something else under the partial file's name while it is written: a FIFO, a
// link to another file, a file of its own. The writer syncs and checks the file it wrote, through what it holds open,
// waits on nothing, and gives the name to nothing else: the write is refused, saying so, the file under the name and
// the other file stay as they were, and what was put there is not the writer's to remove.
TEST(WholeFile, WhatIsPutInThePartialFilesPlaceIsNeitherOpenedNorGivenTheName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folha.csv"));
    const QString other = dir.filePath(QStringLiteral("outro.txt"));
    struct Case
    {
        const char* what;
        std::function<bool(const QByteArray& partial)> put;
    };
    const Case cases[] = {
        {"a FIFO", [](const QByteArray& partial) { return ::mkfifo(partial.constData(), 0666) == 0; }},
        {"a link to another file",
         [](const QByteArray& partial) { return ::symlink("outro.txt", partial.constData()) == 0; }},
        {"a file of its own",
         [](const QByteArray& partial) { return put(QFile::decodeName(partial), "do intruso\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : namesIn(dir.path()))
            QFile::remove(dir.filePath(name));
        ASSERT_TRUE(put(path, "semana passada\n") && put(other, "de outro\n"));
        // In a child, so that a writer waiting on the FIFO is stopped.
        const std::optional<QByteArray> said = inChild(
            [&]() -> QByteArray {
                WholeFile file(path);
                if (!file.isOpen() || file.file().write("esta semana\n") != 12 || !file.file().flush())
                    return QByteArray("not written");
                const QByteArray partial = QFile::encodeName(file.partialPath());
                if (::unlink(partial.constData()) != 0 || !c.put(partial))
                    return QByteArray("not swapped");
                return file.commit()
                           ? QByteArray("gravado")
                           : file.errorString().toUtf8() + '\0' + QFileInfo(file.partialPath()).fileName().toUtf8();
            },
            5);
        EXPECT_TRUE(said.has_value()) << "the writer waited";
        if (!said)
            continue;
        const qsizetype cut = said->indexOf('\0');
        const QString partial = cut < 0 ? QString() : dir.filePath(QString::fromUtf8(said->mid(cut + 1)));
        EXPECT_EQ(said->left(cut).toStdString(),
                  QStringLiteral("o ficheiro parcial \"%1\" foi trocado por outro enquanto era escrito")
                      .arg(partial)
                      .toStdString());
        struct stat st = {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the name holds what was put in the partial file's place";
        if (S_ISREG(st.st_mode)) {
            EXPECT_EQ(readWhole(path), QByteArray("semana passada\n"));
        }
        EXPECT_EQ(readWhole(other), QByteArray("de outro\n"));
        QStringList left = {QStringLiteral("folha.csv"), QStringLiteral("outro.txt"), QFileInfo(partial).fileName()};
        left.sort();
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                      .join(u' ')
                      .toStdString(),
                  left.join(u' ').toStdString());
    }
}

// What a run killed half-way left beside a name it was writing is known by its shape, its owner, its folder and that
// no run holds it: only that is removed, with its journal. The partial file of a run still writing stays, and so does
// every other file: a user's under a similar name, a link or a FIFO of that shape, one with a second name, one of a
// name not asked for, one in a subfolder, and another user's (as root, a file of nobody's; as nobody, root's).
TEST(WholeFile, OnlyALeftoverOfThisUsersThatNoRunHoldsIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("db/sub")));
    const QString folder = dir.filePath(QStringLiteral("db"));
    const auto at = [&](const QString& name) { return QDir(folder).filePath(name); };
    const QStringList leftovers = {QStringLiteral(".full.db.abcdefghijkl.tavix-partial"),
                                   QStringLiteral(".full.db.abcdefghijkl.tavix-partial-journal"),
                                   QStringLiteral(".BAK_2024-01-02_10h00m00.db.0123456789ab.tavix-partial")};
    QStringList kept = {QStringLiteral("full.db.abc123"),
                        QStringLiteral("full.db.abc123-journal"),
                        QStringLiteral(".full.db.abcdefghijkl"),
                        QStringLiteral(".full.db.abcdefghijk.tavix-partial"),
                        QStringLiteral(".Tavix.ini.abcdefghijkl.tavix-partial"),
                        QStringLiteral(".full.db.hardhardhard.tavix-partial")};
    for (const QString& name : leftovers + kept)
        ASSERT_TRUE(put(at(name), "do utilizador"));
    ASSERT_TRUE(put(dir.filePath(QStringLiteral("documento.ods")), "documento"));
    ASSERT_TRUE(put(at(QStringLiteral("sub/.full.db.abcdefghijkl.tavix-partial")), "na subpasta"));
    ASSERT_EQ(::link(QFile::encodeName(at(QStringLiteral(".full.db.hardhardhard.tavix-partial"))).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("duas.ods"))).constData()),
              0);
    const QString link = QStringLiteral(".full.db.linklinklink.tavix-partial");
    ASSERT_EQ(::symlink("../documento.ods", QFile::encodeName(at(link)).constData()), 0);
    const QString fifo = QStringLiteral(".full.db.fifofifofifo.tavix-partial");
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(fifo)).constData(), 0600), 0);
    kept << QStringLiteral("sub") << link << fifo;
    const std::optional<TestUser> user = TestUser::ordinary();
    const QString others = QStringLiteral(".full.db.nobodynobody.tavix-partial");
    if (::geteuid() == 0 && user) {
        ASSERT_TRUE(put(at(others), "de outro"));
        ASSERT_EQ(::chown(QFile::encodeName(at(others)).constData(), user->uid, user->gid), 0);
        kept << others;
    }
    const QStringList names = {QStringLiteral("backup.db"), QStringLiteral("full.db"), QStringLiteral("BAK_*.db")};
    const auto everything = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    };
    {
        WholeFile writing(at(QStringLiteral("full.db")), WholeFile::Access::Private);
        ASSERT_TRUE(writing.isOpen()) << writing.errorString().toStdString();
        ASSERT_TRUE(writing.file().write("a meio") == 6 && writing.file().flush());
        WholeFile::removeLeftovers(folder, names);
        QStringList left = kept;
        left << QFileInfo(writing.partialPath()).fileName();
        left.sort();
        EXPECT_EQ(everything().join(u' ').toStdString(), left.join(u' ').toStdString());
    }
    kept.sort();
    EXPECT_EQ(everything().join(u' ').toStdString(), kept.join(u' ').toStdString());
    EXPECT_EQ(readWhole(dir.filePath(QStringLiteral("documento.ods"))), QByteArray("documento"));
    EXPECT_EQ(readWhole(dir.filePath(QStringLiteral("duas.ods"))), QByteArray("do utilizador"));

    // As an ordinary user in the same folder: its own leftover goes, root's stays.
    TAVIX_REQUIRE(::geteuid() == 0 && user, "only root can act as another user here");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString roots = QStringLiteral(".full.db.rootrootroot.tavix-partial");
    ASSERT_TRUE(put(at(roots), "de root"));
    ASSERT_EQ(::chmod(QFile::encodeName(at(roots)).constData(), 0666), 0);
    ASSERT_TRUE(runAs(*user, [&] {
                    WholeFile::removeLeftovers(folder, names);
                    return QByteArray();
                }).has_value());
    EXPECT_TRUE(QFileInfo::exists(at(roots)));
    EXPECT_FALSE(QFileInfo::exists(at(others)));
}

} // namespace

// The shop's own files, its settings and its data-link file, are written as every other: one shared with a second
// user through an access list keeps it, and a name that is no file (here a FIFO where Nerbix writes the data link)
// stays what it is.
TEST(WholeFile, TheShopsSettingsAndDataLinkFilesAreWrittenAsEveryOther)
{
    const UsualMask mask;
    QTemporaryDir dir;
    TAVIX_REQUIRE_ACLS(dir.path());
    const QString ini = dir.filePath(QStringLiteral("Tavix.ini"));
    const QString udl = dir.filePath(QStringLiteral("Tavix.UDL"));
    const struct
    {
        const char* what;
        const QString& path;
        std::function<bool()> write;
        bool readFirst; // a setting is written into the file as read: a FIFO would keep it waiting
    } cases[] = {
        {"a setting", ini,
         [&] {
             return IniFile(ini).writeString(QStringLiteral("Geral"), QStringLiteral("Titulo"), QStringLiteral("Loja"));
         },
         true},
        {"the data link", udl, [&] { return DataLink::write(udl, QStringLiteral("Provider=PostgreSQL")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.write());
        const QLatin1String shared("u::rw,u:4242:rw,g::-,m::rw,o::-");
        ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), 0660), 0);
        ASSERT_EQ(setAcl(c.path, shared), QString());
        ASSERT_TRUE(c.write());
        EXPECT_EQ(aclText(c.path), shared);
        EXPECT_EQ(modeOf(c.path), mode_t(0660));

        QFile::remove(c.path);
        if (c.readFirst)
            continue;
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.path).constData(), 0644), 0);
        EXPECT_FALSE(c.write());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        QFile::remove(c.path);
    }
}

namespace {

// The people of the access table: the file's owner (in a group of its own besides), the user it is shared with, a
// member of its group (which the owner is not in) and one in both the shared user's own group and the file's; root
// besides. Ids no user or group of the machine has.
struct People
{
    static constexpr uid_t Base = 47100;
    static constexpr uid_t Last = Base + 11;
    static constexpr gid_t group = Base + 10;
    static constexpr gid_t ownersGroup = Base + 11; // a group the owner is in, and no one else
    const uid_t squashed = Base + 9;                // whom a network share takes root for
    const TestUser root{0, 0, {}};
    const TestUser owner{Base + 1, Base + 1, {Base + 11}};
    const TestUser shared{Base + 2, Base + 2, {}};
    const TestUser member{Base + 3, Base + 3, {Base + 10}};
    const TestUser other{Base + 4, Base + 4, {Base + 2, Base + 10}};

    QList<std::pair<const char*, const TestUser*>> everyone() const
    {
        return {{"root", &root}, {"owner", &owner}, {"shared", &shared}, {"member", &member}, {"other", &other}};
    }
    bool idsFree() const
    {
        for (uid_t id = Base; id <= Last; ++id)
            if (::getpwuid(id) || ::getgrgid(id))
                return false;
        return true;
    }
    // bindfs's options for a stick mounted for the owner (every file the owner's and of the group, as cifs' uid= and
    // gid= make it), and for a share that takes root for nobody and lets no one give a file away (root_squash).
    QStringList stick() const
    {
        return QStringLiteral("--force-user=%1 --force-group=%2").arg(owner.uid).arg(group).split(u' ');
    }
    QStringList squash() const
    {
        return QStringLiteral("--map=0/%1:@0/@%1 --chown-deny --chgrp-deny").arg(squashed).split(u' ');
    }
    // A stick whose filesystem keeps no owners, modes or access lists (vfat, exFAT), as the kernel's drivers answer
    // for it: every file `user`'s, 0644, every folder 0755; a change of mode answered done and left unmade, one of
    // owner or group refused, no access list taken. The desktop mounts one for its user; a stick mounted for all
    // (in /mnt) is root's.
    QStringList noModes(const TestUser& user) const
    {
        return QStringLiteral("--force-user=%1 --force-group=%2 --perms=0644,a+D --chmod-ignore --chown-deny "
                              "--chgrp-deny --xattr-none")
            .arg(user.uid)
            .arg(user.gid)
            .split(u' ');
    }
};

// Root, the people's ids free, and bindfs to show a folder as a share does; or the test fails under CI.
#define TAVIX_REQUIRE_PEOPLE_AND_SHARES(people)                                                                        \
    do {                                                                                                               \
        TAVIX_REQUIRE(::geteuid() == 0, "only root can make the files and users of the access table");                 \
        TAVIX_REQUIRE((people).idsFree(), "the ids " << People::Base << " to " << People::Last                         \
                                                     << " belong to users or groups of this machine");                 \
        TAVIX_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty(),                             \
                      "bindfs is not installed (scripts/bootstrap installs it)");                                      \
    } while (0)

// What each person may do with the file under `name`, found by trying: opening it to read and to write (nothing is
// written), as that person, as "owner:rw shared:r- ...". Tried by a process of root's, with each person's ids and
// groups in turn as the ones the system decides by (root's privileges go with root's id), and root's back after each.
QByteArray tryEveryone(const People& people, const QString& name)
{
    QByteArrayList out;
    const QByteArray path = QFile::encodeName(name);
    for (const auto& [who, user] : people.everyone()) {
        QByteArray can = "?";
        if (::setgroups(user->groups.size(), user->groups.data()) == 0 && ::setegid(user->gid) == 0 &&
            ::seteuid(user->uid) == 0) {
            can.clear();
            for (const int how : {O_RDONLY, O_WRONLY}) {
                const int fd = ::open(path.constData(), how | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                can += fd < 0 ? '-' : how == O_RDONLY ? 'r' : 'w';
                if (fd >= 0)
                    ::close(fd);
            }
        }
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(0, nullptr) != 0)
            return "?";
        out << QByteArray(who) + ':' + can;
    }
    return out.join(' ');
}

// The same, tried in a process of its own.
QString accessMatrix(const People& people, const QString& name)
{
    const std::optional<QByteArray> tried = runAs(people.root, [&] { return tryEveryone(people, name); });
    return tried ? QString::fromLatin1(*tried) : QStringLiteral("?");
}

// The bytes up to the next end of line of what `fd` reads (without it); nothing once it is closed.
std::optional<QByteArray> readLine(int fd)
{
    QByteArray line;
    for (char c; ::read(fd, &c, 1) == 1;) {
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A process of root's that tries who may open a file for a writer who is someone else, at each moment of its write:
// asked a path, it answers with the file's access matrix.
class Prober
{
public:
    explicit Prober(const People& people)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ends[0]);
            while (const std::optional<QByteArray> path = readLine(ends[1]))
                if (!writeAll(ends[1], tryEveryone(people, QFile::decodeName(*path)) + '\n'))
                    break;
            ::_exit(0);
        }
        ::close(ends[1]);
        m_fd = m_pid > 0 ? ends[0] : -1;
        if (m_fd < 0)
            ::close(ends[0]);
    }
    ~Prober()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        ::waitpid(m_pid, nullptr, 0);
    }
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    QString ask(const QString& path) const
    {
        if (m_fd < 0 || !writeAll(m_fd, QFile::encodeName(path) + '\n'))
            return QStringLiteral("?");
        return QString::fromUtf8(readLine(m_fd).value_or("?"));
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

// Who a moment's access matrix lets do more than the finished file's (`done`) does, each as "member:rw (then r-)",
// but for root and `writer`; where `exact`, who may do other than that. Empty when no one.
QString beyond(const QString& moment, const QString& done, const QString& writer, bool exact)
{
    const auto people = [](const QString& matrix) {
        QMap<QString, QString> can;
        for (const QString& entry : matrix.split(u' '))
            can[entry.section(u':', 0, 0)] = entry.section(u':', 1);
        return can;
    };
    const QMap<QString, QString> then = people(moment), end = people(done);
    QStringList more;
    for (auto it = then.cbegin(); it != then.cend(); ++it) {
        const QString finished = end.value(it.key(), QStringLiteral("?"));
        if (it.key() == u"root" || it.key() == writer || it.value() == finished)
            continue;
        bool wider = exact || it.value().size() != finished.size();
        for (qsizetype i = 0; !wider && i < it.value().size(); ++i)
            wider = it.value()[i] != u'-' && it.value()[i] != finished[i];
        if (wider)
            more << QStringLiteral("%1:%2 (finished %3)").arg(it.key(), it.value(), finished);
    }
    return more.join(u' ');
}

// Every name in the folders, hidden ones too, as root sees them.
QString listing(const QStringList& folders)
{
    QStringList out;
    for (const QString& folder : folders)
        out << folder + u": " +
                   QDir(folder)
                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                       .join(u' ');
    return out.join(u'\n');
}

// A folder seen through a filesystem that records owners of its own (as a network share or a stick mounted for
// someone does), as bindfs shows it with `options`; unmounted when it goes.
class BindMount
{
public:
    BindMount(const QString& from, const QString& at, const QStringList& options) : m_at(at)
    {
        QDir().mkpath(at);
        QProcess bindfs;
        bindfs.start(QStringLiteral("bindfs"), options + QStringList{from, at});
        bindfs.waitForFinished(30000);
        struct statfs fs = {};
        m_mounted = bindfs.exitStatus() == QProcess::NormalExit && bindfs.exitCode() == 0 &&
                    ::statfs(QFile::encodeName(at).constData(), &fs) == 0 && fs.f_type == 0x65735546; // FUSE
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(bindfs.readAllStandardError()) + bindfs.errorString();
    }
    ~BindMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    QString error() const { return m_mounted ? QString() : QStringLiteral("bindfs: ") + m_error; }

private:
    QString m_at;
    bool m_mounted = false;
    QString m_error;
};

// The flags the system keeps a file by (immutable, append-only); why not, when it refuses.
QString setSystemFlags(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    const QString why = set ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return why;
}

// One place the table writes a file in, made afresh for each writer: its folder (or folders), the file, the mounts and
// the flags it took, all gone with it.
struct Place
{
    QTemporaryDir dir;
    QString name;        // the name written and tried
    QStringList folders; // whose listing must stay as it was
    std::vector<std::unique_ptr<BindMount>> mounts;
    QStringList flagged;
    QString failed; // why the place could not be made

    Place() { ::chmod(QFile::encodeName(dir.path()).constData(), 0755); }
    ~Place()
    {
        for (const QString& f : flagged)
            setSystemFlags(f, 0);
        mounts.clear();
    }
    QString at(const QString& relative) const { return dir.filePath(relative); }
    // A folder of the place, with its owner, group and mode.
    void folder(const QString& relative, uid_t uid, gid_t gid, mode_t mode)
    {
        const QByteArray path = QFile::encodeName(at(relative));
        if (!QDir().mkpath(at(relative)) || ::chown(path.constData(), uid, gid) != 0 || ::chmod(path.constData(), mode))
            failed += QStringLiteral("folder %1: %2 ").arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
        folders << at(relative);
    }
    // The file as its user left it: last week's content, its owner, group, mode and access list.
    void file(const QString& path, uid_t uid, gid_t gid, mode_t mode, const QString& acl = QString())
    {
        const QByteArray bytes = QFile::encodeName(path);
        if (!put(path, "semana passada\n") || ::chown(bytes.constData(), uid, gid) != 0 ||
            ::chmod(bytes.constData(), mode) != 0)
            failed += QStringLiteral("file %1: %2 ").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (!acl.isEmpty())
            failed += setAcl(path, acl);
        else
            ::removexattr(bytes.constData(), "system.posix_acl_access"); // none, whatever its folder hands down
    }
    void mount(const QString& from, const QString& to, const QStringList& options)
    {
        mounts.push_back(std::make_unique<BindMount>(at(from), at(to), options));
        failed += mounts.back()->error();
        folders << at(to);
    }
    // A link of the place, named `relative`, to `to`, left by `owner` (root by default).
    void link(const char* to, const QString& relative, uid_t owner = 0, gid_t group = 0)
    {
        const QByteArray path = QFile::encodeName(at(relative));
        if (::symlink(to, path.constData()) != 0 || ::lchown(path.constData(), owner, group) != 0)
            failed += QStringLiteral("link %1: %2 ").arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
        if (owner != 0) {
            othersLink = at(relative);
            othersLinkOwner = owner;
        }
    }
    // The place's own folder made as udisks2 makes /media/<user> for a stick it mounts: root's, 0700, and `user` may
    // enter it and list it through an entry of its access list.
    void mediaFolderOf(uid_t user)
    {
        if (::chmod(QFile::encodeName(dir.path()).constData(), 0700) != 0)
            failed += QStringLiteral("media folder: %1 ").arg(QString::fromLocal8Bit(std::strerror(errno)));
        failed += setAcl(dir.path(), QStringLiteral("u::rwx,u:%1:rx,g::-,m::rx,o::-").arg(user));
    }

    QString othersLink; // the link a user other than root left
    uid_t othersLinkOwner = 0;
};

// What a writer of the table is told: written, or refused saying why. Each refusal's sentence is the one that is true
// of what was there (a file written over or none) and of what stood in the way.
enum class Told {
    Written,
    ReadOnly,       // a file its user may not write
    OwnersOnly,     // another's, in a folder where only a file's owner may replace it
    KeptBySystem,   // immutable or append-only
    AccessNotKept,  // its owner or group would change, and who could open it would not keep the same access
    NoAccessLists,  // its owner or group would change, on a filesystem without access lists
    NotItsMode,     // the filesystem will not give the new file the old one's permissions
    NotOwnersAlone, // the filesystem will not leave a private file its owner's alone
    NoNewFile,      // the folder lets the writer make no file, or not even reach it (the system's own words)
    OthersLink,     // the name leads through a link another user left in a folder everyone may write
    NotSynced,      // the disk would not sync what was written: the name as it was
    Unconfirmed,    // the name taken, but the disk would not sync its folder
};

// What the writer is told, for a name whose file was there or not, of `owner`, in a place whose link of another user's
// is `at`, on a disk whose refused syncs answer `syncError`.
QString told(Told said, const QString& path, bool wasThere, uid_t owner, const Place& at, int syncError)
{
    const QString what = QStringLiteral("O ficheiro \"%1\" ").arg(path);
    const QString notPut =
        what + (wasThere ? QStringLiteral("não foi substituído: ") : QStringLiteral("não foi gravado: "));
    const QString movedAway = QStringLiteral("gravado por este utilizador, mudaria de dono ou de grupo, e ");
    const QString disk = QString::fromLocal8Bit(std::strerror(syncError));
    switch (said) {
    case Told::Written:
        return QStringLiteral("gravado");
    case Told::ReadOnly:
        return what + QStringLiteral("está protegido contra escrita: não foi substituído.");
    case Told::OwnersOnly:
        return what + QStringLiteral("é de outro utilizador (%1), numa pasta em que só o dono de cada ficheiro o pode "
                                     "substituir: não foi substituído.")
                          .arg(owner);
    case Told::KeptBySystem:
        return what + QStringLiteral("está protegido pelo sistema contra alterações (imutável ou só para acrescentar): "
                                     "não foi substituído.");
    case Told::AccessNotKept:
        return notPut + movedAway + QStringLiteral("quem o podia abrir não ficaria com o mesmo acesso.");
    case Told::NoAccessLists:
        return notPut + movedAway +
               QStringLiteral(
                   "esta pasta não guarda listas de acesso que deixem quem o podia abrir continuar a abri-lo.");
    case Told::NotItsMode:
        return notPut + QStringLiteral("nesta pasta o novo ficheiro não pode ter as permissões do anterior (%1).")
                            .arg(QString::fromLocal8Bit(std::strerror(EPERM)));
    case Told::NotOwnersAlone:
        return notPut + QStringLiteral("nesta pasta não pode ficar só do seu dono (%1).")
                            .arg(QString::fromLocal8Bit(std::strerror(EPERM)));
    case Told::NoNewFile:
        return QString::fromLocal8Bit(std::strerror(EACCES));
    case Told::OthersLink:
        return QStringLiteral("\"%1\" é uma ligação de outro utilizador (%2), numa pasta em que todos podem escrever: "
                              "não foi seguida, e nada foi gravado.")
            .arg(at.othersLink)
            .arg(at.othersLinkOwner);
    case Told::NotSynced:
        return QStringLiteral("o disco não confirmou o que foi escrito (%1)").arg(disk);
    case Told::Unconfirmed:
        return QStringLiteral("o disco não confirmou a gravação da pasta (%1): o ficheiro pode não ter ficado nele")
            .arg(disk);
    }
    return {};
}

} // namespace

// The writer's promise, held by trying: for each way a shop keeps a file (its owner's alone, its group's, shared
// through an access list with second users or groups, a mask, open to all, through links, in a folder two users share,
// in a sticky folder beside another user's link or file, on a filesystem that records owners of its own, keeps no
// access lists or no modes, kept by the system, on a disk that will not sync) and each writer (root, its owner, the
// user it is shared with, a member of its group), everyone tries to read and to write it before and after the write.
// A file written over gives the same answers after as before; a file made new gives those of a file the writer makes
// there as any other program does (all to all, less what the user's mask or the folder's default list takes), or, for
// a private one, its writer's alone, as far as the filesystem keeps modes. The file is the new one where it was written
// (its name taken, if not confirmed) and the old one where it was refused; the writer is told what the row says, in
// the sentence true of what was there; the folder holds what it held, and the new name where one was made.
TEST(WholeFile, EveryoneWhoCouldOpenAFileStillCanAndNobodyElseNewly)
{
    const People p;
    TAVIX_REQUIRE_PEOPLE_AND_SHARES(p);
    {
        const Place probe;
        TAVIX_REQUIRE_ACLS(probe.dir.path());
        const QString flagged = probe.at(QStringLiteral("sonda"));
        ASSERT_TRUE(put(flagged, "sonda"));
        const QString refused = setSystemFlags(flagged, FS_IMMUTABLE_FL);
        setSystemFlags(flagged, 0);
        TAVIX_REQUIRE(refused.isEmpty(), "the temporary folder's filesystem keeps no immutable files ("
                                             << refused.toStdString() << "): put TMPDIR on one that does (ext4)");
    }
    const UsualMask mask;
    const QString name = QStringLiteral("pasta/folha.csv");
    const uid_t a = p.owner.uid;
    const gid_t g = p.group;
    using enum Told;
    using Access = WholeFile::Access;
    struct Row
    {
        const char* what;
        std::function<void(Place&)> make;
        std::array<Told, 4> said; // to root, the owner, the user it is shared with, the member of its group
        mode_t userMask = 022;
        Access access = Access::AsBefore;
        const char* refusedSync = nullptr; // the disk refuses to sync this folder of the place, or a file so named
        int syncError = 0;
    };
    // The owner's file, in a folder everyone may write, as the system keeps it (`flags`).
    const auto inOpenFolder = [&](gid_t group, mode_t mode, const QString& acl = QString(), int flags = 0) {
        return [=, &name](Place& at) {
            at.folder(QStringLiteral("pasta"), 0, 0, 0777);
            at.file(at.at(name), a, group, mode, acl);
            if (flags) {
                at.failed += setSystemFlags(at.at(name), flags);
                at.flagged << at.at(name);
            }
        };
    };
    // A folder of the owner's that its group shares (setgid), with a default list for the files made in it, and a
    // file already there.
    const auto inGroupFolder = [&](mode_t mode, const QString& defaultAcl = QString(), mode_t fileMode = 0,
                                   const QString& fileAcl = QString()) {
        return [=, &name](Place& at) {
            at.folder(QStringLiteral("pasta"), a, g, mode);
            if (!defaultAcl.isEmpty()) {
                at.failed += setAcl(at.at(QStringLiteral("pasta")), defaultAcl);
                at.failed += setAcl(at.at(QStringLiteral("pasta")), defaultAcl, "system.posix_acl_default");
            }
            if (fileMode)
                at.file(at.at(name), a, g, fileMode, fileAcl);
        };
    };
    // A folder on a filesystem of its own shown by bindfs with `options`, empty or with a file its owner left there.
    const auto onShare = [&](const QStringList& options, mode_t fileMode = 0, gid_t group = People::group) {
        return [=, &name](Place& at) {
            at.folder(QStringLiteral("disco"), 0, 0, 0777);
            if (fileMode)
                at.file(at.at(QStringLiteral("disco/folha.csv")), a, group, fileMode);
            at.mount(QStringLiteral("disco"), QStringLiteral("pasta"), options);
        };
    };
    // The desktop's stick (vfat, exFAT) mounted for the owner, in the folder udisks2 makes for it.
    const auto onDesktopStick = [&](mode_t fileMode = 0) {
        return [=, &p](Place& at) {
            at.mediaFolderOf(a);
            onShare(p.noModes(p.owner), fileMode)(at);
        };
    };
    // In a sticky folder of `folderOwner`'s with `mode`, a link that `owner` left to the owner's file (or to a name
    // where none is) in a folder of the owner's that its group shares.
    const auto linkInStickyFolder = [&](uid_t folderOwner, mode_t mode, uid_t owner, mode_t fileMode = 0660) {
        return [=, &name](Place& at) {
            at.folder(QStringLiteral("casa"), a, g, 0770);
            if (fileMode)
                at.file(at.at(QStringLiteral("casa/folha.csv")), a, g, fileMode);
            at.folder(QStringLiteral("pasta"), folderOwner, g, mode);
            at.link("../casa/folha.csv", name, owner, g);
        };
    };
    // A file of `owner`'s in a sticky folder of `folderOwner`'s with `mode`, of the group.
    const auto inStickyFolder = [&](uid_t folderOwner, mode_t mode, uid_t owner, mode_t fileMode) {
        return [=, &name](Place& at) {
            at.folder(QStringLiteral("pasta"), folderOwner, g, mode);
            at.file(at.at(name), owner, g, fileMode);
        };
    };
    const uint b = p.shared.uid, d = p.other.uid, bg = p.shared.gid;
    const uid_t m = p.member.uid;
    const QString sharedFolder = QStringLiteral("u::rwx,u:%1:rwx,g::rwx,m::rwx,o::-").arg(b);
    const Row rows[] = {
        {"its owner's alone", inOpenFolder(g, 0600), {Written, Written, ReadOnly, ReadOnly}},
        {"its group's", inOpenFolder(g, 0660), {Written, Written, ReadOnly, Written}},
        {"shared through an access list with a second user, who writes it",
         inOpenFolder(p.owner.gid, 0660, QStringLiteral("u::rw,u:%1:rw,g::-,m::rw,o::-").arg(b)),
         {Written, Written, Written, ReadOnly}},
        {"an access list of named users whose mask leaves them reading",
         inOpenFolder(g, 0640, QStringLiteral("u::rw,u:%1:rw,u:%2:r,g::rw,m::r,o::-").arg(b).arg(d)),
         {Written, Written, ReadOnly, ReadOnly}},
        {"a named group, the shared user's, that writes it",
         inOpenFolder(g, 0640, QStringLiteral("u::rw,g::r,g:%1:rw,m::rw,o::-").arg(bg)),
         {Written, Written, Written, ReadOnly}},
        {"a named group whose mask leaves it reading",
         inOpenFolder(g, 0640, QStringLiteral("u::rw,g::r,g:%1:rw,m::r,o::-").arg(bg)),
         {Written, Written, ReadOnly, ReadOnly}},
        {"of its group, shared through an access list with a second user, its group left out",
         inOpenFolder(g, 0660, QStringLiteral("u::rw,u:%1:rw,g::-,m::rw,o::-").arg(b)),
         {Written, Written, Written, ReadOnly}},
        {"of its group, shared through an access list with a second user, its group reading",
         inOpenFolder(g, 0660, QStringLiteral("u::rw,u:%1:rw,g::r,m::rw,o::-").arg(b)),
         {Written, Written, Written, ReadOnly}},
        {"its group's to write, its owner's only to read",
         inOpenFolder(g, 0460),
         {Written, ReadOnly, ReadOnly, Written}},
        {"open to everyone, 0666", inOpenFolder(g, 0666), {Written, Written, Written, Written}},
        {"read by everyone but its group, shared with a second user",
         inOpenFolder(g, 0664, QStringLiteral("u::rw,u:%1:rw,g::-,m::rw,o::r").arg(b)),
         {Written, AccessNotKept, AccessNotKept, ReadOnly}},
        {"of a group its owner is in, read by everyone but that group, shared with a second user",
         inOpenFolder(p.ownersGroup, 0664, QStringLiteral("u::rw,u:%1:rw,g::-,m::rw,o::r").arg(b)),
         {Written, Written, AccessNotKept, ReadOnly}},
        {"through a link into another folder",
         [&](Place& at) {
             at.folder(QStringLiteral("pasta"), 0, 0, 0777);
             at.folder(QStringLiteral("pasta/partilha"), 0, 0, 0777);
             at.file(at.at(QStringLiteral("pasta/partilha/folha.csv")), a, g, 0660);
             at.link("partilha/folha.csv", name);
         },
         {Written, Written, ReadOnly, Written}},
        {"through a linked folder and a link up out of it, into a folder where only a file's owner may replace it",
         [&](Place& at) {
             at.folder(QStringLiteral("dados/lojas/loja1"), 0, 0, 0777);
             at.folder(QStringLiteral("dados/lojas/comum"), 0, 0, 01777);
             at.file(at.at(QStringLiteral("dados/lojas/comum/folha.csv")), a, g, 0666);
             at.link("dados/lojas/loja1", QStringLiteral("pasta"));
             at.link("../comum/folha.csv", QStringLiteral("dados/lojas/loja1/folha.csv"));
             at.folders << at.dir.path();
         },
         {OwnersOnly, Written, OwnersOnly, OwnersOnly}},
        // Links in a folder everyone may write: followed only when the follower's or the folder owner's.
        {"through a link the user it is shared with left in a folder everyone may write (root's, sticky: as /tmp)",
         linkInStickyFolder(0, 01777, b),
         {OthersLink, OthersLink, NoNewFile, OthersLink}},
        {"through a link to no file, left by the user it is shared with in a folder everyone may write",
         linkInStickyFolder(0, 01777, b, 0),
         {OthersLink, OthersLink, NoNewFile, OthersLink}},
        {"through a link of the folder's owner in a folder everyone may write",
         linkInStickyFolder(a, 01777, a),
         {Written, Written, NoNewFile, Written}},
        {"through a link a member left in a sticky folder only its group may write",
         linkInStickyFolder(a, 01770, m),
         {Written, Written, NoNewFile, Written}},
        {"through a folder that is a link the user it is shared with left in a folder everyone may write",
         [&](Place& at) {
             at.failed += ::chmod(QFile::encodeName(at.dir.path()).constData(), 01777) == 0 ? "" : "sticky place";
             at.folder(QStringLiteral("casa"), a, g, 0770);
             at.file(at.at(QStringLiteral("casa/folha.csv")), a, g, 0660);
             at.link("casa", QStringLiteral("pasta"), b, b);
             at.folders << at.dir.path();
         },
         {OthersLink, OthersLink, NoNewFile, OthersLink}},
        // Files in sticky folders: another user's is not filled with this user's data where others may write.
        {"another user's, in a folder everyone may write (root's, sticky: as /tmp)",
         inStickyFolder(0, 01777, a, 0666),
         {OwnersOnly, Written, OwnersOnly, OwnersOnly}},
        {"the folder owner's, in a folder everyone may write (sticky)",
         inStickyFolder(a, 01777, a, 0666),
         {Written, Written, OwnersOnly, OwnersOnly}},
        {"a member's, in a sticky folder its group shares",
         inStickyFolder(a, 01770, m, 0666),
         {OwnersOnly, OwnersOnly, NoNewFile, Written}},
        {"the folder owner's, in a sticky folder its group shares",
         inStickyFolder(a, 01770, a, 0660),
         {Written, Written, NoNewFile, OwnersOnly}},
        {"a member's, in a sticky folder only its owner may write",
         inStickyFolder(a, 01755, m, 0666),
         {Written, Written, OwnersOnly, NoNewFile}},
        {"on a share that records every file as its owner's and group's (cifs uid=, a stick mounted for one)",
         [&](Place& at) {
             at.folder(QStringLiteral("disco"), 0, 0, 0777);
             at.mount(QStringLiteral("disco"), QStringLiteral("pasta"), p.stick());
             at.file(at.at(name), 0, 0, 0664);
         },
         {Written, Written, ReadOnly, NotItsMode}},
        {"on a share that takes root for nobody and keeps owners (root_squash)",
         onShare(p.squash(), 0666),
         {Written, Written, Written, Written}},
        {"its group's, on a share without access lists",
         onShare({QStringLiteral("--xattr-none")}, 0660),
         {Written, NoAccessLists, ReadOnly, NoAccessLists}},
        {"of a group its owner is in, on a share without access lists",
         onShare({QStringLiteral("--xattr-none")}, 0660, p.ownersGroup),
         {Written, Written, ReadOnly, ReadOnly}},
        {"open to everyone, on a share without access lists",
         onShare({QStringLiteral("--xattr-none")}, 0666),
         {Written, Written, Written, Written}},
        {"on the desktop's stick (vfat, exFAT), in the folder made for its user",
         onDesktopStick(0644),
         {Written, Written, NoNewFile, NoNewFile}},
        {"immutable",
         inOpenFolder(g, 0666, QString(), FS_IMMUTABLE_FL),
         {KeptBySystem, KeptBySystem, KeptBySystem, KeptBySystem}},
        {"append-only",
         inOpenFolder(g, 0666, QString(), FS_APPEND_FL),
         {KeptBySystem, KeptBySystem, KeptBySystem, KeptBySystem}},
        // A disk that will not sync what was written, or the folder that names it.
        {"open to everyone, the disk refusing to sync what was written",
         inOpenFolder(g, 0666),
         {NotSynced, NotSynced, NotSynced, NotSynced},
         022,
         Access::AsBefore,
         ".tavix-partial",
         EIO},
        {"open to everyone, the disk refusing to sync its folder",
         inOpenFolder(g, 0666),
         {Unconfirmed, Unconfirmed, Unconfirmed, Unconfirmed},
         022,
         Access::AsBefore,
         "pasta",
         ENOSPC},
        {"open to everyone, on a filesystem that cannot sync a folder",
         inOpenFolder(g, 0666),
         {Written, Written, Written, Written},
         022,
         Access::AsBefore,
         "pasta",
         EINVAL},
        {"its group's, in a folder its group shares whose default list gives the user it is shared with write",
         inGroupFolder(02770, sharedFolder, 0660),
         {Written, Written, ReadOnly, Written}},
        {"a password file, its owner's alone",
         inOpenFolder(g, 0600),
         {Written, Written, ReadOnly, ReadOnly},
         022,
         Access::Secret},
        // Files made new.
        {"made new in a folder its group shares (setgid), the users' mask 002",
         inGroupFolder(02775),
         {Written, Written, NoNewFile, Written},
         002},
        {"made new in a folder its group shares (setgid), the users' mask 022",
         inGroupFolder(02775),
         {Written, Written, NoNewFile, Written},
         022},
        {"made new in a folder whose default list gives its group and a second user write, the users' mask 077",
         inGroupFolder(02770, sharedFolder),
         {Written, Written, Written, Written},
         077},
        {"made new in a folder others may write in but not list",
         [&](Place& at) { at.folder(QStringLiteral("pasta"), 0, 0, 0733); },
         {Written, Written, Written, Written}},
        {"made new in a folder everyone may write, the disk refusing to sync the folder",
         [&](Place& at) { at.folder(QStringLiteral("pasta"), 0, 0, 0777); },
         {Unconfirmed, Unconfirmed, Unconfirmed, Unconfirmed},
         022,
         Access::AsBefore,
         "pasta",
         EIO},
        {"made new on a share that records every file as one owner's (cifs uid=)",
         onShare(p.stick()),
         {Written, Written, Written, Written},
         002},
        {"made new on a share that takes root for nobody", onShare(p.squash()), {Written, Written, Written, Written}},
        {"made new on the desktop's stick (vfat, exFAT)", onDesktopStick(), {Written, Written, NoNewFile, NoNewFile}},
        {"a backup made new in a folder whose default list gives its group and a second user",
         inGroupFolder(02770, sharedFolder),
         {Written, Written, Written, Written},
         022,
         Access::Private},
        {"a backup made new on the desktop's stick (vfat, exFAT)",
         onDesktopStick(),
         {Written, Written, NoNewFile, NoNewFile},
         022,
         Access::Private},
        {"a backup written over on the desktop's stick (vfat, exFAT)",
         onDesktopStick(0644),
         {Written, Written, NoNewFile, NoNewFile},
         022,
         Access::Private},
        {"a backup made new on a stick mounted for all (vfat, exFAT in /mnt)",
         onShare(p.noModes(p.root)),
         {Written, NoNewFile, NoNewFile, NoNewFile},
         022,
         Access::Private},
    };
    const struct
    {
        const char* name;
        QString who; // in the access matrix
        const TestUser* user;
    } writers[] = {{"root", QStringLiteral("root"), &p.root},
                   {"the owner", QStringLiteral("owner"), &p.owner},
                   {"the user it is shared with", QStringLiteral("shared"), &p.shared},
                   {"a member", QStringLiteral("member"), &p.member}};
    const Prober prober(p);
    for (const Row& row : rows) {
        for (size_t w = 0; w < std::size(writers); ++w) {
            SCOPED_TRACE(testing::Message() << row.what << ", written by " << writers[w].name);
            const TestUser& writer = *writers[w].user;
            Place at;
            row.make(at);
            ASSERT_EQ(at.failed.toStdString(), "");
            const QString path = at.at(name);
            struct stat st = {};
            const bool wasThere = ::stat(QFile::encodeName(path).constData(), &st) == 0;
            const QString before = accessMatrix(p, path);
            const QString listed = listing(at.folders);
            // What a file the writer makes here as any other program makes one gives (a private one with its writer's
            // permissions alone, as far as the filesystem keeps them); and the folders with it.
            QString asNew = before, listedNew = listed;
            if (!wasThere) {
                const std::optional<QByteArray> made = runAs(writer, [&] {
                    ::umask(row.userMask);
                    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                          row.access == Access::Private ? 0600 : 0666);
                    return QByteArray(fd >= 0 && ::close(fd) == 0 ? "1" : "0");
                });
                if (made == "1") {
                    asNew = accessMatrix(p, path);
                    listedNew = listing(at.folders);
                    ASSERT_EQ(runAs(writer,
                                    [&] { return QByteArray::number(::unlink(QFile::encodeName(path).constData())); }),
                              QByteArray("0"));
                }
            }
            std::optional<RefusedSync> refusing;
            if (row.refusedSync)
                refusing.emplace(*row.refusedSync == '.'
                                     ? QString(QLatin1String(row.refusedSync))
                                     : QFileInfo(at.at(QLatin1String(row.refusedSync))).canonicalFilePath(),
                                 row.syncError);
            // What the writer is told, then each moment of its write with who could open the file then.
            const std::optional<QByteArray> ran = runAs(writer, [&]() -> QByteArray {
                ::umask(row.userMask);
                QByteArrayList moments;
                const WriteMoments watch([&](const char* moment, const QString& file) {
                    moments << moment + QByteArray(" ") + prober.ask(file).toUtf8();
                });
                QString error;
                const QByteArray said = WholeFile::write(path, "esta semana\n", &error, row.access)
                                            ? QByteArray("gravado")
                                            : error.toUtf8();
                return said + '\0' + moments.join('\n');
            });
            refusing.reset();
            ASSERT_TRUE(ran.has_value());
            const qsizetype cut = ran->indexOf('\0');
            const QByteArray said = ran->left(cut);
            const QByteArray moments = ran->mid(cut + 1);
            const bool written = row.said[w] == Written || row.said[w] == Unconfirmed;
            EXPECT_EQ(said.toStdString(),
                      told(row.said[w], path, wasThere, st.st_uid, at, row.syncError).toStdString());
            EXPECT_EQ(readWhole(path), written    ? QByteArray("esta semana\n")
                                       : wasThere ? QByteArray("semana passada\n")
                                                  : QByteArray("(nenhum)"));
            const QString after = accessMatrix(p, path);
            EXPECT_EQ(after.toStdString(), (written && !wasThere ? asNew : before).toStdString());
            EXPECT_EQ(listing(at.folders).toStdString(), (written && !wasThere ? listedNew : listed).toStdString());
            // At no moment of its write was the file open to anyone beyond those the finished file is open to (a name
            // left empty: a file made new there), and from its first byte on, to exactly those.
            const QString finished = QFileInfo::exists(path) ? after : asNew;
            bool bytes = false;
            for (const QByteArray& moment : moments.split('\n')) {
                const qsizetype space = moment.indexOf(' ');
                if (space < 0)
                    continue;
                const QByteArray what = moment.left(space);
                bytes = bytes || what == "written";
                EXPECT_EQ(
                    beyond(QString::fromUtf8(moment.mid(space + 1)), finished, writers[w].who, bytes).toStdString(), "")
                    << "when " << what.toStdString() << ", finished " << finished.toStdString();
            }
        }
    }
}

namespace {

// A system setting as this machine has it, for a failure's trace.
QString sysctl(const char* name)
{
    return QString::fromLatin1(readWhole(QStringLiteral("/proc/sys/fs/") + QLatin1String(name)).trimmed());
}

} // namespace

// In a folder everyone may write (root's, sticky: as /tmp), another user got to a name first. The backup's copy to that
// folder, and an export to it, by root or by the shop's user, follow no link of that user's onto the user's own files
// (the shop's settings stay whole), and fill no file of that user's with the shop's data; a link of the writer's own is
// followed. The same whatever this machine's own protections of links and files say (read here, never changed).
TEST(WholeFile, ALinkOrAFileAnotherUserLeftInAFolderEveryoneMayWriteTakesNothingOfTheShop)
{
    const People p;
    TAVIX_REQUIRE(::geteuid() == 0, "only root can leave links and files as another user");
    TAVIX_REQUIRE(p.idsFree(), "the ids " << People::Base << " to " << People::Last << " belong to this machine");
    SCOPED_TRACE(testing::Message() << "this machine: fs.protected_symlinks = "
                                    << sysctl("protected_symlinks").toStdString()
                                    << ", fs.protected_regular = " << sysctl("protected_regular").toStdString());
    const TestUser& user = p.owner;
    const uid_t other = p.shared.uid;
    struct Case
    {
        const char* what;
        const char* name;   // in the shared folder
        const char* linkTo; // a link to this, or another user's file
        uid_t owner;        // of the link or file; 0: the writer's
        bool copy;          // the backup's copy, or an export
        bool written;
    };
    const Case cases[] = {
        {"an export to another user's link to the settings", "vendas.csv", "../casa/Tavix.ini", other, false, false},
        {"the backup's copy to another user's link to the settings", "Backup.db", "../casa/Tavix.ini", other, true,
         false},
        {"an export to another user's file", "vendas.csv", nullptr, other, false, false},
        {"the backup's copy over another user's file", "Backup.db", nullptr, other, true, false},
        {"an export to a link of the writer's own", "vendas.csv", "../casa/Tavix.ini", 0, false, true},
        {"the backup's copy to a link of the writer's own", "Backup.db", "../casa/Tavix.ini", 0, true, true},
    };
    for (const TestUser* writer : {&p.root, &user}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", by " << (writer == &user ? "the user" : "root"));
            Place at;
            at.folder(QStringLiteral("casa"), user.uid, user.gid, 0700);
            at.file(at.at(QStringLiteral("casa/Tavix.ini")), user.uid, user.gid, 0600);
            at.folder(QStringLiteral("loja/db"), user.uid, user.gid, 0700);
            at.folder(QStringLiteral("partilha"), 0, 0, 01777);
            const QString name = at.at(QStringLiteral("partilha/") + QLatin1String(c.name));
            const uid_t owner = c.owner ? c.owner : writer->uid;
            if (c.linkTo)
                at.link(c.linkTo, QStringLiteral("partilha/") + QLatin1String(c.name), owner, owner);
            else
                at.file(name, owner, owner, 0666);
            ASSERT_EQ(at.failed.toStdString(), "");
            ASSERT_TRUE(put(at.at(QStringLiteral("loja/db/full.db")), "esta semana\n"));
            ASSERT_EQ(
                ::chown(QFile::encodeName(at.at(QStringLiteral("loja/db/full.db"))).constData(), user.uid, user.gid),
                0);
            const QString listed = listing({at.at(QStringLiteral("partilha")), at.at(QStringLiteral("casa"))});
            const std::optional<QByteArray> done = runAs(*writer, [&] {
                QString why;
                const bool ok = c.copy ? Backup::copyToFolder(at.at(QStringLiteral("loja")),
                                                              at.at(QStringLiteral("partilha/")), &why)
                                       : WholeFile::write(name, "esta semana\n", &why);
                return ok ? QByteArray("1") : "0" + why.toUtf8();
            });
            ASSERT_TRUE(done.has_value());
            EXPECT_EQ(done->left(1), QByteArray(c.written ? "1" : "0"));
            // The refusal says whose the name is, the backup's copy's as an export's.
            if (!c.written) {
                EXPECT_TRUE(QString::fromUtf8(*done).contains(c.linkTo
                                                                  ? QStringLiteral("é uma ligação de outro utilizador")
                                                                  : QStringLiteral("é de outro utilizador")))
                    << done->toStdString();
            }
            const QString settings = at.at(QStringLiteral("casa/Tavix.ini"));
            EXPECT_EQ(readWhole(c.linkTo ? settings : name),
                      c.written ? QByteArray("esta semana\n") : QByteArray("semana passada\n"));
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(c.linkTo ? settings : name).constData(), &st), 0);
            // A backup's copy is its writer's alone; the settings written over by root stay the user's.
            EXPECT_EQ(st.st_uid, !c.linkTo ? owner : c.written && c.copy ? writer->uid : user.uid);
            EXPECT_EQ(st.st_mode & 07777, c.linkTo ? mode_t(0600) : mode_t(0666));
            if (!c.written) {
                EXPECT_EQ(listing({at.at(QStringLiteral("partilha")), at.at(QStringLiteral("casa"))}).toStdString(),
                          listed.toStdString());
            }
        }
    }
}

// The backup's copy to a folder whose filesystem records its files as another's (a network share that takes root for
// nobody, a stick mounted for one user, the desktop's vfat or exFAT stick) is written there, also over the copy of the
// week before, or refused with the folder as it was: its partial file, made by this run, is this run's whoever the
// filesystem says owns it, and the partial file a killed run of the same user left there, recorded as the share records
// that user's files, goes. A copy only its writer may read cannot be made where its writer would not be its owner: that
// is refused.
TEST(WholeFile, ABackupCopyToAShareThatRecordsAnotherOwnerIsMadeOrLeavesTheFolderAsItWas)
{
    const People p;
    TAVIX_REQUIRE_PEOPLE_AND_SHARES(p);
    const QStringList squash = p.squash(), stick = p.stick();
    struct Case
    {
        const char* what;
        QStringList options;
        const TestUser& writer;
        bool made;
        bool desktop = false; // in the folder the desktop makes for the owner's stick
    };
    const Case cases[] = {
        {"root, on the owner's stick on the desktop (vfat, exFAT)", p.noModes(p.owner), p.root, true, true},
        {"the owner, on its stick on the desktop (vfat, exFAT)", p.noModes(p.owner), p.owner, true, true},
        {"root, on a share that takes root for nobody", squash, p.root, true},
        {"its user, on a share that takes root for nobody", squash, p.member, true},
        {"root, on a stick mounted for the owner", stick, p.root, true},
        {"the owner, on a stick mounted for it", stick, p.owner, true},
        {"another user, on a stick mounted for the owner", stick, p.member, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place at;
        if (c.desktop)
            at.mediaFolderOf(p.owner.uid);
        at.folder(QStringLiteral("loja/db"), 0, 0, 0755);
        at.file(at.at(QStringLiteral("loja/db/full.db")), 0, 0, 0644);
        at.folder(QStringLiteral("disco"), 0, 0, 0777);
        at.mount(QStringLiteral("disco"), QStringLiteral("pasta"), c.options);
        ASSERT_EQ(at.failed.toStdString(), "");
        const QString folder = at.at(QStringLiteral("pasta"));
        const QString killed = QStringLiteral(".Backup.db.abcdefghijkl.tavix-partial");
        ASSERT_EQ(runAs(c.writer, [&] { return QByteArray(put(QDir(folder).filePath(killed), "a meio") ? "1" : "0"); }),
                  QByteArray("1"));
        const auto copy = [&] {
            return runAs(c.writer, [&] {
                return QByteArray(Backup::copyToFolder(at.at(QStringLiteral("loja")), folder + u'/') ? "1" : "0");
            });
        };
        ASSERT_EQ(copy(), QByteArray(c.made ? "1" : "0"));
        EXPECT_EQ(listing({folder}), folder + u": " + (c.made ? QStringLiteral("Backup.db") : killed));
        if (!c.made)
            continue;
        EXPECT_EQ(readWhole(QDir(folder).filePath(QStringLiteral("Backup.db"))), QByteArray("semana passada\n"));
        ASSERT_TRUE(put(at.at(QStringLiteral("loja/db/full.db")), "esta semana\n"));
        ASSERT_EQ(copy(), QByteArray("1"));
        EXPECT_EQ(readWhole(QDir(folder).filePath(QStringLiteral("Backup.db"))), QByteArray("esta semana\n"));
        EXPECT_EQ(listing({folder}).toStdString(), folder.toStdString() + ": Backup.db");
    }
}

namespace {

// What a tool said when it failed; empty when it did its work.
QString runTool(const QString& program, const QStringList& arguments)
{
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (found.isEmpty())
        return program + QStringLiteral(" is not installed");
    QProcess tool;
    tool.start(found, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + u": " + QString::fromLocal8Bit(tool.readAllStandardError()) + tool.errorString();
    return {};
}

// An ext4 stick: an image mounted through a loop device, its journal committed by itself only every ten minutes, so
// that in the test's time nothing but a writer's own sync puts a change on it. Unmounted when it goes.
class LoopStick
{
public:
    LoopStick(const QString& image, const QString& at) : m_at(at)
    {
        QDir().mkpath(at);
        m_error =
            runTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,commit=600"), image, at});
    }
    ~LoopStick()
    {
        if (m_error.isEmpty())
            ::umount2(QFile::encodeName(m_at).constData(), 0);
    }
    LoopStick(const LoopStick&) = delete;
    LoopStick& operator=(const LoopStick&) = delete;
    QString error() const { return m_error; }

private:
    QString m_at;
    QString m_error;
};

} // namespace

// A write told done is on the stick pulled out at once: the stick's image, copied the moment the write is told done and
// before the stick is unmounted, holds the new name with what was written, as another machine mounting it finds it (its
// journal replayed). For each way a file takes its name: the backup's copy over last week's, an export made new, and a
// snapshot, which takes a name of its own beside the file it copies.
TEST(WholeFile, AWriteToldDoneIsOnTheStickPulledOutAtOnce)
{
    TAVIX_REQUIRE(::geteuid() == 0, "only root can mount a stick");
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("loja"));
    const QString full = dir.filePath(QStringLiteral("loja/db/full.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
    struct Case
    {
        const char* what;
        QString name;
        std::function<bool(const QString& stick)> write;
        bool alone; // nothing of the writer's is left beside the name
    };
    const Case cases[] = {
        {"the backup's copy, over last week's", QStringLiteral("Backup.db"),
         [&](const QString& stick) {
             return put(full, "semana passada\n") && Backup::copyToFolder(shop, stick + u'/') &&
                    put(full, "esta semana\n") && Backup::copyToFolder(shop, stick + u'/');
         },
         true},
        {"an export made new", QStringLiteral("folha.csv"),
         [&](const QString& stick) {
             return WholeFile::write(QDir(stick).filePath(QStringLiteral("folha.csv")), "esta semana\n");
         },
         true},
        {"a snapshot beside the file it copies", QStringLiteral("BAK.db"),
         [&](const QString& stick) {
             WholeFile snapshot(QDir(stick).filePath(QStringLiteral("BAK.db")), WholeFile::Access::Private);
             return snapshot.isOpen() && snapshot.file().write("esta semana\n") == 12 && snapshot.commit(false);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString image = dir.filePath(QStringLiteral("pen.img"));
        const QString copied = dir.filePath(QStringLiteral("copia.img"));
        QFile::remove(image);
        QFile::remove(copied);
        {
            QFile made(image);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.resize(16 << 20));
        }
        ASSERT_EQ(
            runTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).toStdString(),
            "");
        {
            const QString stick = dir.filePath(QStringLiteral("pen"));
            const LoopStick mounted(image, stick);
            TAVIX_REQUIRE(mounted.error().isEmpty(), "no stick can be mounted here: " << mounted.error().toStdString());
            ASSERT_TRUE(c.write(stick));
            ASSERT_TRUE(QFile::copy(image, copied));
        }
        const QString elsewhere = dir.filePath(QStringLiteral("noutra"));
        const LoopStick found(copied, elsewhere);
        ASSERT_EQ(found.error().toStdString(), "");
        EXPECT_EQ(readWhole(QDir(elsewhere).filePath(c.name)), QByteArray("esta semana\n"));
        if (c.alone) {
            EXPECT_EQ(QDir(elsewhere)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                          .join(u' ')
                          .toStdString(),
                      QString(c.name + QStringLiteral(" lost+found")).toStdString());
        }
    }
}

namespace {

// The race played for real, run on demand (TAVIX_WRITE_RACE=<writes>; it is no test otherwise): Ana's sheet is in the
// shop's group, shared with Joana through its access list, which leaves the group out; root writes it over and over,
// while a member of the group watches the folder and tries to open each partial file for writing as soon as it is made,
// and writes into the one it gets once that has taken the name. Nobody the finished file shuts out may get it.
class AMemberWatchingTheFolderGetsNoPartialFileItsListShutsOut : public testing::Test
{
public:
    void TestBody() override
    {
        const People p;
        TAVIX_REQUIRE(::geteuid() == 0, "only root can make the files and users of the race");
        TAVIX_REQUIRE(p.idsFree(), "the ids " << People::Base << " to " << People::Last << " belong to this machine");
        const int writes = std::max(1, qEnvironmentVariableIntValue("TAVIX_WRITE_RACE"));
        Place at;
        at.folder(QStringLiteral("pasta"), p.owner.uid, People::group, 02770);
        const QString path = at.at(QStringLiteral("pasta/folha.csv"));
        at.file(path, p.owner.uid, People::group, 0660,
                QStringLiteral("u::rw,u:%1:rw,g::-,m::rw,o::-").arg(p.shared.uid));
        ASSERT_EQ(at.failed.toStdString(), "");
        const QByteArray folder = QFile::encodeName(at.at(QStringLiteral("pasta")));
        int control[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control), 0);
        const pid_t member = ::fork();
        ASSERT_GE(member, 0);
        if (member == 0) {
            ::close(control[0]);
            watch(p.member, folder, control[1]);
            ::_exit(0);
        }
        ::close(control[1]);
        char ready = 0;
        ASSERT_EQ(::read(control[0], &ready, 1), 1);
        ASSERT_EQ(ready, '+') << "the member could not watch the folder";
        int got = 0, held = 0;
        for (int i = 0; i < writes; ++i) {
            QString why;
            ASSERT_TRUE(WholeFile::write(path, "esta semana\n", &why)) << why.toStdString();
            char answer = 0;
            ASSERT_TRUE(::write(control[0], "?", 1) == 1 && ::read(control[0], &answer, 1) == 1);
            got += answer == '1';
            held += readWhole(path).contains("membro");
        }
        ::close(control[0]);
        ::waitpid(member, nullptr, 0);
        std::printf("The member got %d of %d partial files to write, and the file told written held what it wrote %d "
                    "times.\n",
                    got, writes, held);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(held, 0);
    }

private:
    // As `user`, answers '+' once it watches `folder`, then tries each partial file made there until it opens it for
    // writing or the name is gone; the file it got, it writes into once that has taken its name. Asked '?', it answers
    // whether it got the last one ('1') or not ('0').
    static void watch(const TestUser& user, const QByteArray& folder, int control)
    {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
            ::setuid(user.uid) != 0)
            return;
        const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (events < 0 || ::inotify_add_watch(events, folder.constData(), IN_CREATE) < 0 ||
            ::write(control, "+", 1) != 1)
            return;
        bool gotLast = false;
        for (;;) {
            // Every partial file made before a question was asked is tried before it is answered.
            alignas(inotify_event) char buffer[4096];
            const ssize_t size = ::read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const QByteArray name = folder + '/' + QByteArray(event->name);
                if (event->len == 0 || !name.endsWith(".tavix-partial"))
                    continue;
                struct stat st = {};
                int fd = -1;
                while ((fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)) < 0 &&
                       ::lstat(name.constData(), &st) == 0) {
                }
                if (fd < 0)
                    continue;
                gotLast = true;
                while (::lstat(name.constData(), &st) == 0) {
                }
                [[maybe_unused]] const ssize_t n = ::pwrite(fd, "membro\n", 7, 0);
                ::close(fd);
            }
            if (size > 0)
                continue;
            pollfd waiting[] = {{events, POLLIN, 0}, {control, POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0 && errno != EINTR)
                return;
            if (waiting[0].revents & POLLIN)
                continue;
            char asked = 0;
            if (::read(control, &asked, 1) != 1 || ::write(control, gotLast ? "1" : "0", 1) != 1)
                return;
            gotLast = false;
        }
    }
};

[[maybe_unused]] const bool raceAsked =
    qEnvironmentVariableIsSet("TAVIX_WRITE_RACE") &&
    testing::RegisterTest(
        "WholeFile", "AMemberWatchingTheFolderGetsNoPartialFileItsListShutsOut", nullptr, nullptr, __FILE__, __LINE__,
        []() -> testing::Test* { return new AMemberWatchingTheFolderGetsNoPartialFileItsListShutsOut; });

} // namespace
