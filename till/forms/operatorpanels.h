#pragma once

#include "app/controls/ezform.h"
#include "till/operatorsignin.h"

#include <QList>

class QColor;
class QFrame;
class QLabel;
class QPushButton;

// What the operator sign-in and the time clock share: two rows of four employee panels, the starred PIN
// and the keypad below them (1-9, then C, 0 and Del). The window adds its own buttons on the right of the
// keypad (x 256, from keypadTop()) and decides what a chosen panel means.
class TOperatorPanels : public TcsEZForm
{
    Q_OBJECT
public:
    explicit TOperatorPanels(QWidget* parent, int keyFontSize);

protected:
    static constexpr int KeyWidth = 78, KeyHeight = 44, KeypadLeft = 6;
    static int keypadTop() { return 284; }
    QPushButton* keypadButton(const QString& caption, const QRect& r, const QString& name);

    // Fills the panels from the employees and highlights panel n (1..8, 0 none), the others in `idle`.
    void fillPanels(const QList<OperatorSignIn::Employee>& list, int n, const QColor& idle);
    void refreshStars();
    // Backspace, Esc and the arrows, moving between panels 1..count from `current`.
    bool handleCommonKey(int key, int current, int count);
    // A panel was touched (1..8).
    virtual void panelTouched(int n) = 0;
    bool eventFilter(QObject* watched, QEvent* e) override;

    OperatorSignIn m_signIn;
    QList<QFrame*> m_panels;
    QList<QLabel*> m_pictures;
    QList<QLabel*> m_names;
    QLabel* m_preview;

private:
    int m_keyFontSize;
};
