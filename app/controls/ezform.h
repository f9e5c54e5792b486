#pragma once

#include <QDialog>
#include <QFlags>
#include <QPointer>
#include <QPushButton>

#include <functional>

// Keys that move the focus between controls the way Tab does.
enum TNavigationKey {
    nkEnter = 0x1,      // Enter
    nkUpDnArrows = 0x2, // Up and Down arrows
    nkCtrlTab = 0x4,    // Ctrl+Tab, Ctrl+Shift+Tab
};
Q_DECLARE_FLAGS(TNavigationKeys, TNavigationKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNavigationKeys)

inline constexpr TNavigationKeys AllNavigationKeys = TNavigationKeys(nkEnter | nkUpDnArrows | nkCtrlTab);

// Program-wide switch of the keyboard navigation, read by every form at set-up and at every key.
class TcsEZFormOptions
{
public:
    TcsEZFormOptions() { TcsEZFormOptions::SetDefaults(); }
    virtual ~TcsEZFormOptions() = default;
    virtual void SetDefaults();

    bool Enabled = true;
    TNavigationKeys DefaultKeys = AllNavigationKeys;
};

TcsEZFormOptions& csEZFormOptions();

// Placed on a form (as its child) to give the form its navigation keys.
class TcsEZKeys : public QObject
{
    Q_OBJECT
public:
    explicit TcsEZKeys(QObject* parent = nullptr);
    TNavigationKeys NavigationKeys() const { return m_keys; }
    void SetNavigationKeys(TNavigationKeys keys) { m_keys = keys; }

private:
    TNavigationKeys m_keys;
};

// Chains Tab, and so Enter, through the controls of `form` in the order its layouts show them: a grid row by row,
// a box or form layout item by item, a group box or page through its own layout, a page control's tabs before
// its pages. Controls made out of that order (a page built in pieces, a field moved into a page) then follow
// the eye. Controls that take the focus only by a click keep their place.
void FollowLayoutOrder(QWidget* form);
// The same once the form is polished, just before it first shows: for a base form whose derived forms add their
// controls after its constructor.
void FollowLayoutOrderOnceBuilt(QWidget* form);

// How wide a window must be for a title bar to show its whole title.
int TitleWidth(const QWidget* window);
// Widens a window that may grow to its title's width; called as it is first shown.
void FitTitle(QWidget* window);

// Base class of the program's dialogs and editors: Enter, Up/Down and Ctrl+Tab move the focus as Tab does,
// unless the focused control needs the key itself (a memo wants Enter, a grid keeps Enter, lists and combo
// boxes keep their arrows).
//
// The form sets itself up once its controls exist: derived forms call EZSetup() at the end of their
// constructor; otherwise it runs when the form is first polished, before it shows.
class TcsEZForm : public QDialog
{
    Q_OBJECT
public:
    explicit TcsEZForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TcsEZForm() override;

    TNavigationKeys NavigationKeys() const { return m_keys; }
    void SetNavigationKeys(TNavigationKeys Value);

    // The push button that was the form's default at set-up, if any.
    QPushButton* DefaultButton() const { return m_defaultButton; }

    // Whether a key of the given kind may move the focus away from Control (the focused control, or null).
    virtual bool CanNavigate(TNavigationKey Kind, QWidget* Control) const;
    // Clicks the default button, when there is one.
    virtual void ClickDefaultButton();

    // The form's own key handlers, run before navigation. Setting the key to 0 cancels it: the focused
    // control does not get it and it does not navigate.
    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(QChar& Key)> OnKeyPress;

    void EZSetup();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A form that may grow opens at least as wide as its title needs beside the title bar's buttons.
    void showEvent(QShowEvent* e) override;

private:
    friend class EZKeyPreview;
    bool previewKey(QObject* watched, QEvent* e);
    bool handleKey(QWidget* target, QKeyEvent* e);
    void moveFocus(bool forward);
    void setEnterPressesButtons(bool on);

    TNavigationKeys m_keys;
    QPointer<QPushButton> m_defaultButton;
    QList<QPointer<QPushButton>> m_autoDefault;
    bool m_setUp = false;
    QObject* m_preview = nullptr; // watches the program's keys for this form
};
