#pragma once

#include "app/controls/listingdialog.h"
#include "app/money.h"

class QComboBox;
class QLineEdit;

// The employee sales listings of a code range in a period: products sold, documents, totals.
class Tlistemp : public ListingDialog
{
    Q_OBJECT
public:
    enum class Kind { Products, Documents, Totals };
    explicit Tlistemp(Kind kind, QWidget* parent = nullptr);
    static QString className(Kind kind);

protected:
    void confirm() override;

private:
    Kind m_kind;
};

// "Comissões de Empregados": the commission of one employee for a period.
class Tcomissoes : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tcomissoes(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    // What a slip prints: the texts of what was computed and the figures computed for them.
    struct Figures
    {
        QString from, to, employee, percent, sales, commission;
    };
    // Checks the fields, computes the commission they ask for and shows it.
    Figures calculate();
    void printA4();
    void printTicket();

    CodeList m_employees;
    QLineEdit *m_percent, *m_sales, *m_commission;
};

// "Listagem de marcações de ponto".
class Tlistponto : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistponto(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    CodeList m_employees;
};
