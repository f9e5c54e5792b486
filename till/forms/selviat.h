#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

// Vehicle of the customer of a cash sale: one of the customer's stored plates, a new plate typed on
// the touch keyboard (stored on "OK"), or none ("Manual").
// In: DocCustomerCode. Out on acceptance: SaleVehicle.
class Tselviat : public QDialog
{
    Q_OBJECT
public:
    explicit Tselviat(QWidget* parent = nullptr);

    QString plate() const { return m_plate; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showPlate(const QString& plate);
    void insertClick();
    void okClick();
    void manualClick();

    QString m_plate;
    QLabel* m_lcdviat;
    QTableWidget* m_lista;
};
