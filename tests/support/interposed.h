#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The test program's own open, fchown, fchmod, fsetxattr, fremovexattr, write, fsync, rename and link, which the
// program's calls (and the libraries') reach before the C library's. Each does the system's work, but as the objects
// below ask while they live. A process forked meanwhile (a writer acting as another user) does as its parent asked.

// A disk that refuses to sync a chosen file or folder: fsync answers `error` for every file whose path (as the system
// names the open file) ends with `ending`, after letting `letThrough` such syncs pass. Every other sync is the
// system's.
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

// Each moment of a partial file's writing (a file named "….tavix-partial"), told to `look` as it passes, with the
// file's path then: "made" (created), "owner" (its owner or group given), "mode", "list" (its access list given or
// removed), "written" (its first bytes), "synced", and "named" (the partial file renamed or linked to its name: the
// path is that name). Only what the system did is told, and nothing that `look` itself does.
class WriteMoments
{
public:
    using Look = std::function<void(const char* moment, const QString& path)>;
    explicit WriteMoments(Look look);
    ~WriteMoments();
    WriteMoments(const WriteMoments&) = delete;
    WriteMoments& operator=(const WriteMoments&) = delete;
};
