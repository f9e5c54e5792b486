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

private:
    TAlignment m_alignment = taRightJustify;
};
