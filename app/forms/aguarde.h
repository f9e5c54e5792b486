#pragma once

#include <QWidget>

class QProgressBar;

// "Aguarde por favor. Em processamento...": a balloon shown while something long runs; callers step pb.
class Taguarde : public QWidget
{
    Q_OBJECT
public:
    explicit Taguarde(QWidget* parent = nullptr);

    QProgressBar* pb; // maximum 7

protected:
    void paintEvent(QPaintEvent* e) override;
};
