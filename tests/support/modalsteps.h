#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on each modal window as it opens, in turn.
class ModalSteps : public QObject
{
public:
    explicit ModalSteps(QList<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == m_last || m_steps.isEmpty())
                return;
            // A step types into the window's focus, which a loaded machine gives a moment after the window shows;
            // a window that takes no focus is acted on after a while all the same.
            QWidget* focus = QApplication::focusWidget();
            if (!(focus && (focus == w || w->isAncestorOf(focus))) && ++m_waited < 200)
                return;
            m_waited = 0;
            m_last = w;
            m_steps.takeFirst()(w);
        });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    QList<std::function<void(QWidget*)>> m_steps;
    QWidget* m_last = nullptr;
    int m_waited = 0;
    QTimer m_timer;
};
