#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

// "Calendário": picks one day; OK stores it in CalendarDate, Cancel leaves it as it was.
class Tcalendario : public QDialog
{
    Q_OBJECT
public:
    explicit Tcalendario(QWidget* parent = nullptr);

    QCalendarWidget* calend;
    QPushButton* btok;
    QPushButton* btcancel;
    QDate CalendarDate;
};
