#pragma once

#include <QDialog>

#include <array>

class QPushButton;

// One of the three sale prices of a product, or of a colour-and-size line, chosen by touch.
// In: PriceTableProduct, PriceTableColourSize, LinePrice1..3. Out on a price: PriceTablePrice.
class Tmudaprecos : public QDialog
{
    Q_OBJECT
public:
    explicit Tmudaprecos(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<QPushButton*, 3> m_preco{};
    bool m_failed = false;
};
