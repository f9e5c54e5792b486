/*
 * Installs a message handler for the object's lifetime that records every message, hands out
 * queued answers in order, acknowledges plain Ok messages and fails the test on an unanswered
 * question. Notices are routed through the same handler, and both previous handlers are put back
 * on destruction.
 */
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>

ScriptedUi::ScriptedUi()
{
    m_previous = Ui::setHandler([this](const Ui::Message& m) {
        m_shown.append(m);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        if (m.buttons != Ui::Buttons::Ok) {
            ADD_FAILURE() << "unanswered question: " << m.text.toStdString();
            return Ui::Answer::Cancel;
        }
        return Ui::Answer::Ok;
    });
    // What the logic tells along the way is shown through the same boxes.
    m_previousSink = setNoticeSink([](const Notice& n) { Ui::tell(n); });
}

ScriptedUi::~ScriptedUi()
{
    setNoticeSink(m_previousSink);
    Ui::setHandler(m_previous);
}

ScriptedUi& ScriptedUi::answer(Ui::Answer a)
{
    m_answers.append(a);
    return *this;
}

QStringList ScriptedUi::texts() const
{
    QStringList out;
    for (const auto& m : m_shown)
        out << m.text;
    return out;
}

bool ScriptedUi::saw(const QString& text) const
{
    return texts().contains(text);
}
