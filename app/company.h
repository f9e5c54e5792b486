#pragma once

#include "app/money.h"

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
// Writes the row (adding it to an empty table) and takes CompanyName and CompanyTaxNo from it, so the
// listings print the new name at once.
void SaveCompany(const Db& db, const CompanyData& data);
