/*
 * Tests the family, sub-family and colour list windows against a test database. Each test empties
 * the three tables and seeds only families 0 and 1. It then opens a list and drives the modal
 * editor that a key opens through ModalSteps callbacks. Finally it checks the grid, the messages
 * captured by ScriptedUi and the rows written.
 */
#include "app/controls/exbar.h"
#include "app/forms/formregistry.h"
#include "masterdata/forms/familias.h"
#include "masterdata/forms/frmcores.h"
#include "masterdata/forms/installforms.h"
#include "masterdata/forms/subfamilias.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class CodeTableForms : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every test starts from these tables empty, so new codes and row counts are predictable:
        // after the insert below, 0 and 1 are the only family codes.
        for (const char* t : {"familias", "subfamilias", "cores"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        db().exec("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (1, 'Águas')");
    }
    // Collects the text of column c for every row, top to bottom; every cell of that column is
    // expected to hold an item.
    static QStringList column(QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, c)->text();
        return out;
    }
    // One call is one attempted save: the text goes straight into "descricao" with no key events,
    // then "confirmar" is pressed.
    static void type(QWidget* editor, const char* text)
    {
        auto* d = editor->findChild<QLineEdit*>("descricao");
        d->setText(QString::fromUtf8(text));
        editor->findChild<QPushButton*>("confirmar")->click();
    }
    // Records the texts of the messages shown and gives the answer set with answer() to questions;
    // clear() empties the record between steps.
    ScriptedUi m_ui;
};

TEST_F(CodeTableForms, FamiliesAddStaysOpenWithTheNextCodeThenModifyAndRemove)
{
    db().exec("UPDATE familias SET descricao='Vinhos' WHERE codigo=1");
    InstallMasterdataForms();
    QDialog* form = formFactory("Tfamilias")(nullptr);
    auto* list = qobject_cast<Tfamilias*>(form);
    ASSERT_NE(list, nullptr);
    list->show();
    auto* grid = list->lista;
    EXPECT_EQ(column(grid, 1), QStringList({"Vinhos"})); // the placeholder row is hidden

    QStringList codesSeen;
    QStringList listBehind;
    // The editor stays open after each save and shows the next free code. With families 0 and 1 it
    // opens on 2. The empty description is refused and the code stays 2. "Pastelaria" is written
    // as 2 and the editor moves to 3. "Bebidas" is written as 3 and the editor shows 4.
    ModalSteps adding({[&](QWidget* editor) {
        auto* codigo = editor->findChild<QLineEdit*>("codigo");
        EXPECT_TRUE(codigo->isReadOnly());
        codesSeen << codigo->text();
        type(editor, ""); // refused: nothing written
        type(editor, "Pastelaria");
        codesSeen << codigo->text();
        // Taken while the editor is still open, so the check below shows the list already
        // refreshed after the first save.
        listBehind = column(grid, 1);
        type(editor, "Bebidas");
        codesSeen << codigo->text();
        QTest::keyClick(editor, Qt::Key_Escape);
    }});
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(codesSeen, QStringList({"2", "3", "4"}));
    EXPECT_EQ(m_ui.texts(), QStringList({"Tem de inserir uma descrição para a família."}));
    EXPECT_EQ(listBehind, QStringList({"Pastelaria", "Vinhos"}));
    EXPECT_EQ(column(grid, 1), QStringList({"Bebidas", "Pastelaria", "Vinhos"}));
    // Escape closed the editor after two saves, and the list selects code 3, not the unused 4 the
    // editor was showing.
    EXPECT_EQ(list->currentCode(), 3); // the last one written

    // Enter modifies the selected row under its own code; the list locates it again.
    ModalSteps modifying({[&](QWidget* editor) {
        EXPECT_EQ(editor->findChild<QLineEdit*>("codigo")->text(), "3");
        type(editor, "Refrigerantes");
    }});
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(modifying.done());
    EXPECT_EQ(list->currentCode(), 3);
    EXPECT_EQ(db().scalar("SELECT descricao FROM familias WHERE codigo=3").toString(), "Refrigerantes");

    // The side bar sorts; Delete asks and removes; a family with sub-families stays.
    list->bar->click(list->bar->findItem("Código"));
    // Sorted by code, the rows read 1, 2, 3; code 0 stays hidden.
    EXPECT_EQ(column(grid, 0), QStringList({"1", "2", "3"}));
    m_ui.clear();
    // Answering Cancel to the confirmation leaves the row in place; answering Ok next removes the
    // current row, code 3.
    m_ui.answer(Ui::Answer::Cancel);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rowCount(), 3);
    m_ui.answer(Ui::Answer::Ok);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(column(grid, 0), QStringList({"1", "2"}));
    // Family 1 now has a sub-family, so removing row 0 (code 1) is refused with a message and both
    // rows stay.
    db().exec("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'Sem Gás', 1)");
    grid->setCurrentCell(0, 0);
    m_ui.clear();
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(m_ui.texts(), QStringList({"Atenção, esta família não pode ser removida porque existem "
                                         "subfamílias a utilizarem esta família."}));
    EXPECT_EQ(grid->rowCount(), 2);
    list->close();
}

TEST_F(CodeTableForms, NewSubfamilyStartsInTheFilteredFamilyAndANewColourIsWhite)
{
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (2, 'Bolos')");
    db().exec("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'Sem Gás', 1), (2, 'Secos', 2)");
    Tsubfamilias list;
    list.show();
    EXPECT_EQ(column(list.lista, 1), QStringList({"Secos", "Sem Gás"}));
    // Choosing "Águas" in the filter combo narrows the grid to family 1's sub-family.
    list.familia->setCurrentIndex(list.familia->findText("Águas"));
    EXPECT_EQ(column(list.lista, 1), QStringList({"Sem Gás"}));
    ModalSteps adding({[&](QWidget* editor) {
        EXPECT_EQ(editor->findChild<QComboBox*>("familia")->currentText(), "Águas");
        type(editor, "Com Gás");
        QTest::keyClick(editor, Qt::Key_Escape);
    }});
    QTest::keyClick(list.lista, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    // The editor opened with the filtered family, so the new sub-family is stored under family 1
    // without the user choosing it.
    EXPECT_EQ(db().scalar("SELECT familia FROM subfamilias WHERE descricao='Com Gás'").toInt(), 1);

    Tfrmcores colours;
    colours.show();
    ModalSteps colour({[&](QWidget* editor) {
        EXPECT_EQ(editor->findChild<QLabel*>("valor")->text(), "0x00FFFFFF");
        type(editor, "Amarelo");
    }});
    QTest::keyClick(colours.lista, Qt::Key_Insert);
    ASSERT_TRUE(colour.done());
    // The label's text and the stored value agree: a new colour is written as 0xFFFFFF.
    EXPECT_EQ(db().scalar("SELECT cor FROM cores WHERE descricao='Amarelo'").toInt(), 0xFFFFFF);
}

} // namespace
