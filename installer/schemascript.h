#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The schema script ".\DBScript.inf": batches of lines ended by a line that is exactly "GO".
// Empty lines are skipped; a run stops at the first call that finds no line (so two "GO" lines in a row,
// or only empty lines between two, end it); text after the last "GO" is one more batch.
class SchemaScript
{
public:
    // Opens the script and counts its "GO" lines, leaving it at its start; -1 when it cannot be opened.
    int CountScriptBatches(const QString& path);
    // Fills the batch with the next lines up to and including the next "GO"; true when it holds a line.
    bool ReadNextBatch();
    void CloseScript();

    // The batch as it is sent: its lines, each followed by CR LF.
    QString batch() const;
    const QStringList& batchLines() const { return m_batch; }
    QString ScriptLine; // the line read last

private:
    QString readLine();

    QFile m_file;
    QStringList m_batch;
    bool m_atStart = true;
};
