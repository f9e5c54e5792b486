/*
 * Keeps the line edit's Qt alignment in step with its own TAlignment setting.
 */
#include "app/controls/alignedit.h"

Qt::Alignment toQtAlignment(TAlignment a)
{
    // Every result adds vertical centring. Left-justify, and any value not listed, falls through
    // to left.
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

TAlignEdit::TAlignEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(toQtAlignment(m_alignment));
}

void TAlignEdit::SetAlignment(TAlignment value)
{
    // An unchanged value skips the Qt call.
    if (value == m_alignment)
        return;
    m_alignment = value;
    setAlignment(toQtAlignment(value));
}
