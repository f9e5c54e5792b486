/*
 * Tests the stock adjustment window, Tacertostk, against the test database: opening it from the
 * main menu, the messages for missing or unknown input, products whose stock is not managed, and
 * quantities with four decimals. The fixture empties the three tables, inserts two products of
 * which only the first has a balance (10), gives the data module the test connection and fixes the
 * clock, so that "today" is known. Messages go to ScriptedUi, whose queued answers take the user's
 * place. Fields are left with a Tab focus-out event, which is when the window looks up the code
 * and works out the total.
 */
#include "app/clock.h"
#include "app/controls/datefield.h"
#include "app/controls/euroedit.h"
#include "app/controls/listingfields.h"
#include "app/dm.h"
#include "app/forms/main.h"
#include "app/globals.h"
#include "app/settings.h"
#include "masterdata/forms/acertostk.h"
#include "masterdata/forms/installforms.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

class AcertoStk : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Each test starts from these rows only.
        for (const char* t : {"produtos", "existencias", "acertostk"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        db().exec("INSERT INTO produtos (codigo, descricao) VALUES (1, 'Caneta'), (2, 'Lápis')");
        db().exec("INSERT INTO existencias (codigo, existencia) VALUES (1, 10)");
        // Default settings, so settings from earlier tests cannot change how values are shown.
        settings() = Settings{};
        m_dm.cn = db();
        dm = &m_dm;
        // The date field opens on this day, and the list shows only the records of this day.
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }
    void TearDown() override
    {
        // Clears the fixed time and the data module so later tests do not see them.
        Clock::set(std::nullopt);
        dm = nullptr;
    }
    // Leaving a field the way Tab does.
    static void leave(QWidget* field)
    {
        // processEvents lets work queued by the focus-out run before the test reads the fields.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QApplication::processEvents();
    }
    static QStringList rows(const QTableWidget* t)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c)
                cells << t->item(r, c)->text();
            out << cells.join(' ');
        }
        return out;
    }
    static QString balance(int code)
    {
        // Empty when the product has no row in existencias, which is what the test of unmanaged
        // stock checks.
        return db().scalar("SELECT existencia::text FROM existencias WHERE codigo = ?", {code}).toString();
    }

    ScriptedUi m_ui;
    Tdm m_dm;
};

TEST_F(AcertoStk, MenuOpensItOnTodayAndAnAdjustmentKeepsASaleMadeMeanwhile)
{
    TAVIX_REQUIRE_DB();
    // One record on the fixed day and one on the day before; only the first, "Antes", is listed
    // when the window opens.
    db().exec("INSERT INTO acertostk (data, codigo, descricao, stkinicial, adicional, total) VALUES "
              "('2026-03-15', 7, 'Antes', 1, 1, 2), ('2026-03-14', 8, 'Ontem', 1, 1, 2)");
    InstallMasterdataForms();
    Tmain main;
    QAction* item = main.item("AcertodeInventrio1");
    ASSERT_TRUE(item->isEnabled());

    QStringList seen;
    // Runs once the window opened by the menu item is shown; trigger() returns after the window is
    // closed, and steps.done() confirms the step ran.
    ModalSteps steps({[&](QWidget* w) {
        auto* f = qobject_cast<Tacertostk*>(w);
        ASSERT_NE(f, nullptr);
        seen << f->data->text() << rows(f->lista);
        EXPECT_EQ(f->lbldescricao->text(), "< PRODUTO >");

        f->codigo->setText("1");
        leave(f->codigo);
        seen << f->lbldescricao->text() << f->stock->text();
        // A till sells 3 while the count goes on.
        db().exec("UPDATE existencias SET existencia = existencia - 3 WHERE codigo = 1");
        f->adicional->setText("5");
        leave(f->adicional);
        seen << f->total->text();
        f->confirmar->click();
        seen << balance(1) << rows(f->lista);
        // The new record becomes the current row, 1, and the fields go back to an empty code and
        // zero quantities.
        seen << QString::number(f->lista->currentRow());
        seen << f->codigo->text() + "|" + f->lbldescricao->text() + "|" + f->stock->text() + "|" +
                    f->adicional->text() + "|" + f->total->text();
        f->reject();
    }});
    item->trigger();
    ASSERT_TRUE(steps.done());
    EXPECT_EQ(seen, (QStringList{"15/03/2026", "7 Antes 1,00 1,00 2,00", "Caneta", "10,00", "15,00", "12.0000",
                                 "7 Antes 1,00 1,00 2,00", "1 Caneta 7,00 5,00 12,00", "1", "|<PRODUTO>|0|0|0"}));
    EXPECT_TRUE(m_ui.shown().isEmpty()) << m_ui.texts().join('|').toStdString();
}

TEST_F(AcertoStk, ChecksUnknownCodesAndProductsWhoseStockIsNotManaged)
{
    TAVIX_REQUIRE_DB();
    Tacertostk f;
    f.show();
    // Each click is missing one more value, in order: date, code, addition. Each gives one message
    // and stores nothing.
    f.confirmar->click();
    f.data->setText("15/03/2026");
    f.confirmar->click();
    f.codigo->setText("1");
    f.adicional->clear();
    f.confirmar->click();
    EXPECT_EQ(m_ui.texts(),
              (QStringList{"Por favor, indique a data de acerto ao stock", "Tem de inserir um código para o produto",
                           "Tem de inserir um valor \"adicional\" para o stock"}));

    m_ui.clear();
    f.codigo->setText("99");
    leave(f.codigo);
    EXPECT_EQ(m_ui.texts(), QStringList{"Atenção, não existe nenhum produto com esse código"});
    EXPECT_EQ(f.lbldescricao->text(), "<PRODUTO>");

    // Declining to manage its stock: nothing can be adjusted; confirming asks again, and accepting starts at 0.
    m_ui.clear();
    // Answers are used in order: Ok for the notice, Cancel for the question whether the product
    // should move stock, which leaves the stock at 0.
    m_ui.answer(Ui::Answer::Ok).answer(Ui::Answer::Cancel);
    f.codigo->setText("2");
    leave(f.codigo);
    EXPECT_EQ(m_ui.texts(), (QStringList{"Atenção, este produto não movimenta stocks!!",
                                         "Deseja que este produto movimente stock?"}));
    EXPECT_EQ(m_ui.shown().last().title, "Informação");
    EXPECT_EQ(f.stock->text(), "0");
    f.adicional->setText("-2");
    m_ui.clear();
    // Confirming asks again; with Cancel nothing is stored, no balance row is made and the
    // addition goes back to 0, while Ok and Ok below create the balance at 0 − 2 = −2.
    m_ui.answer(Ui::Answer::Ok).answer(Ui::Answer::Cancel);
    f.confirmar->click();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM acertostk").toInt(), 0);
    EXPECT_TRUE(balance(2).isEmpty());
    EXPECT_EQ(f.adicional->text(), "0");
    f.adicional->setText("-2");
    m_ui.answer(Ui::Answer::Ok).answer(Ui::Answer::Ok);
    f.confirmar->click();
    EXPECT_EQ(balance(2), "-2.0000");
    EXPECT_EQ(rows(f.lista), QStringList{"2 Lápis 0,00 -2,00 -2,00"});
}

// Cheese sold by weight: what is typed as "Adicional" keeps its grams, to the four decimals every quantity has,
// whatever the price decimals; the balance, the total and the record show them.
TEST_F(AcertoStk, AWeightAddedKeepsItsGrams)
{
    TAVIX_REQUIRE_DB();
    db().exec("INSERT INTO produtos (codigo, descricao, balanca) VALUES (3, 'Queijo', 1)");
    db().exec("INSERT INTO existencias (codigo, existencia) VALUES (3, 2.5)");
    Tacertostk f;
    f.show();
    f.data->setText("15/03/2026");
    f.codigo->setText("3");
    leave(f.codigo);
    EXPECT_EQ(f.stock->text(), "2,50");
    // 2,50 − 0,125 = 2,375; the three typed decimals stay on screen and are stored as −0.1250 and
    // 2.3750.
    f.adicional->setText("-0,125");
    leave(f.adicional);
    EXPECT_EQ(f.adicional->text(), "-0,125");
    EXPECT_EQ(f.total->text(), "2,375");
    f.confirmar->click();
    EXPECT_EQ(balance(3), "2.3750");
    EXPECT_EQ(db().scalar("SELECT adicional::text FROM acertostk WHERE codigo = 3").toString(), "-0.1250");
    EXPECT_EQ(rows(f.lista), QStringList{"3 Queijo 2,50 -0,125 2,375"});

    // Past four decimals a quantity is rounded as it is stored; a text that is no quantity is refused.
    f.adicional->setText("0,00005");
    // 0,00005 rounds to 0 at four decimals and is shown as 0,00, while 0,00015 rounds up to
    // 0,0002, with no message for either.
    leave(f.adicional);
    EXPECT_EQ(f.adicional->text(), "0,00");
    f.adicional->setText("0,00015");
    leave(f.adicional);
    EXPECT_EQ(f.adicional->text(), "0,0002");
    EXPECT_TRUE(m_ui.shown().isEmpty()) << m_ui.texts().join('|').toStdString();
    f.adicional->setText("-");
    // A lone minus sign is refused, and the message quotes what was typed.
    leave(f.adicional);
    EXPECT_EQ(m_ui.texts(), QStringList{"\"-\" não é uma quantidade!"});
}

} // namespace
