#pragma once

#include <QDir>
#include <QTemporaryDir>

// A temporary folder made the current one while a test runs: the program writes its documents, ticket
// copies and printer files relative to it. leave() gives back the previous folder, as does destruction.
class WorkFolder
{
public:
    ~WorkFolder() { leave(); }

    // False when the folder could not be made.
    [[nodiscard]] bool enter()
    {
        if (!m_dir.isValid())
            return false;
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        return true;
    }
    // Whether the folder had been entered.
    bool leave()
    {
        if (m_previous.isEmpty())
            return false;
        QDir::setCurrent(m_previous);
        m_previous.clear();
        return true;
    }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
