#pragma once

#include "app/db.h"

#include <gtest/gtest.h>

// A PostgreSQL cluster of the test program's own, set up as Debian installs one: its pg_hba.conf as Debian ships
// it (peer on the local socket, scram-sha-256 from 127.0.0.1 and ::1) and the administrator postgres with a
// password. It listens on a socket folder of its own and on a free loopback port. For what the throwaway server,
// which trusts every login, cannot show: refused passwords, the password file, the peer rule.
namespace TestAuthServer {

struct Server
{
    QString socketFolder;
    int port = 0;
};

// The folder of the server's programs, or nothing when no server is installed.
QString binFolder();
// Starts the cluster once for the test program (it ends with the program); throws when it will not start.
Server start();
// Stops it and removes its folder.
void stop();
// The administrator, postgres, over TCP with its password.
ConnectionParams admin(const QString& database = QStringLiteral("postgres"));
// The name this process logs in to the system with: the one login the peer rule admits on the socket.
QString systemUser();

} // namespace TestAuthServer

// Skips the test when no PostgreSQL server is installed, or fails it under CI.
#define TAVIX_REQUIRE_AUTH_SERVER()                                                                                    \
    do {                                                                                                               \
        if (TestAuthServer::binFolder().isEmpty()) {                                                                   \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "the PostgreSQL server is not installed (scripts/bootstrap installs it)";                    \
            GTEST_SKIP() << "no PostgreSQL server installed (scripts/bootstrap installs it)";                          \
        }                                                                                                              \
    } while (0)
