#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Dados do Cliente": the customer of a personalised cash sale. The tax number fills name and address from
// the customer file or from the latest document that named it; "Lista de Clientes" picks from the file;
// "Manual" leaves the sale without customer data. Out: the document's customer in sale() and DialogOk.
class Tdadoscliente : public QDialog
{
    Q_OBJECT
public:
    explicit Tdadoscliente(QWidget* parent = nullptr);

    // The touch keyboards (Talphapad, Tmemopad for the address by default): true with the text when accepted.
    using Keyboard = std::function<bool(bool memo, const QString& title, QString& text)>;
    void setKeyboard(Keyboard keyboard) { m_keyboard = std::move(keyboard); }
    // The customer list (Tsrxclitouch by default): true when a customer was picked.
    void setCustomerList(std::function<bool()> list) { m_list = std::move(list); }

    // Fills name and address from the tax number typed.
    void contribExit();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void typeInto(QLineEdit* edit, bool lookup);
    void typeAddress();
    void listClick();
    void manualClick();
    void okClick();

    Keyboard m_keyboard;
    std::function<bool()> m_list;
    QLineEdit* m_contrib;
    QLineEdit* m_nome;
    QPlainTextEdit* m_morada;
    QLabel* m_ncli;
};
