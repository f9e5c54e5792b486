#pragma once

#include <QDialog>

class QTableWidget;

// The employee a product line is credited to, among those not blocked. Out on "OK": LineEmployeeId.
class Tatribuirvenda : public QDialog
{
    Q_OBJECT
public:
    explicit Tatribuirvenda(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void okClick();

    QTableWidget* m_lista;
};
