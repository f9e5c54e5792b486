#pragma once

#include "till/touchentry.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class QKeyEvent;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QTableWidget;

// Building blocks shared by the till's touch dialogs: large buttons, LED displays, the red refusal
// label and the numeric keypad with its keyboard rules.
namespace Touch {

// A large button that never takes the keyboard focus, so the dialog sees every key.
QPushButton* key(QWidget* parent, const QString& name, const QString& caption, int width = 72, int height = 60);
// A display in the style of an LED panel; its text is right-aligned by padding.
QLabel* led(QWidget* parent, const QString& name, int chars, int pointSize = 28);
// Right-aligns text in `chars` characters (cut to its first `chars` when longer) and shows it.
void setLed(QLabel* led, const QString& text, int chars);
// A bold heading and a word-wrapped explanation.
QLabel* heading(QWidget* parent, const QString& text);
QLabel* note(QWidget* parent, const QString& text);
// A bold caption above or beside a field.
QLabel* caption(QWidget* parent, const QString& text);
// The hidden red label of a refusal.
QLabel* refusalLabel(QWidget* parent, const QString& text);
// A one-column list ("lista") of whole rows, read-only and without headers; `column` names its column.
void setUpList(QTableWidget* list, const QString& column, int rowHeight);
// The list beside its "▲" and "▼" keys (btlistup, btlistdown), which move its current row within it.
QHBoxLayout* listWithArrows(QWidget* parent, QTableWidget* list, int keySize);
// Style of the touch dialogs.
void styleDialog(QDialog* dialog);
// A caption fitted into `room`: broken into lines at its spaces, in the largest size from `pointSize` down
// to 7 points at which every line fits across and all of them fit down.
struct FittedCaption
{
    QString text;
    int pointSize;
};
FittedCaption fitCaption(QFont font, const QString& caption, QSize room, int pointSize);
// The window's least size: width × height, or more where its keys and texts need more.
void setLeastSize(QWidget* window, int width, int height);

// Shows a refusal: a beep and the red label, which the single-shot timer hides after 2000 ms.
class Refusal
{
public:
    Refusal(QWidget* parent, const QString& text);
    void show();
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
    QTimer* m_timer;
};

} // namespace Touch

// A modal touch dialog with the numeric keypad: digits, "<", "C", "OK" and "Cancelar".
// Keys reach the dialog before its controls: Delete and Backspace act as "<", Enter as "OK",
// Esc as "Cancelar", the digit keys as the digits and "C" as "C".
class KeypadDialog : public QDialog
{
    Q_OBJECT
public:
    explicit KeypadDialog(QWidget* parent = nullptr);

protected:
    // The keypad grid; `extraName`/`extraCaption` add one more key beside "0" (".", ",00").
    QWidget* buildKeypad(const QString& extraName = {}, const QString& extraCaption = {},
                         const QString& okCaption = QStringLiteral("OK"),
                         const QString& cancelCaption = QStringLiteral("Cancelar"));
    // Lays the dialog out: `left` (its texts and displays) beside the keypad, built with buildKeypad's keys.
    void placeBesideKeypad(QLayout* left, const QString& extraName = {}, const QString& extraCaption = {});
    // Lets a control that takes the focus (a list) pass the dialog's keys to it first.
    void previewKeysOf(QWidget* w);

    virtual void digitKey(int d) = 0;
    virtual void backKey() = 0;
    virtual void clearKey() = 0;
    virtual void okKey() = 0;
    virtual void extraKey() {}
    // A further character the dialog takes from the keyboard; true when used.
    virtual bool extraChar(QChar) { return false; }

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* e);
};

// A keypad dialog whose number is typed in steps of its last decimal: the digits, "<" and "C" change the
// entry and refresh() shows it.
class StepKeypadDialog : public KeypadDialog
{
    Q_OBJECT
public:
    StepKeypadDialog(int decimals, int limit, QWidget* parent = nullptr);

protected:
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    virtual void refresh() = 0;

    StepEntry m_entry;
};
