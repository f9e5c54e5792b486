#pragma once

#include "till/documentcustomer.h"

#include <QDialog>

#include <functional>
#include <optional>

class QTableWidget;

// "Lista de Clientes": search the customer file on the touch keyboard and pick a customer, declare an
// occasional customer ("(Manual)", code 1) or add a new one ("Novo"). Answers the document's customer.
// The search rows are the session's own in srxclientes.
class Tsrxclitouch : public QDialog
{
    Q_OBJECT
public:
    explicit Tsrxclitouch(QWidget* parent = nullptr);
    ~Tsrxclitouch() override;

    std::optional<DocumentCustomer> answer() const { return m_answer; }

    // The customer editor in add mode, offered the next free code; answers the code saved last, or 0.
    using CustomerEditor = std::function<int(QWidget* parent, int nextCode)>;
    static void setCustomerEditor(CustomerEditor editor);

    // The keyboard of the search (Talphapad by default); true with the text when accepted.
    using Keyboard = std::function<bool(QString& text)>;
    void setKeyboard(Keyboard keyboard) { m_keyboard = std::move(keyboard); }

    // "&Procurar": a new search.
    void srxClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void okClick();
    void manualClick();
    void newClick();
    void move(int step);
    void handBack(int code);
    void fill();

    Keyboard m_keyboard;
    std::optional<DocumentCustomer> m_answer;
    QTableWidget* m_lista;
};
