/*
 * Tests the small master-data dialogs: the edition editor, the family promotion dialog, the
 * characteristic definition and value dialogs, plus a check that each of several dialogs renders.
 * SetUp empties the tables involved and seeds two products in two families. It also pins the
 * global WorkDate to 2 April 2026, so dates that default to the working day can be compared;
 * TearDown restores the date. Messages are captured by ScriptedUi, and numbers appear with comma
 * decimals in the fields.
 */
#include "app/clock.h"
#include "app/dm.h"
#include "app/globals.h"
#include "masterdata/characteristics.h"
#include "masterdata/editions.h"
#include "masterdata/forms/editcar.h"
#include "masterdata/forms/editprodedicoes.h"
#include "masterdata/forms/editprop.h"
#include "masterdata/forms/promocoes.h"
#include "tests/support/scriptedui.h"
#include "tests/support/settled.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Looks up a child line edit by object name. It returns null when the dialog has no child of that
// name.
QLineEdit* edit(const QWidget* w, const char* name)
{
    return w->findChild<QLineEdit*>(QString::fromLatin1(name));
}

class SmallDialogs : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Each test starts with only the rows seeded here.
        clearTables({"produtos", "produtos_edicoes", "ExistenciasJR", "familias", "prop"});
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, familia, edicoes) VALUES "
                                 "(5, 'Jornal', 1.2, 1, 1), (6, 'Revista', 3, 2, 1)"));
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Imprensa'), (2, 'Outros')"));
        // WorkDate is global, so the old value is kept for TearDown to put back.
        m_work = run().WorkDate;
        run().WorkDate = QDate(2026, 4, 2);
    }
    void TearDown() override { run().WorkDate = m_work; }
    QDate m_work;
    ScriptedUi m_ui;
};

TEST_F(SmallDialogs, EditionEditorOffersTheNextNumberAndFillsDefaults)
{
    TAVIX_REQUIRE_DB();
    // Edition 0 opens the editor for adding. Product 5 has no stored editions, so 1 is offered as
    // the number, and the price 1.2 and the description are copied from the product row.
    Teditprodedicoes add(nullptr, 5, 0);
    EXPECT_EQ(edit(&add, "edicao")->text(), QStringLiteral("1"));
    EXPECT_EQ(edit(&add, "preco")->text(), QStringLiteral("1,20"));
    EXPECT_EQ(edit(&add, "descricao")->text(), QStringLiteral("Jornal"));
    // With the number cleared, confirming is refused with a message and nothing is saved.
    edit(&add, "edicao")->clear();
    add.confirmClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Falta introduzir o número da edição"));
    edit(&add, "edicao")->setText(QStringLiteral("1"));
    edit(&add, "emstock")->setText(QStringLiteral("10"));
    add.confirmClick();
    ASSERT_TRUE(add.recordSaved());
    // The creation date and both return dates were left untyped, so all three take the working
    // date.
    const QSqlRecord r =
        db().rows(QStringLiteral("SELECT criacao, iniciodevolucao, fimdevolucao FROM produtos_edicoes"))[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.value(i).toDate(), QDate(2026, 4, 2));

    // Opening edition 1 edits the stored row: the number can no longer change, and the stock typed
    // above is read back.
    Teditprodedicoes mod(nullptr, 5, 1);
    EXPECT_TRUE(edit(&mod, "edicao")->isReadOnly());
    EXPECT_EQ(edit(&mod, "emstock")->text(), QStringLiteral("10"));
    EXPECT_EQ(edit(&mod, "iniciodev")->text(), QStringLiteral("02/04/2026"));
    edit(&mod, "fimdev")->setText(QStringLiteral("30/04/2026"));
    mod.confirmClick();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT fimdevolucao FROM produtos_edicoes")).toDate(), QDate(2026, 4, 30));
    // With edition 1 stored, the next number offered for product 5 is 2.
    EXPECT_EQ(Editions::nextNumber(db(), 5), 2);
}

// The editor shows an edition as stored, decimals and all; passing through its fields and confirming changes
// nothing, a purchase price the till left unknown included. What is typed is written.
TEST_F(SmallDialogs, EditionEditorKeepsWhatIsStoredUntilItIsChanged)
{
    TAVIX_REQUIRE_DB();
    // Edition 3 carries four-decimal prices. Edition 4 has an unknown (NULL) purchase price, which
    // must stay NULL.
    db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                             "fimdevolucao, criacao) VALUES (5, 3, 2.1675, 1.3333, '2026-03-01', '2026-03-31', "
                             "'2026-02-27'), (5, 4, 2.5, NULL, '2026-04-01', '2026-04-01', '2026-04-01')"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (5, 2.5, 3), (5, 1, 4)"));
    // All the stored values are joined into one string, with NULL spelled out by COALESCE, so a
    // single comparison before and after catches a change to any of them, stock included.
    const QString stored = QStringLiteral("SELECT preco::text || ' ' || COALESCE(precocompra::text, 'NULL') || ' ' || "
                                          "criacao || ' ' || iniciodevolucao || ' ' || fimdevolucao || ' ' || "
                                          "(SELECT existencia FROM ExistenciasJR j WHERE j.codigo=e.codigo AND "
                                          "j.edicao=e.edicao) FROM produtos_edicoes e WHERE codigo=5 AND edicao=?");
    for (int edition : {3, 4}) {
        SCOPED_TRACE(edition);
        const std::string before = db().scalar(stored, {edition}).toString().toStdString();
        Teditprodedicoes editor(nullptr, 5, edition);
        editor.show();
        // The window must be active for setFocus to move focus, so that each field's focus-out
        // handling runs.
        QApplication::setActiveWindow(&editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        if (edition == 3) {
            EXPECT_EQ(edit(&editor, "preco")->text(), QStringLiteral("2,1675"));
            EXPECT_EQ(edit(&editor, "precocompra")->text(), QStringLiteral("1,3333"));
            EXPECT_EQ(edit(&editor, "emstock")->text(), QStringLiteral("2,5"));
        }
        // Through every field and out, as a user tabbing to "Confirmar" would.
        for (const char* f : {"preco", "precocompra", "criacao", "iniciodev", "fimdev", "emstock", "preco"}) {
            edit(&editor, f)->setFocus();
            QCoreApplication::processEvents();
        }
        editor.confirmClick();
        EXPECT_TRUE(editor.recordSaved());
        EXPECT_EQ(db().scalar(stored, {edition}).toString().toStdString(), before);
    }
    // Neither pass may have shown any message.
    EXPECT_TRUE(m_ui.texts().isEmpty());

    Teditprodedicoes editor(nullptr, 5, 3);
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QLineEdit* stock = edit(&editor, "emstock");
    stock->setFocus();
    stock->selectAll();
    // The user types a decimal point; after focus leaves, the value is reformatted with a comma,
    // and the purchase price is padded to two decimals.
    QTest::keyClicks(stock, QStringLiteral("3.25"));
    QLineEdit* price = edit(&editor, "precocompra");
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("1.5"));
    edit(&editor, "preco")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(stock->text(), QStringLiteral("3,25"));
    EXPECT_EQ(price->text(), QStringLiteral("1,50"));
    editor.confirmClick();
    // Only the two typed values change. The numeric columns come back as text with four decimals:
    // 1.5 reads as 1.5000 and 3.25 as 3.2500.
    EXPECT_EQ(db().scalar(stored, {3}).toString().toStdString(),
              "2.1675 1.5000 2026-02-27 2026-03-01 2026-03-31 3.2500");
    EXPECT_TRUE(m_ui.texts().isEmpty());
}

TEST_F(SmallDialogs, FamilyPromotionStaysOpenAfterApplying)
{
    TAVIX_REQUIRE_DB();
    Tpromocoes p(nullptr);
    auto* familia = p.findChild<QComboBox*>(QStringLiteral("familia"));
    // Index 0 is "Todas", an entry for all families; the seeded families follow it.
    EXPECT_EQ(familia->itemText(0), QStringLiteral("Todas"));
    familia->setCurrentIndex(1); // Imprensa
    p.findChild<QComboBox*>(QStringLiteral("promocao"))->setCurrentIndex(1);
    edit(&p, "inicioprom")->setText(QStringLiteral("01/04/2026"));
    // A start date without an end date is refused, and the dialog is not marked ok.
    p.confirmClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Falta definir o fim da promoção!"));
    EXPECT_FALSE(p.dialogOk());
    edit(&p, "fimprom")->setText(QStringLiteral("30/04/2026"));
    edit(&p, "percentprom")->setText(QStringLiteral("10"));
    p.confirmClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Promoção aplicada com sucesso!"));
    EXPECT_TRUE(p.dialogOk());
    // Only product 5 is in family 1, so exactly one product is marked; the dialog stays open
    // afterwards.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE promocao=1")).toInt(), 1);
}

// The placeholder family holds no real product: it is not offered.
TEST_F(SmallDialogs, FamilyPromotionOffersOnlyRealFamilies)
{
    TAVIX_REQUIRE_DB();
    // Family 0 is the placeholder that the dialog must leave out of its list.
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #')"));
    Tpromocoes p(nullptr);
    auto* familia = p.findChild<QComboBox*>(QStringLiteral("familia"));
    QStringList offered;
    for (int i = 0; i < familia->count(); ++i)
        offered << familia->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Todas"), QStringLiteral("Imprensa"), QStringLiteral("Outros")}));
}

TEST_F(SmallDialogs, CharacteristicDefinitionAndColourValue)
{
    TAVIX_REQUIRE_DB();
    // Code 0 creates a new characteristic, and the first one saved receives code 1.
    Teditprop def(nullptr, 0);
    edit(&def, "descricao")->setText(QStringLiteral("Cor do papel"));
    edit(&def, "etiqueta")->setText(QStringLiteral("Cor"));
    EXPECT_FALSE(edit(&def, "digitos")->isVisibleTo(&def)); // colour: no length
    def.confirmClick();
    ASSERT_TRUE(def.recordSaved());
    EXPECT_EQ(def.currentCode(), 1);

    // The value dialog starts on "Preto". Clicking colour button 12 gives "Azul", and its value
    // pairs the characteristic's code 1 with that name and 12.
    Teditcar value(nullptr, {}, {});
    EXPECT_EQ(edit(&value, "valstr")->text(), QStringLiteral("Preto")); // a colour always has a value
    value.findChild<QPushButton*>(QStringLiteral("cor12"))->click();
    value.okClick();
    EXPECT_EQ(value.values(), (QList<ProductCharacteristic>{{1, QStringLiteral("Azul"), 12}}));
    // The values chosen above are passed in as already present, so adding the same characteristic
    // again is refused.
    Teditcar again(nullptr, value.values(), {});
    again.okClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Esta característica já se encontra definida"));
}

} // namespace

#include "masterdata/forms/listatamanhos.h"
#include "masterdata/forms/procprodutos.h"

#include <QDir>

namespace {

// Each dialog draws; saved as pictures when TAVIX_SHOTS names a folder, for looking at the layout.
TEST_F(SmallDialogs, DialogsRender)
{
    TAVIX_REQUIRE_DB();
    const QString folder = qEnvironmentVariable("TAVIX_SHOTS");
    // Each dialog must be shown, settle and grab to a non-null image. The PNG is written only when
    // the folder variable is set.
    const auto shoot = [&](QWidget* w, const char* name) {
        w->show();
        ASSERT_TRUE(windowSettled(w)) << name;
        const QImage shot = w->grab().toImage();
        EXPECT_FALSE(shot.isNull()) << name;
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    Teditprodedicoes ed(nullptr, 5, 0);
    shoot(&ed, "editprodedicoes");
    Tpromocoes promo(nullptr);
    shoot(&promo, "promocoes");
    Teditprop prop(nullptr, 0);
    prop.findChild<QComboBox*>(QStringLiteral("tipo"))->setCurrentIndex(1);
    shoot(&prop, "editprop");
    // A characteristic is stored before the value dialog opens, so the dialog has one to offer.
    Characteristics::save(db(), {0, QStringLiteral("Cor"), 0, {}, QStringLiteral("Cor")}, true);
    Teditcar car(nullptr, {}, {});
    shoot(&car, "editcar");
    Tlistatamanhos sizes(nullptr, {});
    shoot(&sizes, "listatamanhos");
    Tsrxprod srx(nullptr);
    shoot(&srx, "srxprod");
    Tprocprodutos proc(nullptr);
    shoot(&proc, "procprodutos");
}

} // namespace
