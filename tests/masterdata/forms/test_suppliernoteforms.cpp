/*
 * Tests the supplier note forms: the delivery note editor with its line editor, the return note
 * editor with its line editor, the return note list, printing and previewing through ReportOutput
 * handlers, and return-date validation. SetUp seeds two suppliers, each with one product that has
 * editions. It pins WorkDate to 29 December 2014, the Monday that opens ISO week 1 of 2015. The
 * line editors open modally, so each is driven by a ModalSteps callback that runs on the dialog as
 * it opens, and done() confirms that the callback ran.
 */
#include "app/controls/alignedit.h"
#include "app/controls/euroedit.h"
#include "app/controls/exbar.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/report/reportoutput.h"
#include "masterdata/editions.h"
#include "masterdata/forms/editgd.h"
#include "masterdata/forms/editgf.h"
#include "masterdata/forms/editprd.h"
#include "masterdata/forms/editpre.h"
#include "masterdata/forms/suppliernotelist.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Collects the text of column c, top to bottom. Every cell in the column must hold an item.
QStringList column(const QTableWidget* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, c)->text();
    return out;
}

class SupplierNoteForms : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"produtos", "produtos_edicoes", "ExistenciasJR", "existencias", "fornecedores", "guiasforn",
                     "guiasext", "guiasdev", "guiasdevext"});
        db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome) VALUES (3, 'Distribuidora Norte'), "
                                 "(4, 'Vasp Sul')"));
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, codbarras, fornecedor, precovenda, "
                                 "precocompra, edicoes) VALUES (7, 'Jornal Diário', '5601', 3, 1.2, 0.9, 1), "
                                 "(9, 'Banda Desenhada', '5603', 4, 5, 4, 1)"));
        m_work = run().WorkDate;
        // ISO week 1 of 2015 runs from 29 December 2014 to 4 January 2015, which gives the week
        // number and return period checked below.
        run().WorkDate = QDate(2014, 12, 29); // a Monday in week 1 of 2015
    }
    void TearDown() override { run().WorkDate = m_work; }

    // Reads the stock of one edition of a product, which is kept per edition in ExistenciasJR.
    static Money jr(int codigo, int edicao) { return Editions::stock(db(), codigo, edicao); }

    QDate m_work;
    ScriptedUi m_ui;
};

TEST_F(SupplierNoteForms, DeliveryNoteKeyedLineByLineAndSaved)
{
    TAVIX_REQUIRE_DB();
    TeditGF editor(nullptr);
    editor.show();
    EXPECT_EQ(editor.data->text(), QStringLiteral("29/12/2014"));
    // A line cannot be added before a supplier is chosen.
    editor.btaddClick();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Por favor seleccione o fornecedor")});
    editor.cliente->setText(QStringLiteral("3"));
    // The field holds "3" while the exit check receives "03". The check still succeeds, so the
    // leading zero is accepted, and the supplier's name is filled in.
    ASSERT_TRUE(editor.clienteExit(QStringLiteral("03")));
    EXPECT_EQ(editor.nome->text(), QStringLiteral("Distribuidora Norte"));

    m_ui.clear();
    editor.activateWindow();
    editor.lista->setFocus();
    // The callback runs on the line editor that the Insert key below opens.
    ModalSteps adding({[&](QWidget* w) {
        auto* pre = qobject_cast<TeditPRE*>(w);
        ASSERT_NE(pre, nullptr);
        // Barcode 5603 belongs to product 9 of supplier 4, so it is refused; the message is
        // checked after the dialog closes.
        EXPECT_FALSE(pre->codbarrasExit(QStringLiteral("5603"))); // another supplier's product
        pre->codbarras->setText(QStringLiteral("5601"));
        ASSERT_TRUE(pre->codbarrasExit(QStringLiteral("5601")));
        // Product 7 has no stored editions yet, so edition 1 is offered, with the product's sale
        // price.
        EXPECT_EQ(pre->edicao->text(), QStringLiteral("1"));
        EXPECT_EQ(pre->preco->text(), QStringLiteral("1,20"));
        // The working date's ISO week, in its ISO year.
        EXPECT_EQ(pre->semana->text(), QStringLiteral("1"));
        EXPECT_EQ(pre->iniciodev->text(), QStringLiteral("29/12/2014"));
        // The return period ends on the Sunday of that week.
        EXPECT_EQ(pre->fimdev->text(), QStringLiteral("04/01/2015"));
        pre->qtd->setText(QStringLiteral("10"));
        pre->confirmar->click();
        // Confirming adds the line and clears the barcode for the next one.
        EXPECT_TRUE(pre->codbarras->text().isEmpty());
        EXPECT_EQ(pre->semana->text(), QStringLiteral("1")); // kept for the next line
        // Escape closes the line editor and returns control to the note.
        QTest::keyClick(pre, Qt::Key_Escape);
    }});
    QTest::keyClick(editor.lista, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Este produto não pertence ao fornecedor seleccionado!")});
    EXPECT_EQ(column(editor.lista, 4), QStringList{QStringLiteral("10")});

    // Modifying with the barcode unchanged keeps the quantity typed.
    ModalSteps modifying({[&](QWidget* w) {
        auto* pre = qobject_cast<TeditPRE*>(w);
        ASSERT_NE(pre, nullptr);
        pre->qtd->setText(QStringLiteral("8"));
        // Running the barcode exit again with the same barcode must not reload the defaults over
        // the quantity just typed.
        pre->codbarrasExit(pre->codbarras->text());
        EXPECT_EQ(pre->qtd->text(), QStringLiteral("8"));
        pre->confirmar->click();
    }});
    editor.btmodClick();
    ASSERT_TRUE(modifying.done());
    EXPECT_EQ(column(editor.lista, 4), QStringList{QStringLiteral("8")});

    m_ui.clear();
    editor.btokClick();
    // Without the supplier's issue date the note is refused and not saved.
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Falta introduzir a data de emissão do fornecedor!")});
    EXPECT_FALSE(editor.DocumentSaved);
    editor.dataguia->setText(QStringLiteral("28/12/2014"));
    editor.btokClick();
    EXPECT_TRUE(editor.DocumentSaved);
    // The first note gets number 1. Edition 1's stock equals the final quantity, 8, and the
    // edition row keeps the return end date from the line.
    EXPECT_EQ(editor.CurrentCode, 1);
    EXPECT_EQ(jr(7, 1), Money::fromUnits(8));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT fimdevolucao FROM produtos_edicoes WHERE codigo=7")).toDate(),
              QDate(2015, 1, 4));
}

TEST_F(SupplierNoteForms, ReturnNoteFillsTheWeekAndSaves)
{
    TAVIX_REQUIRE_DB();
    // Editions 4 and 5 of product 7 have return periods in ISO weeks 1 and 2, with stocks 5 and
    // 2.5.
    db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, iniciodevolucao, fimdevolucao) VALUES "
                             "(7, 4, '2014-12-29', '2015-01-04'), (7, 5, '2015-01-05', '2015-01-11')"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (7, 4, 5), (7, 5, 2.5)"));
    TeditGD editor(nullptr);
    editor.show();
    editor.cliente->setText(QStringLiteral("3"));
    editor.clienteExit(QStringLiteral("3"));
    // Fetching returns needs a week first.
    editor.getdevClick();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Por favor seleccione a semana de devolução!")});
    // A day picked on the calendar gives its ISO week, in that day's year.
    editor.pickWeek(QDate(2014, 12, 31));
    EXPECT_EQ(editor.semana->text(), QStringLiteral("1"));
    editor.getdevClick();
    // Only edition 4 has its return period in week 1, and its stock of 5 is offered for return.
    EXPECT_EQ(column(editor.lista, 2), QStringList{QStringLiteral("4")});
    EXPECT_EQ(column(editor.lista, 5), QStringList{QStringLiteral("5")});

    // The line editor shows the last edition's whole stock.
    ModalSteps adding({[&](QWidget* w) {
        auto* prd = qobject_cast<TeditPRD*>(w);
        ASSERT_NE(prd, nullptr);
        prd->codbarras->setText(QStringLiteral("5601"));
        prd->codbarrasExit(QStringLiteral("5601"));
        EXPECT_EQ(prd->edicao->text(), QStringLiteral("5"));
        // A stock of 2.5 shows here as 2, and the amount to return defaults to that.
        EXPECT_EQ(prd->qtd->text(), QStringLiteral("2"));
        EXPECT_EQ(prd->devolver->text(), QStringLiteral("2"));
        prd->devolver->setText(QStringLiteral("1"));
        prd->confirmar->click();
        QTest::keyClick(prd, Qt::Key_Escape);
    }});
    editor.btaddClick();
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(column(editor.lista, 5), (QStringList{QStringLiteral("5"), QStringLiteral("1")}));

    m_ui.clear();
    editor.dataguia->setText(QStringLiteral("02/01/2015"));
    editor.btokClick();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Falta introduzir número de documento do fornecedor!")});
    editor.numforn->setText(QStringLiteral("D-9"));
    editor.btokClick();
    ASSERT_TRUE(editor.DocumentSaved);
    // Saving subtracts each returned amount from its edition: edition 4 goes from 5 to 0, and
    // edition 5 from 2.5 to 1.5, which is 150 cents.
    EXPECT_EQ(jr(7, 4), Money());
    EXPECT_EQ(jr(7, 5), Money::fromCents(150));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT semana FROM guiasdev")).toInt(), 1);
}

TEST_F(SupplierNoteForms, ListsShowDeleteAndKeepTheirPlace)
{
    TAVIX_REQUIRE_DB();
    // Three return notes, with note 2 from supplier 4 and weeks 51 to 53.
    for (int n = 1; n <= 3; ++n)
        db().exec(QStringLiteral("INSERT INTO guiasdev (numero, data, fornecedor, nomeforn, numforn, semana) VALUES "
                                 "(?, '2014-12-20', ?, 'Distribuidora Norte', ?, ?)"),
                  {n, n == 2 ? 4 : 3, QStringLiteral("D-%1").arg(n), 50 + n});
    // Note 3 returned 3 of edition 4, whose stock is now 0; deleting the note must restore the 3.
    db().exec(QStringLiteral("INSERT INTO guiasdevext (numero, id, codigo, edicao, qtd, devolver) VALUES "
                             "(3, 1, 7, 4, 5, 3)"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (7, 4, 0)"));
    auto* list = new Tguiasdev;
    list->datainicio->setText(QStringLiteral("01/12/2014"));
    list->show();
    EXPECT_EQ(column(list->lista, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(list->lista, 4), (QStringList{"51", "52", "53"}));
    // The list opens with the last note selected.
    EXPECT_EQ(list->currentNumber(), 3);
    // TAVIX_SCREENSHOTS=folder saves how the list looks.
    if (const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !shots.isEmpty())
        list->grab().save(shots + QStringLiteral("/Tguiasdev.png"));

    // Filtering by supplier name leaves only note 2.
    list->fnome->setCurrentIndex(list->fnome->findText(QStringLiteral("Vasp Sul")));
    list->btlistClick();
    EXPECT_EQ(column(list->lista, 0), QStringList{"2"});
    list->fnome->setCurrentIndex(0);
    // A start date after the end date is refused.
    list->datainicio->setText(QStringLiteral("31/12/2014"));
    list->btlistClick();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("A data final não pode ser inferior à data inicial!")});
    EXPECT_EQ(column(list->lista, 0), QStringList{"2"}); // the list stays as it was
    list->datainicio->setText(QStringLiteral("01/12/2014"));
    list->btlistClick();

    // Deleting the last row gives its returns back and selects the new last row.
    EXPECT_EQ(list->currentNumber(), 2); // listing again keeps the note selected
    list->lista->setCurrentCell(2, 0);
    // Delete in a date field edits the date; only in the grid does it remove the note.
    list->datainicio->setFocus();
    list->datainicio->setCursorPosition(0);
    // With the cursor at the start, Delete removes the leading "0" from the date, and the grid is
    // left alone.
    QTest::keyClick(list->datainicio, Qt::Key_Delete);
    EXPECT_EQ(list->datainicio->text(), QStringLiteral("1/12/2014"));
    EXPECT_EQ(list->lista->rowCount(), 3);
    list->datainicio->setText(QStringLiteral("01/12/2014"));
    list->lista->setFocus();
    // The confirmation question for the delete is answered Ok in advance.
    m_ui.answer(Ui::Answer::Ok);
    QTest::keyClick(list->lista, Qt::Key_Delete);
    EXPECT_EQ(column(list->lista, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(list->currentNumber(), 2);
    // Deleting note 3 puts its 3 returned units back: edition 4's stock goes from 0 to 3.
    EXPECT_EQ(jr(7, 4), Money::fromUnits(3));
    list->close();
}

TEST_F(SupplierNoteForms, PrintingComesAfterTheSaveAndViewPreviewsTheSavedNote)
{
    TAVIX_REQUIRE_DB();
    QStringList printed, previewed;
    // The print handler records the text and reports failure. The previous handlers are kept so
    // they can be put back at the end.
    const auto oldPrint = ReportOutput::setPrintHandler([&](const ReportDocument& doc, const QString&) {
        printed << doc.allText();
        return false; // the printer fails
    });
    const auto oldPreview =
        ReportOutput::setPreviewHandler([&](const ReportDocument& doc) { previewed << doc.allText(); });
    {
        // The editor goes out of scope before the printed text is checked.
        TeditGD editor(nullptr);
        editor.cliente->setText(QStringLiteral("3"));
        editor.clienteExit(QStringLiteral("3"));
        editor.numforn->setText(QStringLiteral("D-9"));
        editor.dataguia->setText(QStringLiteral("02/01/2015"));
        editor.semana->setText(QStringLiteral("1"));
        // Printing saves the note first, so the note stays saved even though the print fails and a
        // message reports it.
        editor.btprintClick();
        EXPECT_TRUE(editor.DocumentSaved);
    }
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Guia de Devolução de Produtos com Edições")));
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não foi possível imprimir a devolução.")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT numforn FROM guiasdev")).toString(), QStringLiteral("D-9"));

    auto* list = new Tguiasdev;
    list->datainicio->setText(QStringLiteral("01/12/2014"));
    list->show();
    // Clicking the bar's view item previews the selected note, which is the one just saved, with
    // "D-9".
    list->bar->click(list->bar->findItem(QStringLiteral("Visualizar o Documento")));
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("D-9")));
    list->close();
    ReportOutput::setPrintHandler(oldPrint);
    ReportOutput::setPreviewHandler(oldPreview);
}

TEST_F(SupplierNoteForms, ReturnPeriodTakesDatesAsTheProgramReadsThem)
{
    TAVIX_REQUIRE_DB();
    TeditPRE editor(nullptr, 3, nullptr);
    const struct
    {
        const char* typed;
        const char* shown; // nullptr: refused
    } cases[] = {{"5-1-15", "05/01/2015"}, {" 11/1/2015 ", "11/01/2015"}, {"31/02/2015", nullptr}, {"", ""}};
    for (const auto& c : cases) {
        m_ui.clear();
        editor.fimdev->setText(QString::fromLatin1(c.typed));
        // validate() accepts exactly the cases that have an expected display; an accepted date is
        // rewritten as dd/MM/yyyy.
        EXPECT_EQ(editor.fimdev->validate(), c.shown != nullptr) << c.typed;
        if (c.shown)
            EXPECT_EQ(editor.fimdev->text(), QString::fromLatin1(c.shown)) << c.typed;
        else
            EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Data incorrecta!")}) << c.typed;
    }
}

} // namespace
