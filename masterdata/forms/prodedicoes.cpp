/*
 * Lists the editions of one product, chosen in a combo of the products with edicoes=1, on top of
 * TProductMasterList. m_codes runs parallel to the combo's items, with index 0 being the prompt
 * holding -1, so product() turns the current item into a product code. Choosing an item reopens
 * the grid on that product's editions, and the grid's key column is the edition number. Adding,
 * modifying and typing an edition number all go through edit, which opens Teditprodedicoes and,
 * after a save, reopens the grid on the saved edition. The search button picks a product through
 * Tprocprodutosedicoes.
 */
#include "masterdata/forms/prodedicoes.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/editions.h"
#include "masterdata/fieldrules.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/editprodedicoes.h"
#include "masterdata/forms/procprodutos.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableWidget>

namespace {

const MasterTable& editionsTable()
{
    // A function-local static, built on first use and shared by every window of this kind.
    static const MasterTable t{QStringLiteral("produtos_edicoes")};
    return t;
}

MasterListDesc editionsDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Produtos com Edições");
    d.heading = QStringLiteral("Produtos com Edições");
    d.explanation = QStringLiteral("Nesta opção poderá definir os produtos que fazem gestão de edições.");
    // The edition is the row's key here; the texts are as the grid shows them.
    d.sql = QStringLiteral(
        "SELECT edicao AS codigo, replace(to_char(COALESCE(preco, 0), 'FM999999999990.00'), '.', ',') || ' €' AS "
        "precotxt, to_char(criacao, 'DD/MM/YYYY') AS entrada, to_char(fimdevolucao, 'DD/MM/YYYY') AS devolver "
        "FROM produtos_edicoes WHERE codigo=? ORDER BY edicao DESC");
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 90},
                 {QStringLiteral("precotxt"), QStringLiteral("Preço Venda"), 120},
                 {QStringLiteral("entrada"), QStringLiteral("Entrada"), 110},
                 {QStringLiteral("devolver"), QStringLiteral("Devolver até"), 0}};
    d.help = {QStringLiteral("Produtos, neste menu poderá gerir os produtos com numero de edição.")};
    return d;
}

} // namespace

Tprodedicoes::Tprodedicoes(QWidget* parent)
    : TProductMasterList(
          editionsTable(), editionsDesc(),
          {QStringLiteral("produto"), QStringLiteral("Produto"), 380, true, QStringLiteral("Edição"), 9, 110}, parent)
{
    setObjectName(QStringLiteral("prodedicoes"));
    resize(860, 560);
    // On leaving, the typed edition must be a whole number.
    SetLeaveCheck(m_codigo, [](const QString& t) { return Reported(WholeNumber(t), "Código incorrecto"); });
    connect(m_box, &QComboBox::activated, this, [this] { Ui::guarded([this] { produtoChange(); }); });
    connect(m_codigo, &QLineEdit::returnPressed, this, [this] { Ui::guarded([this] { procurarClick(); }); });

    // The earlier handler is copied before being replaced, so every key not handled below keeps
    // the base behaviour.
    const auto baseKeys = OnKeyDown;
    OnKeyDown = [this, baseKeys](int& key, Qt::KeyboardModifiers mods) {
        // Enter in the grid looks the typed edition up when there is one.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lista->hasFocus() && !m_codigo->text().isEmpty()) {
            key = 0;
            Ui::guarded([this] { procurarClick(); });
            return;
        }
        baseKeys(key, mods);
    };
    // Gives the product code chosen in the editions-only search, or 0 when the search was
    // cancelled.
    RunSearch = [this] {
        Tprocprodutosedicoes dlg(this);
        dlg.exec();
        return dlg.currentCode();
    };

    // The prompt takes index 0 with code -1, so the checks for product() <= 0 refuse it.
    m_box->addItem(QStringLiteral("< Por favor seleccione um produto para ver as edições >"));
    m_codes << -1;
    Ui::guarded([this] {
        for (const QSqlRecord& r :
             m_db.rows(QStringLiteral("SELECT codigo, descricao FROM produtos WHERE edicoes=1 ORDER BY descricao"))) {
            const DbRow row(r);
            m_box->addItem(row.toString(QStringLiteral("descricao")));
            m_codes << row.toInt(QStringLiteral("codigo"));
        }
    });
}

int Tprodedicoes::product() const
{
    const int i = m_box->currentIndex();
    // An index outside m_codes, such as -1 for an empty combo, counts as no product.
    return i >= 0 && i < m_codes.size() ? m_codes[i] : -1;
}

void Tprodedicoes::produtoChange()
{
    reopen();
}

void Tprodedicoes::chooseProduct(int code)
{
    // A code missing from the combo is looked up by its description. If there is no such product,
    // the combo and the grid are left as they were.
    int i = int(m_codes.indexOf(code));
    if (i < 0) {
        // Got editions after the box was filled: added so the answer is not lost.
        const QVariant d = m_db.scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo=?"), {code});
        if (!d.isValid())
            return;
        m_box->addItem(d.toString());
        m_codes << code;
        i = int(m_codes.size()) - 1;
    }
    m_box->setCurrentIndex(i);
    produtoChange();
}

void Tprodedicoes::edit(int edition)
{
    Teditprodedicoes editor(this, product(), edition);
    editor.exec();
    // Reopens only after a save, passing the saved edition so that its row is the current one.
    if (editor.recordSaved())
        reopen(editor.currentCode());
}

void Tprodedicoes::btaddClick()
{
    if (product() <= 0) {
        Ui::error(QStringLiteral("Por favor seleccione o produto a adicionar nova edição"));
        return;
    }
    edit(0);
}

void Tprodedicoes::btmodClick()
{
    if (product() <= 0) {
        Ui::error(QStringLiteral("Por favor seleccione o produto a adicionar nova edição"));
        return;
    }
    if (lista->rowCount() == 0) {
        Ui::error(QStringLiteral("Não existe nenhuma edição para modificar"));
        return;
    }
    // Clears any typed edition before editing the current row.
    m_codigo->clear();
    edit(currentCode());
}

void Tprodedicoes::btdelClick()
{
    if (lista->rowCount() == 0 || lista->currentRow() < 0)
        return;
    const int edition = currentCode();
    // The question is built from the edition's stock; nothing is removed unless the user confirms.
    if (!Ui::confirmOk(Editions::removeQuestion(Editions::stock(m_db, product(), edition))))
        return;
    // The row is remembered before the grid is reopened. The same position is then selected, or
    // the last row if the grid got shorter. Example: deleting row 2 of 3 leaves 2 rows, and row 1
    // is selected.
    const int row = lista->currentRow();
    Editions::remove(m_db, product(), edition, m_box->currentText());
    reopen();
    if (lista->rowCount() > 0) {
        const int at = qMin(row, lista->rowCount() - 1);
        lista->selectRow(at);
        lista->setCurrentCell(at, 0);
    }
}

void Tprodedicoes::procurarClick()
{
    const QString text = m_codigo->text().trimmed();
    if (text.isEmpty())
        return;
    // Text that is not a number converts to 0, so it is just cleared with no message.
    const int edition = text.toInt();
    if (edition == 0) {
        m_codigo->clear();
        return;
    }
    if (lista->rowCount() == 0) {
        Ui::error(QStringLiteral("Por favor seleccione um produto com edições"));
        return;
    }
    m_codigo->clear();
    // Matches the edition number against the text of column 0, which is the edition.
    for (int r = 0; r < lista->rowCount(); ++r)
        if (lista->item(r, 0)->text().toInt() == edition) {
            lista->selectRow(r);
            lista->setCurrentCell(r, 0);
            edit(edition);
            return;
        }
    Ui::error(QStringLiteral("Não existe nenhum produto com a edição pretendida"));
    m_codigo->setFocus();
}

void Tprodedicoes::searchClick()
{
    // With no RunSearch set, or a cancelled search, the code is 0 and the product is left
    // unchanged.
    const int code = RunSearch ? RunSearch() : 0;
    if (code != 0)
        chooseProduct(code);
}
