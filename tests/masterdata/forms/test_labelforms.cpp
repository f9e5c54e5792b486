/*
 * Drives the two label forms through their widgets against a seeded database, with printing
 * captured. The fixture empties the product, stock and label tables, sets the configured title and
 * adds three products. It also swaps the report print handler so every document sent to print is
 * appended to m_jobs; TearDown restores the previous handler. The direct-entry dialog is checked
 * for its focus-out lookups, its add and remove buttons, and the stock and label roll that OK
 * produces. The service-sheet list is checked through its modal editor, scripted with ModalSteps,
 * for adding, refusing a duplicate, modifying and deleting.
 */
#include "app/controls/euroedit.h"
#include "app/forms/formregistry.h"
#include "app/globals.h"
#include "app/report/reportoutput.h"
#include "app/settings.h"
#include "masterdata/forms/folhaservicos.h"
#include "masterdata/forms/insertprod.h"
#include "masterdata/forms/installforms.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

// Sends a synthetic focus-out so the form runs the checks it makes when the user tabs away,
// without moving real focus between widgets.
void leave(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// The button must exist under that object name, because the findChild result is used without a
// check.
void click(QWidget* form, const char* name)
{
    form->findChild<QPushButton*>(QLatin1String(name))->click();
}

class LabelForms : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped database test returns here, so no table is touched and the print handler is
        // not swapped.
        if (IsSkipped())
            return;
        // Emptying these tables first means the row counts and the stock read later depend only on
        // what each test adds.
        for (const char* t : {"produtos", "existencias", "insertprod", "etiquetas", "folhaservicos"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The title the owner typed in the configuration.
        db().exec(QStringLiteral("UPDATE configuracao SET texto = 'Mercearia do Rui'"));
        // Product 51 has an empty barcode. The prices feed the formatted fields checked below: 2
        // is shown as '2,00' and 7.5 as '7,50 €'.
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, codbarras) VALUES "
                                 "(9, 'Nove', 2, '5601234567892'), (50, 'Lavagem', 7.5, '4006381333931'), "
                                 "(51, 'Engomar', 3, '')"));
        run().SessionId = 77;
        // The handler reports success for every job, so the report code treats each print as done.
        // The handler it replaced is kept in m_old for TearDown.
        m_old = ReportOutput::setPrintHandler([this](const ReportDocument& d, const QString&) {
            m_jobs << d;
            return true;
        });
    }
    void TearDown() override
    {
        ReportOutput::setPrintHandler(m_old);
        // Resets the label type the first test sets to 3, so that value does not carry into later
        // tests.
        settings().LabelType = 0;
    }

    ScriptedUi m_ui;
    QList<ReportDocument> m_jobs;
    ReportOutput::PrintHandler m_old;
};

TEST_F(LabelForms, DirectEntryChecksAddsRemovesAndConfirms)
{
    TAVIX_REQUIRE_DB();
    settings().LabelType = 3;
    InstallMasterdataForms();
    Tinsertprod d;
    d.show();
    QApplication::processEvents();

    d.codigo->setText(QStringLiteral("999"));
    leave(d.codigo);
    // An unknown code produces exactly one message when the field is left.
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Código desconhecido!")});
    QTest::keyClicks(d.codigo, QStringLiteral("x"));
    d.codigo->setText(QStringLiteral("9"));
    leave(d.codigo);
    // A known code fills the description and price from produtos, with a decimal comma, and both
    // counts default to 1.
    EXPECT_EQ(d.descricao->text(), QStringLiteral("Nove"));
    EXPECT_EQ(d.pvp->text(), QStringLiteral("2,00"));
    EXPECT_EQ(d.qtd->text(), QStringLiteral("1"));
    EXPECT_EQ(d.etiq->text(), QStringLiteral("1"));
    // Emptied counts become 0, an emptied start label 1.
    for (QLineEdit* e : {d.qtd, d.etiq, d.etiqini}) {
        e->clear();
        leave(e);
    }
    // Concatenated, a quantity of '0', a label count of '0' and a start label of '1' read '001'.
    EXPECT_EQ(d.qtd->text() + d.etiq->text() + d.etiqini->text(), QStringLiteral("001"));

    // Each click below empties one more field, so the messages show the order of the checks: code
    // before price, and price before the counts.
    m_ui.clear();
    click(&d, "btadd"); // neither labels nor quantity
    d.pvp->clear();
    click(&d, "btadd");
    d.codigo->clear();
    click(&d, "btadd");
    EXPECT_EQ(m_ui.texts(), (QStringList{QStringLiteral("Deve introduzir o nº de etiquetas ou a quantidade!"),
                                         QStringLiteral("Falta introduzir o preço de venda!"),
                                         QStringLiteral("Falta introduzir o código do produto!")}));
    // None of the refused clicks adds a row.
    EXPECT_EQ(d.lista->rowCount(), 0);

    // Two lines in, the first taken out again.
    for (const char* price : {"9,99", "3,10"}) {
        d.codigo->setText(QStringLiteral("9"));
        leave(d.codigo);
        d.pvp->setText(QString::fromLatin1(price));
        d.qtd->setText(QStringLiteral("4"));
        d.etiq->setText(QStringLiteral("2"));
        click(&d, "btadd");
    }
    EXPECT_EQ(d.codigo->text(), QString());
    EXPECT_EQ(d.descricao->text(), QStringLiteral("< Introduza o Código do Produto >"));
    ASSERT_EQ(d.lista->rowCount(), 2);
    // Column 3 of the second row shows the typed price with the euro sign.
    EXPECT_EQ(d.lista->item(1, 3)->text(), QStringLiteral("3,10 €"));
    d.lista->selectRow(0);
    // Removal asks for confirmation, so Ok is queued before the click and the scripted answer
    // accepts it.
    m_ui.answer(Ui::Answer::Ok);
    click(&d, "btrem");
    ASSERT_EQ(d.lista->rowCount(), 1);

    click(&d, "btok");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The stock table started empty, so 4 means only the remaining line was booked, not the
    // removed one.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = 9"))),
              Money::fromUnits(4));
    // The roll: one label a page, headed by the shop's title, with the new price.
    ASSERT_EQ(m_jobs.size(), 1);
    // The remaining line asked for 2 labels at one label a page, giving two pages. pageTexts(1) is
    // the second page, and its first text is the configured title.
    EXPECT_EQ(m_jobs[0].pageCount(), 2);
    EXPECT_EQ(m_jobs[0].pageTexts(1).value(0), QStringLiteral("Mercearia do Rui"));
    // The roll carries the typed price 3,10, not the stored price of 2.
    EXPECT_TRUE(m_jobs[0].allText().contains(QStringLiteral("3,10 €")));
}

TEST_F(LabelForms, DirectEntryRefusesAnEmptyList)
{
    TAVIX_REQUIRE_DB();
    Tinsertprod d;
    d.show();
    QApplication::processEvents();
    click(&d, "btok");
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não existem produtos introduzidos!")});
    // With no lines, OK only warns and the dialog stays open.
    EXPECT_TRUE(d.isVisible());
}

TEST_F(LabelForms, ServiceSheetAddModifyAndRemove)
{
    TAVIX_REQUIRE_DB();
    InstallMasterdataForms();
    // The list is built through the registry by class name and cast back, so its button slots can
    // be called directly.
    auto* list = qobject_cast<Tfolhaservicos*>(formFactory(QStringLiteral("Tfolhaservicos"))(nullptr));
    ASSERT_NE(list, nullptr);
    list->show();
    QApplication::processEvents();

    // Keys are sent one at a time, as the user would type them, before the focus-out triggers the
    // lookup.
    auto typeCode = [](QWidget* editor, const char* code) {
        auto* produto = editor->findChild<QLineEdit*>(QStringLiteral("produto"));
        produto->clear();
        QTest::keyClicks(produto, QString::fromLatin1(code)); // digit by digit
        leave(produto);
    };
    // The one function given here runs on the editor that btaddClick opens modally; done()
    // confirms that it ran.
    ModalSteps adding({[&](QWidget* editor) {
        auto* e = static_cast<Teditfolhaservicos*>(editor);
        // A new entry starts at a zero price. Code 50 then fills the description, barcode and
        // price (7.5 shown as '7,50 €') and ticks the show-price box.
        EXPECT_EQ(e->preco->text(), QStringLiteral("0,00 €"));
        typeCode(editor, "50");
        EXPECT_EQ(e->descricao->text(), QStringLiteral("Lavagem"));
        EXPECT_EQ(e->codbarras->text(), QStringLiteral("4006381333931"));
        EXPECT_EQ(e->preco->text(), QStringLiteral("7,50 €"));
        EXPECT_TRUE(e->mostrapreco->isChecked());
        // Position 3 is set here so the modify step can check that it is kept.
        e->pos->setValue(3);
        e->confirmar->click();
    }});
    list->btaddClick();
    EXPECT_TRUE(adding.done());
    ASSERT_EQ(list->lista->rowCount(), 1);
    EXPECT_EQ(list->lista->item(0, 0)->text(), QStringLiteral("Lavagem"));

    // Once on the sheet: refused, cleared, the editor stays open.
    bool stayedOpen = false;
    // After the duplicate is refused, the fields are cleared but the editor is still visible, so
    // the step closes it with sair.
    ModalSteps again({[&](QWidget* editor) {
        auto* e = static_cast<Teditfolhaservicos*>(editor);
        typeCode(editor, "50");
        e->confirmar->click();
        stayedOpen = e->isVisible();
        EXPECT_EQ(e->descricao->text(), QString());
        EXPECT_FALSE(e->mostrapreco->isChecked());
        e->sair->click();
    }});
    list->btaddClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(m_ui.saw(QStringLiteral("O produto já se encontra na folha de serviços.")));

    // Modifying: the code and the search are locked, the position is kept, the barcode is not written.
    ModalSteps modifying({[&](QWidget* editor) {
        auto* e = static_cast<Teditfolhaservicos*>(editor);
        EXPECT_TRUE(e->codigo->isReadOnly());
        EXPECT_FALSE(e->procurar->isEnabled());
        EXPECT_EQ(e->pos->value(), 3);
        e->descricao->setText(QStringLiteral("Lavagem a seco"));
        e->codbarras->setText(QStringLiteral("999"));
        e->mostrapreco->setChecked(false);
        e->confirmar->click();
    }});
    list->btmodClick();
    const QSqlRecord row = db().rows(QStringLiteral("SELECT descricao, codbarras, mostrapreco, posicao FROM "
                                                    "folhaservicos WHERE codigo = 50"))
                               .value(0);
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Lavagem a seco"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("4006381333931"));
    EXPECT_EQ(row.value(2).toInt(), 0);
    EXPECT_EQ(row.value(3).toInt(), 3);

    m_ui.clear();
    // Cancel is queued first. The delete question defaults to Cancel and, when cancelled, keeps
    // the row; the second delete, answered with Ok, removes it.
    m_ui.answer(Ui::Answer::Cancel);
    list->btdelClick();
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_TRUE(m_ui.shown()[0].cancelIsDefault);
    EXPECT_EQ(list->lista->rowCount(), 1);
    m_ui.answer(Ui::Answer::Ok);
    list->btdelClick();
    EXPECT_EQ(list->lista->rowCount(), 0);
    list->close();
}

} // namespace
