#pragma once

#include <QString>

#include <gtest/gtest.h>

// A CUPS scheduler of the test program's own, as a shop's machine has one with a printer: in a folder of its own,
// reached only through a unix socket there (a program run with CUPS_SERVER set to it), never the machine's
// scheduler, whose printers other programs on the machine see. It has one queue, the default, whose driver names
// its model in English as a printer's driver does.
namespace TestCups {
// The queue's name and its driver's model.
inline const QString Queue = QStringLiteral("Recibos");
inline const QString Model = QStringLiteral("Generic CUPS-PDF Printer (w/ options)");
// The scheduler's program, or nothing when it is not installed.
QString program();
// Starts it once for the test program and returns the value of CUPS_SERVER that reaches it. Throws
// std::runtime_error when it will not start.
QString start();
// Stops it; a test program that ends without stopping it takes it down too.
void stop();
// The scheduler's error log, for a failure's message.
QString log();
} // namespace TestCups

// Skips the test when CUPS's scheduler is not installed, or fails it under CI.
#define TAVIX_REQUIRE_CUPS()                                                                                           \
    do {                                                                                                               \
        if (TestCups::program().isEmpty()) {                                                                           \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "cupsd is not installed (scripts/bootstrap installs cups-daemon)";                           \
            GTEST_SKIP() << "no cupsd (scripts/bootstrap installs cups-daemon)";                                       \
        }                                                                                                              \
    } while (0)
