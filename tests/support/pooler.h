#pragma once

#include "app/db.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <optional>

// A PgBouncer in front of the throwaway server, as a shop would put one there: session mode and its other
// defaults, in a folder of its own, reached through a unix socket there; its logins are trusted, as the
// throwaway server's are, for the user postgres.
namespace TestPooler {
// The pooler's program, or nothing when it is not installed.
QString program();
// Starts the pooler once for the test program and returns the server's parameters through it (database
// "postgres", user postgres); nothing when there is no server or no pooler. Throws when it will not start.
std::optional<ConnectionParams> start();
// Stops it; a test program that ends without stopping it takes it down too.
void stop();
// The pooler's log, for a failure's message.
QString log();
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
