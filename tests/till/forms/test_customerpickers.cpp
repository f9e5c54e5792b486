/*
 * Exercises the till's customer windows against a suite database seeded with three customers: the
 * touch search list, the cash-sale customer data form and the read-only notes window. Before each
 * test the fixture empties the customer, search and document tables, seeds the customers and sets
 * session 5. answers() supplies a scripted keyboard, so the search list's prompts are answered
 * without a user. ScriptedUi records every message box the forms raise.
 */
#include "app/globals.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/till/forms/touchtest.h"
#include "till/forms/dadoscliente.h"
#include "till/forms/obscliente.h"
#include "till/forms/srxclitouch.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

class CustomerPickerWindows : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // SetUp goes on after a skip inside DbTest::SetUp, so seeding stops here when there is no
        // server.
        if (IsSkipped())
            return;
        clearTables({"clientes", "srxclientes", "documentos"});
        db().exec(
            QStringLiteral("INSERT INTO clientes (codigo, nome, contribuinte, morada, codpostal, localidade, obs) "
                           "VALUES (1, 'Manual', '', '', '', '', ''), "
                           "(20, 'Maria Costa', '501234567', 'Rua Direita 5', '9500', 'Ponta Delgada', "
                           "'Paga ao fim do mês'), (21, 'Mário Reis', '502345678', '', '', '', '')"));
        run().SessionId = 5;
    }
    // The search keyboard answers these texts in turn; an empty list means cancelled.
    static Tsrxclitouch::Keyboard answers(QStringList texts)
    {
        // The lambda is mutable, so each call takes the next text from its own copy; once the list
        // is empty, it reports a cancel.
        return [texts](QString& text) mutable {
            if (texts.isEmpty())
                return false;
            text = texts.takeFirst();
            return true;
        };
    }
    static int rows(const QWidget* w) { return child<QTableWidget>(w, "lista")->rowCount(); }

    TouchState m_state;
    ScriptedUi m_ui;
};

TEST_F(CustomerPickerWindows, PickFromTheList)
{
    {
        // The keyboard cancelled at once: an empty list, OK does nothing, "(Manual)" still answers.
        Tsrxclitouch list;
        int asked = 0;
        list.setKeyboard([&asked](QString&) {
            ++asked;
            return false;
        });
        list.show();
        // The keyboard is asked only after show(), so the test waits for its first call before
        // checking the empty list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 30000));
        EXPECT_EQ(rows(&list), 0);
        click(&list, "okbt");
        EXPECT_TRUE(list.isVisible());
        EXPECT_FALSE(list.answer());
        click(&list, "btman");
        ASSERT_TRUE(list.answer());
        EXPECT_EQ(list.answer()->code, 1);
    }
    Tsrxclitouch list;
    // The first prompt gets "mar", which matches Maria Costa and Mário Reis; the second prompt,
    // after "srx", gets an empty text.
    list.setKeyboard(answers({QStringLiteral("mar"), QStringLiteral("")}));
    list.show();
    EXPECT_FALSE(list.answer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(&list) == 2; }, 1000));
    click(&list, "srx"); // an empty text lists every customer above 1
    EXPECT_EQ(rows(&list), 2);
    // The down buttons move the selection to Mário Reis, which OK then answers.
    clicks(&list, "btdown btdown");
    click(&list, "okbt");
    ASSERT_TRUE(list.answer());
    EXPECT_EQ(list.answer()->code, 21);
    EXPECT_EQ(list.answer()->name, "Mário Reis");
    // Closing takes the session's search rows away.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM srxclientes")).toInt(), 0);
}

TEST_F(CustomerPickerWindows, CashSaleCustomerData)
{
    db().exec(QStringLiteral("INSERT INTO documentos (numero, doc, nome, morada, contribuinte) VALUES "
                             "(4, 'VD', 'Rui Costa', 'Rua Nova 1', '298765432')"));
    Tdadoscliente d;
    d.show();
    auto* contrib = child<QLineEdit>(&d, "contrib");
    auto* nome = child<QLineEdit>(&d, "nome");
    // With a name padded by spaces and no tax number, OK refuses and moves the focus to the tax
    // number field.
    nome->setText(QStringLiteral("  Maria  "));
    click(&d, "btok");
    EXPECT_EQ(m_ui.texts(), QStringList({"É necessário definir o nome e nº de contribuinte!"}));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.answer());
    ASSERT_TRUE(d.focusWidget());
    EXPECT_EQ(d.focusWidget()->objectName(), "contrib");

    // A tax number known only from an earlier cash sale.
    d.setKeyboard([](bool, const QString&, QString& text) {
        text = QStringLiteral(" 298765432 ");
        return true;
    });
    click(&d, "getcontrib");
    EXPECT_EQ(contrib->text(), "298765432");
    EXPECT_EQ(nome->text(), "Rui Costa");
    EXPECT_EQ(child<QPlainTextEdit>(&d, "morada")->toPlainText(), "Rua Nova 1");
    click(&d, "btok");
    ASSERT_TRUE(d.answer());
    EXPECT_EQ(d.answer()->code, 0);
    EXPECT_EQ(d.answer()->name, "Rui Costa");
    EXPECT_EQ(d.answer()->taxNo, "298765432");

    // A customer of the file by the tax number; "Manual" answers none.
    Tdadoscliente known;
    known.show();
    child<QLineEdit>(&known, "contrib")->setText(QStringLiteral("501234567"));
    // contribExit() runs the tax-number lookup directly, without moving the focus.
    known.contribExit();
    click(&known, "btok");
    ASSERT_TRUE(known.answer());
    EXPECT_EQ(known.answer()->code, 20);
    EXPECT_EQ(known.answer()->address, "Rua Direita 5");
    Tdadoscliente manual;
    manual.show();
    // "btlimpo" answers at once with no customer: code 0 and an empty name.
    click(&manual, "btlimpo");
    ASSERT_TRUE(manual.answer());
    EXPECT_EQ(manual.answer()->code, 0);
    EXPECT_TRUE(manual.answer()->name.isEmpty());
}

TEST_F(CustomerPickerWindows, TheCustomersNotes)
{
    Tobscliente d;
    d.memo()->setPlainText(QStringLiteral("Paga ao fim do mês"));
    d.show();
    EXPECT_TRUE(d.memo()->isReadOnly());
    click(&d, "btok");
    EXPECT_FALSE(d.isVisible());
}

} // namespace
