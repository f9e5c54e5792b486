/*
 * Reads a schema script in batches of lines, each ended by a line that is exactly "GO".
 * CountScriptBatches must be called first: it opens the file, counts the batches and rewinds the
 * file, and ReadNextBatch reads only while the file is open. ReadNextBatch then fills m_batch,
 * batch() joins it for sending, and CloseScript ends the run.
 */
#include "installer/schemascript.h"

namespace {
const QLatin1String Go("GO");
}

int SchemaScript::CountScriptBatches(const QString& path)
{
    CloseScript();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    m_atStart = true;
    while (!m_file.atEnd())
        if (readLine() == Go)
            ++count;
    // Rewinding and setting the start flag again lets the first ReadNextBatch strip the mark a
    // second time. Example: the lines "A", "GO", "B" count 1, yet they read as two batches.
    m_file.seek(0);
    m_atStart = true;
    return count;
}

QString SchemaScript::readLine()
{
    QByteArray bytes = m_file.readLine();
    // Line ends are dropped in two steps, so "GO\r\n" also compares equal to Go.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (m_atStart && bytes.startsWith("\xEF\xBB\xBF")) // an editor's UTF-8 mark is not script text
        bytes.remove(0, 3);
    m_atStart = false;
    return QString::fromUtf8(bytes);
}

bool SchemaScript::ReadNextBatch()
{
    m_batch.clear();
    ScriptLine.clear();
    bool taken = false;
    // ScriptLine was cleared just before, so the loop is entered even when the previous batch
    // ended on "GO".
    while (m_file.isOpen() && !m_file.atEnd() && ScriptLine != Go) {
        ScriptLine = readLine();
        if (!ScriptLine.isEmpty() && ScriptLine != Go) {
            m_batch << ScriptLine;
            taken = true;
        }
    }
    return taken;
}

void SchemaScript::CloseScript()
{
    if (m_file.isOpen())
        m_file.close();
}

QString SchemaScript::batch() const
{
    QString out;
    for (const QString& line : m_batch)
        out += line + QLatin1String("\r\n");
    return out;
}
