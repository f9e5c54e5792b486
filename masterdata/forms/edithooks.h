#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Db;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;
class QSqlRecord;
struct SupplierProduct;

// Typed characters pass through `filter` (one of the key routines of app/text.h); the null character
// drops the key.
void SetKeyFilter(QLineEdit* edit, QChar (*filter)(QChar));
// Runs when the focus leaves a non-empty box: the check returns the box's new text, or shows its message
// and returns nothing, and the focus goes back into the box.
void SetLeaveCheck(QLineEdit* edit, std::function<std::optional<QString>(const QString&)> check);
// Runs each time the focus leaves the box, empty or not (not when a message box takes the activation).
void SetLeaveAction(QLineEdit* edit, std::function<void()> action);

// A leave check's answer: `s` as it is, with `message` shown first when it is nothing.
std::optional<QString> Reported(std::optional<QString> s, const char* message);
// True when the supplier box holds a supplier; otherwise says so and puts the focus there.
bool SupplierChosen(QLineEdit* supplier);
// The editors' supplier search: a supplier picked goes into the code box and the name label, `check` runs as
// on leaving the box, and the box takes the focus with its text selected.
void PickSupplier(QWidget* parent, QLineEdit* supplier, QLabel* name, const std::function<void()>& check);

// The product the barcode of a supplier note's line names, its code and description shown in the two boxes;
// nothing, with the refusal shown, when the supplier's note may not take it.
std::optional<SupplierProduct> ShowNoteProduct(const Db& db, const QString& barcode, int supplier, QLineEdit* codigo,
                                               QLineEdit* descricao);

// An editor's closing row: `confirm` ("confirmar", the default button, runs `onConfirm` guarded) and `leave`
// ("sair", rejects the dialog), at the right.
QHBoxLayout* ConfirmRow(QDialog* dialog, std::function<void()> onConfirm,
                        const QString& confirm = QStringLiteral("Confirmar"),
                        const QString& leave = QStringLiteral("Sair"));

// A drop-down of descriptions with the codes beside it in the same positions.
class PickList
{
public:
    explicit PickList(QComboBox* combo) : m_combo(combo) {}
    // Rows of codigo and descricao.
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
