#pragma once

// A link of libpq's own beside the driver's, for the Db layer's opening of a link (app/dbstart.cpp, app/dblink.cpp).

#include "app/db.h"

#include <QString>

#include <optional>

namespace DbLink {

// A link to the server a connection names, with its options, on which nothing waits longer than the connection's
// time-out. The driver's own first statements on a link it opens wait for as long as a connection pooler keeps them
// waiting, and what a pooler says as it refuses is lost among them: a link is asked here first.
class OwnLink
{
public:
    // Throws the failure, read (ConnectionFailure), when the link cannot be opened.
    explicit OwnLink(const ConnectionParams& params);
    ~OwnLink();
    OwnLink(const OwnLink&) = delete;
    OwnLink& operator=(const OwnLink&) = delete;

    // The process libpq was told of at login: the server's own, or one a pooler makes up.
    int loginPid() const;
    // The server process that runs this link's statement; nothing when no answer came within waitMs, by default the
    // connection's time-out. Throws what the other end said when it refused.
    std::optional<int> serverPid(int waitMs = -1);

private:
    DbError refused(const QString& words) const;

    ConnectionParams m_params;
    pg_conn* m_link = nullptr;
    QString m_notice; // the last the other end said outside a statement
};

// That a link opened but no answer came within the time-out: a pooler that cannot reach the server keeps a link's
// statements waiting, and says why only to a link that asks after it has failed, so one more link asks to hear it.
DbError noAnswer(const ConnectionParams& params);

// Asks the server on a link of our own, closed again before the caller opens its link, and throws why it cannot be
// reached: a link opened again mid-run reads a failure as a start does, its waits bounded alike.
void askServer(const ConnectionParams& params);

} // namespace DbLink
