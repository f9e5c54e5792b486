/*
 * Drives the company-data dialog and the about box through their widgets, then checks what reaches
 * the empresa table and the settings. Before each test the fixture resets settings, hands m_dm to
 * dm and writes one known company row. Each test then shows a Tempresa, edits fields, clicks
 * confirmar and reads the row back. Messages the dialog raises are read through ui. A dialog that
 * is still visible after confirmar is one that refused to close.
 */
#include "app/controls/euroedit.h"
#include "app/dm.h"
#include "app/forms/about.h"
#include "app/forms/empresa.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CompanyDialog : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base setup skipped the test, nothing else is prepared, and GoogleTest does not
        // run the test body.
        if (IsSkipped())
            return;
        settings() = Settings{};
        m_dm.cn = db();
        // dm holds m_dm's address only for the test; TearDown clears it before the fixture, and
        // m_dm with it, is destroyed.
        dm = &m_dm;
        storeCompany();
    }
    static void storeCompany()
    {
        // Deleting first leaves exactly one row, which the tests rely on when they assert
        // row.size() == 1. fax is not set here, so only a fax typed in a test is ever stored.
        db().exec("DELETE FROM empresa");
        db().exec("INSERT INTO empresa (designacao, morada, capsocial, contribuinte, telefone) "
                  "VALUES ('Loja do Bairro, Lda', 'Rua Direita, 1', 5000, '501234567', '296123456')");
    }
    void TearDown() override
    {
        dm = nullptr;
        settings() = Settings{};
    }
    ScriptedUi ui;

private:
    Tdm m_dm;
};

TEST_F(CompanyDialog, OpensWithTheStoredDataAndConfirmingSavesItAndTheListingsName)
{
    Tempresa d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Dados da Empresa");
    EXPECT_EQ(d.designacao->text(), "Loja do Bairro, Lda");
    // The stored 5000 is shown with a decimal comma and two places.
    EXPECT_EQ(d.capsocial->text(), "5000,00");
    EXPECT_EQ(d.telefone->text(), "296123456");

    d.fax->clear();
    QTest::keyClicks(d.fax, "29a6-12b"); // digits only
    // The letters and the dash are dropped and the digits keep their order: 2, 9, 6, 1, 2 gives
    // 29612.
    EXPECT_EQ(d.fax->text(), "29612");
    d.designacao->setText("Loja Nova, Lda");
    // The comma is the decimal mark, so 7500,5 is stored as 7500.5, which in ten-thousandths is
    // the 75005000 checked below.
    d.capsocial->setText("7500,5");
    d.confirmar->click();
    EXPECT_FALSE(d.isVisible());
    // A clean save raises no message; if one appears, the streamed text lists it.
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join('|').toStdString();
    const auto row = db().rows("SELECT designacao, capsocial, fax, morada FROM empresa");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value(0).toString(), "Loja Nova, Lda");
    EXPECT_EQ(Money::fromSql(row[0].value(1)), Money::fromRaw(75005000));
    EXPECT_EQ(row[0].value(2).toString(), "29612");
    // morada was not touched in the window and keeps its stored value.
    EXPECT_EQ(row[0].value(3).toString(), "Rua Direita, 1");
    // The company name kept in settings follows the saved designacao.
    EXPECT_EQ(settings().CompanyName, "Loja Nova, Lda");
}

TEST_F(CompanyDialog, CapitalThatIsNotAnAmountWritesNothing)
{
    Tempresa d;
    d.show();
    d.designacao->setText("Outra");
    d.capsocial->setText("muito");
    d.confirmar->click();
    // A capital that does not parse keeps the dialog open, and the stored name stays as it was
    // even though designacao was edited.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ui.texts(), QStringList{"'muito' não é um valor válido."});
    EXPECT_EQ(db().scalar("SELECT designacao FROM empresa").toString(), "Loja do Bairro, Lda");
}

// What another workstation saved while the window was open stays; the same field changed on both is refused.
TEST_F(CompanyDialog, ConfirmingWritesOnlyWhatWasChangedInTheWindow)
{
    // In case one, the other workstation's capital of 5000.25 is 50002500 in ten-thousandths and
    // is kept. In case two, the same text written to designacao elsewhere is not taken as a
    // conflict. Only case three, a different text, is refused.
    struct Case
    {
        const char* name;
        const char* meanwhile;
        const char* message; // nothing: saved
        const char* designacao;
        const char* contribuinte;
        qint64 capsocial; // ten-thousandths
    } cases[] = {
        {"other fields", "UPDATE empresa SET contribuinte = '512345678', capsocial = 5000.25", nullptr,
         "Loja Nova, Lda", "512345678", 50002500},
        {"the same field to the same text", "UPDATE empresa SET designacao = 'Loja Nova, Lda'", nullptr,
         "Loja Nova, Lda", "501234567", 50000000},
        {"the same field", "UPDATE empresa SET designacao = 'Mercearia do Rui, Lda'",
         "Outro posto de trabalho alterou \"Designação\" depois de esta janela abrir.\nNada foi gravado: saia e abra a "
         "janela de novo para ver o que está gravado.",
         "Mercearia do Rui, Lda", "501234567", 50000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored row and empty settings, so one case's write does
        // not carry into the next.
        storeCompany();
        settings() = Settings{};
        Tempresa d;
        d.show();
        // The change lands after show, once the window has read the row, as a save from another
        // workstation would.
        db().exec(QString::fromUtf8(c.meanwhile));
        d.designacao->setText("Loja Nova, Lda");
        // Drops anything collected before confirmar, so only the messages of the save itself are
        // compared.
        ui.clear();
        d.confirmar->click();
        EXPECT_EQ(ui.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(d.isVisible(), c.message != nullptr);
        const auto row = db().rows("SELECT designacao, contribuinte, capsocial FROM empresa");
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0].value(0).toString(), QString::fromUtf8(c.designacao));
        EXPECT_EQ(row[0].value(1).toString(), QString::fromUtf8(c.contribuinte));
        EXPECT_EQ(Money::fromSql(row[0].value(2)), Money::fromRaw(c.capsocial));
        // A refused save leaves the tax number in settings empty. A save puts the row's
        // contribuinte there, including 512345678 written by the other workstation in the first
        // case.
        EXPECT_EQ(settings().CompanyTaxNo, c.message ? QString() : QString::fromUtf8(c.contribuinte));
    }
}

// The about box needs no database, so this is a plain TEST without the fixture.
TEST(AboutBox, ShowsTheProgramsNameAndVersion)
{
    Tabout d;
    EXPECT_EQ(d.windowTitle(), "Acerca do Orvane Tavix");
    EXPECT_EQ(d.vv1->text(), "6.6.0.c");
    d.show();
    d.ok->click();
    EXPECT_FALSE(d.isVisible());
}

} // namespace
