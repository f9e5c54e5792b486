#pragma once

#include <QDate>
#include <QLineEdit>

#include <optional>

// A date typed as text in the short date format: keys through FilterDateKey; on leaving, a date is rewritten
// as dd/MM/yyyy and anything else shows the field's message and takes the focus back. Empty means no date.
// Every date edit of the program is one of these (the listings' fields, the document lists, the editors).
class TDateField : public QLineEdit
{
    Q_OBJECT
public:
    TDateField(const QString& invalidMessage, QWidget* parent = nullptr);

    // The program's one rule for typed dates (ParseShortDate); nothing when the text is not a date.
    static std::optional<QDate> parse(const QString& text);
    const QString& invalidMessage() const { return m_message; }

    // The date typed; a null date when the field is empty or holds no date.
    QDate date() const;
    void setDate(const QDate& d);
    // Empty or a date (rewritten); otherwise shows the message, focuses the field and answers false.
    bool validate();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_message;
    bool m_checking = false;
};
