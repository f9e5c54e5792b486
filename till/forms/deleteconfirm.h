#pragma once

#include <QDialog>

class QLabel;

// Confirms the removal of the current sale line, named by its description; answers true on "OK" or Enter.
class Tdeleteconfirm : public QDialog
{
    Q_OBJECT
public:
    explicit Tdeleteconfirm(const QString& product, QWidget* parent = nullptr);

    bool answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void confirm();

    QString m_product;
    bool m_answer = false;
    QLabel* m_nomeprod;
};
