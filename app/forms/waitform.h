#pragma once

#include <QWidget>

// "Aguarde, em comunicação pela internet...": shown around the calls to the remote message server.
class Twaitform : public QWidget
{
    Q_OBJECT
public:
    explicit Twaitform(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
