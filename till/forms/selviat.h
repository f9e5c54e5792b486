#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QTableWidget;

// Vehicle of the customer of a cash sale: one of the customer's stored plates, a new plate typed on
// the touch keyboard (stored on "OK"), or none ("Manual").
// Answers the plate, empty for none.
class Tselviat : public QDialog
{
    Q_OBJECT
public:
    explicit Tselviat(int customer, QWidget* parent = nullptr);

    QString plate() const { return m_plate; }
    std::optional<QString> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showPlate(const QString& plate);
    void insertClick();
    void okClick();
    void manualClick();

    int m_customer;
    QString m_plate;
    std::optional<QString> m_answer;
    QLabel* m_lcdviat;
    QTableWidget* m_lista;
};
