/*
 * Tests what happens when codes in the master tables are removed and new rows are added
 * afterwards. Sizes, colours and families that are still in use refuse removal, so the next row
 * added takes a fresh code. Products, suppliers and employees are removed while sheets, purchases
 * or time-clock records still refer to them. The RemovedCodes fixture empties every table these
 * tests touch before each test. Its helpers add rows through the same save calls the editors use
 * and flatten listings into strings for comparison.
 */
#include "app/startup.h"
#include "backoffice/employeelistings.h"
#include "backoffice/inventorysheet.h"
#include "backoffice/productlistings.h"
#include "masterdata/codetables.h"
#include "masterdata/employees.h"
#include "masterdata/product.h"
#include "masterdata/purchase.h"
#include "masterdata/servicesheets.h"
#include "masterdata/suppliers.h"
#include "tests/support/testdb.h"
#include "till/rptticketfolhaservico.h"
#include "till/touchpickers.h"

namespace {

Money m(const char* t)
{
    // Dereferences the parsed value unchecked, so the text must be a number Money::parse accepts,
    // such as "12" or "0.8".
    return *Money::parse(QString::fromLatin1(t));
}

// A code removed and then given again, from a shop as installed: what the listings, the till's size picker and the
// service sheet show afterwards is what they showed before, and nothing the removed row left goes to the new one.
class RemovedCodes : public ProductDbTest
{
protected:
    void SetUp() override
    {
        // Calls DbTest::SetUp, not ProductDbTest's, then clears every table written here, so the
        // first row added in each test gets the codes the tests expect (1, 2, 3…).
        DbTest::SetUp();
        // A skipped test has no database to clear.
        if (IsSkipped())
            return;
        clearTables({"produtos", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores", "movstock",
                     "familias", "subfamilias", "tamanhos", "cores", "CF", "CFExt", "CFExtCT", "fornecedores",
                     "empregados", "marcacoes", "folhaservicos", "vendas", "documentos"});
        // CF rows are cleared above, and numdoc's CF counter goes back to zero with them.
        db().exec(QStringLiteral("UPDATE numdoc SET CF = 0"));
        InsertPlaceholderRows(db());
    }

    // Adds a row through its editor's save; its code.
    static int add(const MasterTable& t, const QVariantMap& values)
    {
        // Code 0 with SaveMode::Add leaves choosing the code to the save. A refusal fails the test
        // with its text, and the returned code is still passed back.
        const SaveOutcome o = saveMasterRow(db(), t, SaveMode::Add, 0, values);
        EXPECT_TRUE(o.saved) << o.refusal.toStdString();
        return o.code;
    }
    static int add(const MasterTable& t, const char* descricao)
    {
        // Most code tables here need only a descricao.
        return add(t, {{QStringLiteral("descricao"), QString::fromUtf8(descricao)}});
    }
    static void product(const ProductData& d)
    {
        // An ASSERT in a void helper returns only from the helper, so the calling test continues
        // after a failed save.
        ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{}), ProductSaveResult::Saved);
    }
    static ProductData product(int code, const char* descricao, int familia, const char* price)
    {
        ProductData d;
        d.rec.codigo = code;
        d.rec.descricao = QString::fromUtf8(descricao);
        d.rec.familia = familia;
        d.rec.precovenda = m(price);
        // The barcode follows from the code through AutoBarcode, and the service-sheet test
        // expects it printed.
        d.rec.codbarras = AutoBarcode(code);
        return d;
    }
    // Each row's columns, joined by blanks; the rows by "|".
    static std::string rows(const ReportRows& r, const QStringList& columns)
    {
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            for (const QString& c : columns) {
                const QVariant v = r.value(i, c);
                // Money cells go through toPlain(0) and others through toString. For example,
                // codigo 20, cordesc BRANCO, tamdesc XL and existencia 12 give "20 BRANCO XL 12".
                cells << (v.metaType().id() == qMetaTypeId<Money>() ? v.value<Money>().toPlain(0) : v.toString());
            }
            out << cells.join(u' ');
        }
        return out.join(u'|').toStdString();
    }
    static std::string sizesAtTheTill(int product)
    {
        QStringList out;
        // Each size prints as its code, its description and its first price to two decimals, as in
        // "4 XL 12,00".
        for (const TouchPickers::Size& s : TouchPickers::ProductSizes(db(), product))
            out << QStringLiteral("%1 %2 %3").arg(s.tamanho).arg(s.descricao, s.precovenda1.toPlain(2));
        return out.join(u'|').toStdString();
    }
};

TEST_F(RemovedCodes, ASizeOrColourStockIsHeldInStaysAndTheNextOneAddedTakesANewCode)
{
    TAVIX_REQUIRE_DB();
    // Added in this order to an emptied table, S to XL take codes 1 to 4, which the product's
    // sizes below name by number.
    for (const char* size : {"S", "M", "L", "XL"})
        add(CodeTables::tamanhos(), size);
    const int branco = add(CodeTables::cores(), {{"descricao", "BRANCO"}, {"cor", 0xFFFFFF}});
    ProductData shirt = product(20, "CAMISA", 0, "10");
    shirt.stock = ProductStock{};
    for (int size = 1; size <= 4; ++size)
        shirt.sizes << ProductSize{size, {}, size == 4 ? m("12") : m("10")};
    shirt.colours << branco;
    product(shirt);

    // Twelve shirts bought in XL, white.
    Purchase p;
    p.cliente = 1;
    p.nome = QStringLiteral("Confecções Lda");
    p.data = QDate(2024, 3, 10);
    PurchaseLine l;
    l.codigo = 20;
    l.descricao = QStringLiteral("CAMISA");
    l.qtd = m("12");
    p.putLine(l);
    PurchaseSplitRow xl;
    xl.produto = 20;
    xl.tamanho = 4;
    xl.cor = branco;
    xl.qtd = m("12");
    p.putSplitRow(xl);
    // The split row puts all twelve units in XL and white, which is what makes both codes refuse
    // removal below.
    Purchases::save(db(), p);

    const QStringList columns{"codigo", "cordesc", "tamdesc", "existencia"};
    const std::string listed = "20 BRANCO XL 12";
    EXPECT_EQ(rows(colourSizeStock(db(), 0, 999999999, StockSign::Any), columns), listed);

    EXPECT_EQ(removeMasterRow(db(), CodeTables::tamanhos(), 4, QStringLiteral("XL")).toStdString(),
              "Atenção, este tamanho não pode ser removido porque existem produtos com stock neste tamanho.");
    EXPECT_EQ(removeMasterRow(db(), CodeTables::cores(), branco, QStringLiteral("BRANCO")).toStdString(),
              "Atenção, esta cor não pode ser removida porque existem produtos com stock nesta cor.");
    // XL still holds code 4, so the next size added gets 5.
    EXPECT_EQ(add(CodeTables::tamanhos(), "XXS"), 5);

    EXPECT_EQ(rows(colourSizeStock(db(), 0, 999999999, StockSign::Any), columns), listed);
    // The till offers the shirt's own sizes at their own prices, and sells XL from XL's stock.
    EXPECT_EQ(sizesAtTheTill(20), "1 S 10,00|2 M 10,00|3 L 10,00|4 XL 12,00");
    // The first price for product 20 in size 4 is XL's own 12.
    EXPECT_EQ(TouchPickers::SizePrices(db(), 20, 4)[0], m("12"));
}

TEST_F(RemovedCodes, AFamilyItsProductsUseStaysOnTheInventorySheetAndTheNextOneAddedTakesANewCode)
{
    TAVIX_REQUIRE_DB();
    for (const char* family : {"MERCEARIA", "LIMPEZA", "PAPELARIA"})
        add(CodeTables::familias(), family);
    // Family 3 is PAPELARIA, the third family added above.
    ProductData pens = product(10, "CANETA AZUL", 3, "0.8");
    // ProductStock's third value, 24, is the stock the inventory sheet lists.
    pens.stock = ProductStock{Money(), Money(), m("24")};
    product(pens);

    const QStringList columns{"codigo", "descfamilia", "existencia"};
    const std::string listed = "10 PAPELARIA 24";
    EXPECT_EQ(rows(inventorySheet(db(), 0, 999999), columns), listed);

    EXPECT_EQ(removeMasterRow(db(), CodeTables::familias(), 3, QStringLiteral("PAPELARIA")).toStdString(),
              "Atenção, esta família não pode ser removida porque existem produtos agregados a esta família.");
    // Because PAPELARIA is kept, the next family added is 4.
    EXPECT_EQ(add(CodeTables::familias(), "BRINQUEDOS"), 4);

    EXPECT_EQ(rows(inventorySheet(db(), 0, 999999), columns), listed);
    // The range 4 to 4 lists nothing, so the new family picks up none of the old one's rows.
    EXPECT_TRUE(inventorySheet(db(), 4, 4).isEmpty());
}

TEST_F(RemovedCodes, ARemovedProductLeavesTheServiceSheetSoTheNextOneGivenItsCodeIsNotPrintedThere)
{
    TAVIX_REQUIRE_DB();
    product(product(11, "PLASTIFICACAO", 0, "1"));
    product(product(12, "FOTOCOPIA A4", 0, "0.1"));
    // Product 12's sheet entry is saved under code 12 through the editor's save, using the row
    // values built for an add.
    const auto entry = ServiceSheets::fromProduct(db(), 12);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(saveMasterRow(db(), ServiceSheets::table(), SaveMode::Add, 12,
                              ServiceSheets::row(*entry, SaveMode::Add).values())
                    .saved);
    const auto sheet = [] {
        QStringList out;
        for (const QSqlRecord& r : db().rows(ServiceSheetQuery))
            out << r.value("descricao").toString() + u' ' + r.value("codbarras").toString() + u' ' +
                       Money::fromSql(r.value("precovenda")).toPlain(2);
        return out.join(u'|').toStdString();
    };
    // Only product 12 was put on the sheet, so product 11 is not printed.
    EXPECT_EQ(sheet(), "FOTOCOPIA A4 5600000000120 0,10");

    // An empty refusal text means the removal went through.
    EXPECT_EQ(ProductStore::remove(db(), 12, QStringLiteral("FOTOCOPIA A4")), "");
    // Unlike the code tables above, the freed product code is handed out next.
    EXPECT_EQ(ProductStore::nextCode(db()), 12);
    product(product(12, "ENCADERNACAO", 0, "3.5"));

    // The new product 12 is not printed, and the sheet now reports no entries at all.
    EXPECT_EQ(sheet(), "");
    EXPECT_FALSE(HasServiceSheet(db()));
    EXPECT_FALSE(ServiceSheets::onSheet(db(), 12));
}

// A supplier named only by documents, or an employee without documents, may be removed: the documents keep its code
// and the name they printed, and no new supplier or employee is given that code.
TEST_F(RemovedCodes, ACodeThatDocumentsStillNameIsNeverGivenAgain)
{
    TAVIX_REQUIRE_DB();
    const auto supplier = [](const char* nome) { return QVariantMap{{"nome", QString::fromUtf8(nome)}}; };
    EXPECT_EQ(add(Suppliers::table(), supplier("Papelaria Central")), 1);
    EXPECT_EQ(add(Suppliers::table(), supplier("Gráfica Norte")), 2);
    // A purchase naming supplier 2 is inserted straight into CF.
    db().exec("INSERT INTO CF (numero, cliente, nome, data, total) VALUES (1, 2, 'Gráfica Norte', '2024-03-10', 50)");
    // Removal is allowed although CF still names the supplier; the empty string means no refusal.
    EXPECT_EQ(removeMasterRow(db(), Suppliers::table(), 2, QStringLiteral("Gráfica Norte")), "");
    // Code 2 stays taken, so the next supplier code is 3.
    EXPECT_EQ(nextMasterCode(db(), Suppliers::table()), 3);
    EXPECT_EQ(add(Suppliers::table(), supplier("Livraria Sul")), 3);
    // The purchase stays listed under its own supplier, and the new one has none.
    EXPECT_TRUE(Purchases::list(db(), 3, QDate(2024, 1, 1), QDate(2024, 12, 31)).isEmpty());
    const QList<Purchases::ListRow> kept = Purchases::list(db(), 2, QDate(2024, 1, 1), QDate(2024, 12, 31));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().nome, "Gráfica Norte");

    const auto employee = [](const char* nome) { return QVariantMap{{"nome", QString::fromUtf8(nome)}}; };
    EXPECT_EQ(add(Employees::table(), employee("Ana")), 1);
    EXPECT_EQ(add(Employees::table(), employee("Rui")), 2);
    // A time-clock record naming employee 2.
    db().exec("INSERT INTO marcacoes (dataval, datahora, sentido, empid, empname, sentidochar) VALUES "
              "('2024-03-10', '2024-03-10 09:00', 1, 2, 'Rui', 'Entrada')");
    EXPECT_EQ(removeMasterRow(db(), Employees::table(), 2, QStringLiteral("Rui")), "");
    // Eva takes 3, not Rui's freed 2.
    EXPECT_EQ(add(Employees::table(), employee("Eva")), 3);
    // Range 3..3 finds no records, while 2..2 still lists Rui's one.
    EXPECT_TRUE(timeClock(db(), QDate(2024, 3, 1), QDate(2024, 3, 31), 3, 3, false).isEmpty());
    EXPECT_EQ(timeClock(db(), QDate(2024, 3, 1), QDate(2024, 3, 31), 2, 2, false).rowCount(), 1);
}

} // namespace
