#pragma once

#include <QDialog>
#include <QMap>

#include <optional>

class QLabel;
class QPushButton;

// The on-screen keyboard shared by the one-line and the memo pad: 59 character keys in five rows
// (A1..A11, B1..E12) over five key layers, back space, space, "OK" and "Cancelar".
// Starts from a given text and answers the text on "OK".
class TouchPad : public QDialog
{
    Q_OBJECT
public:
    // Shows key layer 1..5 (small letters, capitals, accented capitals, accented small letters, symbols).
    void ShowKeyLayer(int layer);
    QString text() const { return m_text; }
    std::optional<QString> answer() const { return m_answer; }
    // Shows the pad modally, under the title when one is given; the text on "OK".
    std::optional<QString> ask(const QString& title = QString());

protected:
    TouchPad(const QString& text, QWidget* parent, bool memo);

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A character typed on a physical keyboard, before it is added.
    virtual QChar typed(QChar c) const { return c; }

    void append(const QString& s);
    void backSpace();
    void ok();

    QLabel* m_visor;

private:
    void refresh();

    bool m_memo;
    QString m_start;
    QString m_text;
    std::optional<QString> m_answer;
    QMap<QString, QPushButton*> m_keys;
};
