#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/purchase.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEuroEdit;

// "Produtos de Fornecedores": keys the lines of the purchase an editor holds. In add mode it stays open
// and adds one line per "&Confirmar"; in modify mode it rewrites the line it was filled from and closes.
// A product sold by size and colour takes its quantity and prices from its split ("Cores e Tamanhos").
class TeditPRF : public TcsEZForm
{
    Q_OBJECT
public:
    TeditPRF(const Db& db, Purchase& purchase, bool adding, QWidget* parent = nullptr);

    QLineEdit* codigo;
    QPushButton* getprod;
    QLineEdit* descricao;
    QLineEdit* descforn;
    QLineEdit* referencia;
    QLineEdit* refforn;
    TEuroEdit* preco;
    QLineEdit* qtd;
    TEuroEdit* pvp1;
    TEuroEdit* pvp2;
    TEuroEdit* pvp3;
    QLineEdit* dpercent;
    QPlainTextEdit* obs;
    QLineEdit* refprod;
    QLabel* iva;
    QLabel* ivavenda;
    QPushButton* btok;
    QPushButton* btcancel;
    QPushButton* btaddprod;
    QPushButton* btct;

    // Set by the editor before the dialog shows.
    Money SupplierDiscount;
    bool VatIncluded = false;
    // Add mode: run after each line added, with its key.
    std::function<void(int key)> OnLineAdded;

    bool RecordSaved = false;
    int CurrentCode = 0; // the key of the line written last (modify mode: the line being changed)

    // Modify mode: the fields from the line.
    void loadLine(const PurchaseLine& l);
    // Leaving `codigo`: the product is looked up again only when the text changed since it was last chosen.
    // False after it showed why the code is refused.
    bool codigoExit();
    void getprodClick();
    void btaddprodClick();
    void btctClick();
    // False when a check stopped it.
    bool btokClick();

    // Where the product search and the new product's editor come from (tests replace them): the code
    // chosen, or 0.
    static inline std::function<int(QWidget*)> SearchProduct;
    static inline std::function<int(QWidget*)> AddProduct;

private:
    void chooseProduct(const Purchases::LineProduct& p, bool fillPrices);
    // Takes the product the text names; why it is refused otherwise.
    QString choose(const QString& text);
    void setSplitMode(bool on);
    void codeExitEmpty();

    Db m_db;
    Purchase& m_p;
    bool m_adding;
    QString m_chosenText; // the code text the current product was chosen from
    int m_colourSizeProduct = 0;
    std::optional<Money> m_ddoc;
};
