#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/codetables.h"

class QLabel;

// "Cores": the colours products are sold in.
class Tfrmcores : public TMasterList
{
    Q_OBJECT
public:
    explicit Tfrmcores(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

// The colour is kept as a Windows colour value (0x00BBGGRR), shown beside its sample.
class Teditcores : public TMasterRowEditor<ColourRow>
{
    Q_OBJECT
public:
    explicit Teditcores(QWidget* parent = nullptr);
    QLabel* cor;   // the sample
    QLabel* valor; // the stored value
    QPushButton* btcores;
    int colour() const { return m_colour; }
    void setColour(int value);
    ColourRow row() const override;

protected:
    void showRow(const ColourRow& row) override;

private:
    int m_colour = 0xFFFFFF;
};
