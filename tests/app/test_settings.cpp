/*
 * Tests how settings reach the global settings() object. LoadWaitTime and LoadWorkstationSettings
 * read an INI file, giving defaults for missing keys and silent fallbacks or bounds for bad
 * values. The tests also cover the text forms that amounts and flags are written in, and the
 * shared texts LoadSharedTexts takes from the configuracao and empresa tables. Each fixture resets
 * settings() after a test, because the object is global and other tests read it.
 */
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own QTemporaryDir, so one test's INI file never lingers into the next.
class SettingsLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings() = Settings{};
        settings().PriceDecimals = 4; // whatever the data module left; the load must replace it
        path = dir.filePath(u"Tavix.ini"_s);
    }
    // Resets the global settings so that values loaded here never reach later tests.
    void TearDown() override { settings() = Settings{}; }

    // Loads a file holding the given lines (none: no file at all).
    const Settings& load(const QByteArray& content, bool exists = true)
    {
        if (exists) {
            // The file closes and flushes its bytes when this block ends, before IniFile reads the
            // path.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        IniFile ini(path);
        LoadWaitTime(ini);
        LoadWorkstationSettings(ini);
        return settings();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SettingsLoad, AFreshWorkstationGetsTheDefaults)
{
    // Both flags start true so that the test shows loading clears them.
    run().SpotShowing = run().SpotCreated = true;
    const Settings& s = load({}, false);
    EXPECT_TRUE(s.DrawerEnabled);
    EXPECT_TRUE(s.PaperCutEnabled);
    EXPECT_EQ(s.PosPrinterType, 0);
    EXPECT_EQ(s.DisplayPort, 0);
    EXPECT_EQ(s.ScalePort, 0);
    EXPECT_EQ(std::make_tuple(s.ShowColCodigo, s.ShowColQuantidade, s.ShowColDescricao, s.ShowColDesconto, s.ShowColIva,
                              s.ShowColPreco, s.ShowColValor),
              std::make_tuple(false, true, true, false, false, false, true));
    EXPECT_EQ(std::make_tuple(s.CopiesTK, s.CopiesVD, s.CopiesFA, s.CopiesNC), std::make_tuple(1, 1, 1, 1));
    // Five is the default only when the key is missing; a key that is present but not a number
    // gives 0 instead, as the next test shows.
    EXPECT_EQ(s.CutLineFeeds, 5);
    EXPECT_EQ(s.WaitWindowMessage, u"Por favor aguarde a sua vez...");
    EXPECT_EQ(s.WaitCoordinate, 1024);
    for (const QString& p : {s.WeightPrefix, s.WeightPrefix2, s.PricePrefix, s.PricePrefix2})
        EXPECT_EQ(p, u"--");
    EXPECT_EQ(std::make_tuple(s.WeightDigits, s.WeightDecimals, s.PriceDigits, s.PriceCodeDecimals),
              std::make_tuple(5, 3, 5, 2));
    EXPECT_EQ(s.PriceDecimals, 2);
    EXPECT_EQ(s.CreditNoteVat, 21);
    EXPECT_EQ(s.BackgroundPicture, u"./imagens/w7.bmp");
    EXPECT_TRUE(s.SeriesLetter.isEmpty());
    EXPECT_EQ(s.WaitTime, 0);
    EXPECT_TRUE(s.PrintEnabled);
    EXPECT_FALSE(run().SpotShowing);
    EXPECT_FALSE(run().SpotCreated);
}

// One key in the file and what start-up makes of it.
struct KeyCase
{
    const char* line; // as it stands in section OPCOES, or "[CAMPOS]\r\n..." for the other section
    // Runs against the settings right after the load of that one line.
    std::function<void(const Settings&)> check;
    const char* what;
};

// The wait-time key is matched whatever its case; negative or bad values give 0, and 999999999 is
// cut to 2147483, the largest whole number of seconds whose milliseconds stay within 2147483647.
// Text fields are cut (the loading place to 20 characters, the title to 41), and backslashes in
// the picture path become slashes.
TEST_F(SettingsLoad, ValuesConvertOrFallBackSilently)
{
    // On text that is not a number, CreditNoteVat and PriceDecimals keep their defaults, while
    // CutLineFeeds drops to 0; CutLineFeeds is also capped at 15. Copies stay between 1 and 9. A
    // series number from 1 to 26 gives a letter from A to Z, and 0 or anything beyond gives none.
    // Of the flag values shown, only 1 turns a flag on. Amounts take a decimal comma and no
    // grouping and are held with four decimals, so 2,5 becomes raw 25000.
    const KeyCase cases[] = {
        {"Iva das notas de credito=abc", [](auto& s) { EXPECT_EQ(s.CreditNoteVat, 21); }, "bad vat"},
        {"Iva das notas de credito=23", [](auto& s) { EXPECT_EQ(s.CreditNoteVat, 23); }, "vat"},
        {"Coordenada=", [](auto& s) { EXPECT_EQ(s.WaitCoordinate, 1024); }, "empty coordinate"},
        {"Espacos corte papel=abc", [](auto& s) { EXPECT_EQ(s.CutLineFeeds, 0); }, "bad line feeds"},
        {"Espacos corte papel=3", [](auto& s) { EXPECT_EQ(s.CutLineFeeds, 3); }, "line feeds"},
        {"Espacos corte papel=2147483647", [](auto& s) { EXPECT_EQ(s.CutLineFeeds, 15); }, "line feeds bounded"},
        {"Espacos corte papel=-4", [](auto& s) { EXPECT_EQ(s.CutLineFeeds, 0); }, "negative line feeds"},
        {"Documento por defeito=7", [](auto& s) { EXPECT_EQ(s.DefaultDocument, 1); }, "document 7"},
        {"Documento por defeito=-1", [](auto& s) { EXPECT_EQ(s.DefaultDocument, -1); }, "document -1"},
        {"Serie de numeracao=26", [](auto& s) { EXPECT_EQ(s.SeriesLetter, u"Z"); }, "series Z"},
        {"Serie de numeracao=1", [](auto& s) { EXPECT_EQ(s.SeriesLetter, u"A"); }, "series A"},
        {"Serie de numeracao=0", [](auto& s) { EXPECT_EQ(s.SeriesLetter, u""); }, "no series"},
        {"Serie de numeracao=27",
         [](auto& s) {
             // A number past 26 clears the index as well as the letter.
             EXPECT_EQ(s.SeriesIndex, 0);
             EXPECT_EQ(s.SeriesLetter, u"");
         },
         "series beyond Z"},
        {"Porta do Visor=12", [](auto& s) { EXPECT_EQ(s.DisplayPort, 12); }, "COM12"},
        {"Porta do Visor=123", [](auto& s) { EXPECT_EQ(s.DisplayPort, 12); }, "three digits"},
        {"Activar gaveta=0", [](auto& s) { EXPECT_FALSE(s.DrawerEnabled); }, "drawer 0"},
        {"Activar gaveta=Sim", [](auto& s) { EXPECT_FALSE(s.DrawerEnabled); }, "drawer Sim"},
        {"Activar gaveta=", [](auto& s) { EXPECT_FALSE(s.DrawerEnabled); }, "drawer empty"},
        {"Ligacao Facturacao=1", [](auto& s) { EXPECT_TRUE(s.InvoicingLink); }, "flag 1"},
        {"Ligacao Facturacao=2", [](auto& s) { EXPECT_FALSE(s.InvoicingLink); }, "flag 2"},
        {"Valor maximo dos Tickets=2,5", [](auto& s) { EXPECT_EQ(s.MaxTicketValue, Money::fromRaw(25000)); }, "amount"},
        {"Valor maximo dos Tickets=2.500,5", [](auto& s) { EXPECT_EQ(s.MaxTicketValue, Money()); },
         "amount with grouping"},
        {"Margem superior=1,25", [](auto& s) { EXPECT_EQ(s.LabelTopMargin, Money::fromRaw(12500)); }, "mm"},
        {"Casas decimais no preco=abc", [](auto& s) { EXPECT_EQ(s.PriceDecimals, 2); }, "bad decimals"},
        {"Casas decimais no preco=0", [](auto& s) { EXPECT_EQ(s.PriceDecimals, 0); }, "no decimals"},
        {"Temporizador=9", [](auto& s) { EXPECT_EQ(s.LoginTimer, 9); }, "timer"},
        {"Tipo de Impressora POS=7", [](auto& s) { EXPECT_EQ(s.PosPrinterType, 0); }, "printer type 7"},
        {"Tipo de Impressora POS=2", [](auto& s) { EXPECT_EQ(s.PosPrinterType, 2); }, "printer type 2"},
        {"Copias FA=0", [](auto& s) { EXPECT_EQ(s.CopiesFA, 1); }, "no copies"},
        {"Copias FA=12", [](auto& s) { EXPECT_EQ(s.CopiesFA, 9); }, "too many copies"},
        {"Tempo de espera=x", [](auto& s) { EXPECT_EQ(s.WaitTime, 0); }, "bad wait"},
        {"tempo de espera=30", [](auto& s) { EXPECT_EQ(s.WaitTime, 30); }, "wait, any case"},
        {"Tempo de espera=999999999", [](auto& s) { EXPECT_EQ(s.WaitTime, 2147483); }, "wait the server allows"},
        {"Tempo de espera=-5", [](auto& s) { EXPECT_EQ(s.WaitTime, 0); }, "negative wait"},
        {"Local de Carga=123456789012345678901234567890",
         [](auto& s) { EXPECT_EQ(s.LoadingPlace, u"12345678901234567890"); }, "loading place cut"},
        {"Titulo=12345678901234567890123456789012345678901234567890", [](auto& s) { EXPECT_EQ(s.DocTitle.size(), 41); },
         "title cut"},
        {"Pano de Fundo=.\\imagens\\loja.bmp", [](auto& s) { EXPECT_EQ(s.BackgroundPicture, u"./imagens/loja.bmp"); },
         "Windows path"},
        {"Seguranca=", [](auto& s) { EXPECT_EQ(s.BackupFolder, u""); }, "no backup folder"},
        {"[CAMPOS]\r\nCODIGO=1\r\nVALOR=0", [](auto& s) { EXPECT_TRUE(s.ShowColCodigo && !s.ShowColValor); },
         "columns"},
        {"[campos]\r\nvalor=", [](auto& s) { EXPECT_FALSE(s.ShowColValor); }, "column empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the defaults, so the value a case expects can only come from its
        // own line.
        settings() = Settings{};
        // Lines that do not open with a section header go under [OPCOES]; CRLF line ends match the
        // cases that carry their own section.
        QByteArray content =
            QByteArray(c.line).startsWith('[') ? QByteArray(c.line) : "[OPCOES]\r\n" + QByteArray(c.line);
        c.check(load(content + "\r\n"));
    }
}

TEST_F(SettingsLoad, ATitleSavedWithTwoLinesComesBackAsItsFirstLine)
{
    IniFile ini(path);
    // The value holds a CRLF; on reload only the text before it survives, and the key written next
    // still reads as 2.
    ASSERT_TRUE(ini.writeString(SettingsKeys::Options, u"Titulo"_s, u"Loja do Bairro\r\nDesde 1990"_s));
    ASSERT_TRUE(ini.writeString(SettingsKeys::Options, u"Copias TK"_s, u"2"_s));
    // Clears settings so that DocTitle and CopiesTK can only come from the file.
    settings() = Settings{};
    LoadWorkstationSettings(ini);
    EXPECT_EQ(settings().DocTitle, u"Loja do Bairro");
    EXPECT_EQ(settings().CopiesTK, 2);
}

TEST(SettingsText, AmountsAreWrittenWithTheDecimalCommaAndOnlyTheDecimalsNeeded)
{
    // Amounts drop trailing zeros, and the comma too when no decimals remain: raw 25000 (four
    // decimals) gives 2,5, and 1500 whole units give 1500.
    EXPECT_EQ(SettingAmountText(Money()), u"0");
    EXPECT_EQ(SettingAmountText(Money::fromRaw(25000)), u"2,5");
    EXPECT_EQ(SettingAmountText(Money::fromRaw(-12345)), u"-1,2345");
    EXPECT_EQ(SettingAmountText(Money::fromUnits(1500)), u"1500");
    // Flags are written as 1 and 0, matching the value 1 that the loader reads as on.
    EXPECT_EQ(SettingFlagText(true), u"1");
    EXPECT_EQ(SettingFlagText(false), u"0");
}

// Database tests of LoadSharedTexts; TearDown clears the global texts that they fill.
class SharedTexts : public DbTest
{
protected:
    void TearDown() override { settings() = Settings{}; }
};

TEST_F(SharedTexts, LoadsTheTextsOfConfiguracao)
{
    TAVIX_REQUIRE_DB();
    db().exec(u"DELETE FROM configuracao"_s);
    db().exec(u"INSERT INTO configuracao (cabecalho, rodape, rodanc, margem) VALUES (?, ?, ?, ?)"_s,
              {u"LOJA\r\nRua Direita"_s, u"Obrigado"_s, u"Troca em 30 dias"_s, u"12.5000"_s});
    db().exec(u"UPDATE empresa SET designacao=?, contribuinte=?"_s, {u"Loja, Lda"_s, u"501234567"_s});
    // ScriptedUi records what would be shown; a filled table must show nothing.
    ScriptedUi ui;
    LoadSharedTexts(db());
    EXPECT_TRUE(ui.shown().isEmpty());
    EXPECT_EQ(settings().DocHeader, u"LOJA\r\nRua Direita");
    EXPECT_EQ(settings().DocFooter, u"Obrigado");
    EXPECT_EQ(settings().CreditNoteFooter, u"Troca em 30 dias");
    // The database's 12.5000 uses a decimal point and yields raw 125000, the same four-decimal
    // scale as the INI amounts.
    EXPECT_EQ(settings().DiscountMargin, Money::fromRaw(125000));
    EXPECT_EQ(settings().CompanyName, u"Loja, Lda");
    EXPECT_EQ(settings().CompanyTaxNo, u"501234567");
}

TEST_F(SharedTexts, AnEmptyTableIsReportedOnceAndLeavesTheTextsEmpty)
{
    TAVIX_REQUIRE_DB();
    db().exec(u"DELETE FROM configuracao"_s);
    // Stale values show that the load clears the texts, rather than keeping them, when the table
    // is empty.
    settings().DocHeader = u"old"_s;
    settings().DocFooter = u"old"_s;
    settings().CreditNoteFooter = u"old"_s;
    settings().DiscountMargin = Money::fromUnits(3);
    ScriptedUi ui;
    // Told as the start-up tells it.
    if (const std::optional<Notice> missing = LoadSharedTexts(db()))
        Ui::tell(*missing);
    ASSERT_EQ(ui.shown().size(), 1);
    EXPECT_EQ(ui.shown()[0].text, u"Aplicação não inicializada!");
    EXPECT_EQ(ui.shown()[0].title, u"Aviso");
    EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Error);
    EXPECT_TRUE(settings().DocHeader.isEmpty());
    EXPECT_TRUE(settings().DocFooter.isEmpty());
    EXPECT_TRUE(settings().CreditNoteFooter.isEmpty());
    EXPECT_EQ(settings().DiscountMargin, Money());
}

} // namespace
