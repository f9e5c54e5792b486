#pragma once

#include "app/controls/alignedit.h"
#include "app/money.h"

#include <QLineEdit>

#include <optional>

// An edit box for a money amount: it takes only the characters of a number and, when the focus leaves it,
// shows the amount with the program's price decimals ("2.500,5" becomes "2500,50"). A text that is not an
// amount is reported and the focus goes back into the box.
class TEuroEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TEuroEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

    // The amount the box holds, exactly; nothing when its text is not an amount.
    std::optional<Money> Amount() const;

    // What a typed character becomes: itself, the decimal separator for "," and ".", or the null character
    // when it is refused. Anything passes when it replaces a selection that starts at the first character.
    static QChar FilterKey(QChar Key, const QString& Text, bool SelectionAtStart);
    // The text shown after leaving the box, rounded (ties to even) to Decimals; nothing when it is not an
    // amount. An empty text counts as 0; thousand separators are dropped.
    static std::optional<QString> NormalisedText(const QString& Text, int Decimals);

Q_SIGNALS:
    // Raised each time the focus leaves the box, after its text has been normalised or reported.
    void OnExit();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    virtual void DoExit();
    // What the box shows for a typed text on leaving it; nothing when the text is refused, with this message.
    virtual std::optional<QString> ShownText(const QString& typed) const;
    virtual QString RefusalText(const QString& typed) const;

private:
    TAlignment m_alignment = taRightJustify;
};

// An edit box for a quantity (a stock to add, which may be negative): typed as an amount, and kept to the four
// decimals every quantity is stored with, whatever the price decimals, so a weight keeps its grams.
class TQuantityEdit : public TEuroEdit
{
    Q_OBJECT
public:
    using TEuroEdit::TEuroEdit;

    // A quantity in fixed form (plain or with thousand separators, four decimals) as these boxes show it: with two
    // decimals, or more where the quantity has them ("2,5000" becomes "2,50", "-0,1250" "-0,125").
    static QString Shown(const QString& fourDecimals);

protected:
    std::optional<QString> ShownText(const QString& typed) const override;
    QString RefusalText(const QString& typed) const override;
};
