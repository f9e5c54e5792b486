#pragma once

#include <QString>

// The customer a document names: code 0 for none, 1 for one typed by hand, above 1 a row of clientes; with
// the name, address and tax number the document carries.
struct DocumentCustomer
{
    int code = 0;
    QString name{}, address{}, taxNo{}; // initialised here, so that DocumentCustomer{code} warns of nothing
};
