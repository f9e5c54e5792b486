#include "app/datalink.h"
#include "app/inifile.h"
#include "app/wholefile.h"
#include "tests/support/asuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// An access list written as "u::rw,u:4242:rw,g::-,m::rw,o::-" (its entries in the system's order), as the system keeps
// it: a version, then a tag, permissions and an id for each entry, little-endian.
QByteArray aclBytes(const QString& text)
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
QString aclText(const QString& path, const char* kind = "system.posix_acl_access")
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
QString setAcl(const QString& path, const QString& text, const char* kind = "system.posix_acl_access")
{
    const QByteArray bytes = aclBytes(text);
    if (::setxattr(QFile::encodeName(path).constData(), kind, bytes.constData(), size_t(bytes.size()), 0) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// Whether files in `folder` keep access lists; why not, when they do not (a filesystem without them).
QString aclsRefusedIn(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("sonda"));
    if (!put(probe, "sonda"))
        return QStringLiteral("no file can be made in ") + folder;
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
    QFile::remove(path);
    ASSERT_TRUE(WholeFile::write(path, "nova\n"));
    EXPECT_EQ(modeOf(path), mode_t(0644));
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
// group, which must not read what only the old group read. The group's bits go (in an access list, the own group's
// entry), the rest stays; a writer in the file's group keeps it and its mode. Root makes the files and the writer
// is an ordinary user: no ordinary user can make a file of a group it is not in.
TEST(WholeFile, AFileWhoseGroupCannotBeKeptGivesNoOtherGroupItsAccess)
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
             Case{"a group the writer is not in", other, 0640, "", 0600, ""},
             Case{"a group the writer is not in, others may read", other, 0664, "", 0604, ""},
             Case{"a group the writer is not in, with a named group in its list", other, 0640,
                  "u::rw,g::r,g:4444:r,m::r,o::-", 0640, "u::rw,g::-,g:4444:r,m::r,o::-"},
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
        EXPECT_EQ(why->toStdString(), "");
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(readWhole(path), QByteArray("esta semana\n"));
        EXPECT_EQ(st.st_uid, user->uid);
        EXPECT_EQ(st.st_gid, user->gid);
        EXPECT_EQ(st.st_mode & 07777, c.written) << std::oct << (st.st_mode & 07777);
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
