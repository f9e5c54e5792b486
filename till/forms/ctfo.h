#pragma once

#include "till/tillhost.h"

#include <QDialog>

#include <array>

class QPushButton;
class QLabel;

// Colour and size of a product sold by colour and size, chosen on pages of eight touch buttons.
// Answers them on OK with the three prices of the chosen size.
class Tctfo : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PerPage = 8;

    explicit Tctfo(int product, QWidget* parent = nullptr);

    std::optional<ColourSizeChoice> answer() const { return m_answer; }

    void ShowColourPage();
    void ShowSizePage();
    // n is 1..8, the button on the current page.
    void PickColour(int n);
    void PickSize(int n);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void okClick();

    int m_product;
    std::optional<ColourSizeChoice> m_answer;
    int m_colourPage = 0;
    int m_sizePage = 0;
    int m_colourChosen = 0; // button 1..8, 0 none
    int m_sizeChosen = 0;
    std::array<QPushButton*, PerPage> m_cor{};
    std::array<QWidget*, PerPage> m_cs{};
    std::array<QPushButton*, PerPage> m_tam{};
    std::array<QWidget*, PerPage> m_ts{};
    QPushButton* m_btcorup;
    QPushButton* m_btcordown;
    QPushButton* m_bttamup;
    QPushButton* m_bttamdown;
};
