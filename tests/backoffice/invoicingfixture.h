#pragma once

#include "app/db.h"
#include "tests/support/testdb.h"

// The invoicing database of a test suite: a second database on the same server, reached as cnfact. Made in
// the suite's set-up (when there is a server) and dropped in its tear-down.
class InvoicingDb
{
public:
    static void create()
    {
        if (!TestDb::server())
            return;
        s_name = TestDb::createInvoicing();
        TestDb::open(s_name, QStringLiteral("cnfact"));
    }
    static void drop()
    {
        if (s_name.isEmpty())
            return;
        Db::remove(QStringLiteral("cnfact"));
        TestDb::drop(s_name);
        s_name.clear();
    }
    static bool exists() { return !s_name.isEmpty(); }
    static Db fact() { return Db(QStringLiteral("cnfact")); }

private:
    static inline QString s_name;
};
