#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Cash payment without change: shows the total and asks for confirmation. In: SaleTotal.
// Out on acceptance: PrintEnabled (the paper toggle) and DialogOk.
class Tpagnum2 : public QDialog
{
    Q_OBJECT
public:
    explicit Tpagnum2(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ok();

    QLabel* m_lcdtotal;
    QPushButton* m_paperon;
    QPushButton* m_paperoff;
};
