/*
 * Sends diagnostic lines to an outside viewer when a marker file existed at start-up.
 * InitDebugTrace sets the flag once, and DebugTrace opens a fresh connection for each line and
 * writes one fixed-size block built by DebugTraceBlock.
 */
#include "app/debugtrace.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

bool DebugEnabled = false;
QString DebugWindowTitle = QStringLiteral("DebuggerApp");

namespace {
constexpr int BlockSize = 256;
constexpr int ViewerWaitMs = 200; // a viewer that hangs holds the program up no longer than this
} // namespace

void InitDebugTrace(const QString& folder)
{
    DebugEnabled = QFileInfo(QDir(folder).filePath(QStringLiteral("qvdebug.bin"))).exists();
}

QByteArray DebugTraceBlock(const QString& text)
{
    QByteArray block(BlockSize, '\0');
    const QByteArray bytes = text.left(BlockSize - 1).toLatin1();
    // At most 255 characters reach toLatin1, one byte each, so the count fits in byte 0: "abc"
    // gives 3, then a, b, c, then 252 zeros.
    block[0] = char(quint8(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block.begin() + 1);
    return block;
}

void DebugTrace(const QString& text)
{
    if (!DebugEnabled)
        return;
    QLocalSocket viewer;
    viewer.connectToServer(DebugWindowTitle, QIODevice::WriteOnly);
    if (!viewer.waitForConnected(ViewerWaitMs))
        return; // nobody listening: the line is dropped
    viewer.write(DebugTraceBlock(text));
    viewer.waitForBytesWritten(ViewerWaitMs);
    viewer.disconnectFromServer();
}
