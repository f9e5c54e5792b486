#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/purchase.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TeditPRF;

// "Compra a Fornecedor": the header and lines of one purchase, held in memory by this editor until it is
// saved. A new purchase shows "#" for its number until the save gives it one.
class TeditCF : public TcsEZForm
{
    Q_OBJECT
public:
    // `p.numero` 0: a new document.
    TeditCF(const Db& db, const Purchase& p, QWidget* parent = nullptr);

    QLineEdit* numero;
    QLineEdit* data;
    QPushButton* getdata;
    QLineEdit* cliente;
    QPushButton* getcliente;
    QLabel* nome;
    QLineEdit* dcliente;
    QComboBox* modoiva;
    QLineEdit* total;
    QTabWidget* pcontrol;
    QTableWidget* lista;
    QTableWidget* LIncid;
    QLineEdit* iliquido;
    QLineEdit* totaldesc;
    QLineEdit* iva;
    QPushButton* btadd;
    QPushButton* btmod;
    QPushButton* btdel;
    QPushButton* btok;
    QPushButton* btprint;
    QPushButton* cancelar;

    Purchase& purchase() { return m_p; }
    // The key of the selected line; 0 when there is none.
    int currentKey() const;

    void modoivaClick();
    void RecalcIncidences(int selectKey = -1);
    void clienteExit();
    void getclienteClick();
    void getdataClick();
    void btaddClick();
    void btmodClick();
    void btdelClick();
    void btokClick();
    void btprintClick();

    bool DocumentSaved = false;
    int CurrentDocNumber = 0;

    // Tests play the user of the line dialog here instead of its modal run.
    static inline std::function<void(TeditPRF&)> LineDialogHook;

private:
    bool checkHeader(const QString& noSupplier, bool showBody);
    bool SavePurchase();
    void runLineDialog(TeditPRF& d);

    Db m_db;
    Purchase m_p;
};

// The purchase as the printed document shows it, in the modal preview.
void PreviewPurchase(const Db& db, const Purchase& p);
