#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/directentry.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TEuroEdit;

// "Inserção Directa de Produtos": products with the sale price, the quantity received and the number of
// labels; OK writes prices and stock and prints the labels.
class Tinsertprod : public TcsEZForm
{
    Q_OBJECT
public:
    explicit Tinsertprod(QWidget* parent = nullptr);
    ~Tinsertprod() override;

    QLineEdit* codigo;
    QLabel* descricao;
    TEuroEdit* pvp;
    QLineEdit* qtd;
    QLineEdit* etiq;
    QLineEdit* etiqini;
    QTableWidget* lista;

    // The product search; answers the chosen code, 0 when none (tests answer it themselves).
    std::function<int()> RunSearch;

    void codigoExit();
    void procurarClick();
    void btaddClick();
    void btremClick();
    void btlimparClick();
    void btokClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showProduct(int code, const DirectEntry::Product& p);
    void reopen(int selectAutof);

    Db m_db;
    QList<DirectEntry::Line> m_lines;
    bool m_started = false;
};
