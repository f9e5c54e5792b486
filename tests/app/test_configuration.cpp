/*
 * Tests the configuration dialog's logic in three stages: list controls mapping stored values to
 * positions and back, ConvertConfiguration turning dialog input into either a Configuration or a
 * refusal naming a control and message, and SaveConfiguration writing the workstation INI file and
 * the shared configuracao row together. The save fixture resets the process-wide settings before
 * and after each test and seeds configuracao with a single row of 'old' texts. That lets each
 * failure test prove the file, the row and the globals all stayed unchanged. Results are compared
 * as ConfigurationKeys rendered into section/key=value lines.
 */
#include "app/configuration.h"
#include "app/inifile.h"
#include "tests/support/asuser.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies the global settings into a Configuration through its Settings base, so they can go
// through ConfigurationKeys like any dialog result; any fields Configuration adds beyond Settings
// keep their defaults.
Configuration fromGlobals()
{
    Configuration c;
    static_cast<Settings&>(c) = settings();
    return c;
}

// Renders each key as one "section/key=value" string, so a failed comparison prints readable
// lines; the order of keys is kept, so comparing two lists also checks that order.
QStringList keyLines(const QList<SettingKey>& keys)
{
    QStringList out;
    for (const SettingKey& k : keys)
        out << k.section + u'/' + k.key + u'=' + k.value;
    return out;
}

// Input as the dialog hands it over when nothing is wrong.
ConfigurationInput validInput()
{
    ConfigurationInput in;
    in.values = Configuration{};
    in.familyChosen = true;
    // The single installed printer; the printer cases below use this name as the queue that
    // exists.
    in.printers = {u"Recibos"_s};
    // The text and the value agree (zero), so the ticket-limit check passes; the limit case below
    // breaks both.
    in.maxTicketText = u"0,00"_s;
    in.maxTicketValue = Money();
    return in;
}

// Throws std::logic_error when no list has that control name, which fails the calling test instead
// of returning a dangling reference.
const ConfigChoice& choiceNamed(const QString& name)
{
    for (const ConfigChoice& c : ConfigurationChoices())
        if (c.control == name)
            return c;
    throw std::logic_error("no such list");
}

TEST(ConfigurationLists, ShowTheStoredValueOrTheDefaultAndStoreWhatTheyShow)
{
    Configuration c;
    c.WeightDigits = 8;      // set by hand beyond the list
    c.DefaultDocument = -1;  // likewise
    c.PricePrefix = u"27"_s; // stored as the item's text
    c.CopiesFA = 9;          // position = copies - 1
    c.InvoicingLink = true;
    // 8 matches no item, so the list shows its default item; position 4 is 5 digits, i.e. position
    // = digits - 1.
    EXPECT_EQ(ChoicePosition(choiceNamed(u"fdigitospeso"_s), c), 4); // the default, 5 digits
    // A document value no item matches falls back to the first position.
    EXPECT_EQ(ChoicePosition(choiceNamed(u"fTKMode"_s), c), 0);
    EXPECT_EQ(ChoicePosition(choiceNamed(u"fcodpreco"_s), c), 8);
    EXPECT_EQ(ChoicePosition(choiceNamed(u"fnumcopiasFA"_s), c), 8);
    // A true flag shows as the second item.
    EXPECT_EQ(ChoicePosition(choiceNamed(u"fligfact"_s), c), 1);

    // Position 6 stores 7 digits, the same offset of one seen with the default above.
    EXPECT_TRUE(SetChoice(choiceNamed(u"fdigitospeso"_s), c, 6));
    EXPECT_EQ(c.WeightDigits, 7);
    // The first item of this list stores the text "--".
    EXPECT_TRUE(SetChoice(choiceNamed(u"fcodpeso2"_s), c, 0));
    EXPECT_EQ(c.WeightPrefix2, u"--");
    EXPECT_TRUE(SetChoice(choiceNamed(u"fusevendid"_s), c, 1));
    EXPECT_TRUE(c.CommissionPerProduct);
    // SetChoice reports false for a position past the end of the list or below zero; only the
    // return value is checked here.
    EXPECT_FALSE(SetChoice(choiceNamed(u"fserienum"_s), c, 27));
    EXPECT_FALSE(SetChoice(choiceNamed(u"fserienum"_s), c, -1));
}

TEST(ConfigurationConvert, RefusesWhatCannotBeSaved)
{
    struct Case
    {
        const char* name;
        std::function<void(ConfigurationInput&)> change;
        QString control; // empty: accepted
        QString message;
    };
    const QString noPrinter = u"Falta indicar qual a impressora POS!"_s;
    // Each case changes one thing in otherwise valid input; an empty control means
    // ConvertConfiguration must accept the result.
    const Case cases[] = {
        {"printer off, none chosen", [](auto& in) { in.values.PosPrinterName.clear(); }, {}, {}},
        {"text mode, none chosen", [](auto& in) { in.values.PosPrinterType = 1; }, u"fPrinterName"_s, noPrinter},
        {"graphic mode, queue not installed",
         [](auto& in) {
             // In graphic mode a name that is not among in.printers is refused.
             in.values.PosPrinterType = 2;
             in.values.PosPrinterName = u"Antiga"_s;
         },
         u"fPrinterName"_s, noPrinter},
        {"installed queue",
         [](auto& in) {
             in.values.PosPrinterType = 1;
             in.values.PosPrinterName = u"Recibos"_s;
         },
         {},
         {}},
        {"device path",
         [](auto& in) {
             // A device path is accepted in text mode even though it is not an installed printer.
             in.values.PosPrinterType = 1;
             in.values.PosPrinterName = u"/dev/usb/lp0"_s;
         },
         {},
         {}},
        {"network printer",
         [](auto& in) {
             // A host:port form is accepted the same way.
             in.values.PosPrinterType = 1;
             in.values.PosPrinterName = u"192.168.1.50:9100"_s;
         },
         {},
         {}},
        {"port out of range",
         [](auto& in) {
             // A port of 99999 is beyond the 16-bit port range and gets the same message as a
             // missing printer.
             in.values.PosPrinterType = 1;
             in.values.PosPrinterName = u"impressora:99999"_s;
         },
         u"fPrinterName"_s, noPrinter},
        {"no family", [](auto& in) { in.familyChosen = false; }, u"fcxfam"_s,
         u"Falta indicar qual a família a listar no fecho de caixa do frontoffice!"_s},
        {"station number", [](auto& in) { in.numbers[u"fnumposto"_s] = u"1a"_s; }, u"fnumposto"_s,
         u"Número do posto incorrecto!"_s},
        {"negative station", [](auto& in) { in.numbers[u"fnumposto"_s] = u"-1"_s; }, u"fnumposto"_s,
         u"Número do posto incorrecto!"_s},
        {"credit note VAT", [](auto& in) { in.numbers[u"fivanotacredito"_s] = u"2,3"_s; }, u"fivanotacredito"_s,
         u"Valor incorrecto!"_s},
        {"credit note discount", [](auto& in) { in.numbers[u"fdescontonotacredito"_s] = u"1,2,"_s; },
         u"fdescontonotacredito"_s, u"Desconto incorrecto!"_s},
        {"top margin", [](auto& in) { in.numbers[u"fmargemtop"_s] = u","_s; }, u"fmargemtop"_s,
         u"Valor de margem incorrecto!"_s},
        {"label height", [](auto& in) { in.numbers[u"faltura"_s] = u"x"_s; }, u"faltura"_s,
         u"Altura da etiqueta incorrecta!"_s},
        {"coordinate", [](auto& in) { in.numbers[u"fcoordenada"_s] = u"99999999999"_s; }, u"fcoordenada"_s,
         u"Valor incorrecto!"_s},
        {"ticket limit",
         [](auto& in) {
             // Text that cannot be parsed, with no value; the refusal message quotes the text
             // exactly as typed.
             in.maxTicketText = u"1,2,3"_s;
             in.maxTicketValue.reset();
         },
         u"fmaxtk"_s, u"\"1,2,3\" não pode ser convertido em Euros!"_s},
    };
    // Each case starts again from validInput, so the changes of earlier cases never pile up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationInput in = validInput();
        c.change(in);
        const auto r = ConvertConfiguration(in);
        if (c.control.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<Configuration>(r));
        } else {
            // An ASSERT here ends the whole test, not just this case; it keeps std::get from
            // throwing on the wrong alternative.
            ASSERT_TRUE(std::holds_alternative<ConfigurationRefusal>(r));
            EXPECT_EQ(std::get<ConfigurationRefusal>(r).control, c.control);
            EXPECT_EQ(std::get<ConfigurationRefusal>(r).message, c.message);
        }
    }
}

TEST(ConfigurationConvert, NormalisesNumbersTextsAndHiddenBoxes)
{
    ConfigurationInput in = validInput();
    // An empty station number becomes 0 and a blank height becomes a zero Money; both a comma and
    // a dot are taken as the decimal mark, so "2,50" gives raw 25000 and "3.25" gives raw 32500,
    // four decimal places.
    in.numbers = {{u"fnumposto"_s, u""_s},
                  {u"fmargemtop"_s, u"2,50"_s},
                  {u"fmargemesq"_s, u"3.25"_s},
                  {u"faltura"_s, u" "_s},
                  {u"fdescontonotacredito"_s, u"7,5"_s},
                  {u"fivanotacredito"_s, u"6"_s},
                  {u"fcoordenada"_s, u"800"_s},
                  {u"fmargem"_s, u"7"_s}};
    // With no text and no value the ticket limit becomes zero rather than being refused.
    in.maxTicketText.clear();
    in.maxTicketValue.reset();
    // Multi-line single-line fields keep only their first line, so a typed section header or key
    // can never reach the INI file; the CR LF form on the next line is cut the same way.
    in.values.DocTitle = u"LOJA DO BAIRRO\n[CAMPOS]\nCODIGO=1"_s;
    in.values.BackgroundPicture = u"./imagens/a.bmp\r\nTitulo=x"_s;
    // Surrounding spaces are trimmed from these texts.
    in.values.LoadingPlace = u"  Armazém  "_s;
    in.values.WaitWindowMessage = u"  Aguarde  "_s;
    // The header keeps all its lines, with each LF turned into CR LF.
    in.values.DocHeader = u"LOJA\nRua Direita"_s;
    // Series index 26 comes out as the letter "Z".
    in.values.SeriesIndex = 26;
    in.values.DiscountMargin = Money::fromRaw(75000); // 7,5: the dialog carries only its whole part
    const Configuration c = std::get<Configuration>(ConvertConfiguration(in));
    EXPECT_EQ(c.StationNumber, 0);
    EXPECT_EQ(c.LabelTopMargin, Money::fromRaw(25000));
    EXPECT_EQ(c.LabelLeftMargin, Money::fromRaw(32500));
    EXPECT_EQ(c.LabelHeight, Money());
    EXPECT_EQ(c.CreditNoteDiscount, Money::fromRaw(75000));
    EXPECT_EQ(c.CreditNoteVat, 6);
    EXPECT_EQ(c.WaitCoordinate, 800);
    EXPECT_EQ(c.DiscountMargin, Money::fromUnits(7));
    EXPECT_EQ(c.MaxTicketValue, Money());
    EXPECT_EQ(c.DocTitle, u"LOJA DO BAIRRO");
    EXPECT_EQ(c.BackgroundPicture, u"./imagens/a.bmp");
    EXPECT_EQ(c.LoadingPlace, u"Armazém");
    EXPECT_EQ(c.WaitWindowMessage, u"Aguarde");
    EXPECT_EQ(c.DocHeader, u"LOJA\r\nRua Direita");
    EXPECT_EQ(c.SeriesLetter, u"Z");

    // The drawer and cut boxes count only while the printer type shows them.
    struct Box
    {
        int type;
        bool drawer;
        bool cut;
    };
    // Type 0 drops both boxes, type 1 keeps both and type 2 keeps only the drawer.
    for (const Box b : {Box{0, false, false}, Box{1, true, true}, Box{2, true, false}}) {
        SCOPED_TRACE(b.type);
        ConfigurationInput boxes = validInput();
        boxes.values.PosPrinterType = b.type;
        // An installed printer, so types 1 and 2 are accepted and only the boxes decide the
        // result.
        boxes.values.PosPrinterName = u"Recibos"_s;
        boxes.values.DrawerEnabled = boxes.values.PaperCutEnabled = true;
        const Configuration r = std::get<Configuration>(ConvertConfiguration(boxes));
        EXPECT_EQ(r.DrawerEnabled, b.drawer);
        EXPECT_EQ(r.PaperCutEnabled, b.cut);
    }
}

class ConfigurationSave : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When DbTest skips, there is no database to prepare.
        if (IsSkipped())
            return;
        // The settings are process-wide, so they are reset here and again in TearDown to keep
        // values from leaking between tests.
        settings() = Settings{};
        path = dir.filePath(u"Tavix.ini"_s);
        // Leaves exactly one row with 'old' texts; the failure tests read cabecalho back to prove
        // nothing was committed.
        db().exec(u"DELETE FROM configuracao"_s);
        db().exec(u"INSERT INTO configuracao (cabecalho, rodape, rodanc, textoeti, texto, margem) "
                  "VALUES ('old', 'old', 'old', 0, 'old', 0)"_s);
    }
    void TearDown() override { settings() = Settings{}; }

    // A confirmation of the dialog opened on the settings and the table as they stand, changed to `c`.
    ConfigurationSaved save(const Configuration& c, const QString& file = QString()) const
    {
        const Configuration opened = LoadConfiguration(db());
        // An empty file argument means the fixture's Tavix.ini inside the temporary folder.
        return SaveConfiguration(db(), file.isEmpty() ? path : file, opened, opened, c);
    }

    // Every list at its last item, every box flipped, every text and number set.
    static Configuration everythingChanged()
    {
        Configuration c;
        for (const ConfigChoice& ch : ConfigurationChoices())
            SetChoice(ch, c, int(ch.items.size()) - 1);
        for (const ConfigColumn& col : ConfigurationColumns())
            c.*col.field = !(c.*col.field);
        // Text mode with a network printer, so the false drawer and cut boxes below are kept as
        // set rather than dropped by the printer type.
        c.PosPrinterType = 1;
        c.PosPrinterName = u"192.168.1.50:9100"_s;
        c.DrawerEnabled = false;
        c.PaperCutEnabled = false;
        c.StationNumber = 12;
        c.BackgroundPicture = u"./imagens/loja.bmp"_s;
        c.LabelTopMargin = Money::fromRaw(25000);
        c.LabelLeftMargin = Money::fromUnits(3);
        // Raw 301000 is 30,1, which the test below expects under the "Altura" key.
        c.LabelHeight = Money::fromRaw(301000);
        c.DocTitle = u"Loja do Bairro"_s;
        c.LoadingPlace = u"Armazém"_s;
        c.WaitWindowMessage = u"Bem-vindo"_s;
        c.WaitCoordinate = 800;
        c.MaxTicketValue = Money::fromRaw(1000000);
        c.ClosingFamily = 3;
        c.CreditNoteVat = 6;
        c.CreditNoteDiscount = Money::fromRaw(75000);
        c.DocHeader = u"LOJA\r\nRua Direita"_s;
        c.DocFooter = u"Obrigado"_s;
        c.CreditNoteFooter = u"Troca em 30 dias"_s;
        c.DiscountMargin = Money::fromUnits(7);
        c.LabelText = 1;
        c.LabelTitle = u"Promoção"_s;
        c.SeriesLetter = u"Z"_s;
        return c;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ConfigurationSave, WhatIsSavedIsWhatTheNextStartReads)
{
    // A file of the shop with keys of others, kept as they were.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CR LF lines with keys the dialog does not edit, in both OPCOES and a second section.
    f.write("[OPCOES]\r\nTempo de espera=30\r\nSeguranca=/srv/copias/\r\n\r\n[COLUNAS]\r\nCODIGO=80\r\n");
    f.close();
    // Globals the dialog does not edit; after the save they must keep these values.
    settings().WaitTime = 30;
    settings().PriceDecimals = 3;

    const Configuration c = everythingChanged();
    ScriptedUi ui;
    // ScriptedUi records what would be shown; a successful save must show nothing.
    ASSERT_TRUE(save(c));
    EXPECT_TRUE(ui.shown().isEmpty());

    // The globals hold the new values at once; what the dialog does not edit stays.
    EXPECT_EQ(keyLines(ConfigurationKeys(fromGlobals())), keyLines(ConfigurationKeys(c)));
    EXPECT_EQ(settings().DocHeader, c.DocHeader);
    EXPECT_EQ(settings().DiscountMargin, Money::fromUnits(7));
    EXPECT_EQ(settings().WaitTime, 30);
    EXPECT_EQ(settings().PriceDecimals, 3);

    // A restart reads the same values back.
    settings() = Settings{};
    IniFile ini(path);
    LoadWorkstationSettings(ini);
    LoadSharedTexts(db());
    EXPECT_EQ(keyLines(ConfigurationKeys(fromGlobals())), keyLines(ConfigurationKeys(c)));
    EXPECT_EQ(settings().DocHeader, c.DocHeader);
    EXPECT_EQ(settings().CreditNoteFooter, c.CreditNoteFooter);
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Tempo de espera"_s), u"30");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Seguranca"_s), u"/srv/copias/");
    EXPECT_EQ(ini.readString(u"COLUNAS"_s, u"CODIGO"_s), u"80");
    // The PriceDecimals of 3 set in the globals does not produce this key in the file.
    EXPECT_FALSE(ini.hasKey(u"OPCOES"_s, u"Casas decimais no preco"_s));
    // The height is written with a comma and without trailing zeros.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Altura"_s), u"30,1");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Codigo de peso"_s), u"29");

    // textoeti and texto come from LabelText and LabelTitle.
    const auto row = db().rows(u"SELECT textoeti, texto, margem FROM configuracao"_s);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value(0).toInt(), 1);
    EXPECT_EQ(row[0].value(1).toString(), u"Promoção");
}

TEST_F(ConfigurationSave, AnEmptyTableGetsItsRow)
{
    // With no row to update, the save must insert the only one.
    db().exec(u"DELETE FROM configuracao"_s);
    ScriptedUi ui;
    ASSERT_TRUE(save(everythingChanged()));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM configuracao"_s).toInt(), 1);
    // The header is stored with its CR LF line breaks.
    EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"LOJA\r\nRua Direita");
}

TEST_F(ConfigurationSave, AFileThatCannotBeWrittenSavesNothing)
{
    struct Case
    {
        const char* name;
        std::function<QString()> target;
    };
    const Case cases[] = {
        {"a folder where the file should be",
         [this] {
             // A folder with the file's own name makes opening the file for writing fail.
             QDir(dir.path()).mkdir(u"Tavix.ini"_s);
             return path;
         }},
        {"a missing folder", [this] { return dir.filePath(u"falta/Tavix.ini"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before every case, so each case can check that the failed save changed no global.
        settings().StationNumber = 4;
        settings().DocHeader = u"old"_s;
        const QString target = c.target();
        ScriptedUi ui;
        const ConfigurationSaved saved = save(everythingChanged(), target);
        EXPECT_FALSE(saved);
        // Shown through Ui::error, so ScriptedUi records exactly one message with the "Aviso"
        // title.
        Ui::error(saved.refusal); // as the configuration window shows it
        ASSERT_EQ(ui.shown().size(), 1);
        EXPECT_EQ(ui.shown()[0].title, u"Aviso");
        EXPECT_TRUE(ui.shown()[0].text.startsWith(u"Não foi possível gravar o ficheiro de configuração \"Tavix.ini\""));
        EXPECT_EQ(settings().StationNumber, 4);
        EXPECT_EQ(settings().DocHeader, u"old");
        EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"old");
    }
}

// A settings file in a folder where no new file can be made (closed to the user; for root, kept by the system) is not
// rewritten in place, where a failure half-way would leave half a file: the save is refused, saying why, and the file
// stays as it was.
TEST_F(ConfigurationSave, ASettingsFileIsNeverRewrittenInPlace)
{
    const QString folder = dir.filePath(u"fechada"_s);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"fechada"_s));
    const QString target = QDir(folder).filePath(u"Tavix.ini"_s);
    const QByteArray before = "[OPCOES]\r\nPosto=4\r\n";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    const QByteArray name = QFile::encodeName(folder);
    // Root can create files despite the permission bits, so as root the folder is made immutable
    // with FS_IOC_SETFLAGS; any other user gets mode 0555.
    int flags = FS_IMMUTABLE_FL;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool closed =
        ::geteuid() == 0 ? fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 : ::chmod(name.constData(), 0555) == 0;
    if (fd >= 0)
        ::close(fd);
    TAVIX_REQUIRE(closed, "the folder could not be closed to new files");
    settings().DocHeader = u"old"_s;
    const ConfigurationSaved saved = save(everythingChanged(), target);
    // Clears the immutable flag and restores 0755 before any check that could end the test, so the
    // temporary folder can still be removed.
    flags = 0;
    const int again = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::geteuid() == 0 && again >= 0)
        ::ioctl(again, FS_IOC_SETFLAGS, &flags);
    if (again >= 0)
        ::close(again);
    ::chmod(name.constData(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(saved.refusal.startsWith(u"Não foi possível gravar o ficheiro de configuração \"Tavix.ini\".\n"_s))
        << saved.refusal.toStdString();
    EXPECT_TRUE(saved.refusal.endsWith(u"\nAs alterações não foram guardadas."_s)) << saved.refusal.toStdString();
    // More than one line break means at least one line of the system's reason sits between the two
    // fixed lines.
    EXPECT_GT(saved.refusal.count(u'\n'), 1) << saved.refusal.toStdString(); // the system's reason between them
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"old");
}

// A commit the server refuses leaves the settings file as it was: the same file, never written and then put back
// (which would lose who may open it, and the new keys on a crash between the two), and no partial file beside it.
TEST_F(ConfigurationSave, ACommitRefusedLeavesTheSettingsFileAsItWas)
{
    const QByteArray before = "[OPCOES]\r\nPosto=4\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    // Records the inode and change time, which change if the file is replaced or written to, even
    // if it is written back to the same bytes.
    struct stat was = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    const QStringList listed = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    db().exec(u"CREATE FUNCTION recusa_configuracao() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'recusado no commit'; END $$"_s);
    // A deferred constraint trigger fires only at commit, so the UPDATE succeeds and the refusal
    // comes when the transaction commits.
    db().exec(u"CREATE CONSTRAINT TRIGGER recusa AFTER UPDATE ON configuracao DEFERRABLE INITIALLY DEFERRED "
              "FOR EACH ROW EXECUTE FUNCTION recusa_configuracao()"_s);
    settings().StationNumber = 4;
    settings().DocHeader = u"old"_s;
    // The DbError from the commit escapes save.
    EXPECT_THROW(save(everythingChanged()), DbError);
    // The trigger and function are dropped so later tests can update the table again.
    db().exec(u"DROP TRIGGER recusa ON configuracao"_s);
    db().exec(u"DROP FUNCTION recusa_configuracao()"_s);

    struct stat now = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
    // The same inode and change time prove the file was neither replaced nor rewritten and
    // restored.
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_ctim.tv_sec, was.st_ctim.tv_sec);
    EXPECT_EQ(now.st_ctim.tv_nsec, was.st_ctim.tv_nsec);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // No temporary or partial file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listed);
    EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"old");
    EXPECT_EQ(settings().StationNumber, 4);
    EXPECT_EQ(settings().DocHeader, u"old");
}

TEST_F(ConfigurationSave, TextsWithLineBreaksAddNoKeysOrSections)
{
    Configuration c = everythingChanged();
    c.DocTitle = u"Loja\n[CAMPOS]\nCODIGO=1"_s; // as the memo hands it over, before conversion
    // The CR LF tries to add a second drawer key; the saved file must keep a single one, set to
    // the false value from everythingChanged.
    c.PosPrinterName = u"/dev/usb/lp0\r\nActivar gaveta=1"_s;
    ScriptedUi ui;
    ASSERT_TRUE(save(c));
    const IniFile ini(path);
    // Only OPCOES and CAMPOS exist, so the "[CAMPOS]" line typed into the title added no section.
    EXPECT_EQ(ini.sections(), QStringList({u"OPCOES"_s, u"CAMPOS"_s}));
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Titulo"_s), u"Loja");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Impressora POS utilizada"_s), u"/dev/usb/lp0");
    EXPECT_EQ(ini.keys(u"OPCOES"_s).count(u"Activar gaveta"_s), 1);
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Activar gaveta"_s), u"0");
    // The file holds exactly as many keys as ConfigurationKeys lists, so no text added any.
    EXPECT_EQ(ini.keys(u"OPCOES"_s).size() + ini.keys(u"CAMPOS"_s).size(), ConfigurationKeys(c).size());
}

} // namespace
