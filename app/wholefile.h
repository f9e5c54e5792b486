#pragma once

#include <QFile>
#include <QString>

// A file written for the user (an export, a PDF, a spreadsheet, a backup): written beside its name, it takes the name
// only when whole, in one step. Until then the name keeps whatever it held; a file that never takes it (a failure, an
// exception on the way) is removed and leaves nothing behind. A name that is a link is the file at the links' end; a
// file written over keeps its mode, and one its user may not write is refused, not replaced.
class WholeFile
{
public:
    enum class Access {
        AsBefore, // the permissions of the file it replaces, or a new file's usual ones
        Private,  // readable and writable by this user only (backups hold the shop's secrets)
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
    bool isOpen() const { return m_made; }
    // Whether the name holds a file its user may not write; errorString() is then the whole sentence to tell.
    bool isRefused() const { return m_refused; }
    QString errorString() const { return m_error; }
    // The partial file, open for writing, for a writer that takes a device.
    QFile& file() { return m_file; }
    // Why a write to file() fell short: the system's reason, or, when the disk only took less than it was given, that.
    QString writeError() const;
    // Where a library that takes a file name writes (close file() first).
    QString partialPath() const { return m_file.fileName(); }
    // The name it takes: the file at the end of the links the name given leads through.
    const QString& path() const { return m_path; }

    // Makes what was written durable, reads it back as its content asks, and gives it the name in one step; false
    // (errorString() says why) leaves the name as it was. With `replace` false, a file already under the name stays,
    // and this one does not take it.
    bool commit(bool replace = true);

private:
    QString m_path;
    QFile m_file;
    Content m_content;
    bool m_made = false;
    bool m_refused = false;
    bool m_committed = false;
    QString m_error;
};
