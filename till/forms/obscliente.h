#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Observações do cliente": the notes of the customer just picked, read only.
class Tobscliente : public QDialog
{
    Q_OBJECT
public:
    explicit Tobscliente(QWidget* parent = nullptr);
    QPlainTextEdit* memo() const { return m_memo; }

private:
    QPlainTextEdit* m_memo;
};
