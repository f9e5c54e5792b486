#pragma once

#include <QDialog>

class QLabel;

// The till's yes/no question. In: DialogPrompt. Out: DialogOk on "Confirmar" or Enter.
class Tcleanconfirm : public QDialog
{
    Q_OBJECT
public:
    explicit Tcleanconfirm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void confirm();

    QLabel* m_texto;
};
