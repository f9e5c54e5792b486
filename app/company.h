#pragma once

#include "app/money.h"
#include "app/sharedrow.h"

#include <QString>

class Db;

// The shop's own company data: the one row of empresa.
struct CompanyData
{
    QString designacao;
    QString morada;
    QString codpostal;
    QString localidade;
    QString actividade;
    Money capsocial;
    QString telefone;
    QString fax;
    QString contribuinte;
    QString email;
    QString web;
};

// The row of empresa; empty fields when the table has none.
CompanyData LoadCompany(const Db& db);
// Writes what was changed in the window: the fields that differ between `shown` (what it showed when it opened)
// and `confirmed`, or the whole row into an empty table; `loaded` is the row as it was read then. A field that
// another workstation changed since to another value refuses the save, writing nothing. Takes CompanyName and
// CompanyTaxNo from the row as it stands after, so the listings print the new name at once.
SharedRowSaved SaveCompany(const Db& db, const CompanyData& loaded, const CompanyData& shown,
                           const CompanyData& confirmed);
