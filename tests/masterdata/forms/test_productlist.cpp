/*
 * Exercises the product list, the editions list and editor, and the copy of products into the
 * invoicing database, against a seeded database. SetUp clears the product tables, adds two
 * families and five products, and keeps a copy of the settings for TearDown to write back. The
 * five products are a placeholder at code 0, one product with no family and one flagged for
 * editions. Each test waits with windowSettled after show() before reading a grid. Modal dialogs
 * are answered through m_ui's queued answers or scripted with ModalSteps.
 */
#include "app/controls/exbar.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/editprodedicoes.h"
#include "masterdata/forms/prodedicoes.h"
#include "masterdata/forms/produtos.h"
#include "masterdata/forms/prop.h"
#include "masterdata/product.h"
#include "masterdata/productmirror.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/settled.h"
#include "tests/support/testdb.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ProductLists : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables(
            {"produtos", "existencias", "familias", "vendas", "propext", "prop", "produtos_edicoes", "ExistenciasJR"});
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Papelaria'), (2, 'Bebidas')"));
        db().exec(
            QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, precovenda, codbarras, edicoes) "
                           "VALUES (0, '# NAO DEFINIDO #', 0, 0, '', 0), (1, 'Caneta', 1, 0.5, '5600000000014', 0), "
                           "(2, 'Agua', 2, 0.3, '', 0), (3, 'Sem familia', 0, 9, '', 0), "
                           "(4, 'Jornal', 2, 1.2, '', 1)"));
        m_settings = settings();
    }
    void TearDown() override { settings() = m_settings; }
    // Reads column c from top to bottom as text, for comparing whole columns.
    static QStringList column(const QTableWidget* g, int c)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    }
    Settings m_settings;
    ScriptedUi m_ui;
};

TEST_F(ProductLists, FamilyFilterSortsAndDirectCode)
{
    TAVIX_REQUIRE_DB();
    Tprodutos list;
    list.show();
    ASSERT_TRUE(windowSettled(&list));
    auto* grid = list.findChild<QTableWidget*>(QStringLiteral("lista"));
    // "TODAS" hides family 0 and the placeholder.
    EXPECT_EQ(column(grid, 1), (QStringList{"Agua", "Caneta", "Jornal"}));
    EXPECT_EQ(column(grid, 2), (QStringList{"0,30 €", "0,50 €", "1,20 €"}));
    // The item the test marks as by price sets the order, and the order survives the family
    // change: 0,30 comes before 1,20.
    list.ItemClick(7);                                                         // by price
    list.findChild<QComboBox*>(QStringLiteral("familia"))->setCurrentIndex(1); // Bebidas
    list.familiaChange();
    EXPECT_EQ(column(grid, 0), (QStringList{"2", "4"})); // still by price
    auto* direct = list.findChild<QLineEdit*>(QStringLiteral("codigo"));
    // A direct code outside the current family is refused and the field is cleared.
    direct->setText(QStringLiteral("1")); // Caneta is not in this family
    list.procurarClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Não existe nenhum produto com o código pretendido"));
    EXPECT_TRUE(direct->text().isEmpty());
}

// A long list shows its first page at once and reads on as the user comes to the last row read; a product
// further down is read up to when the list must select it.
TEST_F(ProductLists, ALongListReadsAPageAtATime)
{
    TAVIX_REQUIRE_DB();
    // Adds 450 products, codes 10 to 459, with four-digit zero-padded names so name order matches
    // code order.
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, precovenda, edicoes) "
                             "SELECT g, 'Produto ' || lpad(g::text, 4, '0'), 1, 1, 0 FROM generate_series(10, 459) g"));
    Tprodutos list;
    list.show();
    ASSERT_TRUE(windowSettled(&list));
    auto* grid = list.findChild<QTableWidget*>(QStringLiteral("lista"));
    // The first page holds 200 rows; making row 199, the last one read, current reads the next
    // 200.
    EXPECT_EQ(grid->rowCount(), 200);
    grid->setCurrentCell(199, 0);
    EXPECT_EQ(grid->rowCount(), 400);
    // The three seeded names sort before 'Produto', so rows 3 to 199 hold codes 10 to 206 and row
    // 200 holds 207.
    EXPECT_EQ(grid->item(200, 1)->text(), QStringLiteral("Produto 0207")); // after Agua, Caneta, Jornal
    // reopen must read further pages until product 455 is loaded, then make it the current row.
    list.reopen(455);
    EXPECT_GE(grid->rowCount(), 451);
    EXPECT_EQ(grid->item(grid->currentRow(), 0)->text(), QStringLiteral("455"));
    // The pages together are the whole list, each product once.
    grid->setCurrentCell(grid->rowCount() - 1, 0);
    const QStringList codes = column(grid, 0);
    // 453 rows is 3 seeded plus 450 generated. A set of the same size shows that no code repeats
    // across pages.
    EXPECT_EQ(codes.size(), 453);
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 453);
}

TEST_F(ProductLists, DeleteIsRefusedForSoldProductsAndMirrored)
{
    TAVIX_REQUIRE_DB();
    // A second database is created and opened under the invoicing connection, and the link is
    // turned on so deletes and saves reach it.
    const QString factName = TestDb::createInvoicing();
    const Db fact = TestDb::open(factName, Tdm::InvoicingConnection);
    settings().InvoicingLink = true;
    fact.exec(
        QStringLiteral("INSERT INTO Produtos (serie, codigo, descricao) VALUES (0, 1, 'Caneta'), (0, 2, 'Agua')"));
    fact.exec(QStringLiteral("INSERT INTO Existencias (codigo, serie, existencia) VALUES (1, 0, 3)"));
    // Agua appears in a sale and Jornal in CFExt, so both deletes below are refused, each with its
    // own message.
    db().exec(QStringLiteral("INSERT INTO vendas (doc, numero, codigo, qtd) VALUES ('TK', 1, 2, 1)"));
    db().exec(QStringLiteral("DELETE FROM CFExt"));
    db().exec(QStringLiteral("INSERT INTO CFExt (numero, codigo, qtd) VALUES (1, 4, 10)")); // Jornal, bought
    {
        Tprodutos list;
        list.show();
        ASSERT_TRUE(windowSettled(&list));
        auto* grid = list.findChild<QTableWidget*>(QStringLiteral("lista"));
        // In name order the rows are Agua 0, Caneta 1, Jornal 2.
        grid->setCurrentCell(0, 0); // Agua, sold
        list.btdelClick();
        EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Atenção, não se podem remover produtos que foram vendidos"));
        grid->setCurrentCell(2, 0); // Jornal: a purchase names it, so its code never goes to another product
        list.btdelClick();
        EXPECT_EQ(m_ui.texts().last(),
                  QStringLiteral("Atenção, não se podem remover produtos que constam de compras a fornecedores"));
        grid->setCurrentCell(1, 0); // Caneta
        m_ui.answer(Ui::Answer::Ok);
        list.btdelClick();
        EXPECT_EQ(column(grid, 1), (QStringList{"Agua", "Jornal"}));
    }
    // Deleting Caneta also removes its product row and its stock from the invoicing database,
    // which leaves only Agua.
    EXPECT_EQ(fact.scalar(QStringLiteral("SELECT COUNT(*) FROM Produtos")).toInt(), 1);
    EXPECT_EQ(fact.scalar(QStringLiteral("SELECT COUNT(*) FROM Existencias")).toInt(), 0);

    // A save is copied after its commit: the row is created with serie 0, the balance follows.
    const std::optional<ProductData> shown = ProductStore::load(db(), 4);
    ProductData d = *shown;
    // The third ProductStock value, 6 units, is what appears as existencia in the invoicing
    // database below.
    d.stock = ProductStock{Money(), Money(), Money::fromUnits(6)};
    ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{false, 4, false, shown}), ProductSaveResult::Saved);
    ProductMirror::write(fact, db(), 4, {});
    const QSqlRecord p =
        fact.rows(QStringLiteral("SELECT serie, descricao, precovenda1 FROM Produtos WHERE codigo=4"))[0];
    EXPECT_EQ(p.value(0).toInt(), 0);
    EXPECT_EQ(p.value(1).toString(), QStringLiteral("Jornal"));
    // precovenda1 in the copy carries the product's price of 1.2.
    EXPECT_EQ(Money::fromSql(p.value(2)), *Money::parse(u"1.2"));
    EXPECT_EQ(Money::fromSql(fact.scalar(QStringLiteral("SELECT existencia FROM Existencias WHERE codigo=4"))),
              Money::fromUnits(6));
    // The connection is removed before its database is dropped.
    Db::remove(Tdm::InvoicingConnection);
    TestDb::drop(factName);
}

TEST_F(ProductLists, EditionsOfTheChosenProductNewestFirst)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, criacao, fimdevolucao) VALUES "
                             "(4, 1, 1.2, '2026-03-01', '2026-03-31'), (4, 2, 1.3, '2026-04-01', '2026-04-30')"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (4, 2.7, 2)"));
    Tprodedicoes list;
    // RunSearch is replaced so searchClick chooses product 4 without opening a search dialog.
    list.RunSearch = [] { return 4; };
    list.show();
    ASSERT_TRUE(windowSettled(&list));
    auto* grid = list.findChild<QTableWidget*>(QStringLiteral("lista"));
    // The grid is empty until a product is chosen, and adding without one only warns.
    EXPECT_EQ(grid->rowCount(), 0);
    list.btaddClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Por favor seleccione o produto a adicionar nova edição"));
    list.searchClick();
    // Newest edition first; column 3 shows the end of the return period.
    EXPECT_EQ(column(grid, 0), (QStringList{"2", "1"}));
    EXPECT_EQ(column(grid, 1), (QStringList{"1,30 €", "1,20 €"}));
    EXPECT_EQ(column(grid, 3), (QStringList{"30/04/2026", "31/03/2026"}));
    grid->setCurrentCell(0, 0);
    m_ui.answer(Ui::Answer::Ok);
    list.btdelClick();
    // The question names the stock of edition 2 (2.7 in ExistenciasJR) as 2 units; after Ok only
    // edition 1 is left.
    EXPECT_EQ(m_ui.shown().last().text,
              QStringLiteral("Existem 2 unidades desta edição em stock! Deseja mesmo apagar esta edição?"));
    EXPECT_EQ(column(grid, 0), (QStringList{"1"}));
}

// Saves the list windows as pictures when TAVIX_SHOTS names a folder.
TEST_F(ProductLists, ListsRender)
{
    TAVIX_REQUIRE_DB();
    // Without TAVIX_SHOTS each window is still grabbed, which checks that it renders. With it, the
    // test waits 400 ms before the grab and saves each picture as <name>.png in that folder.
    const QString folder = qEnvironmentVariable("TAVIX_SHOTS");
    Tprodutos products;
    Tprop props;
    Tprodedicoes editions;
    editions.chooseProduct(4);
    for (auto [w, name] :
         {std::pair<QWidget*, const char*>{&products, "produtos"}, {&props, "prop"}, {&editions, "prodedicoes"}}) {
        w->resize(1000, 680);
        w->show();
        ASSERT_TRUE(windowSettled(w));
        if (!folder.isEmpty())
            QTest::qWait(400);
        const QImage shot = w->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}

} // namespace

namespace {

// Picks `day` on the date picker when it opens, with OK or with Cancel.
std::function<void(QWidget*)> pickOnCalendar(QDate day, bool ok)
{
    // Any widget other than the date picker is reported and closed, so the modal loop still ends.
    return [day, ok](QWidget* w) {
        auto* cal = qobject_cast<Tcalendario*>(w);
        if (!cal) {
            ADD_FAILURE() << "not the date picker: " << w->metaObject()->className();
            w->close();
            return;
        }
        cal->calend->setSelectedDate(day);
        (ok ? cal->btok : cal->btcancel)->click();
    };
}

TEST_F(ProductLists, EditionReturnDatesArePickedOnTheSystemsDatePicker)
{
    TAVIX_REQUIRE_DB();
    Teditprodedicoes editor(nullptr, 4, 0);
    editor.show();
    auto* start = editor.findChild<QLineEdit*>(QStringLiteral("iniciodev"));
    auto* end = editor.findChild<QLineEdit*>(QStringLiteral("fimdev"));
    // Only the end field gets a date; the start field stays empty so a cancelled pick can be seen
    // leaving it so.
    end->setText(QStringLiteral("31/03/2026"));
    {
        // The ModalSteps object lives only inside this block, so its step applies to the one
        // picker that calfimdev opens.
        const ModalSteps picked({pickOnCalendar(QDate(2026, 4, 30), true)});
        editor.findChild<QToolButton*>(QStringLiteral("calfimdev"))->click();
        EXPECT_TRUE(picked.done());
    }
    // OK writes the picked day into the field as dd/MM/yyyy.
    EXPECT_EQ(end->text(), QStringLiteral("30/04/2026"));
    {
        const ModalSteps cancelled({pickOnCalendar(QDate(2026, 4, 1), false)});
        editor.findChild<QToolButton*>(QStringLiteral("caliniciodev"))->click();
        EXPECT_TRUE(cancelled.done());
    }
    // Cancel leaves the start field empty, and neither pick shows a message.
    EXPECT_EQ(start->text(), QString());
    EXPECT_TRUE(m_ui.texts().isEmpty());
}

} // namespace
