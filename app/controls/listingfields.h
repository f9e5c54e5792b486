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
