#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

// "Opções de Acesso": the working date and the choice between till and back office.
class Tacesso : public QDialog
{
    Q_OBJECT
public:
    explicit Tacesso(QWidget* parent = nullptr);

    QLabel* appdata;
    QToolButton* btdec;
    QToolButton* btinc;
    QPushButton* startPOS;
    QPushButton* startBKO;
    QPushButton* btcancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void btdecClick();
    void btincClick();
    void choose(int mode);
    void showDate();
};
