#pragma once

#include "app/db.h"
#include "masterdata/productsearch.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

// "Pesquisa de Produtos": word search over every product (or, as Tprocprodutosedicoes, over the products
// sold by editions). Answers the chosen code; 0 when nothing was chosen.
class Tprocprodutos : public QDialog
{
    Q_OBJECT
public:
    explicit Tprocprodutos(QWidget* parent, bool editionsOnly = false);
    ~Tprocprodutos() override;
    int currentCode() const { return m_currentCode; }
    void search();
    void select();

private:
    Db m_db;
    bool m_editions;
    int m_currentCode = 0;
    QLineEdit* m_palavra;
    QTableWidget* m_lista;
    QPushButton* m_seleccionar;
};

// The same search limited to products sold by editions.
class Tprocprodutosedicoes : public Tprocprodutos
{
    Q_OBJECT
public:
    explicit Tprocprodutosedicoes(QWidget* parent) : Tprocprodutos(parent, true) {}
};

// "Procurar Produtos": accent- and case-insensitive search used by other windows. A single match is
// chosen at once.
class Tsrxprod : public QDialog
{
    Q_OBJECT
public:
    explicit Tsrxprod(QWidget* parent);
    ~Tsrxprod() override;
    bool searchOk() const { return m_searchOk; }
    int searchCode() const { return m_searchCode; }
    void find();
    void select();
    void orderChange();

private:
    void reopen(int keepCode);

    Db m_db;
    bool m_searchOk = false;
    int m_searchCode = 0;
    QLineEdit* m_fstr;
    class QComboBox* m_ordem;
    QTableWidget* m_lista;
};

// Fills a read-only grid with the named columns of srxprod rows, each cell keeping its row's code; returns the
// row count.
int FillSearchGrid(QTableWidget* grid, const QList<class QSqlRecord>& rows, const QStringList& columns);
