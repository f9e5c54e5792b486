/*
 * Checks the till's picker dialogs that read their choices from the database: second quantity with
 * unit, colour and size, the three sale prices, vehicle plates and the employee a sale is credited
 * to. Each test seeds the tables it needs through db(), builds the dialog and drives it by object
 * name with click and clicks. It then checks answer(), the rows shown and, for plates, what was
 * written back. Messages the dialogs raise are read from m_ui with saw().
 */
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/till/forms/touchtest.h"
#include "tests/till/tillfixture.h"
#include "till/forms/atribuirvenda.h"
#include "till/forms/ctfo.h"
#include "till/forms/modificarqtd2.h"
#include "till/forms/mudaprecos.h"
#include "till/forms/selviat.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

namespace {

class TouchPickerForms : public tillfx::PickerDbTest
{
protected:
    // A product with `colours` colours and `sizes` sizes.
    void colourSizeProduct(int product, int colours, int sizes)
    {
        // Colours 1 to colours are named "Cor 01" onward, two digits with a leading zero. ON
        // CONFLICT DO NOTHING lets a code already present be reused; the link rows have no such
        // clause. A colours value of 0 inserts nothing.
        for (int i = 1; i <= colours; ++i) {
            db().exec("INSERT INTO cores (codigo, descricao, cor) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
                      {i, QStringLiteral("Cor %1").arg(i, 2, 10, QChar(u'0')), 0x00FF00});
            db().exec("INSERT INTO produtos_cores (codigo, cor) VALUES (?, ?)", {product, i});
        }
        // Sizes are named T1 onward, with the three sale prices 10 + i, 20 + i and 30 + i: size 11
        // costs 21, 31 and 41.
        for (int i = 1; i <= sizes; ++i) {
            db().exec("INSERT INTO tamanhos (codigo, descricao) VALUES (?, ?) ON CONFLICT DO NOTHING",
                      {i, QStringLiteral("T%1").arg(i)});
            db().exec("INSERT INTO produtos_tamanhos (codigo, tamanho, precovenda1, precovenda2, precovenda3) "
                      "VALUES (?, ?, ?, ?, ?)",
                      {product, i, 10 + i, 20 + i, 30 + i});
        }
    }

    TouchState m_state;
    ScriptedUi m_ui;
};

TEST_F(TouchPickerForms, SecondQuantityAndUnit)
{
    db().exec("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Unidade'), (2, 'Caixa'), (3, 'Kg')");
    TmodificarQTD2 dlg(QString(), {money("1.5"), 3});
    dlg.show();
    auto* lista = child<QTableWidget>(&dlg, "lista");
    // Unit 3 is Kg, the second row in the order the list shows, so it starts selected.
    EXPECT_EQ(lista->currentRow(), 1); // Caixa, Kg, Unidade
    EXPECT_EQ(text(&dlg, "lcdpreco"), "     1.50");
    click(&dlg, "btok"); // unchanged
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->quantity, money("1.5"));
    EXPECT_EQ(dlg.answer()->unit, 3);

    TmodificarQTD2 again(QString(), dlg.answer().value_or(SecondQuantity{}));
    again.show();
    EXPECT_FALSE(again.answer());
    // 456 reads 4.56, replacing the 1.50 carried over from the first answer.
    QTest::keyClicks(child<QTableWidget>(&again, "lista"), "456"); // the dialog sees the list's keys first
    EXPECT_EQ(text(&again, "lcdpreco"), "     4.56");
    // From Kg on row 1, the first move reaches Unidade on the last row and the second has no
    // effect.
    clicks(&again, "btlistdown btlistdown bt00");
    EXPECT_EQ(text(&again, "lcdpreco"), "     0.45");
    click(&again, "btok");
    ASSERT_TRUE(again.answer());
    EXPECT_EQ(again.answer()->unit, 1); // last row: moving down stopped there
    EXPECT_EQ(again.answer()->quantity, money("0.45"));
}

TEST_F(TouchPickerForms, SecondQuantityWithoutUnitsOnlyCancels)
{
    // No units are inserted in this test, and OK neither closes the dialog nor answers.
    TmodificarQTD2 dlg(QString(), {});
    dlg.show();
    click(&dlg, "btok");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.answer());
}

TEST_F(TouchPickerForms, ColourPagesAndChoice)
{
    // Nine colours and eleven sizes: a page shows eight of each, so colour 9 and sizes 9 to 11 sit
    // on second pages.
    colourSizeProduct(10, 9, 11);
    Tctfo dlg(10);
    dlg.show();
    EXPECT_FALSE(child<QPushButton>(&dlg, "btcorup")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&dlg, "btcordown")->isEnabled());
    EXPECT_EQ(child<QPushButton>(&dlg, "cor1")->text(), "Cor 01");
    EXPECT_TRUE(child<QPushButton>(&dlg, "cor8")->isVisible());

    click(&dlg, "bttamdown"); // sizes 9 to 11
    EXPECT_TRUE(child<QPushButton>(&dlg, "bttamup")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dlg, "bttamdown")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&dlg, "tam3")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&dlg, "tam4")->isVisible());

    // cs2 and cs5 mark the chosen colour; choosing another colour moves the mark.
    clicks(&dlg, "cor2 tam3");
    EXPECT_TRUE(child(&dlg, "cs2")->isVisible());
    click(&dlg, "cor5");
    EXPECT_FALSE(child(&dlg, "cs2")->isVisible());
    EXPECT_TRUE(child(&dlg, "cs5")->isVisible());

    // Paging down puts colour 9 on cor1 and hides cor2, and the missing colour is reported.
    clicks(&dlg, "btcordown btok"); // paging drops the colour chosen
    EXPECT_TRUE(m_ui.saw("Falta seleccionar a côr!"));
    EXPECT_EQ(child<QPushButton>(&dlg, "cor1")->text(), "Cor 09");
    EXPECT_FALSE(child<QPushButton>(&dlg, "cor2")->isVisible());
    click(&dlg, "cor1");
    // Paging sizes back up likewise drops the size chosen, so OK reports it missing.
    clicks(&dlg, "bttamup btok");
    EXPECT_TRUE(m_ui.saw("Falta seleccionar o tamanho!"));
    EXPECT_FALSE(dlg.answer());

    // Back on the second size page, colourSizeProduct priced size 11 at 21, 31 and 41.
    clicks(&dlg, "bttamdown tam3 btok"); // size 11
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->colour, 9);
    EXPECT_EQ(dlg.answer()->size, 11);
    EXPECT_EQ(dlg.answer()->prices[0], money("21"));
    EXPECT_EQ(dlg.answer()->prices[2], money("41"));
}

TEST_F(TouchPickerForms, ProductWithoutColoursAlwaysRefuses)
{
    // With no colours, no colour can be chosen, so OK is refused whatever size is picked.
    colourSizeProduct(10, 0, 2);
    Tctfo dlg(10);
    dlg.show();
    EXPECT_FALSE(child<QPushButton>(&dlg, "cor1")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&dlg, "btcordown")->isEnabled());
    clicks(&dlg, "tam1 btok");
    EXPECT_TRUE(m_ui.saw("Falta seleccionar a côr!"));
    EXPECT_FALSE(dlg.answer());
}

TEST_F(TouchPickerForms, PriceTable)
{
    db().exec("INSERT INTO produtos (codigo, descricao, precovenda, precovenda2, precovenda3) "
              "VALUES (10, 'Camisa', 20, 18.5, NULL)");
    Tmudaprecos dlg(10, std::nullopt);
    dlg.show();
    // Prices show with a decimal comma; the NULL third price shows "..." on a disabled button.
    EXPECT_EQ(child<QPushButton>(&dlg, "preco1")->text(), "20,00");
    EXPECT_FALSE(child<QPushButton>(&dlg, "preco3")->isEnabled());
    EXPECT_EQ(child<QPushButton>(&dlg, "preco3")->text(), "...");
    // A single click on a price answers it.
    click(&dlg, "preco2");
    EXPECT_EQ(dlg.answer(), money("18.5"));

    // A colour-and-size line offers its own three prices.
    Tmudaprecos line(10, SalePrices{money("1"), money("2"), money("3")});
    EXPECT_FALSE(line.answer());
    line.show();
    // With the three prices given, all three buttons are enabled.
    EXPECT_TRUE(child<QPushButton>(&line, "preco3")->isEnabled());
    click(&line, "preco3");
    EXPECT_EQ(line.answer(), money("3"));
}

TEST_F(TouchPickerForms, VehiclePlateTypedAndStored)
{
    db().exec("INSERT INTO viaturas (cliente, viatura) VALUES (6, '99-ZZ-99')");
    Tselviat dlg(5);
    dlg.show();
    // Only customer 6 has a plate, so customer 5's list is empty, and OK with no plate keeps the
    // dialog open.
    EXPECT_EQ(child<QTableWidget>(&dlg, "lista")->rowCount(), 0);
    EXPECT_EQ(text(&dlg, "lcdviat"), QString());
    click(&dlg, "btok");
    EXPECT_TRUE(dlg.isVisible());

    // "Inserir" opens the touch keyboard; its small letters become capitals.
    auto typeOnPad = [](const char* keys, bool accept) {
        // btins opens the pad as a modal window, so the keys are queued on a zero timer to run
        // once it is the active modal widget.
        QTimer::singleShot(0, [keys, accept] {
            auto* pad = QApplication::activeModalWidget();
            // The pad is recognised by its empty object name and "." title before any key is
            // pressed.
            ASSERT_TRUE(pad && pad->objectName().isEmpty() && pad->windowTitle() == ".");
            clicks(pad, keys);
            click(pad, accept ? "bok" : "bcancel");
        });
    };
    typeOnPad("A1 A2 E12 C1 D5 E12 A3 A4 A5", true); // 12-ab-345
    click(&dlg, "btins");
    // Nine characters do not fit the plate format; the message shows and the plate stays empty.
    EXPECT_TRUE(m_ui.saw("A matricula da viatura deve estar no formato MM-MM-MM"));
    EXPECT_EQ(text(&dlg, "lcdviat"), QString());

    typeOnPad("A1 A2 E12 C1 D5 E12 A3 A4", true); // 12-ab-34
    click(&dlg, "btins");
    EXPECT_EQ(text(&dlg, "lcdviat"), "12-AB-34");
    EXPECT_EQ(dlg.plate(), "12-AB-34");
    click(&dlg, "btok");
    EXPECT_EQ(dlg.answer(), "12-AB-34");

    // The stored plate is offered next time and choosing it adds no second row.
    Tselviat again(5);
    again.show();
    // The stored plate is offered first for customer 5.
    EXPECT_EQ(text(&again, "lcdviat"), "12-AB-34");
    click(&again, "btok");
    // Customer 5 still has one plate, and there are two in all with customer 6's.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM viaturas WHERE cliente = 5").toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM viaturas").toInt(), 2);
}

TEST_F(TouchPickerForms, VehicleManualOrCancelled)
{
    db().exec("INSERT INTO viaturas (cliente, viatura) VALUES (0, 'AA-00-BB'), (0, '00-CC-00')");
    sale().SaleVehicle = QStringLiteral("XX");
    Tselviat dlg(0);
    dlg.show();
    // The second plate inserted is shown first; btlistdown moves to the other one.
    EXPECT_EQ(text(&dlg, "lcdviat"), "00-CC-00");
    click(&dlg, "btlistdown");
    EXPECT_EQ(text(&dlg, "lcdviat"), "AA-00-BB");
    click(&dlg, "btcancel");
    EXPECT_FALSE(dlg.answer());
    // Cancelling leaves the sale's vehicle, set to "XX" above, untouched.
    EXPECT_EQ(sale().SaleVehicle, "XX");

    dlg.show();
    // btman answers an empty plate, which differs from the empty answer btcancel gives.
    click(&dlg, "btman");
    EXPECT_EQ(dlg.answer(), QString());
}

TEST_F(TouchPickerForms, SaleCreditedToAnEmployee)
{
    db().exec("INSERT INTO empregados (codigo, nome, bloqueado) VALUES (1, 'Rui', 0), (2, 'Ana', 0), (3, 'Bia', 1)");
    Tatribuirvenda dlg;
    dlg.show();
    // The blocked employee, Bia, is not listed.
    EXPECT_EQ(child<QTableWidget>(&dlg, "lista")->rowCount(), 2);
    clicks(&dlg, "btlistdown btlistdown btok");
    // Two moves down end on Rui, code 1.
    EXPECT_EQ(dlg.answer(), 1);

    db().exec("DELETE FROM empregados");
    Tatribuirvenda none;
    EXPECT_FALSE(none.answer());
    none.show();
    // With no employees, OK keeps the dialog open with no answer.
    click(&none, "btok");
    EXPECT_TRUE(none.isVisible());
    EXPECT_FALSE(none.answer());
}

} // namespace
