/*
 * Tests the product editor Teditprodutos and the size picker Tlistatamanhos against a seeded test
 * database. They cover adding products, modifying one with stale data, and toggling sizes. They
 * also cover saves that race another workstation which reused the code or changed the same fields,
 * plus screenshots of each page. The fixture clears the product tables and seeds families,
 * sub-families, units, VAT rates, colours and sizes. It swaps the global Settings for defaults and
 * puts the saved ones back in TearDown.
 */
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "masterdata/forms/editprodutos.h"
#include "masterdata/forms/listatamanhos.h"
#include "masterdata/product.h"
#include "masterdata/stockadjustment.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/settled.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Looks a control up by object name and type; when none matches, a non-fatal failure naming it is
// recorded and null comes back.
template <typename T = QWidget> T* child(const QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        ADD_FAILURE() << "no control " << name;
    return c;
}

// Sets the text directly, with no key events, so only the value reaches the editor.
void type(const QWidget* w, const char* name, const QString& text)
{
    child<QLineEdit>(w, name)->setText(text);
}

class ProductEditor : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Without a database the test is skipped, and nothing below may touch the tables.
        if (IsSkipped())
            return;
        clearTables({"produtos", "existencias", "familias", "subfamilias", "unidades", "iva", "fornecedores", "cores",
                     "tamanhos", "produtos_cores", "produtos_tamanhos", "propext", "prop"});
        // Family 0 is a placeholder; the only sub-family, "Canetas", belongs to family 2.
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, '-'), (1, 'Papelaria'), "
                                 "(2, 'Bebidas')"));
        db().exec(QStringLiteral("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'Canetas', 2)"));
        db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'UN'), (2, 'KG')"));
        db().exec(
            QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (16, '16%', 16), (22, '22%', 22)"));
        db().exec(QStringLiteral("INSERT INTO cores (codigo, descricao, cor) VALUES (1, 'Azul', 16711680), "
                                 "(2, 'Vermelho', 255)"));
        db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'M'), (2, 'L')"));
        // Tests run with default Settings; the real ones are kept here so TearDown can restore
        // them and none leak into later tests.
        m_settings = settings();
        settings() = Settings();
    }
    void TearDown() override { settings() = m_settings; }

    Settings m_settings;
    ScriptedUi m_ui;
};

TEST_F(ProductEditor, AddModeSavesAndStaysOpenForTheNext)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (41, 'Existente')"));
    Teditprodutos ed(nullptr, 0);
    ed.show();
    // With 41 the only product code, a new product is offered code 42.
    EXPECT_EQ(child<QLineEdit>(&ed, "codigo")->text(), QStringLiteral("42"));
    EXPECT_EQ(child<QComboBox>(&ed, "familia")->currentText(), QStringLiteral("Bebidas")); // by description
    EXPECT_EQ(child<QComboBox>(&ed, "subfamilia")->currentText(), QStringLiteral("Canetas"));
    child<QComboBox>(&ed, "unidade")->setCurrentIndex(1); // UN
    type(&ed, "precovenda", QStringLiteral("1,50"));
    type(&ed, "precovenda2", QStringLiteral("1,40"));

    // The confirm's first failing check, on its page.
    ed.confirm();
    // The message is the description check, and the editor stays on page 0 where that field is.
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Tem de inserir uma descrição para o produto."));
    EXPECT_EQ(child<QTabWidget>(&ed, "pcontrol")->currentIndex(), 0);

    // The barcode is generated for code 42 before any description is typed.
    QTest::mouseClick(child<QPushButton>(&ed, "autocodbar"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&ed, "codbarras")->text(), QStringLiteral("5600000000427"));
    type(&ed, "descricao", QStringLiteral("Caneta"));
    // In add mode a successful confirm keeps the window open and currentCode stays 0; the form
    // resets for the next product, whose code moves to 43.
    ASSERT_TRUE(ed.confirm());
    EXPECT_TRUE(ed.isVisible());
    EXPECT_TRUE(ed.recordSaved());
    EXPECT_EQ(ed.currentCode(), 0);
    // Reset for the next product: code, description, barcode and price 1 cleared; family, unit, price 2 kept.
    EXPECT_EQ(child<QLineEdit>(&ed, "codigo")->text(), QStringLiteral("43"));
    EXPECT_TRUE(child<QLineEdit>(&ed, "descricao")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&ed, "codbarras")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(&ed, "precovenda")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>(&ed, "precovenda2")->text(), QStringLiteral("1,40"));
    EXPECT_EQ(child<QComboBox>(&ed, "unidade")->currentText(), QStringLiteral("UN"));

    // Product 42 gets family 2 and sub-family 1 as shown, unit 1 and VAT 16 without the user
    // choosing a rate. It is a retail product and has no stock row, since stocks were never
    // enabled.
    const std::optional<ProductData> saved = ProductStore::load(db(), 42);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rec.familia, 2);
    EXPECT_EQ(saved->rec.subfamilia, 1);
    EXPECT_EQ(saved->rec.unidade, 1);
    EXPECT_EQ(saved->rec.iva, 16);
    EXPECT_EQ(saved->rec.codbarras, QStringLiteral("5600000000427"));
    // "1,50" was typed with a comma decimal and is stored as 1.5.
    EXPECT_EQ(*saved->rec.precovenda, *Money::parse(u"1.5"));
    EXPECT_TRUE(saved->rec.retalho);
    EXPECT_FALSE(saved->stock.has_value());
}

TEST_F(ProductEditor, ModifyKeepsTheCodeAndRefusesAStoredFamilyNoLongerListed)
{
    TAVIX_REQUIRE_DB();
    // Stored directly: family 99 is absent from familias, the photo bytes are not an image, the
    // stock balance is 5 and colour 2 is ticked.
    ProductData d;
    d.rec.codigo = 7;
    d.rec.descricao = QStringLiteral("Sumo");
    d.rec.familia = 99; // removed meanwhile
    d.rec.unidade = 2;
    d.rec.iva = 22;
    d.rec.foto = QByteArray("not a picture");
    d.stock = ProductStock{Money(), Money(), Money::fromUnits(5)};
    d.colours = {2};
    ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{}), ProductSaveResult::Saved);

    // The missing family is reported as the editor loads the product, before it is shown.
    Teditprodutos ed(nullptr, 7);
    EXPECT_TRUE(m_ui.texts().join(u'|').contains(QStringLiteral("família")));
    ed.show();
    EXPECT_TRUE(child<QLineEdit>(&ed, "codigo")->isReadOnly());
    EXPECT_TRUE(child<QCheckBox>(&ed, "stocks")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&ed, "existencia")->text(), QStringLiteral("5"));
    EXPECT_EQ(child<QComboBox>(&ed, "iva")->currentText(), QStringLiteral("22%"));
    // Colours are listed as Azul, Vermelho, so row 1 is code 2.
    EXPECT_EQ(child<QListWidget>(&ed, "listacores")->item(1)->checkState(), Qt::Checked); // Vermelho

    // The stale family blocks the save until one is chosen. Index 0 is Bebidas, as the stored
    // family 2 below shows.
    EXPECT_FALSE(ed.confirm());
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Tem de seleccionar a família do produto."));
    child<QComboBox>(&ed, "familia")->setCurrentIndex(0);
    // The user raises the balance from 5 to 8 (+3). A sale elsewhere then leaves 4, and the saved
    // balance is 4 + 3 = 7: the editor applies the change it made, not the number typed. The
    // purchase fields written elsewhere survive because the editor did not change them.
    type(&ed, "existencia", QStringLiteral("8"));
    db().exec(QStringLiteral("UPDATE existencias SET existencia=existencia-1")); // a sale meanwhile
    db().exec(QStringLiteral("UPDATE produtos SET precocompra=3, ultprecocompra=2, dataultcompra='2026-02-01' "
                             "WHERE codigo=7")); // and a purchase
    ASSERT_TRUE(ed.confirm());
    EXPECT_EQ(ed.currentCode(), 7);
    // In modify mode a successful confirm closes the editor and currentCode keeps the product's
    // code.
    EXPECT_FALSE(ed.isVisible());
    const std::optional<ProductData> back = ProductStore::load(db(), 7);
    EXPECT_EQ(back->rec.familia, 2);
    EXPECT_EQ(back->rec.foto, QByteArray("not a picture")); // kept: the user did not change it
    EXPECT_EQ(back->stock->existencia, Money::fromUnits(7));
    EXPECT_EQ(back->rec.precocompra, Money::fromUnits(3));
    EXPECT_EQ(back->rec.ultprecocompra, Money::fromUnits(2));
    EXPECT_EQ(back->rec.dataultcompra, QDate(2026, 2, 1));
    EXPECT_EQ(back->colours, QList<int>{2});
}

TEST_F(ProductEditor, SizePickerTogglesAllAndKeepsTypedPrices)
{
    TAVIX_REQUIRE_DB();
    // Size M (code 1) comes in ticked with a price of 9.
    const ProductSize m{1, QStringLiteral("M"), Money::fromUnits(9)};
    Tlistatamanhos pick(nullptr, {m});
    auto* list = child<QListWidget>(&pick, "lista");
    // Sizes are listed by description, L then M, so row 1 is M.
    ASSERT_EQ(list->count(), 2); // L, M
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    pick.toggleAll(); // first press: all ticked, whatever was ticked before
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    pick.toggleAll();
    // The second press unticks all.
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(1)->setCheckState(Qt::Checked);
    pick.okClick();
    // L comes back with no price, and M keeps the 9 it came in with.
    EXPECT_EQ(pick.sizes(), (QList<ProductSize>{ProductSize{2, QStringLiteral("L")}, m}));
}

// "Vela" (code 80) is open in the editor; another workstation removes it and the next new product, "Pão", takes code
// 80. Whatever the editor saves, on its own pages or through the size picker or the characteristic dialog, is refused
// with nothing written onto Pão, and the editor stays open.
TEST_F(ProductEditor, ASaveOntoAProductThatTookTheCodeIsRefusedFromEveryPage)
{
    TAVIX_REQUIRE_DB();
    clearTables({"movstock"});
    db().exec(QStringLiteral("INSERT INTO prop (codigo, descricao, tipo, digitos, etiqueta) VALUES "
                             "(1, 'Aroma', 1, 20, 'Aroma'), (2, 'Pavio', 1, 20, 'Pavio')"));
    // Builds a dialog step that ticks the given row of the named list and presses "ok".
    const auto pick = [](const char* list, int row) {
        return [list, row](QWidget* w) {
            child<QListWidget>(w, list)->item(row)->setCheckState(Qt::Checked);
            child<QPushButton>(w, "ok")->click();
        };
    };
    // Each case names the path, makes its change in the editor, and lists the steps for the modal
    // dialogs that change opens, in order.
    struct
    {
        const char* path;
        std::function<void(Teditprodutos&)> change;
        QList<std::function<void(QWidget*)>> dialogs;
    } cases[] = {
        {"price and stock",
         [](Teditprodutos& ed) {
             type(&ed, "precovenda", QStringLiteral("3,50"));
             type(&ed, "existencia", QStringLiteral("5"));
         },
         {}},
        {"Lista de tamanhos",
         [](Teditprodutos& ed) { child<QPushButton>(&ed, "seltamanhos")->click(); },
         {pick("lista", 1)}},
        {"Características do produto",
         [](Teditprodutos& ed) { child<QPushButton>(&ed, "btadicionar")->click(); },
         {[](QWidget* w) {
             child<QLineEdit>(w, "valstr")->setText(QStringLiteral("Pinho"));
             child<QPushButton>(w, "ok")->click();
         }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts clean. Product 79 stays as the highest code once Vela is removed, so
        // the next code is 80 again, as the assertion below checks.
        clearTables({"produtos", "existencias", "produtos_cores", "produtos_tamanhos", "propext", "movstock"});
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (79, 'Fósforos')"));
        ProductData vela;
        vela.rec.codigo = 80;
        vela.rec.descricao = QStringLiteral("Vela");
        vela.rec.familia = 1;
        vela.rec.iva = 22;
        vela.rec.precovenda = Money::fromUnits(3);
        vela.stock = ProductStock{Money(), Money(), Money::fromUnits(2)};
        vela.colours = {1};
        vela.characteristics = {{2, QStringLiteral("Algodão"), 0}};
        ASSERT_EQ(ProductStore::save(db(), vela, ProductSaveRequest{}), ProductSaveResult::Saved);

        // Opened while Vela still holds code 80; everything after this happens behind the open
        // editor.
        Teditprodutos ed(nullptr, 80);
        ed.show();
        ASSERT_EQ(ProductStore::remove(db(), 80), QString());
        ProductData pao;
        pao.rec.codigo = ProductStore::nextCode(db());
        ASSERT_EQ(pao.rec.codigo, 80);
        pao.rec.descricao = QStringLiteral("Pão");
        pao.rec.iva = 22;
        pao.rec.precovenda = Money::fromUnits(1);
        pao.stock = ProductStock{};
        ASSERT_EQ(ProductStore::save(db(), pao, ProductSaveRequest{}), ProductSaveResult::Saved);
        // Counted before the save so the check at the end shows the refused save added no stock
        // movement.
        const int moved = db().scalar(QStringLiteral("SELECT COUNT(*) FROM movstock")).toInt();

        // Must exist before the change runs, because the change opens the modal dialogs these
        // steps answer.
        ModalSteps steps(c.dialogs);
        c.change(ed);
        ASSERT_TRUE(steps.done());
        m_ui.clear();
        child<QPushButton>(&ed, "confirmar")->click();

        // The single message names the code and both descriptions.
        EXPECT_EQ(m_ui.texts().join(u'|').toStdString(), "O código 80 já não é Vela: é agora Pão. Nada foi gravado.");
        EXPECT_TRUE(ed.isVisible());
        EXPECT_FALSE(ed.recordSaved());
        const std::optional<ProductData> now = ProductStore::load(db(), 80);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->rec.descricao, QStringLiteral("Pão"));
        EXPECT_EQ(now->rec.precovenda, Money::fromUnits(1));
        ASSERT_TRUE(now->stock);
        EXPECT_EQ(now->stock->existencia, Money());
        EXPECT_TRUE(now->colours.isEmpty());
        EXPECT_TRUE(now->sizes.isEmpty());
        EXPECT_TRUE(now->characteristics.isEmpty());
        // The product row's tamcor column also stays 0.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT tamcor FROM produtos WHERE codigo=80")).toInt(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM movstock")).toInt(), moved);
    }
}

// "Vela" is open in the editor while another workstation changes it. The editor writes only what its user changed:
// a balance kept and filled elsewhere stays, and a field both changed is refused, saying which, with nothing written
// and the editor left open.
TEST_F(ProductEditor, ASaveWritesWhatTheUserChangedAndRefusesAFieldChangedElsewhereToo)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO prop (codigo, descricao, tipo, digitos, etiqueta) VALUES "
                             "(1, 'Aroma', 1, 20, 'Aroma'), (2, 'Pavio', 1, 20, 'Pavio')"));
    const QString vela = QStringLiteral("Vela");
    // Plays the other workstation: it loads product 80, changes the copy and saves it with a
    // request that carries the copy as loaded, so that save itself succeeds.
    const auto otherEditor = [](const std::function<void(ProductData&)>& change) {
        const std::optional<ProductData> opened = ProductStore::load(db(), 80);
        ProductData typed = *opened;
        change(typed);
        ASSERT_EQ(ProductStore::save(db(), typed, ProductSaveRequest{false, 80, false, opened}),
                  ProductSaveResult::Saved);
    };
    // %1 names the field both sides changed. For a price it adds the old and new value: when both
    // change the price, it reads "Preço Venda" from 3,00 to 3,20, and 3.2 stays stored.
    const QString refused = QStringLiteral("Outro posto de trabalho alterou %1 depois de esta janela abrir.\nNada foi "
                                           "gravado: saia e abra a janela de novo para ver o que está gravado.");
    struct
    {
        const char* path;
        std::function<void()> elsewhere;
        std::function<void(Teditprodutos&)> change;
        QList<std::function<void(QWidget*)>> dialogs;
        QString message; // empty: saved
        std::function<void(const ProductData&)> check;
    } cases[] = {
        {"stock kept and 10 received elsewhere, a price typed",
         [&] {
             // Stocks are enabled and 10 received after the editor opened; the editor never
             // touched stock.
             StockAdjustment::enableStock(db(), 80, vela);
             ASSERT_TRUE(StockAdjustment::apply(db(), QDate(2026, 3, 2), 80, vela, Money::fromUnits(10)));
         },
         [](Teditprodutos& ed) { type(&ed, "precovenda", QStringLiteral("3,50")); },
         {},
         {},
         [](const ProductData& d) {
             // The typed price is saved while the balance of 10 from elsewhere stays, and the save
             // writes no movstock row.
             EXPECT_EQ(d.rec.precovenda, *Money::parse(u"3.5"));
             ASSERT_TRUE(d.stock);
             EXPECT_EQ(d.stock->existencia, Money::fromUnits(10));
             EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM movstock")).toInt(), 0);
         }},
        {"the price changed elsewhere and typed",
         [&] { otherEditor([](ProductData& d) { d.rec.precovenda = *Money::parse(u"3.2"); }); },
         [](Teditprodutos& ed) { type(&ed, "precovenda", QStringLiteral("3,50")); },
         {},
         refused.arg(QStringLiteral("\"Preço Venda\" (de 3,00 para 3,20)")),
         [](const ProductData& d) { EXPECT_EQ(d.rec.precovenda, *Money::parse(u"3.2")); }},
        {"Lista de tamanhos",
         [&] { otherEditor([](ProductData& d) {
                   // The other workstation sets the sizes to L while this editor ticks M, so sizes
                   // conflict and L stays.
                   d.sizes = {ProductSize{2, QStringLiteral("L")}};
               }); },
         [](Teditprodutos& ed) { child<QPushButton>(&ed, "seltamanhos")->click(); },
         {[](QWidget* w) {
             child<QListWidget>(w, "lista")->item(1)->setCheckState(Qt::Checked); // M
             child<QPushButton>(w, "ok")->click();
         }},
         refused.arg(QStringLiteral("\"Tamanhos\"")),
         [](const ProductData& d) {
             ASSERT_EQ(d.sizes.size(), 1);
             EXPECT_EQ(d.sizes[0].tamanho, 2);
         }},
        {"Características do produto, colours elsewhere",
         [&] {
             // Characteristics conflict with the one added in the editor; colours, changed only
             // elsewhere, stay as the other workstation left them.
             otherEditor([](ProductData& d) {
                 d.colours = {2};
                 d.characteristics = {{2, QStringLiteral("Cera"), 0}};
             });
         },
         [](Teditprodutos& ed) { child<QPushButton>(&ed, "btadicionar")->click(); },
         {[](QWidget* w) {
             child<QLineEdit>(w, "valstr")->setText(QStringLiteral("Pinho"));
             child<QPushButton>(w, "ok")->click();
         }},
         refused.arg(QStringLiteral("\"Características\"")),
         [](const ProductData& d) {
             EXPECT_EQ(d.colours, QList<int>{2});
             ASSERT_EQ(d.characteristics.size(), 1);
             EXPECT_EQ(d.characteristics[0].valstr, QStringLiteral("Cera"));
         }},
        {"colours and characteristics elsewhere, a price typed",
         [&] {
             // Only the price is typed here, so the changes made elsewhere do not conflict and are
             // kept.
             otherEditor([](ProductData& d) {
                 d.colours = {2};
                 d.characteristics = {{2, QStringLiteral("Cera"), 0}};
             });
         },
         [](Teditprodutos& ed) { type(&ed, "precovenda", QStringLiteral("3,50")); },
         {},
         {},
         [](const ProductData& d) {
             EXPECT_EQ(d.rec.precovenda, *Money::parse(u"3.5"));
             EXPECT_EQ(d.colours, QList<int>{2});
             ASSERT_EQ(d.characteristics.size(), 1);
             EXPECT_EQ(d.characteristics[0].valstr, QStringLiteral("Cera"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        clearTables(
            {"produtos", "existencias", "produtos_cores", "produtos_tamanhos", "propext", "movstock", "acertostk"});
        ProductData d;
        d.rec.codigo = 80;
        d.rec.descricao = vela;
        d.rec.familia = 1;
        d.rec.iva = 22;
        d.rec.precovenda = Money::fromUnits(3);
        d.colours = {1};
        ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{}), ProductSaveResult::Saved);

        Teditprodutos ed(nullptr, 80);
        ed.show();
        // Runs after the editor loaded product 80, so the editor works from data that is now
        // stale.
        c.elsewhere();
        ModalSteps steps(c.dialogs);
        c.change(ed);
        ASSERT_TRUE(steps.done());
        m_ui.clear();
        child<QPushButton>(&ed, "confirmar")->click();

        EXPECT_EQ(m_ui.texts().join(u'|'), c.message);
        // A refused save leaves the editor open, and a successful one closes it.
        EXPECT_EQ(ed.isVisible(), !c.message.isEmpty());
        EXPECT_EQ(ed.recordSaved(), c.message.isEmpty());
        c.check(*ProductStore::load(db(), 80));
    }
}

// Saves each page of the editor as a picture when TAVIX_SHOTS names a folder, for looking at the layout.
TEST_F(ProductEditor, PagesRender)
{
    TAVIX_REQUIRE_DB();
    Teditprodutos ed(nullptr, 0);
    ed.show();
    auto* pages = child<QTabWidget>(&ed, "pcontrol");
    type(&ed, "descricao", QStringLiteral("Caneta de gel azul"));
    type(&ed, "codbarras", QStringLiteral("5600000000427"));
    // With no folder named, nothing is written, but every page is still grabbed and checked.
    const QString folder = qEnvironmentVariable("TAVIX_SHOTS");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Waits for the window to settle so the page is laid out before it is grabbed.
        ASSERT_TRUE(windowSettled(&ed));
        const QImage shot = ed.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QStringLiteral("editprodutos-%1.png").arg(i)));
    }
}

} // namespace
