#pragma once

#include <QByteArray>
#include <QString>

// A diagnostic trace for an outside viewer: each line goes as one 256-byte block over the local socket
// named DebugWindowTitle. It is on for the whole run only when "qvdebug.bin" lay in the program's folder at
// start-up; with no viewer listening a line is simply dropped, and nothing ever waits long for the viewer.

// Whether tracing is on; read once by InitDebugTrace.
extern bool DebugEnabled;
// The viewer's name: "DebuggerApp".
extern QString DebugWindowTitle;

// At program start: tracing is on when folder/qvdebug.bin exists. Creating the file later changes nothing.
void InitDebugTrace(const QString& folder = QStringLiteral("."));

// One line as sent: byte 0 the length n (at most 255), bytes 1 to n the text in Latin-1, zeros after.
QByteArray DebugTraceBlock(const QString& text);

// Sends one line to the viewer when tracing is on and a viewer listens.
void DebugTrace(const QString& text);
