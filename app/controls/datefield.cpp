/*
 * Makes a line edit hold a typed short date. Printable keys pass through FilterDateKey. When the
 * focus leaves, validate() clears blank text, rewrites a parsed date in ShortDate form, or shows
 * the field's message and queues the focus back.
 */
#include "app/controls/datefield.h"

#include "app/dates.h"
#include "app/text.h"
#include "app/ui.h"

#include <QKeyEvent>
#include <QTimer>

TDateField::TDateField(const QString& invalidMessage, QWidget* parent) : QLineEdit(parent), m_message(invalidMessage)
{
    // Fifteen characters cap the text typed into the field.
    setMaxLength(15);
}

std::optional<QDate> TDateField::parse(const QString& text)
{
    return ParseShortDate(text);
}

QDate TDateField::date() const
{
    // Parses the current text each time, so text that is not a date reads as a null QDate rather
    // than the last good date.
    return parse(text()).value_or(QDate());
}

void TDateField::setDate(const QDate& d)
{
    setText(d.isValid() ? ShortDate(d) : QString());
}

bool TDateField::validate()
{
    if (text().trimmed().isEmpty()) {
        clear();
        return true;
    }
    // A parsed date is written back in canonical form, so "1/2/2024"-style input is shown the way
    // ShortDate formats it.
    if (const auto d = parse(text())) {
        setDate(*d);
        return true;
    }
    // m_checking is set while the message is up. A nested call from the focus loss the message
    // causes returns false without showing a second message.
    if (m_checking)
        return false;
    m_checking = true;
    Ui::error(m_message);
    m_checking = false;
    // Back to the field once the message has let the focus go.
    QTimer::singleShot(0, this, [this] { setFocus(); });
    return false;
}

void TDateField::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Only single printable characters go through the filter. Backspace, Enter and other control
    // keys carry text below 32 and reach the base class untouched.
    if (t.size() == 1 && t[0].unicode() >= 32) {
        const QChar k = FilterDateKey(t[0]);
        if (k.isNull())
            return;
        // A key the filter maps to another character is inserted as that character instead of the
        // typed one.
        if (k != t[0]) {
            insert(k);
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TDateField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A context menu taking the focus does not trigger validation, nor does a nested focus loss
    // during the message.
    if (e->reason() != Qt::PopupFocusReason && !m_checking)
        validate();
}
