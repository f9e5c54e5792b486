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
            if (w && w != m_last && !m_steps.isEmpty()) {
                m_last = w;
                m_steps.takeFirst()(w);
            }
        });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    QList<std::function<void(QWidget*)>> m_steps;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};
