/*
 * Tests the two product search dialogs against a database that SetUp empties and reseeds with
 * three products. Tsrxprod searches by pattern, lists the matches in the "lista" grid and reports
 * the chosen code through searchCode(). Tprocprodutosedicoes searches by word among products with
 * editions and answers through currentCode(). Messages the dialogs show are collected by the
 * ScriptedUi member, and the tests check them through texts().
 */
#include "app/globals.h"
#include "masterdata/forms/procprodutos.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SearchDialogs : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture has skipped, the seeding below is not attempted.
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM produtos"));
        db().exec(QStringLiteral("DELETE FROM srxprod"));
        // Two descriptions contain "Pão", so a pattern can have two matches. Their references B
        // and A reverse their order when sorted by reference. Only codes 4 and 5 have edicoes=1,
        // so the editions search can reach only "Pão Caseiro" among the bread rows.
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, referencia, codbarras, edicoes) VALUES "
                                 "(3, 'Pão de Água', 'B', '', 0), (4, 'Pão Caseiro', 'A', '', 1), "
                                 "(5, 'Jornal', 'C', '', 1)"));
        run().SessionId = 9;
    }
    // The result grid is found by its object name; this gives null if the dialog has no child of
    // that name.
    static QTableWidget* grid(const QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("lista")); }
    ScriptedUi m_ui;
};

TEST_F(SearchDialogs, AccentSearchChoosesASingleMatchAndKeepsTheRowAcrossOrders)
{
    TAVIX_REQUIRE_DB();
    Tsrxprod s(nullptr);
    s.show();
    s.find();
    // An empty pattern shows a message instead of searching.
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Por favor introduza o padrão a procurar!"));
    // The spaces, the lower case and the missing accent must all be ignored for " pao " to match
    // both "Pão" rows.
    s.findChild<QLineEdit*>(QStringLiteral("fstr"))->setText(QStringLiteral(" pao "));
    s.find();
    ASSERT_EQ(grid(&s)->rowCount(), 2);
    // With two matches nothing is chosen until the user selects a row.
    EXPECT_FALSE(s.searchOk());
    grid(&s)->selectRow(1); // "Pão de Água", code 3
    auto* order = s.findChild<QComboBox*>(QStringLiteral("ordem"));
    order->setCurrentIndex(2); // Referência: A (4) then B (3)
    s.orderChange();
    // The selection follows the product rather than the row number: code 4 now comes first, and
    // code 3 stays current at row 1.
    EXPECT_EQ(grid(&s)->item(0, 1)->text(), QStringLiteral("4"));
    EXPECT_EQ(grid(&s)->currentRow(), 1);
    s.select();
    EXPECT_TRUE(s.searchOk());
    EXPECT_EQ(s.searchCode(), 3);

    // A lone match, typed here in a different case, is chosen at once and the dialog closes
    // itself.
    Tsrxprod one(nullptr);
    one.show();
    one.findChild<QLineEdit*>(QStringLiteral("fstr"))->setText(QStringLiteral("JORNAL"));
    one.find();
    EXPECT_TRUE(one.searchOk());
    EXPECT_EQ(one.searchCode(), 5);
    EXPECT_FALSE(one.isVisible());
}

TEST_F(SearchDialogs, WordSearchOfEditionsAnswersTheChosenCode)
{
    TAVIX_REQUIRE_DB();
    Tprocprodutosedicoes p(nullptr);
    p.show();
    auto* select = p.findChild<QPushButton*>(QStringLiteral("seleccionar"));
    // The select button stays disabled until a search has filled the grid.
    EXPECT_FALSE(select->isEnabled());
    p.findChild<QLineEdit*>(QStringLiteral("palavra"))->setText(QStringLiteral("Pão"));
    p.search();
    ASSERT_EQ(grid(&p)->rowCount(), 1);
    EXPECT_TRUE(select->isEnabled());
    // Return in the grid chooses the current row, which is the only match, code 4.
    QTest::keyClick(grid(&p), Qt::Key_Return);
    EXPECT_EQ(p.currentCode(), 4);
}

} // namespace
