#pragma once

#include <QWidget>

class QLabel;

// The till's full-screen backdrop behind the operator sign-in and the sales screen.
class Tbackscreen : public QWidget
{
    Q_OBJECT
public:
    explicit Tbackscreen(QWidget* parent = nullptr);

    QLabel* fill;  // the background picture, stretched over the whole window
    QLabel* title; // "Orvane Tavix FrontOffice"

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};
