#pragma once

#include "till/documentcustomer.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Dados do Cliente": the customer of a personalised cash sale. The tax number fills name and address from
// the customer file or from the latest document that named it; "Lista de Clientes" picks from the file;
// "Manual" leaves the sale without customer data. Answers the document's customer.
class Tdadoscliente : public QDialog
{
    Q_OBJECT
public:
    explicit Tdadoscliente(QWidget* parent = nullptr);
    // Opens with the tax number, name and address of `prefill` typed in.
    Tdadoscliente(const DocumentCustomer& prefill, QWidget* parent);

    std::optional<DocumentCustomer> answer() const { return m_answer; }

    // The touch keyboards (Talphapad, Tmemopad for the address by default): true with the text when accepted.
    using Keyboard = std::function<bool(bool memo, const QString& title, QString& text)>;
    void setKeyboard(Keyboard keyboard) { m_keyboard = std::move(keyboard); }
    // The customer list (Tsrxclitouch by default): the customer picked, if any.
    using CustomerList = std::function<std::optional<DocumentCustomer>()>;
    void setCustomerList(CustomerList list) { m_list = std::move(list); }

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
    CustomerList m_list;
    std::optional<DocumentCustomer> m_answer;
    QLineEdit* m_contrib;
    QLineEdit* m_nome;
    QPlainTextEdit* m_morada;
    QLabel* m_ncli;
};
