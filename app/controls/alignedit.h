#pragma once

#include <QLineEdit>

// Horizontal placement of an edit box's text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

Qt::Alignment toQtAlignment(TAlignment a);

// A plain single-line edit whose text can be right-aligned or centred (quantities, codes, totals).
class TAlignEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TAlignEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

private:
    TAlignment m_alignment = taLeftJustify;
};
