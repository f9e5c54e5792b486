#pragma once

#include <QStringList>

// The database step without windows:
//   nerbix --database [--server S] [--admin A] [--name D] [--user U] [--script F] [--datalink F]
// The defaults are the wizard's (Config.ini in the current folder); the passwords come from the environment
// (NERBIX_ADMIN_PASSWORD, NERBIX_PASSWORD) or Config.ini, never from the command line where others could read
// them. Without the program's password the command refuses to go on.
// Exit code: 0 done, 1 the step stopped, 2 done with failed batches (listed), 3 data-link not written, or the
// program's login refused with it (the files are then as they were).
bool IsDatabaseCommand(const QStringList& args);
int RunDatabaseCommand(const QStringList& args);
