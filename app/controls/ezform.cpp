#include "app/controls/ezform.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>
#include <utility>

void TcsEZFormOptions::SetDefaults()
{
    Enabled = true;
    DefaultKeys = AllNavigationKeys;
}

TcsEZFormOptions& csEZFormOptions()
{
    static TcsEZFormOptions options;
    return options;
}

TcsEZKeys::TcsEZKeys(QObject* parent) : QObject(parent), m_keys(csEZFormOptions().DefaultKeys) {}

// The form's look at every key of the program before the focused control's. An object of its own, so that a
// form that also filters events of its own widgets sees each of them once, and never those of other windows.
class EZKeyPreview : public QObject
{
public:
    explicit EZKeyPreview(TcsEZForm* form) : QObject(form), m_form(form) { qApp->installEventFilter(this); }
    ~EZKeyPreview() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override { return m_form->previewKey(watched, e); }

private:
    TcsEZForm* m_form;
};

TcsEZForm::TcsEZForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

TcsEZForm::~TcsEZForm()
{
    delete m_preview;
}

void TcsEZForm::EZSetup()
{
    if (m_setUp)
        return;
    m_setUp = true;

    const auto buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->window() == this && b->isDefault()) {
            m_defaultButton = b;
            break;
        }
    }

    if (auto* keys = findChild<TcsEZKeys*>(QString(), Qt::FindDirectChildrenOnly))
        SetNavigationKeys(keys->NavigationKeys());
    else if (m_keys == TNavigationKeys())
        m_keys = csEZFormOptions().DefaultKeys;

    if (csEZFormOptions().Enabled) {
        // The form sees every key before its focused control does.
        m_preview = new EZKeyPreview(this);
        if (m_keys.testFlag(nkEnter))
            setEnterPressesButtons(false);
    }
}

// Qt makes a focused push button of a dialog its default for a while ("auto default") and gives the
// default back to the form's default button when it loses the focus; while Enter navigates, neither may
// happen.
void TcsEZForm::setEnterPressesButtons(bool on)
{
    if (!on) {
        const auto buttons = findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            if (b->window() == this && b->autoDefault()) {
                b->setAutoDefault(false);
                m_autoDefault << b;
            }
        }
    } else {
        for (const auto& b : std::as_const(m_autoDefault))
            if (b)
                b->setAutoDefault(true);
        m_autoDefault.clear();
    }
    if (m_defaultButton)
        m_defaultButton->setDefault(on);
}

void TcsEZForm::SetNavigationKeys(TNavigationKeys Value)
{
    const TNavigationKeys old = m_keys;
    m_keys = Value;
    // Enter that navigates and a default button exclude each other.
    if (csEZFormOptions().Enabled && m_setUp && old.testFlag(nkEnter) != Value.testFlag(nkEnter))
        setEnterPressesButtons(!Value.testFlag(nkEnter));
}

// The control a focused inner editor belongs to: the line edit of a combo or spin box is part of it.
static QWidget* owningControl(QWidget* w)
{
    if (w && w->parentWidget() &&
        (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

bool TcsEZForm::CanNavigate(TNavigationKey Kind, QWidget* Control) const
{
    if (!csEZFormOptions().Enabled || !m_keys.testFlag(Kind))
        return false;
    Control = owningControl(Control);
    switch (Kind) {
    case nkEnter:
        if (qobject_cast<QTextEdit*>(Control) || qobject_cast<QPlainTextEdit*>(Control)) {
            const QVariant want = Control->property("WantReturns");
            return want.isValid() && !want.toBool();
        }
        return !qobject_cast<QTableView*>(Control);
    case nkUpDnArrows:
        return qobject_cast<QLineEdit*>(Control) != nullptr;
    case nkCtrlTab:
        return true;
    }
    return false;
}

void TcsEZForm::ClickDefaultButton()
{
    if (m_defaultButton)
        m_defaultButton->click();
}

bool TcsEZForm::event(QEvent* e)
{
    if (e->type() == QEvent::Polish)
        EZSetup();
    return QDialog::event(e);
}

bool TcsEZForm::previewKey(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // Only the first delivery, to the focused control (or to the form when nothing has the focus);
        // the same event reaches the parents again when the control ignores it.
        QWidget* focused = focusWidget();
        if (target->window() == this && (target == focused || (!focused && target == this)))
            return handleKey(focused, static_cast<QKeyEvent*>(e));
    }
    return false;
}

bool TcsEZForm::handleKey(QWidget* active, QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;

    int key = e->key();
    if (OnKeyDown) {
        OnKeyDown(key, e->modifiers());
        if (key == 0)
            return true;
    }
    if (!csEZFormOptions().Enabled)
        return false;

    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (CanNavigate(nkUpDnArrows, active)) {
            moveFocus(key == Qt::Key_Down);
            return true;
        }
        return false;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && e->modifiers().testFlag(Qt::ControlModifier)) {
        if (CanNavigate(nkCtrlTab, active)) {
            moveFocus(key == Qt::Key_Tab && !e->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        return false;
    }

    QChar ch = enter ? QChar(13) : (e->text().isEmpty() ? QChar() : e->text().front());
    if (ch.isNull())
        return false;
    if (OnKeyPress) {
        OnKeyPress(ch);
        if (ch.isNull())
            return true;
    }
    if (ch == QChar(13) && csEZFormOptions().Enabled && CanNavigate(nkEnter, active)) {
        moveFocus(true);
        return true;
    }
    return false;
}

void TcsEZForm::moveFocus(bool forward)
{
    focusNextPrevChild(forward);
}

namespace {

void collectLaidOut(QLayout* layout, QList<QWidget*>& out);

// A control is reached as a whole: the parts inside it (a combo box's field, a date field's button) move with it.
void collectWidget(QWidget* w, QList<QWidget*>& out)
{
    if (!w || w->isWindow())
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (auto* bar = tabs->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            out << bar;
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), out);
        return;
    }
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    if (w->layout())
        collectLaidOut(w->layout(), out);
}

void collectItem(QLayoutItem* item, QList<QWidget*>& out)
{
    if (item->widget())
        collectWidget(item->widget(), out);
    else if (item->layout())
        collectLaidOut(item->layout(), out);
}

void collectLaidOut(QLayout* layout, QList<QWidget*>& out)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Cell
        {
            int row, column;
            QLayoutItem* item;
        };
        QList<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells << Cell{row, column, grid->itemAt(i)};
        }
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return std::pair(a.row, a.column) < std::pair(b.row, b.column);
        });
        for (const Cell& c : cells)
            collectItem(c.item, out);
        return;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int r = 0; r < form->rowCount(); ++r)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(r, role))
                    collectItem(item, out);
        return;
    }
    for (int i = 0; i < layout->count(); ++i)
        collectItem(layout->itemAt(i), out);
}

} // namespace

void FollowLayoutOrder(QWidget* form)
{
    if (!form->layout())
        return;
    QList<QWidget*> order;
    collectLaidOut(form->layout(), order);
    QWidget* previous = nullptr;
    for (QWidget* w : std::as_const(order)) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

namespace {

class LayoutOrderOnPolish : public QObject
{
public:
    explicit LayoutOrderOnPolish(QWidget* form) : QObject(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Polish && watched == parent()) {
            watched->removeEventFilter(this);
            FollowLayoutOrder(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void FollowLayoutOrderOnceBuilt(QWidget* form)
{
    new LayoutOrderOnPolish(form);
}

int TitleWidth(const QWidget* window)
{
    // Title bars write the title in bold, beside an icon and their buttons; a window manager shortens a title
    // that does not fit.
    QFont f = window->font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(window->windowTitle()) + 110;
}

void FitTitle(QWidget* window)
{
    if (window->minimumWidth() == window->maximumWidth())
        return;
    const int need = qMin(TitleWidth(window), window->maximumWidth());
    if (window->minimumWidth() < need)
        window->setMinimumWidth(need);
    if (window->width() < need)
        window->resize(need, window->height());
}

void TcsEZForm::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        FitTitle(this);
    QDialog::showEvent(e);
}

void TcsEZForm::keyPressEvent(QKeyEvent* e)
{
    // An Enter that a control left alone (a grid) must not press a button while Enter navigates.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && csEZFormOptions().Enabled &&
        m_keys.testFlag(nkEnter)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
