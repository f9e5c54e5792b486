#pragma once

#include "app/controls/listingdialog.h"

class QComboBox;

// The sales result listings: totals by payment type, VAT summary, internal consumption, customer
// accounts, documents issued and detailed sales by document type.
class Tresvenpag : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tresvenpag(QWidget* parent = nullptr);

protected:
    void confirm() override;
};

class Tresveniva : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tresveniva(QWidget* parent = nullptr);

protected:
    void confirm() override;
};

// Internal consumption of employees, or the current accounts of customers: both list the documents of a
// code range in a period.
class Tconsinternosgeral : public ListingDialog
{
    Q_OBJECT
public:
    // `customers`: the customer current accounts ("Escolha de Clientes para Listagem").
    explicit Tconsinternosgeral(bool customers, QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    bool m_customers;
};

class Tlistdoc : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistdoc(QWidget* parent = nullptr);

protected:
    void confirm() override;
};

class Tselvendas : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tselvendas(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    CodeList m_customers;
};
