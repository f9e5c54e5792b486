#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A file written for the user (an export, a PDF, a spreadsheet, a backup, the shop's settings and data link): written
// beside its name, it takes the name only when whole, in one step, and is told written only once that name is on the
// disk. Until then the name keeps whatever it held; a file that never takes it (a failure, a refusal, an exception on
// the way) is removed and leaves nothing behind. A name that is a link is the file at the links' end, in the folder
// the system opens it in. A file made new has a new file's usual mode. A file written over keeps who may read and
// write it: whoever could before still can and nobody else newly can, its owner and group kept where the system lets
// them be and, where not, kept through entries of its access list; where that cannot be exact, or the file is one its
// user may not write, one the system keeps (immutable, append-only), another's in a folder that lets only owners
// replace files, or a name that is no file (a folder, a FIFO, a device), it is refused, saying why, not replaced. Links
// and files other users left in sticky folders are taken as the system takes them under Debian's protections, whatever
// this machine's setting: another user's link in one everyone may write is not followed, and another user's file in one
// its group or everyone may write is not filled, unless either is the folder owner's.
//
// While it is written, the file is open to no one its finished form shuts out: it has its owner, group, mode and
// access list before its first byte, given in steps none of which opens it wider than it was made or than it ends. It
// is synced and read back through what this run holds open, and takes the name only while its partial file's name
// still leads to it (whoever may write the folder may put another file, a link or a FIFO there).
//
// The file written beside the name is a partial file, named ".<name>.<twelve letters or digits>.tavix-partial", that
// this run holds locked from the moment it is made until it took the name or is gone. A partial file left by a run
// killed half-way is known by that alone: removeLeftovers() removes it, and nothing else, without any list of names.
class WholeFile
{
public:
    enum class Access {
        AsBefore, // the permissions of the file it replaces, or a new file's usual ones
        Private,  // readable and writable by this user only (backups hold the shop's secrets)
        Secret,   // its owner's only: the owner it had where it replaces a file, this user where new (a password file)
    };
    // What is read back before the name is taken, for a writer that reports no failure of its own.
    enum class Content {
        Written, // what its writer checked as it wrote
        Zip,     // a spreadsheet, written by a library through files of its own
        Pdf,     // a PDF a printer wrote
    };

    explicit WholeFile(const QString& path, Access access = Access::AsBefore, Content content = Content::Written);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Whether the partial file could be made beside the name; errorString() says why not.
    bool isOpen() const { return m_lock >= 0; }
    // Whether the name holds what may not be replaced (a file its user may not write, something that is no file);
    // errorString() is then the whole sentence to tell.
    bool isRefused() const { return m_refused; }
    QString errorString() const { return m_error; }
    // The partial file, open for writing, for a writer that takes a device.
    QFile& file() { return m_file; }
    // Why a write to file() fell short: the system's reason, or, when the disk only took less than it was given, that.
    QString writeError() const;
    // Where a library that takes a file name writes (close file() first: the partial stays held all the same).
    QString partialPath() const { return m_partial; }
    // The name it takes: the file at the end of the links the name given leads through, in its folder as the system
    // resolves it.
    const QString& path() const { return m_path; }

    // Makes what was written durable, reads it back as its content asks, gives it the name in one step and makes the
    // name durable too. False (errorString() says why): the name as it was or, where only its folder's sync failed
    // after it replaced a file, taken (tookName()) but not known to be on the disk. With `replace` false, a file
    // already under the name stays, and this one does not take it; a name it took whose folder's sync failed is given
    // back.
    bool commit(bool replace = true);
    // Whether the name holds this file, since a commit.
    bool tookName() const { return m_named; }
    // Whether the name held a file that this one replaced when it took it.
    bool replacedAFile() const { return m_replaced; }
    // Gives a name taken without replacing a file (commit(false)) back to no file, while it is still this file; a name
    // this file took in place of another's keeps it.
    void takeBack();

    // `bytes` written whole under `path` in one call; false with the reason in `error` (a refusal's whole sentence, or
    // what failed) leaves the name as it was.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                      Access access = Access::AsBefore);

    // Whom the partial file's filesystem records as its owner: this user, or the one a share records for its files
    // (a share that takes root for nobody, a stick mounted for another user); this user when there is none.
    uid_t recordedOwner() const;

    // Removes from `folder` (not its subfolders) the partial files of the names that match one of `names` (wildcards,
    // as "BAK_*.db") which runs killed half-way left: each a regular file of this user's (or of `recordedOwner`, whom
    // the folder records as the owner of this user's files), of one name only, that no run holds, with the journal
    // SQLite kept beside it. A run still writing keeps its own; any other file stays.
    static void removeLeftovers(const QString& folder, const QStringList& names, uid_t recordedOwner = uid_t(-1));

private:
    QString m_path;
    QString m_partial;
    QFile m_file;
    Content m_content;
    int m_lock = -1; // the partial file, held locked for as long as it is ours
    bool m_refused = false;
    bool m_committed = false; // the partial file took the name: it is no longer under its own
    bool m_named = false;     // the name holds this file
    bool m_replaced = false;  // and, taking it, replaced a file
    QString m_error;
};
