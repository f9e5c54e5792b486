#pragma once

#include "backoffice/documentprint.h"
#include "backoffice/salesdocuments.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Prints a document again, as text on the receipt printer or on A4 as the workstation has it: the session's
// work tables are prepared first.
void ReprintSalesDocument(const PrintedDocument& d);

// The detail of a ticket, cash sale, invoice or credit note: its lines, the line's comment, the total and
// "Imprimir"; a ticket adds its story and "Converter em VD", a cash sale "Modificar cliente".
class TDocumentDetail : public QDialog
{
    Q_OBJECT
public:
    explicit TDocumentDetail(const SalesDocument& d, QWidget* parent = nullptr);

    void btprintClick();
    void convertVDClick();
    void btmodClick();
    // Whether the ticket became a cash sale.
    bool converted() const { return m_converted; }

    // The customer dialog (Tdadoscliente by default): true with the customer when confirmed; `prefill` holds
    // what the sale names now.
    using CustomerDialog = std::function<bool(QWidget* parent, const DocumentCustomer& prefill, DocumentCustomer& out)>;
    static void setCustomerDialog(CustomerDialog dialog);

private:
    void loadLines();

    SalesDocument m_doc;
    bool m_converted = false;
    QTableWidget* m_lista;
    QPlainTextEdit* m_comentario;
    QLineEdit* m_total;
    QPushButton* m_btprint;
    QList<QString> m_comments;
};
