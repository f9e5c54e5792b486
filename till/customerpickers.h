#pragma once

#include "app/db.h"
#include "till/documentcustomer.h"

#include <QList>
#include <QString>

#include <optional>

// What the till's customer pickers read and write: the customer search in the session's rows of
// srxclientes, the customer handed back to the document, the look-up of a cash sale's tax number and
// the customer's notes. A picker answers the document's customer.
namespace CustomerPickers {

struct Customer
{
    int codigo = 0;
    QString nome;
    QString contribuinte;
    QString morada;
    QString codpostal;
    QString localidade;

    // morada, a line break, then codpostal and localidade; blanks and line breaks trimmed at both ends.
    QString address() const;
    // The document names this customer of the file.
    DocumentCustomer forDocument() const { return DocumentCustomer{codigo, nome, address(), contribuinte}; }
};

// A search text as names are compared: in capitals, accents folded.
QString SearchPattern(const QString& text);

// Lists in the session's rows the customers (codes above 1) whose folded name contains the text, or whose
// tax number does as stored; an empty text lists them all.
void Search(const Db& db, int session, const QString& text);

struct Listed
{
    int codigo = 0;
    QString nome;
    QString contribuinte;
};
// The session's search rows by name.
QList<Listed> ListedCustomers(const Db& db, int session);
void ClearSearch(const Db& db, int session);

std::optional<Customer> Read(const Db& db, int code);

// A cash sale's tax number: the customer who has it, else the latest document that named it (code 0).
struct TaxNumberMatch
{
    int code = 0;
    QString nome;
    QString morada;
};
TaxNumberMatch LookupTaxNumber(const Db& db, const QString& taxNumber);

// clientes.obs of the customer, empty when there is none.
QString Notes(const Db& db, int code);

// The code a new customer is offered.
int NextCustomerCode(const Db& db);

} // namespace CustomerPickers
