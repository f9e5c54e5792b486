#pragma once

#include "tests/support/testdb.h"

// The tables the touch pickers read, emptied before each test.
class PickerTablesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"cores", "produtos_cores", "tamanhos", "produtos_tamanhos", "produtos", "viaturas",
                              "empregados", "unidades"})
            db().exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    }
};
