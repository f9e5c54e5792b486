/*
 * Tests the debug trace. Each line becomes a fixed 256-byte block: a length byte, then Latin-1
 * text. Tracing turns on only if InitDebugTrace finds qvdebug.bin in the given folder at that
 * moment. The fixture points the global DebugWindowTitle at a per-process local-server name, so a
 * test QLocalServer can listen as the viewer. It restores the global flag and title afterwards.
 * traceTo sends one line and collects whatever the listening server receives.
 */
#include "app/debugtrace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DebugTraceBlock, LengthByteThenLatin1TextInA256ByteBlock)
{
    struct Case
    {
        QString text;
        int length;
    };
    // The 22-character text has an accented letter and still gives 22, one Latin-1 byte per
    // character. The 300 x's stop at 255 because the length must fit one byte.
    for (const Case& c : {Case{QString(), 0}, Case{QStringLiteral("Cópia: tabela produtos"), 22},
                          Case{QString(300, QLatin1Char('x')), 255}}) {
        const QByteArray b = DebugTraceBlock(c.text);
        ASSERT_EQ(b.size(), 256);
        EXPECT_EQ(quint8(b[0]), c.length);
        // Only the first length bytes after the length byte are compared, against at most 255
        // characters of the text, so the cut is checked; the padding after it is not.
        EXPECT_EQ(QString::fromLatin1(b.mid(1, c.length)), c.text.left(255));
    }
}

class DebugTraceViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugWindowTitle = QStringLiteral("tavix-test-viewer-%1").arg(QCoreApplication::applicationPid());
        // Clears a leftover socket of the same name from an earlier run, so listen in the tests
        // can succeed.
        QLocalServer::removeServer(DebugWindowTitle);
    }
    void TearDown() override
    {
        // Both are globals read by every DebugTrace call, so leaving them set would let this
        // test's state reach later tests.
        DebugEnabled = false;
        DebugWindowTitle = QStringLiteral("DebuggerApp");
    }
    // What a listening viewer received for one line.
    QByteArray traceTo(QLocalServer& server, const QString& text)
    {
        DebugTrace(text);
        // With no connection within 500 ms nothing was sent, and the empty result tells the caller
        // so.
        if (!server.waitForNewConnection(500))
            return {};
        QLocalSocket* s = server.nextPendingConnection();
        QByteArray got;
        // Reads until a whole block has arrived, or until 500 ms pass with no data.
        while (got.size() < 256 && (s->bytesAvailable() > 0 || s->waitForReadyRead(500)))
            got += s->readAll();
        return got;
    }
    QTemporaryDir folder;
};

TEST_F(DebugTraceViewer, OnlyAFileThereAtStartSwitchesTracingOn)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(DebugWindowTitle));

    InitDebugTrace(folder.path());
    EXPECT_FALSE(DebugEnabled);
    QFile(folder.filePath("qvdebug.bin")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(traceTo(server, "nada").isEmpty()); // created after the start: still off

    InitDebugTrace(folder.path());
    EXPECT_TRUE(DebugEnabled);
    const QByteArray got = traceTo(server, QStringLiteral("Backup: clientes"));
    EXPECT_EQ(got, DebugTraceBlock(QStringLiteral("Backup: clientes")));
}

TEST_F(DebugTraceViewer, WithoutAViewerLinesAreDroppedAtOnce)
{
    QFile(folder.filePath("qvdebug.bin")).open(QIODevice::WriteOnly);
    InitDebugTrace(folder.path());
    ASSERT_TRUE(DebugEnabled);
    // No server listens on the title SetUp chose, so 50 lines in under a second means each gives
    // up in about 20 ms or less.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 50; ++i)
        DebugTrace(QStringLiteral("linha %1").arg(i));
    EXPECT_LT(t.elapsed(), 1000);
}

} // namespace
