#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/suppliers.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

// What tells the two supplier searches apart.
struct SupplierSearchDesc
{
    QString caption;
    QString patternCaption; // "Palavra", "Padrão de busca"
    QString patternName;    // object name of the pattern field
    QString help;
    QString searchCaption; // "&Procurar"; empty: a small button beside the field
    QString cancelCaption;
    QString emptyChoice;      // message when choosing from an empty list
    bool orderChoice = false; // "Ordenado por" Nome / Código
};

// A supplier search: the matches are kept in memory, never in a table other workstations share. The answer
// is SearchOk with SearchCode and SearchName; a single match is chosen at once.
class TSupplierSearch : public TcsEZForm
{
    Q_OBJECT
public:
    TSupplierSearch(const Db& db, const SupplierSearchDesc& desc, QWidget* parent = nullptr);

    QLineEdit* palavra;
    QTableWidget* lista;
    QComboBox* ordmode = nullptr;
    QPushButton* procurar;
    QPushButton* seleccionar;
    QPushButton* cancelar;

    bool SearchOk = false;
    int SearchCode = 0;
    QString SearchName;

    void procurarClick();
    void seleccionarClick();
    void ordmodeClick();

private:
    void fill(int selectCode);

    Db m_db;
    SupplierSearchDesc m_desc;
    QList<Suppliers::Found> m_found;
};

// "Pesquisa de Fornecedores": the search of the purchase and supplier note lists.
class Tprocfornecedores : public TSupplierSearch
{
    Q_OBJECT
public:
    explicit Tprocfornecedores(QWidget* parent = nullptr);
};

// "Procurar Fornecedores": the search of the purchase and supplier note editors.
class Tsrxforn : public TSupplierSearch
{
    Q_OBJECT
public:
    explicit Tsrxforn(QWidget* parent = nullptr);
};
