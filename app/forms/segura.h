#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// "Cópias de Segurança para Disco": copies the cumulative backup file into a folder of the user's choice
// (a removable disk) and remembers the folder in "Seguranca".
class Tsegura : public QDialog
{
    Q_OBJECT
public:
    explicit Tsegura(QWidget* parent = nullptr);

    QString folder; // the shop folder
    // Picks the destination folder; tests replace the dialog.
    std::function<QString(const QString& start)> chooseFolder;

    QLineEdit* segcaminho;
    QPushButton* btcaminho;
    QPushButton* btstart;
    QPushButton* btcancel;

    void btcaminhoClick();
    void btstartClick();
};
