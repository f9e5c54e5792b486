#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/product.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TAlignEdit;
class TEuroEdit;

// "Propriedades de Produto": adds products one after another (the dialog stays open after each save),
// or modifies the one product it was opened on.
class Teditprodutos : public TcsEZForm
{
    Q_OBJECT
public:
    // code 0 adds; otherwise the product of that code is modified.
    Teditprodutos(QWidget* parent, int code);

    // At least one save happened.
    bool recordSaved() const { return m_recordSaved; }
    // After a modify save the product's code; 0 after add-mode saves.
    int currentCode() const { return m_currentCode; }
    bool adding() const { return m_adding; }
    // The picture was loaded or cleared by the user since the last save.
    bool pictureChanged() const { return m_pictureChanged; }

    // Checks and writes the product; true when it was written.
    bool confirm();
    // The "(Auto)" barcode.
    void autoBarcode();
    // Where a picture is chosen from; replaced by tests. Empty: nothing chosen.
    std::function<QString()> PictureFile;

Q_SIGNALS:
    // After each committed save and its invoicing copy.
    void productSaved(int code, bool adding);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* principalPage();
    QWidget* fornecedorPage();
    QWidget* outrosPage();
    QWidget* existenciasPage();
    QWidget* etiquetaPage();
    QWidget* caracteristicasPage();
    QWidget* tamanhosPage();
    QWidget* coresPage();

    void fillLists();
    void loadProduct(const ProductData& d);
    void familiaChange();
    void stocksClick();
    void devolucaoClick();
    void coloursShown();
    void showLabel();
    void loadPicture(const QByteArray& bytes);
    void pictureGet();
    void pictureDel();
    void refillCharacteristics(int select = 0);
    void characteristicEdit(bool adding);
    void characteristicRemove();
    void refillSizes();
    void chooseSizes();
    void takeSizesFromGrid();
    ProductData gather() const;
    void resetForNext();
    void fail(int page, QWidget* focus, const QString& message);

    Db m_db;
    bool m_adding;
    int m_currentCode = 0;
    int m_originalCode = 0;
    bool m_recordSaved = false;
    bool m_pictureChanged = false;
    QByteArray m_foto;
    QList<ProductSize> m_sizes;
    QList<ProductCharacteristic> m_characteristics;
    QList<int> m_colourCodes;
    QList<int> m_colourValues;
    ProductRecord m_loaded;              // columns the editor shows but never writes back differently
    std::optional<ProductData> m_opened; // modifying: the product as read when the editor opened
    std::optional<ProductData> m_shown;  // modifying: the fields as loaded, so a save writes only what changed

    QTabWidget* m_pcontrol;
    QLineEdit *m_codigo, *m_descricao, *m_referencia, *m_datacriacao, *m_codbarras;
    QComboBox *m_familia, *m_subfamilia, *m_unidade, *m_iva, *m_fornecedor, *m_ivacompra;
    std::unique_ptr<PickList> m_pfamilia, m_psubfamilia, m_punidade, m_piva, m_pfornecedor, m_pivacompra;
    TEuroEdit *m_precovenda, *m_precovenda2, *m_precovenda3;
    QCheckBox *m_retalho, *m_top, *m_balanca;
    TEuroEdit *m_precocompra, *m_ultprecocompra, *m_ultprecovenda;
    QLineEdit* m_dataultcompra;
    QLabel* m_imagem;
    QPlainTextEdit* m_observacoes;
    QCheckBox *m_devolucao, *m_composto, *m_edicoes;
    QLabel* m_datadevolucaoLabel;
    QLineEdit* m_datadevolucao;
    QComboBox *m_precovariavel, *m_promocao;
    QLineEdit *m_inicioprom, *m_fimprom;
    TAlignEdit* m_percentprom;
    QCheckBox* m_stocks;
    TAlignEdit *m_stkmin, *m_stkmax, *m_existencia;
    QLabel* m_etiqueta;
    QTableWidget* m_listaprop;
    QTableWidget* m_lsttamanhos;
    QListWidget* m_listacores;
    QFrame* m_cor;
};
