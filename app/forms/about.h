#pragma once

#include "app/controls/ezform.h"

class QLabel;
class QPushButton;

// "Acerca do Orvane Tavix": the program's name and version.
class Tabout : public TcsEZForm
{
    Q_OBJECT
public:
    explicit Tabout(QWidget* parent = nullptr);

    QLabel* vv1;
    QPushButton* ok;
};
