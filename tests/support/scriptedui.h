#pragma once

#include "app/ui.h"

#include <QList>

// Answers the program's message boxes in advance and records what was shown.
// Unanswered questions fail the test; plain messages are acknowledged.
class ScriptedUi
{
public:
    ScriptedUi();
    ~ScriptedUi();

    ScriptedUi& answer(Ui::Answer a);
    const QList<Ui::Message>& shown() const { return m_shown; }
    QStringList texts() const;
    bool saw(const QString& text) const;
    void clear() { m_shown.clear(); }
    // Forgets what was shown after the first `n`.
    void truncate(qsizetype n) { m_shown.resize(qMin(n, m_shown.size())); }

private:
    QList<Ui::Message> m_shown;
    QList<Ui::Answer> m_answers;
    Ui::Handler m_previous;
    NoticeSink m_previousSink;
};
