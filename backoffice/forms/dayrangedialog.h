#pragma once

#include <QDate>
#include <QDialog>

class ListingDateField;
class QGroupBox;
class QProgressBar;
class QPushButton;

// The dialogs that work through a period day by day (the recalculations, the periodic results): the date
// fields `datainicial` and `datafinal`, the hidden progress bar `pb` and the buttons `confirmar` and
// `cancelar` under the dialog's own group of fields. "Confirmar" runs `confirmarClick` guarded; after an
// error it stays disabled, as the work left it.
class DayRangeDialog : public QDialog
{
    Q_OBJECT
public:
    virtual void confirmarClick() = 0;

protected:
    DayRangeDialog(const QString& confirmCaption, const QString& cancelCaption, QWidget* parent);
    // Lays out `fields` over the bar and the buttons; "Sair" is made here, after the dialog's own fields, so
    // that it closes the tab order.
    void setFields(QGroupBox* fields);
    // Disables "Confirmar" and shows the bar at 0 of the days from `from` to `to`.
    void beginDays(QDate from, QDate to);
    // One day done: the bar moves and the window repaints.
    void stepDay();
    void showEvent(QShowEvent* e) override;

    ListingDateField* m_datainicial;
    ListingDateField* m_datafinal;
    QProgressBar* m_pb;
    QPushButton* m_confirmar;

private:
    QString m_cancelCaption;
};
