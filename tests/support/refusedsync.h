#pragma once

#include <QByteArray>
#include <QString>

// A disk that refuses to sync a chosen file or folder while the object lives: the test program's own fsync, which the
// program's calls reach before the C library's, answers `error` for every file whose path (as the system names the
// open file) ends with `ending`, after letting `letThrough` such syncs pass. Every other sync is the system's. A
// process forked meanwhile (a writer acting as another user) refuses the same.
class RefusedSync
{
public:
    RefusedSync(const QString& ending, int error, int letThrough = 0);
    ~RefusedSync();
    RefusedSync(const RefusedSync&) = delete;
    RefusedSync& operator=(const RefusedSync&) = delete;

    // How many syncs it refused.
    int refused() const;
};
