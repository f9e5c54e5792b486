#include "app/controls/datefield.h"

#include "app/text.h"
#include "app/ui.h"

#include <QKeyEvent>
#include <QTimer>

TDateField::TDateField(const QString& invalidMessage, QWidget* parent) : QLineEdit(parent), m_message(invalidMessage)
{
    setMaxLength(15);
}

std::optional<QDate> TDateField::parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(DateSeparator());
    if (parts.size() != 3)
        return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD);
    const int m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY || parts[2].size() > 4)
        return std::nullopt;
    if (parts[2].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate TDateField::date() const
{
    return parse(text()).value_or(QDate());
}

void TDateField::setDate(const QDate& d)
{
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

bool TDateField::validate()
{
    if (text().trimmed().isEmpty()) {
        clear();
        return true;
    }
    if (const auto d = parse(text())) {
        setDate(*d);
        return true;
    }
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
    if (t.size() == 1 && t[0].unicode() >= 32) {
        const QChar k = FilterDateKey(t[0]);
        if (k.isNull())
            return;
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
    if (e->reason() != Qt::PopupFocusReason && !m_checking)
        validate();
}
