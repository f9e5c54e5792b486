#pragma once

#include "till/tillhost.h"

#include <QDialog>

#include <array>

class QPushButton;

// One of the three sale prices of a product, or of a colour-and-size line, chosen by touch.
// A line that carries its own prices offers those; answers the price touched.
class Tmudaprecos : public QDialog
{
    Q_OBJECT
public:
    Tmudaprecos(int product, const std::optional<SalePrices>& linePrices, QWidget* parent = nullptr);

    std::optional<Money> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<QPushButton*, 3> m_preco{};
    bool m_failed = false;
    std::optional<Money> m_answer;
};
