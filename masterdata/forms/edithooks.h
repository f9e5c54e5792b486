#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QSqlRecord;

// Typed characters pass through `filter` (one of the key routines of app/text.h); the null character
// drops the key.
void SetKeyFilter(QLineEdit* edit, QChar (*filter)(QChar));
// Runs when the focus leaves a non-empty box: the check returns the box's new text, or shows its message
// and returns nothing, and the focus goes back into the box.
void SetLeaveCheck(QLineEdit* edit, std::function<std::optional<QString>(const QString&)> check);
// Runs each time the focus leaves the box, empty or not (not when a message box takes the activation).
void SetLeaveAction(QLineEdit* edit, std::function<void()> action);

// A drop-down of descriptions with the codes beside it in the same positions.
class PickList
{
public:
    explicit PickList(QComboBox* combo) : m_combo(combo) {}
    // Rows of (code, description).
    void fill(const QList<QSqlRecord>& rows, const QStringList& first = {}, const QList<int>& firstCodes = {});
    bool isEmpty() const { return m_codes.isEmpty(); }
    bool hasChoice() const;
    // The chosen code, or `none` when nothing is chosen.
    int code(int none = 0) const;
    // Chooses the entry of that code; false (nothing chosen) when it is not listed.
    bool choose(int code);
    QComboBox* combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    QList<int> m_codes;
};
