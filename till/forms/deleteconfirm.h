#pragma once

#include <QDialog>

class QLabel;

// Confirms the removal of the current sale line. In: DialogPrompt (the line's description).
// Out: DialogOk on "OK" or Enter.
class Tdeleteconfirm : public QDialog
{
    Q_OBJECT
public:
    explicit Tdeleteconfirm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void confirm();

    QLabel* m_nomeprod;
};
