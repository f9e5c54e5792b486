#pragma once

#include <QDialog>

class QLabel;

// The till's yes/no question; answers true on "Confirmar" or Enter.
class Tcleanconfirm : public QDialog
{
    Q_OBJECT
public:
    explicit Tcleanconfirm(const QString& question, QWidget* parent = nullptr);

    bool answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void confirm();

    QString m_question;
    bool m_answer = false;
    QLabel* m_texto;
};
