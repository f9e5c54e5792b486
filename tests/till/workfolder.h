#pragma once

#include <QDir>
#include <QTemporaryDir>

// A folder of the test's own, made the current folder while the test runs (files the program writes
// beside itself land there), and the previous one given back afterwards.
class WorkFolder
{
public:
    // False when the folder could not be made.
    bool enter()
    {
        if (!m_dir.isValid())
            return false;
        m_previous = QDir::currentPath();
        return QDir::setCurrent(m_dir.path());
    }
    bool entered() const { return !m_previous.isEmpty(); }
    void leave()
    {
        if (entered())
            QDir::setCurrent(m_previous);
    }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
