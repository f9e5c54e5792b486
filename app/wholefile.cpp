#include "app/wholefile.h"

#include "app/filecheck.h"

#include <QByteArrayList>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/fs.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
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

// The folder of a name the links were followed to (its folder resolved: no "..", no link).
QString folderOf(const QString& path)
{
    return path.left(std::max<qsizetype>(1, path.lastIndexOf(u'/')));
}

// Makes the names in a folder durable: a name a file just took is on the disk only once its folder is (a stick may be
// pulled out at once). A filesystem that cannot sync a folder says so, and that is no failure; a folder this user may
// write in but not read is synced with the whole of its filesystem, through the file.
bool syncFolder(const QString& folder, int file)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES && ::syncfs(file) == 0;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
    const int why = errno;
    ::close(fd);
    errno = why;
    return synced;
}

// Whom the user is told a file or a link is of: its login name, or its number where the machine has none.
QString userName(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// Whether the system follows a link of `owner` in `folder`, with the protection Debian turns on (fs.protected_symlinks
// = 1), whatever this machine's setting: in a sticky folder everyone may write (as /tmp), only a link of the
// follower's or of the folder's owner, so that no other user's link there leads a write onto the follower's files.
bool followed(const struct stat& folder, uid_t owner)
{
    return owner == ::geteuid() || (folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) ||
           owner == folder.st_uid;
}

// The file a name leads to, as the system opens it: each part of the name in turn, from the current folder or the
// root, every link on the way read where it stands and followed as the system follows it (relative to the folder it
// is in, ".." from where that folder really is), to the first name that is no link in a folder that is none (a link
// whose end is missing names the file to write). Its folder is the one the system resolves, never the name's text
// cleaned. Empty when the links go round or a folder is missing (errno says why), or when a link is one the system
// would not follow: `refusal` then says so, whole.
QString endOfLinks(const QString& path, QString& refusal)
{
    QByteArray at; // the folder reached, with no link and no "..": empty for the root
    if (!path.startsWith(u'/')) {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            return {};
        at = here;
        std::free(here);
        if (at == "/")
            at.clear();
    }
    QByteArrayList parts = QFile::encodeName(path).split('/');
    std::vector<char> target(PATH_MAX + 1);
    for (int links = 0; !parts.isEmpty();) {
        const QByteArray part = parts.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            at.truncate(std::max<qsizetype>(0, at.lastIndexOf('/')));
            continue;
        }
        const QByteArray name = at + '/' + part;
        const bool last = std::all_of(parts.cbegin(), parts.cend(), [](const QByteArray& p) { return p.isEmpty(); });
        struct stat st = {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT || !last)
                return {};
            at = name; // a file to make
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder = {};
            if (++links > 40) {
                errno = ELOOP;
                return {};
            }
            if (::stat(at.isEmpty() ? "/" : at.constData(), &folder) != 0)
                return {};
            if (!followed(folder, st.st_uid)) {
                refusal = QStringLiteral("\"%1\" é uma ligação de outro utilizador (%2), numa pasta em que todos podem "
                                         "escrever: não foi seguida, e nada foi gravado.")
                              .arg(QDir::toNativeSeparators(QFile::decodeName(name)), userName(st.st_uid));
                return {};
            }
            const ssize_t size = ::readlink(name.constData(), target.data(), target.size());
            if (size < 0)
                return {};
            if (size_t(size) >= target.size()) {
                errno = ENAMETOOLONG;
                return {};
            }
            if (target[0] == '/')
                at.clear();
            parts = QByteArray(target.data(), size).split('/') + parts;
            continue;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return {};
        }
        at = name;
    }
    return QFile::decodeName(at.isEmpty() ? QByteArray("/") : at);
}

// Whether the file's user has left it writable to the one running the program. The system answers (access lists
// included, and a network share that takes root for nobody). Root may write anything else, so for root the mode
// decides too: a file whose mode lets no one write it (its owner, its group or others) was made read-only, and is kept.
bool leftWritable(const QByteArray& name, const struct stat& st)
{
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return false;
    return ::geteuid() != 0 || st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
}

// Whether the file is one the system lets no one change or replace (immutable, append-only); false when it cannot
// tell (a file this user may not read: the replacing then says what the system answers).
bool lockedBySystem(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
    ::close(fd);
    return locked;
}

// Whether a file of another user's is kept from this one in its folder. A sticky folder (as the system's temporary
// folder) lets only a file's owner, the folder's and root replace it; and, with the protection Debian turns on
// (fs.protected_regular = 2) whatever this machine's setting, a file another user made there, in a folder its group or
// everyone may write, is not filled with this user's data, root's included, unless it is the folder owner's.
bool keptByStickyFolder(const QString& folder, const struct stat& file)
{
    struct stat dir = {};
    const uid_t me = ::geteuid();
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !(dir.st_mode & S_ISVTX) || file.st_uid == me)
        return false;
    return (me != 0 && dir.st_uid != me) || (file.st_uid != dir.st_uid && dir.st_mode & (S_IWGRP | S_IWOTH));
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

// What is wrong with the open file, read back as its content asks; empty when it is whole.
QString contentFault(int fd, WholeFile::Content content)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return systemError();
    // Unbuffered: the checks read small pieces here and there, each read from the file as asked.
    QFile file;
    if (!file.open(own, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(own);
        return file.errorString();
    }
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

// Whether the name leads to the open file itself, no link and no other file put in its place; `open` takes its status.
bool stillNamed(int fd, const QByteArray& name, struct stat& open)
{
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(name.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Whether the open file is the one under the name now, a regular file with that name only, of one of `owners` (this
// user, or whom its folder records as the owner of this user's new files) or, with none given, of anyone's.
bool isOwnPartial(int fd, const QByteArray& name, std::initializer_list<uid_t> owners = {})
{
    struct stat open = {};
    return stillNamed(fd, name, open) && S_ISREG(open.st_mode) && open.st_nlink == 1 &&
           (owners.size() == 0 || std::find(owners.begin(), owners.end(), open.st_uid) != owners.end());
}

// Removes the partial file's name while it is still the open file's: whoever may write its folder may have put
// something else there, which is not this run's to remove.
void removeOwnName(int fd, const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    struct stat open = {};
    if (stillNamed(fd, bytes, open))
        ::unlink(bytes.constData());
}

bool noAccessLists(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// The file's access list as the system keeps it; empty when it has none (its mode says it all) or `error` is set.
QByteArray accessListOf(const QByteArray& name, QString& error)
{
    for (;;) {
        const ssize_t size = ::getxattr(name.constData(), AccessList, nullptr, 0);
        if (size < 0) {
            if (errno != ENODATA && !noAccessLists(errno))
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

// Who may do what with a file: its access list, or its mode read as one. The system keeps a list as a version of four
// bytes, then entries of eight: a tag and the permissions (two bytes each), and whose id (four), little-endian, in the
// order of their tags and, within one, of their ids.
struct Permissions
{
    enum Tag : uint16_t {
        Owner = 0x01,
        User = 0x02,
        OwnGroup = 0x04,
        Group = 0x08,
        Mask = 0x10,
        Others = 0x20,
    };
    struct Entry
    {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    std::vector<Entry> entries;

    static Permissions fromMode(mode_t mode)
    {
        return {{{Owner, uint16_t(mode >> 6 & 7), uint32_t(-1)},
                 {OwnGroup, uint16_t(mode >> 3 & 7), uint32_t(-1)},
                 {Others, uint16_t(mode & 7), uint32_t(-1)}}};
    }
    static std::optional<Permissions> fromList(const QByteArray& list)
    {
        const auto at = [&](qsizetype i, int bytes) {
            uint32_t v = 0;
            for (int b = bytes - 1; b >= 0; --b)
                v = v << 8 | uint8_t(list[i + b]);
            return v;
        };
        if (list.size() < 4 || (list.size() - 4) % 8 != 0 || at(0, 4) != 2)
            return std::nullopt;
        Permissions p;
        for (qsizetype i = 4; i < list.size(); i += 8)
            p.entries.push_back({uint16_t(at(i, 2)), uint16_t(at(i + 2, 2)), at(i + 4, 4)});
        return p;
    }
    QByteArray list() const
    {
        QByteArray out;
        const auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.append(char(v >> (8 * i) & 0xFF));
        };
        put(2, 4);
        for (const Entry& e : entries) {
            put(e.tag, 2);
            put(e.perm, 2);
            put(e.tag == User || e.tag == Group ? e.id : uint32_t(-1), 4);
        }
        return out;
    }
    // The permissions of the one entry of that tag; without a mask, nothing is masked.
    uint16_t of(Tag tag) const
    {
        for (const Entry& e : entries)
            if (e.tag == tag)
                return e.perm;
        return tag == Mask ? 7 : 0;
    }
    // A list with no entry for a named user or group: the mode says it all.
    bool minimal() const
    {
        return std::none_of(entries.cbegin(), entries.cend(),
                            [](const Entry& e) { return e.tag & (User | Group | Mask); });
    }
    // The same entries with nothing for the mask and others, and for the owner no more than `owner`.
    Permissions shut(uint16_t owner) const
    {
        Permissions p = *this;
        for (Entry& e : p.entries)
            e.perm = e.tag == Owner ? uint16_t(e.perm & owner) : e.tag == Mask || e.tag == Others ? 0 : e.perm;
        return p;
    }
    // The permission bits of the mode: the owner's, the group's (the mask of a list that has one), the others'.
    mode_t mode() const { return mode_t(of(Owner) << 6 | (minimal() ? of(OwnGroup) : of(Mask)) << 3 | of(Others)); }
    // What a user of these groups may do with the file of that owner and group, as the system decides it.
    uint16_t accessOf(uid_t owner, gid_t group, uid_t user, const std::vector<gid_t>& groups) const
    {
        if (user == owner)
            return of(Owner);
        const uint16_t mask = of(Mask);
        for (const Entry& e : entries)
            if (e.tag == User && e.id == user)
                return e.perm & mask;
        bool inGroup = false;
        uint16_t access = 0;
        for (const Entry& e : entries) {
            const bool member =
                (e.tag == OwnGroup && std::find(groups.cbegin(), groups.cend(), group) != groups.cend()) ||
                (e.tag == Group && std::find(groups.cbegin(), groups.cend(), e.id) != groups.cend());
            if (member) {
                inGroup = true;
                access |= e.perm & mask;
            }
        }
        return inGroup ? access : of(Others);
    }

    // The permissions that give a file now of `owner` and `group` the access this one gave everyone as a file of
    // `was`'s owner and group: the new owner what it had (`ownerHad`), the old owner and group entries of their own,
    // every named entry what the mask left it, the new group what it had through an entry of its own or, without
    // one, what others had. Nothing where that would not be exact: a user both of the new group and of a group with
    // an entry would gain what others have and that entry has not.
    std::optional<Permissions> movedTo(const struct stat& was, uid_t owner, gid_t group, uint16_t ownerHad) const
    {
        const uint16_t mask = of(Mask);
        Permissions p;
        p.entries.push_back({Owner, ownerHad, uint32_t(-1)});
        for (const Entry& e : entries)
            if (e.tag == User && e.id != owner && e.id != was.st_uid)
                p.entries.push_back({User, uint16_t(e.perm & mask), e.id});
        if (owner != was.st_uid)
            p.entries.push_back({User, of(Owner), was.st_uid});
        uint16_t ownGroup = of(Others);
        bool groupIsNew = true;
        uint16_t oldGroup = of(OwnGroup);
        for (const Entry& e : entries) {
            if (e.tag == Group && e.id == group) {
                ownGroup = e.perm & mask;
                groupIsNew = false;
            } else if (e.tag == Group && e.id == was.st_gid) {
                oldGroup |= e.perm; // one entry for one group, as a member of it had both
            }
        }
        if (group == was.st_gid) {
            ownGroup = oldGroup & mask;
            groupIsNew = false;
        }
        p.entries.push_back({OwnGroup, ownGroup, uint32_t(-1)});
        if (group != was.st_gid)
            p.entries.push_back({Group, uint16_t(oldGroup & mask), was.st_gid});
        for (const Entry& e : entries)
            if (e.tag == Group && e.id != group && e.id != was.st_gid)
                p.entries.push_back({Group, uint16_t(e.perm & mask), e.id});
        if (groupIsNew)
            for (const Entry& e : p.entries)
                if (e.tag == Group && (ownGroup & ~e.perm))
                    return std::nullopt;
        uint16_t groupClass = 0;
        for (const Entry& e : p.entries)
            if (e.tag & (User | OwnGroup | Group))
                groupClass |= e.perm;
        p.entries.push_back({Others, of(Others), uint32_t(-1)});
        // Where every entry but the owner's gives what others have, the mode says it all (as on a filesystem without
        // access lists).
        if (std::all_of(p.entries.cbegin(), p.entries.cend(),
                        [&](const Entry& e) { return e.tag == Owner || e.tag == Others || e.perm == of(Others); }))
            return Permissions{{p.entries.front(), {OwnGroup, of(Others), uint32_t(-1)}, p.entries.back()}};
        if (!p.minimal()) // a list of named entries has a mask: what they all have, so none gets more
            p.entries.push_back({Mask, groupClass, uint32_t(-1)});
        std::stable_sort(p.entries.begin(), p.entries.end(), [](const Entry& a, const Entry& b) {
            return a.tag != b.tag ? a.tag < b.tag : (a.tag & (User | Group)) && a.id < b.id;
        });
        return p;
    }
};

// The groups of a user: this process's own, or those the system's user database gives.
std::vector<gid_t> groupsOf(uid_t user)
{
    std::vector<gid_t> groups;
    if (user == ::geteuid()) {
        groups.resize(size_t(std::max(0, ::getgroups(0, nullptr))));
        groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
        groups.push_back(::getegid());
        return groups;
    }
    const passwd* pw = ::getpwuid(user);
    if (!pw)
        return groups;
    int count = 64;
    groups.resize(size_t(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
    }
    groups.resize(size_t(std::max(0, count)));
    return groups;
}

// Gives the open file the mode; false (errno set) when the system refuses it and it has another.
bool setMode(int fd, mode_t mode)
{
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode)
        return true;
    if (::fchmod(fd, mode) == 0)
        return true;
    const int why = errno;
    const bool has = ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode;
    errno = why;
    return has;
}

// Gives the partial file, made for this user alone, who may read and write it: for a private file, this user alone,
// whatever access list its folder hands down; for one replacing `old` at `oldName`, everyone what they had. Its owner
// and group are kept where the system lets them be (it lets root, and a member of the group keep the group); where
// not, the old owner and group keep theirs through entries of their own in its access list, and the file's new owner
// and group get what they had. No step opens it to anyone more than it will be open to once given all: it is never
// open wider than as it was made or as it ends, whoever tries it in between. Empty, or why not; `refused` is set when
// why is the whole sentence to tell.
QString giveAccess(int fd, const QString& shown, const QByteArray& oldName, const struct stat* old,
                   WholeFile::Access access, bool& refused)
{
    if (access != WholeFile::Access::Private && !old)
        return {}; // a new file: the system's usual
    // What the refusal tells is what was asked: a file in the place of another, or one made new.
    const auto refusal = [&](const QString& why) {
        refused = true;
        return QStringLiteral("O ficheiro \"%1\" não foi %2: %3.")
            .arg(QDir::toNativeSeparators(shown), old ? QStringLiteral("substituído") : QStringLiteral("gravado"), why);
    };
    const auto notGiven = [&] {
        return refusal((access == WholeFile::Access::AsBefore
                            ? QStringLiteral("nesta pasta o novo ficheiro não pode ter as permissões do anterior (%1)")
                            : QStringLiteral("nesta pasta não pode ficar só do seu dono (%1)"))
                           .arg(systemError()));
    };
    std::optional<Permissions> list; // the access list to give; none: the mode says it all
    mode_t mode = S_IRUSR | S_IWUSR;
    if (access != WholeFile::Access::Private) {
        QString error;
        const QByteArray oldList = accessListOf(oldName, error);
        if (!error.isEmpty())
            return error;
        const std::optional<Permissions> was =
            oldList.isEmpty() ? Permissions::fromMode(old->st_mode) : Permissions::fromList(oldList);
        if (!was)
            return QStringLiteral("a lista de acesso do ficheiro anterior não pôde ser lida");
        struct stat made = {};
        if (::fstat(fd, &made) != 0)
            return systemError();
        const bool giveOwner = ::geteuid() == 0 && made.st_uid != old->st_uid;
        // Given to its owner, it is first narrowed to what that owner may do with it, which the mode it was made with
        // would give it until its own comes.
        if (giveOwner && access == WholeFile::Access::AsBefore && !setMode(fd, (S_IRUSR | S_IWUSR) & old->st_mode))
            return notGiven();
        [[maybe_unused]] const int owned = ::fchown(fd, giveOwner ? old->st_uid : uid_t(-1), old->st_gid);
        struct stat now = {};
        if (::fstat(fd, &now) != 0)
            return systemError();
        if (access == WholeFile::Access::Secret) {
            // Its owner's alone: the owner it has, or none of its others would be this one.
            if (now.st_uid != old->st_uid)
                return refusal(QStringLiteral("é de outro utilizador, e gravado por este deixaria de ser dele"));
        } else if (now.st_uid == old->st_uid && now.st_gid == old->st_gid) {
            if (!oldList.isEmpty())
                list = was;
            mode = old->st_mode & 07777;
        } else {
            const std::optional<Permissions> moved =
                was->movedTo(*old, now.st_uid, now.st_gid,
                             was->accessOf(old->st_uid, old->st_gid, now.st_uid, groupsOf(now.st_uid)));
            if (!moved)
                return refusal(QStringLiteral("gravado por este utilizador, mudaria de dono ou de grupo, e quem o "
                                              "podia abrir não ficaria com o mesmo acesso"));
            if (!moved->minimal())
                list = moved;
            // A program that runs as its owner or group runs as that one, not as the new.
            mode = (old->st_mode & (S_ISUID | S_ISGID | S_ISVTX) & ~(now.st_uid != old->st_uid ? S_ISUID : 0) &
                    ~(now.st_gid != old->st_gid ? S_ISGID : 0)) |
                   moved->mode();
        }
    }
    const auto giveList = [&](const Permissions& given) -> QString {
        const QByteArray bytes = given.list();
        if (::fsetxattr(fd, AccessList, bytes.constData(), size_t(bytes.size()), 0) == 0)
            return {};
        if (noAccessLists(errno))
            return refusal(QStringLiteral("gravado por este utilizador, mudaria de dono ou de grupo, e esta pasta não "
                                          "guarda listas de acesso que deixem quem o podia abrir continuar a abri-lo"));
        return QStringLiteral("a lista de acesso do ficheiro anterior não pôde ser dada ao novo (%1)")
            .arg(systemError());
    };
    // The file has the list it is given, or none. A list the folder handed down (whose mask and others the mode the
    // file was made with left empty) goes before the mode widens, where it is to have none; only one it has is
    // removed: a filesystem that records another as its owner lets no one else remove even a list it does not have.
    const bool listed = ::fgetxattr(fd, AccessList, nullptr, 0) >= 0;
    if (!list && listed && ::fremovexattr(fd, AccessList) != 0 && errno != ENODATA) {
        if (errno == EPERM)
            return notGiven();
        return systemError();
    }
    // A list goes on before the mode, which it sets but for the bits the mode alone has. A file with none yet first
    // takes it with nothing for its mask and others: some filesystems give a list's mode before the list itself, so
    // that for an instant the group would have the mask's rights.
    if (list && !listed) {
        struct stat now = {};
        if (::fstat(fd, &now) != 0)
            return systemError();
        if (const QString why = giveList(list->shut(uint16_t(now.st_mode >> 6 & 7))); !why.isEmpty())
            return why;
    }
    if (list)
        if (const QString why = giveList(*list); !why.isEmpty())
            return why;
    if (!setMode(fd, mode))
        return notGiven();
    return {};
}

} // namespace

WholeFile::WholeFile(const QString& path, Access access, Content content) : m_content(content)
{
    QString refusal;
    m_path = endOfLinks(path, refusal);
    if (m_path.isEmpty()) {
        m_error = refusal.isEmpty() ? systemError() : refusal;
        m_refused = !refusal.isEmpty();
        m_path = path;
        return;
    }
    const QByteArray name = QFile::encodeName(m_path);
    const QString shown = QDir::toNativeSeparators(path);
    const QString folder = folderOf(m_path);
    const QString fileName = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    struct stat old;
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        m_refused = true;
        m_error =
            QStringLiteral("\"%1\" não é um ficheiro, é %2: não foi substituído.").arg(shown, whatIsThere(old.st_mode));
        return;
    }
    if (exists && lockedBySystem(name)) {
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" está protegido pelo sistema contra alterações (imutável ou só para "
                                 "acrescentar): não foi substituído.")
                      .arg(shown);
        return;
    }
    if (exists && !leftWritable(name, old)) {
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.").arg(shown);
        return;
    }
    if (exists && keptByStickyFolder(folder, old)) {
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" é de outro utilizador (%2), numa pasta em que só o dono de cada "
                                 "ficheiro o pode substituir: não foi substituído.")
                      .arg(shown, userName(old.st_uid));
        return;
    }
    // A file that replaces another, or a private one, is made for this user alone and then given its access whole; a
    // new file has a new file's usual mode: what the user's mask, or the folder's default access list, leaves of all.
    const Access given = access == Access::Secret && !exists ? Access::Private : access;
    const mode_t made = exists || given == Access::Private ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < 100 && m_lock < 0; ++attempt) {
        const QString partial = partialName(folder, fileName);
        const QByteArray partialBytes = QFile::encodeName(partial);
        // A new file of its own: two writers of one name never share a partial file. Made here, it is this run's,
        // whoever its filesystem records as its owner (a share that takes root for nobody, one mounted for another).
        const int fd =
            ::open(partialBytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, made);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemError();
            return;
        }
        // Held before anything is written. A run removing leftovers that took it between its making and its lock
        // removes it: another is made. Where the filesystem keeps no locks, no run holds one there either.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (held && isOwnPartial(fd, partialBytes)) {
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
    if (const QString why = giveAccess(m_lock, path, name, exists ? &old : nullptr, given, m_refused); !why.isEmpty()) {
        m_error = why;
    } else if (given == Access::Private &&
               ::faccessat(AT_FDCWD, QFile::encodeName(m_partial).constData(), R_OK | W_OK, AT_EACCESS) != 0) {
        // A folder whose files its filesystem records as another's: a file of this user's alone is no file of its.
        m_refused = true;
        m_error = QStringLiteral("O ficheiro \"%1\" não foi gravado: nesta pasta os ficheiros novos ficam de outro "
                                 "utilizador, e um ficheiro só deste utilizador não lhe ficaria acessível.")
                      .arg(shown);
    } else {
        const int writer = ::fcntl(m_lock, F_DUPFD_CLOEXEC, 0);
        if (writer < 0 || !m_file.open(writer, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            m_error = writer < 0 ? systemError() : m_file.errorString();
            if (writer >= 0 && !m_file.isOpen())
                ::close(writer);
        }
    }
    if (!m_error.isEmpty()) {
        removeOwnName(m_lock, m_partial);
        ::close(m_lock);
        m_lock = -1;
        m_partial.clear();
    }
}

uid_t WholeFile::recordedOwner() const
{
    struct stat st = {};
    return m_lock >= 0 && ::fstat(m_lock, &st) == 0 ? st.st_uid : ::geteuid();
}

WholeFile::~WholeFile()
{
    if (m_lock < 0)
        return;
    m_file.close();
    if (!m_committed)
        removeOwnName(m_lock, m_partial);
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
    if (m_lock < 0 || m_named)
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
    // What is synced and read back is the file this run holds, never what its name leads to now: whoever may write the
    // folder may have put a link or a FIFO there.
    if (::fsync(m_lock) != 0) {
        m_error = QStringLiteral("o disco não confirmou o que foi escrito (%1)").arg(systemError());
        return false;
    }
    struct stat own = {}, there = {};
    if (!stillNamed(m_lock, from, own)) {
        m_error = QStringLiteral("o ficheiro parcial \"%1\" foi trocado por outro enquanto era escrito")
                      .arg(QDir::toNativeSeparators(m_partial));
        return false;
    }
    if (m_content != Content::Written) {
        if (const QString fault = contentFault(m_lock, m_content); !fault.isEmpty()) {
            m_error =
                QStringLiteral("o que foi escrito ficou incompleto (%1), talvez por o disco estar cheio").arg(fault);
            return false;
        }
    }
    m_replaced = replace && ::lstat(to.constData(), &there) == 0;
    // rename() replaces the name in one step; link() refuses a name already there.
    if (replace ? ::rename(from.constData(), to.constData()) != 0 : ::link(from.constData(), to.constData()) != 0) {
        m_error = systemError();
        return false;
    }
    m_named = true;
    m_committed = replace;
    if (!syncFolder(folderOf(m_path), m_lock)) {
        const QString why = systemError();
        // A name taken beside the partial file (with nothing to replace) is given back as it was; one the partial file
        // was renamed to holds it now, whatever it held.
        takeBack();
        m_error = m_named ? QStringLiteral("o disco não confirmou a gravação da pasta (%1): o ficheiro pode não ter "
                                           "ficado nele")
                                .arg(why)
                          : QStringLiteral("o disco não confirmou a gravação da pasta (%1)").arg(why);
        return false;
    }
    return true;
}

void WholeFile::takeBack()
{
    // Only a name this file took beside its partial file, while it is still this file: the partial is this run's.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat own = {};
    if (m_named && !m_committed && stillNamed(m_lock, name, own) && ::unlink(name.constData()) == 0)
        m_named = false;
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

void WholeFile::removeLeftovers(const QString& folder, const QStringList& names, uid_t recordedOwner)
{
    const uid_t me = ::geteuid();
    const auto ours = [&](uid_t owner) { return owner == me || owner == recordedOwner; };
    QList<QRegularExpression> shapes;
    for (const QString& name : names)
        shapes << QRegularExpression(QRegularExpression::wildcardToRegularExpression(name));
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const std::optional<QString> of = partialOf(entry);
        if (!of || std::none_of(shapes.cbegin(), shapes.cend(), [&](const auto& r) { return r.match(*of).hasMatch(); }))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat named = {};
        if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || !ours(named.st_uid))
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Unheld, and still the file under the name (a run renames its partial file once whole).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isOwnPartial(fd, path, {me, recordedOwner}) &&
            ::unlink(path.constData()) == 0) {
            const QByteArray journal = path + "-journal";
            if (::lstat(journal.constData(), &named) == 0 && S_ISREG(named.st_mode) && ours(named.st_uid))
                ::unlink(journal.constData());
        }
        ::close(fd);
    }
}
