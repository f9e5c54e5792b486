/*
 * Checks that SchemaScript splits a script file into batches at lines that are exactly "GO", and
 * how it counts those lines. Each case is written to a file in a fresh temporary folder, counted
 * with CountScriptBatches, read with ReadNextBatch until it returns false, then closed. The second
 * test checks the text sent for a batch, what ScriptLine holds afterwards and how a missing file
 * is reported.
 */
#include "installer/schemascript.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Always writes to the same file name, so each case needs its own temporary folder.
QString writeScript(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("DBScript.inf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

TEST(SchemaScript, SplitsBatchesOnLinesThatAreExactlyGo)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        int goLines;
        QList<QStringList> batches;
    };
    const QString l = QStringLiteral("go"), sgo = QStringLiteral(" GO"), gos = QStringLiteral("GO "),
                  blanks = QStringLiteral("   ");
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    // In these cases the count is every GO line, while reading stops at two GO lines with only
    // empty lines between them, and a GO on the first line gives no batch at all.
    const Case cases[] = {
        {"ends with GO", "A\nGO\nB\nC\nGO\n", 2, {{a}, {b, c}}},
        {"text after the last GO", "A\nGO\nB", 1, {{a}, {b}}},
        {"two GO in a row end the run", "A\nGO\nGO\nB\nGO\n", 3, {{a}}},
        {"only empty lines between GO end the run", "A\nGO\n\n\nGO\nB\nGO\n", 3, {{a}}},
        {"lower case and blanks are text", "A\ngo\n GO\nGO \nB\nGO\n", 1, {{a, l, sgo, gos, b}}},
        {"empty lines skipped, blank lines kept", "\n\nA\n\n   \nB\nGO\n", 1, {{a, blanks, b}}},
        {"CR LF line ends", "A\r\nGO\r\nB\r\n", 1, {{a}, {b}}},
        {"UTF-8 mark at the start",
         "\xEF\xBB\xBF"
         "A\nGO\n",
         1,
         {{a}}},
        {"GO first runs nothing", "GO\nA\nGO\n", 2, {}},
        {"empty file", "", 0, {}},
    };
    for (const Case& k : cases) {
        QTemporaryDir dir;
        SchemaScript s;
        EXPECT_EQ(s.CountScriptBatches(writeScript(dir, k.text)), k.goLines) << k.name;
        QList<QStringList> got;
        // Collects batches until ReadNextBatch says there are no more.
        while (s.ReadNextBatch())
            got << s.batchLines();
        s.CloseScript();
        EXPECT_EQ(got, k.batches) << k.name;
    }
}

TEST(SchemaScript, SendsABatchAsLinesEndedByCrLf)
{
    QTemporaryDir dir;
    SchemaScript s;
    ASSERT_EQ(s.CountScriptBatches(writeScript(dir, "CREATE TABLE t (a int,\nb text)\nGO\n")), 1);
    ASSERT_TRUE(s.ReadNextBatch());
    // Each line, the last included, ends with CR LF, and the GO line that ended the batch is left
    // in ScriptLine.
    EXPECT_EQ(s.batch(), QStringLiteral("CREATE TABLE t (a int,\r\nb text)\r\n"));
    EXPECT_EQ(s.ScriptLine, QStringLiteral("GO"));
    EXPECT_FALSE(s.ReadNextBatch());

    // A missing file counts as -1, and reading afterwards gives nothing, even though the same
    // object has just read a script.
    EXPECT_EQ(s.CountScriptBatches(dir.filePath(QStringLiteral("missing.inf"))), -1);
    EXPECT_FALSE(s.ReadNextBatch());
}

} // namespace
