/*
 * Runs the "Produtos" list, where the family box narrows the products through queryParams and the
 * side bar adds sort orders, promotions and help. Adding, modifying, "Código Directo" and the F1
 * search all end in openEditor, which reopens the list on the saved code. Deletion asks
 * ProductStore for a refusal both before and after the confirmation, then repeats the removal in
 * the invoicing mirror. m_listacod runs parallel to the box's entries after "TODAS", so box index
 * minus one picks the family code.
 */
#include "masterdata/forms/produtos.h"

#include "app/controls/exbar.h"
#include "app/dbrow.h"
#include "app/dm.h"
#include "app/invoicing.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/editprodutos.h"
#include "masterdata/forms/procprodutos.h"
#include "masterdata/forms/promocoes.h"
#include "masterdata/product.h"
#include "masterdata/productlist.h"
#include "masterdata/productmirror.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableWidget>

namespace {

// The promotions' item, after the sort orders' tags.
constexpr int PromotionsTag = 8;

const MasterTable& productTable()
{
    // Built on first use and kept for the program's life, so the reference handed to the base list
    // stays valid.
    static const MasterTable t{QStringLiteral("produtos")};
    return t;
}

QString listSql(ProductOrder order)
{
    return ProductList::query(order);
}

MasterListDesc productsDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Produtos");
    d.heading = QStringLiteral("Produtos");
    // The list opens in description order, the same query as the "Descrição" sort.
    d.sql = listSql(ProductOrder::Descricao);
    d.sorts = {{QStringLiteral("Código"), QStringLiteral("Ordenar lista por código"), 4, listSql(ProductOrder::Codigo)},
               {QStringLiteral("Descrição"), QStringLiteral("Ordenar lista por descrição"), 5,
                listSql(ProductOrder::Descricao)},
               {QStringLiteral("Preço Venda"), QStringLiteral("Ordenar lista por preço de venda"), 6,
                listSql(ProductOrder::PrecoVenda)}};
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
                 {QStringLiteral("descricao"), QStringLiteral("Descrição"), 0},
                 {QStringLiteral("preco"), QStringLiteral("Preço Venda"), 110}};
    d.removeQuestion = QStringLiteral("Deseja remover este produto?");
    return d;
}

} // namespace

Tprodutos::Tprodutos(QWidget* parent)
    : TProductMasterList(
          productTable(), productsDesc(),
          {QStringLiteral("familia"), QStringLiteral("Família"), 240, false, QStringLiteral("Código Directo"), 13, 150},
          parent)
{
    setObjectName(QStringLiteral("produtos"));
    resize(900, 600);
    // The side bar's groups after the sort orders: the promotions and the help.
    bar->BeginUpdate();
    TExGroup* promo = bar->AddGroup(QStringLiteral("PROMOÇÕES"), false);
    promo->AddItem(QStringLiteral("Criação/Modificação"), QStringLiteral("Criar ou modificar promoções de produtos"),
                   10, PromotionsTag);
    TExGroup* help = bar->AddGroup(QStringLiteral("AJUDA"), false);
    help->SetImageIndex(6);
    help->AddLine(QStringLiteral("Produtos, neste menu poderá gerir os produtos para venda."),
                  QApplication::palette().buttonText().color());
    help->AddLine(QStringLiteral("Exemplo - \"CANETA\""), QApplication::palette().buttonText().color());
    bar->EndUpdate();

    // activated fires only on a choice made by the user, not on the addItem calls below, so
    // filling the box reopens nothing.
    connect(m_box, &QComboBox::activated, this, [this] { Ui::guarded([this] { familiaChange(); }); });
    // The default search: the dialog's currentCode after exec is the answer, however the dialog
    // was closed.
    RunSearch = [this] {
        Tprocprodutos dlg(this);
        dlg.exec();
        return dlg.currentCode();
    };

    // Each family row adds one box entry and one code together, so box entry i+1 matches
    // m_listacod[i].
    Ui::guarded([this] {
        m_box->addItem(QStringLiteral("TODAS"));
        for (const QSqlRecord& r :
             m_db.rows(QStringLiteral("SELECT codigo, descricao FROM familias WHERE codigo > 0 ORDER BY descricao"))) {
            const DbRow row(r);
            m_box->addItem(row.toString(QStringLiteral("descricao")));
            m_listacod << row.toInt(QStringLiteral("codigo"));
        }
    });
}

QVariantList Tprodutos::queryParams() const
{
    const int i = m_box->currentIndex();
    // Index 0 is "TODAS", which passes no family and leaves the range to familyRange; e.g. box
    // index 3 uses m_listacod[2].
    const auto [p1, p2] = ProductList::familyRange(i > 0 ? std::optional<int>(m_listacod[i - 1]) : std::nullopt);
    return {p1, p2};
}

void Tprodutos::familiaChange()
{
    // Reopens the list with the code that was selected under the old family.
    reopen(currentCode());
}

void Tprodutos::taskClick(int tag)
{
    if (tag == PromotionsTag)
        promotionsClick();
    else
        TProductMasterList::taskClick(tag);
}

bool Tprodutos::selectCode(int code)
{
    // Linear scan of column 0's text, skipping rows with no item; answers false when the code is
    // not in the current filtered list.
    for (int r = 0; r < lista->rowCount(); ++r)
        if (lista->item(r, 0) && lista->item(r, 0)->text().toInt() == code) {
            lista->selectRow(r);
            lista->setCurrentCell(r, 0);
            return true;
        }
    return false;
}

void Tprodutos::openEditor(int code)
{
    Teditprodutos editor(this, code);
    // An editor in add mode stays open: the list behind it follows each save.
    connect(&editor, &Teditprodutos::productSaved, this, [this](int saved, bool adding) {
        if (adding)
            reopen(saved);
    });
    editor.exec();
    // After the editor closes, the list is reread on the editor's last code only if something was
    // saved.
    if (editor.recordSaved())
        reopen(editor.currentCode());
}

void Tprodutos::btaddClick()
{
    openEditor(0);
}

void Tprodutos::btmodClick()
{
    // With a code typed, modifying acts as "Procurar" instead of editing the selected row.
    if (!m_codigo->text().isEmpty()) {
        procurarClick();
        return;
    }
    if (lista->rowCount() == 0 || lista->currentRow() < 0)
        return;
    openEditor(currentCode());
}

void Tprodutos::procurarClick()
{
    if (lista->rowCount() == 0 || m_codigo->text().isEmpty())
        return;
    // Only the rows of the current list are searched; barcodes are read with them.
    QList<ProductList::Row> rows;
    // Reread in code order with the grid's family parameters, because the grid's columns hold no
    // barcode.
    for (const QSqlRecord& r : m_db.rows(listSql(ProductOrder::Codigo), queryParams()))
        rows << ProductList::Row{r.value(QStringLiteral("codigo")).toInt(),
                                 r.value(QStringLiteral("codbarras")).toString()};
    const ProductList::DirectResult found = ProductList::findDirect(rows, m_codigo->text());
    // Cleared on every outcome, so after a miss the code must be typed again.
    m_codigo->clear();
    if (found.kind == ProductList::DirectResult::Clear)
        return;
    if (found.kind == ProductList::DirectResult::NotFound) {
        Ui::error(QStringLiteral("Não existe nenhum produto com o código pretendido"));
        m_codigo->setFocus();
        return;
    }
    // found.row indexes the rows read above, in code order, not the grid's rows; selectCode then
    // finds the product in the grid's own order.
    selectCode(rows[found.row].codigo);
    openEditor(rows[found.row].codigo);
}

void Tprodutos::btdelClick()
{
    if (lista->rowCount() == 0 || lista->currentRow() < 0)
        return;
    const int code = currentCode();
    // What the row shows: the list may be older than a removal that gave its code to another product.
    const QString shown = currentRow().value(QStringLiteral("descricao")).toString();
    // Checked before asking, so the user is not asked about a product that cannot be removed.
    if (const QString refusal = ProductStore::removalRefusal(m_db, code); !refusal.isEmpty()) {
        Ui::error(refusal);
        return;
    }
    if (!Ui::confirmOk(QStringLiteral("Deseja remover este produto?")))
        return;
    // The cursor is restored on the normal path and before any exception is rethrown to the
    // caller's guard.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString refusal;
    try {
        refusal = ProductStore::remove(m_db, code, shown);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // A document named it meanwhile (a till sold it while the question was open).
    if (!refusal.isEmpty()) {
        Ui::error(refusal);
        return;
    }
    // Only after the main database removed the product is it removed, by code, from the invoicing
    // mirror.
    runInvoicingMirror([code](const Db& fact) { ProductMirror::remove(fact, code); });
    reopen();
}

void Tprodutos::searchClick()
{
    // Nothing opens without RunSearch, when it answers 0, or when the chosen code is not in the
    // current family's list.
    const int code = RunSearch ? RunSearch() : 0;
    if (code != 0 && selectCode(code))
        openEditor(code);
}

void Tprodutos::promotionsClick()
{
    Tpromocoes dlg(this);
    dlg.exec();
    // The list is reread only when a promotion was applied and there is a current row to return
    // to.
    if (dlg.dialogOk() && lista->rowCount() > 0)
        reopen(currentCode());
}
