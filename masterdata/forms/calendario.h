#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

// "Calendário": picks one day; OK stores it in CalendarDate, Cancel leaves it as it was.
class Tcalendario : public QDialog
{
    Q_OBJECT
public:
    explicit Tcalendario(QWidget* parent = nullptr);

    // The day picked on a calendar opened at start (today when not given), under title (the picker's own when
    // empty); nothing when cancelled.
    static std::optional<QDate> pick(QWidget* parent, const QDate& start = {}, const QString& title = {});

    QCalendarWidget* calend;
    QPushButton* btok;
    QPushButton* btcancel;
    QDate CalendarDate;
};
