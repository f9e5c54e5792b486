#pragma once

#include <QFile>
#include <QString>

// A file written for the user (an export, a PDF, a spreadsheet, a backup): written beside its name, it takes the name
// only when whole, in one step. Until then the name keeps whatever it held; a file that never takes it (a failure, an
// exception on the way) is removed and leaves nothing behind.
class WholeFile
{
public:
    enum class Access {
        AsBefore, // the permissions of the file it replaces, or a new file's usual ones
        Private,  // readable and writable by this user only (backups hold the shop's secrets)
    };

    explicit WholeFile(const QString& path, Access access = Access::AsBefore);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Whether the partial file could be made beside the name; errorString() says why not.
    bool isOpen() const { return m_made; }
    QString errorString() const { return m_error; }
    // The partial file, open for writing, for a writer that takes a device.
    QFile& file() { return m_file; }
    // Where a library that takes a file name writes (close file() first).
    QString partialPath() const { return m_file.fileName(); }
    // The name it takes.
    const QString& path() const { return m_path; }

    // Makes what was written durable and gives it the name in one step; false (errorString() says why) leaves the
    // name as it was. With `replace` false, a file already under the name stays, and this one does not take it.
    bool commit(bool replace = true);

private:
    QString m_path;
    QFile m_file;
    bool m_made = false;
    bool m_committed = false;
    QString m_error;
};
