#pragma once

#include "app/controls/datefield.h"

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>

#include <functional>
#include <optional>

class QRadioButton;
class Report;

// Date field of the listing dialogs: the program's date field under its control name, ten characters long.
class ListingDateField : public TDateField
{
    Q_OBJECT
public:
    ListingDateField(const QString& name, const QString& invalidMessage, QWidget* parent = nullptr);
};

// The period of two date fields that must both hold a date, the first not after the second. A failed check shows
// its message (the two "Tem de inserir ..." ones end in `emptySuffix`), takes the focus to its field and answers
// nothing; an unreadable date says "Data inválida".
struct DateRangeMessages
{
    QString emptySuffix;
    QString reversed = QStringLiteral("A data inicial não pode ser superior à data final");
    bool reversedFocusesFinal = false;
};
std::optional<std::pair<QDate, QDate>> ReadDateRange(ListingDateField* from, ListingDateField* to,
                                                     const DateRangeMessages& messages = {});

// Code field: digits only; on leaving a field that is not empty, `lookup` runs with the code and answers
// whether it is known (it shows its own message when not); an unknown code keeps the focus.
class ListingCodeField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ListingCodeField(const QString& name, QWidget* parent = nullptr);

    std::function<bool(int code)> lookup;
    // The code typed; nothing when the field is empty.
    std::optional<int> code() const;
    bool validate();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_checking = false;
};

// "Impressão": preview (default) or the default printer without a print dialog.
class ListingOutputChoice : public QGroupBox
{
    Q_OBJECT
public:
    explicit ListingOutputChoice(QWidget* parent = nullptr);
    bool toPrinter() const;
    // Previews the report modally or prints it.
    void deliver(Report& report) const;

private:
    QRadioButton* m_preview;
    QRadioButton* m_print;
};
