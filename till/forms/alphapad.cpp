/*
 * A touch keyboard pad whose typed characters follow its upper-case setting.
 */
#include "till/forms/alphapad.h"

#include "till/touchentry.h"

Talphapad::Talphapad(const QString& text, QWidget* parent) : TouchPad(text, parent, false) {}

QChar Talphapad::typed(QChar c) const
{
    return PadKeys::typedChar(c, m_upperCase);
}
