#pragma once

#include <QDialog>

#include <optional>

class QTableWidget;

// The employee a product line is credited to, among those not blocked; answers its code on "OK".
class Tatribuirvenda : public QDialog
{
    Q_OBJECT
public:
    explicit Tatribuirvenda(QWidget* parent = nullptr);

    std::optional<int> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void okClick();

    std::optional<int> m_answer;
    QTableWidget* m_lista;
};
