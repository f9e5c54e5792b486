#pragma once

#include "app/db.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <optional>

// A PgBouncer in front of the throwaway server, as a shop would put one there: session mode and its other
// defaults, in a folder of its own, reached through a unix socket there; its logins are trusted, as the
// throwaway server's are, for the user postgres. In transaction mode, as a shop must not set it, with one server
// session for all its clients, so that each client gets the session another has just used; or with two, each
// statement taking the one that waited longer, so that two clients taking turns each keep meeting their own. Or in
// session mode
// with its logins to the server tried again only after ten minutes, so that a test sees the refusal it gives while
// its server login is failing; it also lets in the login unreachable(), for a test to refuse on the server.
namespace TestPooler {
enum class Mode { Session, Transaction, RetryingLate, RoundRobin, SmallPool };
// A login of this test program's own (the server's logins are shared by the test programs running at once).
QString unreachable();
// The pooler's program, or nothing when it is not installed.
QString program();
// Starts the pooler of that mode once for the test program and returns the server's parameters through it
// (database "postgres", user postgres); nothing when there is no server or no pooler. Throws when it will not
// start.
std::optional<ConnectionParams> start(Mode mode = Mode::Session);
// Starts a pooler as the README sets one up in front of a server as Debian installs it, once for the test
// program: session mode, the logins with their passwords, scram-sha-256, the server reached at 127.0.0.1 on that
// port. Returns its parameters (database "postgres", user postgres). Throws when it will not start.
ConnectionParams startAsTheReadmeSays(int serverPort, const QList<std::pair<QString, QString>>& logins);
// Stops them; a test program that ends without stopping them takes them down too.
void stop();
// The session-mode pooler's log, for a failure's message.
QString log(Mode mode = Mode::Session);
} // namespace TestPooler

// Skips the test when there is no server or no pooler, or fails it under CI.
#define TAVIX_REQUIRE_POOLER()                                                                                         \
    do {                                                                                                               \
        TAVIX_REQUIRE_DB();                                                                                            \
        if (TestPooler::program().isEmpty()) {                                                                         \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "pgbouncer is not installed (scripts/bootstrap installs it)";                                \
            GTEST_SKIP() << "no pgbouncer (scripts/bootstrap installs it)";                                            \
        }                                                                                                              \
    } while (0)
