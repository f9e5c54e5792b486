/*
 * Builds the day-picking dialog and its static helper. The constructor lays out a Portuguese,
 * Monday-first calendar with ISO week numbers and OK and Cancel buttons. pick runs the dialog
 * modally and returns a date only when OK stored a valid one.
 */
#include "masterdata/forms/calendario.h"

#include "app/clock.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tcalendario::Tcalendario(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tcalendario"));
    setWindowTitle(QStringLiteral("Calendário"));
    auto* top = new QVBoxLayout(this);
    calend = new QCalendarWidget(this);
    calend->setObjectName(QStringLiteral("calend"));
    calend->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    calend->setFirstDayOfWeek(Qt::Monday);
    calend->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calend->setGridVisible(true);
    // The computer's date, not the working date.
    calend->setSelectedDate(Clock::today());
    top->addWidget(calend);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btok = new QPushButton(QStringLiteral("OK"), this);
    btok->setObjectName(QStringLiteral("btok"));
    btcancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    btcancel->setAutoDefault(false);
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);
    top->addLayout(buttons);
    // OK copies the selection into CalendarDate before accepting. Cancel never writes it, so on a
    // fresh dialog it stays invalid.
    connect(btok, &QPushButton::clicked, this, [this] {
        CalendarDate = calend->selectedDate();
        accept();
    });
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it takes the same path as OK, so it also stores
    // the date.
    connect(calend, &QCalendarWidget::activated, btok, &QPushButton::click);
}

std::optional<QDate> Tcalendario::pick(QWidget* parent, const QDate& start, const QString& title)
{
    Tcalendario cal(parent);
    if (!title.isEmpty())
        cal.setWindowTitle(title);
    if (start.isValid())
        cal.calend->setSelectedDate(start);
    // Escape and the close button also end in Rejected. The validity test covers an OK that stored
    // no usable date.
    if (cal.exec() != QDialog::Accepted || !cal.CalendarDate.isValid())
        return std::nullopt;
    return cal.CalendarDate;
}
