/*
 * Tests the Tconfiguracao settings dialog. It reads the in-memory Settings, the INI file and the
 * configuracao row, and on "Confirmar" it checks the fields and then writes only the changed
 * values to the file, the table and Settings. The fixture builds on DbTest, points SettingsFile at
 * a Tavix.ini in a temporary folder, makes PrinterSource return two fixed queue names, and seeds
 * the familias and configuracao rows. Tests find widgets by object name and drive them as a user
 * would, while ScriptedUi records every message the dialog shows.
 */
#include "app/devices/display.h"
#include "app/forms/configuracao.h"
#include "app/forms/formregistry.h"
#include "app/forms/installappforms.h"
#include "app/inifile.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class Configuracao : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped database test leaves the hooks unset, and TearDown resets them anyway.
        if (IsSkipped())
            return;
        settings() = Settings{};
        path = dir.filePath(u"Tavix.ini"_s);
        // The lambda reads the member when called, so the file path follows this fixture's
        // temporary folder.
        Tconfiguracao::SettingsFile = [this] { return path; };
        Tconfiguracao::PrinterSource = [] { return QStringList{u"Recibos"_s, u"Escritorio"_s}; };
        // Code 0 is the placeholder family. Code 3, "Bebidas", is the one the first test sets as
        // the closing family.
        db().exec(u"DELETE FROM familias"_s);
        db().exec(u"INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (3, 'Bebidas'), "
                  "(5, 'Charcutaria')"_s);
        // The margin of 7.5 stored here equals Money::fromRaw(75000). Likewise raw 125000 shows as
        // "12,50", so a raw unit is one ten-thousandth.
        db().exec(u"UPDATE configuracao SET cabecalho = 'LOJA', margem = 7.5, textoeti = 1, texto = 'Promo'"_s);
    }
    void TearDown() override
    {
        settings() = Settings{};
        Tconfiguracao::SettingsFile = nullptr;
        Tconfiguracao::PrinterSource = nullptr;
    }

    // Records a failure when the name is not found and then returns nullptr, so each lookup names
    // the widget it missed.
    template <class T> static T* w(const QWidget& d, const QString& name)
    {
        T* found = d.findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    static QComboBox* list(const QWidget& d, const QString& name) { return w<QComboBox>(d, name); }
    static QLineEdit* line(const QWidget& d, const QString& name) { return w<QLineEdit>(d, name); }
    // Moving the focus into the field and then away triggers the checks and normalising that the
    // dialog runs when a field is left.
    static void leave(QWidget* field, QWidget* to)
    {
        field->setFocus(Qt::TabFocusReason);
        to->setFocus(Qt::TabFocusReason);
    }
    // The dialog is made the active window so that the focus changes made in leave() take effect.
    static void activate(QWidget& d)
    {
        d.show();
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Returns "(missing)" when the key is absent, which tells "never written" apart from an empty
    // value.
    QString key(const QString& name, const QString& section = u"OPCOES"_s) const
    {
        return IniFile(path).readString(section, name, u"(missing)"_s);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(Configuracao, ShowsTheSettingsAndConfirmingSavesTheChangesEverywhere)
{
    Settings& s = settings();
    s.PosPrinterType = 1;
    s.PosPrinterName = u"Recibos"_s;
    s.DisplayPort = 3;
    s.ClosingFamily = 3;
    s.DiscountMargin = Money::fromRaw(75000);
    s.MaxTicketValue = Money::fromRaw(125000);
    s.StationNumber = 4;
    s.DocTitle = u"Loja"_s;
    s.DocHeader = u"LOJA"_s;
    s.ShowColCodigo = true;
    // The display fails to open on this run: the configured port must survive a confirm.
    qputenv("TAVIX_COM3", "/nonexistent/ttyX");
    // The port cannot be opened, so DisplayOpen gives 0 while Settings keeps DisplayPort 3; the
    // end of the test checks that 3 is still there after saving.
    EXPECT_EQ(DisplayOpen(3), 0);
    qunsetenv("TAVIX_COM3");

    InstallAppForms();
    QPointer<QDialog> form = formFactory(u"Tconfiguracao"_s)(nullptr);
    ASSERT_TRUE(form);
    QDialog& d = *form;
    activate(d);
    EXPECT_EQ(d.windowTitle(), u"Configuração do software");
    EXPECT_EQ(list(d, u"fPrinterType"_s)->currentText(), u"Modo Texto");
    EXPECT_EQ(list(d, u"fPrinterName"_s)->currentText(), u"Recibos");
    EXPECT_EQ(list(d, u"fLCDPort"_s)->currentText(), u"COM3");
    EXPECT_EQ(list(d, u"fcxfam"_s)->currentText(), u"Bebidas");
    EXPECT_EQ(list(d, u"textoeti"_s)->currentText(), u"Referência do Produto");
    EXPECT_EQ(line(d, u"texto"_s)->text(), u"Promo");
    EXPECT_EQ(line(d, u"fmargem"_s)->text(), u"7");
    EXPECT_EQ(line(d, u"fmaxtk"_s)->text(), u"12,50");
    EXPECT_EQ(line(d, u"fnumposto"_s)->text(), u"4");
    EXPECT_EQ(w<QPlainTextEdit>(d, u"fCabecalho"_s)->toPlainText(), u"LOJA");
    EXPECT_TRUE(w<QCheckBox>(d, u"fCodigo"_s)->isChecked());
    EXPECT_FALSE(w<QCheckBox>(d, u"fcortepapel"_s)->isHidden());

    // Graphic mode: the cut box goes, so the cut is saved off whatever the box held.
    list(d, u"fPrinterType"_s)->setCurrentIndex(2);
    EXPECT_FALSE(w<QCheckBox>(d, u"fabrirgaveta"_s)->isHidden());
    EXPECT_TRUE(w<QCheckBox>(d, u"fcortepapel"_s)->isHidden());
    // A cleared station field is saved as 0, as the checks after saving show.
    line(d, u"fnumposto"_s)->clear();
    // Only the first line is expected under the Titulo key. The bracketed line opens no section:
    // the file ends with only OPCOES and CAMPOS, and CAMPOS comes from the code column box.
    w<QPlainTextEdit>(d, u"titulo"_s)->setPlainText(u"Loja do Bairro\n[CAMPOS]"_s);
    w<QPlainTextEdit>(d, u"fRodape"_s)->setPlainText(u"Obrigado\nVolte sempre"_s);
    w<QCheckBox>(d, u"fCodigo"_s)->setChecked(false);
    list(d, u"fcxfam"_s)->setCurrentText(u"# NAO DEFINIDO #"_s);
    list(d, u"fcodpeso"_s)->setCurrentText(u"21"_s);
    // Index 2 is saved as "3" under Copias VD.
    list(d, u"fnumcopiasVD"_s)->setCurrentIndex(2);
    // Tab 4 holds the message field. Leaving that field trims the spaces at both ends before
    // anything is saved.
    d.findChild<QTabWidget*>(u"pg"_s)->setCurrentIndex(4);
    QLineEdit* message = line(d, u"fmensagemspot"_s);
    message->setText(u"  Olá a todos  "_s);
    leave(message, line(d, u"fLocCarga"_s));
    EXPECT_EQ(message->text(), u"Olá a todos");

    ScriptedUi ui;
    w<QPushButton>(d, u"btok"_s)->click();
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The dialog deletes itself once it is closed; running the deferred deletes lets QPointer see
    // it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()); // the dialog frees itself

    EXPECT_EQ(key(u"Tipo de Impressora POS"_s), u"2");
    EXPECT_EQ(key(u"Corte de papel"_s), u"0");
    // What was not changed in the window is not written.
    for (const QString& unchanged :
         {u"Impressora POS utilizada"_s, u"Activar gaveta"_s, u"Porta do Visor"_s, u"Valor maximo dos Tickets"_s})
        EXPECT_EQ(key(unchanged), u"(missing)") << unchanged.toStdString();
    EXPECT_EQ(key(u"Numero do posto"_s), u"0");
    EXPECT_EQ(key(u"Titulo"_s), u"Loja do Bairro");
    EXPECT_EQ(key(u"Mensagem"_s), u"Olá a todos");
    EXPECT_EQ(key(u"Familia no fecho de caixa"_s), u"0");
    EXPECT_EQ(key(u"Codigo de peso"_s), u"21");
    EXPECT_EQ(key(u"Copias VD"_s), u"3");
    EXPECT_EQ(key(u"CODIGO"_s, u"CAMPOS"_s), u"0");
    EXPECT_EQ(IniFile(path).sections(), QStringList({u"OPCOES"_s, u"CAMPOS"_s}));
    const auto row = db().rows(u"SELECT rodape, margem, textoeti, texto FROM configuracao"_s);
    ASSERT_EQ(row.size(), 1);
    // The editor uses \n, but the table and Settings hold \r\n; the next opening shows \n again.
    EXPECT_EQ(row[0].value(0).toString(), u"Obrigado\r\nVolte sempre");
    EXPECT_EQ(Money::fromSql(row[0].value(1)), Money::fromRaw(75000)); // never shown, so never changed
    EXPECT_EQ(row[0].value(2).toInt(), 1);
    EXPECT_EQ(row[0].value(3).toString(), u"Promo");
    EXPECT_EQ(s.DocTitle, u"Loja do Bairro");
    EXPECT_EQ(s.DocFooter, u"Obrigado\r\nVolte sempre");
    EXPECT_EQ(s.PosPrinterType, 2);
    EXPECT_FALSE(s.PaperCutEnabled);
    EXPECT_EQ(s.StationNumber, 0);
    EXPECT_EQ(s.DisplayPort, 3);

    // The placeholder family and "Nenhuma" are both code 0: the next opening shows "Nenhuma".
    Tconfiguracao again;
    again.show();
    EXPECT_EQ(list(again, u"fcxfam"_s)->currentText(), u"Nenhuma");
    EXPECT_EQ(w<QPlainTextEdit>(again, u"fRodape"_s)->toPlainText(), u"Obrigado\nVolte sempre");
}

TEST_F(Configuracao, RefusalsKeepTheDialogOpenAndSaveNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void(Tconfiguracao&)> change;
        QString message;
        int tab; // the page of the field the focus goes back to; -1: none
    };
    const Case cases[] = {
        {"printer no longer installed",
         [] {
             settings().PosPrinterType = 1;
             settings().PosPrinterName = u"Antiga"_s;
         },
         [](Tconfiguracao&) {}, u"Falta indicar qual a impressora POS!"_s, 0},
        {"typed printer that is no target", [] {},
         [](Tconfiguracao& d) {
             list(d, u"fPrinterType"_s)->setCurrentIndex(1);
             list(d, u"fPrinterName"_s)->setEditText(u"qualquer coisa"_s);
         },
         u"Falta indicar qual a impressora POS!"_s, 0},
        {"family deleted", [] { settings().ClosingFamily = 9; }, [](Tconfiguracao&) {},
         u"Falta indicar qual a família a listar no fecho de caixa do frontoffice!"_s, 3},
        {"label margin that is no number", [] {},
         [](Tconfiguracao& d) { line(d, u"fmargemesq"_s)->setText(u"1,2,3"_s); }, u"Valor de margem incorrecto!"_s, 2},
        {"settings file that cannot be written", [this] { QDir(dir.path()).mkdir(u"Tavix.ini"_s); },
         [](Tconfiguracao& d) { line(d, u"fnumposto"_s)->setText(u"5"_s); },
         u"Não foi possível gravar o ficheiro de configuração \"Tavix.ini\".\nAs alterações não foram guardadas."_s,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings() = Settings{};
        c.prepare();
        Tconfiguracao d;
        activate(d);
        c.change(d);
        // Each case also changes the header, so a save that slipped through would show up in the
        // table and in Settings.
        w<QPlainTextEdit>(d, u"fCabecalho"_s)->setPlainText(u"NOVO"_s);
        ScriptedUi ui;
        d.btok->click();
        // Exactly one message in each case, with no second notice after the first refusal.
        EXPECT_EQ(ui.texts(), QStringList{c.message});
        EXPECT_TRUE(d.isVisible());
        if (c.tab >= 0) {
            EXPECT_EQ(d.pg->currentIndex(), c.tab);
        }
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"LOJA");
        EXPECT_TRUE(settings().DocHeader.isEmpty());
        d.btcancel->click(); // "Sair" saves nothing either
        EXPECT_FALSE(QFileInfo(path).isFile());
        // Removes the folder made by the last case; in the other cases there is nothing to remove.
        QDir(path).removeRecursively();
    }
}

// The window shows what the database holds when it opens, and "Confirmar" writes only what was changed in it: a
// header the README's command wrote while the program ran, what another workstation saved while the window was
// open and a key edited by hand in the file all stay.
TEST_F(Configuracao, ShowsWhatTheDatabaseHoldsAndWritesOnlyWhatWasChanged)
{
    // Settings still holds the header read at start-up, while the table now holds a newer one.
    settings().DocHeader = u"LOJA"_s; // as start-up read it
    const QString header = u"Mercearia do Rui, Lda\r\nNIF: 512345678"_s;
    db().exec(u"UPDATE configuracao SET cabecalho = ?"_s, {header});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A key edited by hand, which the window never changes, must still be in the file after
    // saving.
    file.write("[OPCOES]\r\nPorta do Visor=2\r\n");
    file.close();

    Tconfiguracao d;
    activate(d);
    EXPECT_EQ(w<QPlainTextEdit>(d, u"fCabecalho"_s)->toPlainText(), u"Mercearia do Rui, Lda\nNIF: 512345678");

    // Another workstation saves its footer and the labels' title meanwhile.
    {
        Tconfiguracao other;
        activate(other);
        w<QPlainTextEdit>(other, u"fRodape"_s)->setPlainText(u"Volte sempre"_s);
        line(other, u"texto"_s)->setText(u"Mercearia do Rui"_s);
        ScriptedUi ui;
        other.btok->click();
        EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    }
    // d changes only the station and the credit-note footer. The values saved by the other dialog
    // must stay, and the header must stay as the table held it.
    line(d, u"fnumposto"_s)->setText(u"3"_s);
    w<QPlainTextEdit>(d, u"fRodaNC"_s)->setPlainText(u"Troca em 30 dias"_s);
    ScriptedUi ui;
    d.btok->click();
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const auto row = db().rows(u"SELECT cabecalho, rodape, rodanc, texto, margem FROM configuracao"_s);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value(0).toString(), header);
    EXPECT_EQ(row[0].value(1).toString(), u"Volte sempre");
    EXPECT_EQ(row[0].value(2).toString(), u"Troca em 30 dias");
    EXPECT_EQ(row[0].value(3).toString(), u"Mercearia do Rui");
    EXPECT_EQ(Money::fromSql(row[0].value(4)), Money::fromRaw(75000)); // never shown, never changed
    EXPECT_EQ(key(u"Numero do posto"_s), u"3");
    EXPECT_EQ(key(u"Porta do Visor"_s), u"2");
    // This workstation prints what the table now holds.
    EXPECT_EQ(settings().DocHeader, header);
    EXPECT_EQ(settings().DocFooter, u"Volte sempre");
    EXPECT_EQ(settings().CreditNoteFooter, u"Troca em 30 dias");
    EXPECT_EQ(settings().StationNumber, 3);
}

// Another workstation changed the very text this window changes: nothing is written, and the window says why.
TEST_F(Configuracao, ATextAnotherWorkstationChangedMeanwhileIsNotOverwritten)
{
    Tconfiguracao d;
    activate(d);
    // The header in the table changes after d has read it; d compares against what it read and
    // refuses to save.
    db().exec(u"UPDATE configuracao SET cabecalho = 'OUTRO POSTO'"_s);
    w<QPlainTextEdit>(d, u"fCabecalho"_s)->setPlainText(u"MEU"_s);
    line(d, u"fnumposto"_s)->setText(u"5"_s);
    ScriptedUi ui;
    d.btok->click();
    EXPECT_EQ(ui.texts(), QStringList{u"Outro posto de trabalho alterou \"Cabeçalho dos Talões\" depois de esta janela "
                                      "abrir.\nNada foi gravado: saia e abra a janela de novo para ver o que está "
                                      "gravado."_s});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(db().scalar(u"SELECT cabecalho FROM configuracao"_s).toString(), u"OUTRO POSTO");
    // Neither the file nor Settings changes, so the refusal comes before any write.
    EXPECT_FALSE(QFileInfo(path).exists());
    EXPECT_EQ(settings().StationNumber, 0);
}

TEST_F(Configuracao, ListsShowAndEnableTheirDependentFields)
{
    Tconfiguracao d;
    d.show();
    QComboBox* link = list(d, u"fligfact"_s);
    // Setting 1 and then 0 checks both showing and hiding of the dependent field.
    for (int i : {1, 0}) {
        link->setCurrentIndex(i);
        EXPECT_EQ(!list(d, u"fivafact"_s)->isHidden(), i == 1);
        EXPECT_EQ(!w<QLabel>(d, u"ivalabel"_s)->isHidden(), i == 1);
    }
    for (int i : {1, 0}) {
        list(d, u"fusesessoes"_s)->setCurrentIndex(i);
        EXPECT_EQ(list(d, u"fvalidarsessao"_s)->isEnabled(), i == 1);
    }
    struct Mode
    {
        int index;
        bool fixed;
        bool difference;
    };
    // Index 1 enables both fixed-rate fields and the difference list, index 2 only the list, and
    // index 0 none of them.
    for (const Mode m : {Mode{1, true, true}, Mode{2, false, true}, Mode{0, false, false}}) {
        SCOPED_TRACE(m.index);
        list(d, u"fusenotacredito"_s)->setCurrentIndex(m.index);
        EXPECT_EQ(line(d, u"fivanotacredito"_s)->isEnabled(), m.fixed);
        EXPECT_EQ(line(d, u"fdescontonotacredito"_s)->isEnabled(), m.fixed);
        EXPECT_EQ(list(d, u"fdescontodiferenca"_s)->isEnabled(), m.difference);
    }
    // Printer type "Desactivada": both boxes go.
    list(d, u"fPrinterType"_s)->setCurrentIndex(0);
    EXPECT_TRUE(w<QCheckBox>(d, u"fabrirgaveta"_s)->isHidden());
    EXPECT_TRUE(w<QCheckBox>(d, u"fcortepapel"_s)->isHidden());
    // The margin field is carried, never shown.
    EXPECT_TRUE(line(d, u"fmargem"_s)->isHidden());
}

TEST_F(Configuracao, NumberFieldsTakeOnlyTheirKeysAndAreCheckedOnLeaving)
{
    Tconfiguracao d;
    activate(d);
    d.pg->setCurrentIndex(2);
    QLineEdit* top = line(d, u"fmargemtop"_s);
    top->clear();
    top->setFocus();
    // The point is typed as a comma and the letter is dropped, giving "2,5".
    QTest::keyClicks(top, u"2.5x"_s);
    EXPECT_EQ(top->text(), u"2,5");

    d.pg->setCurrentIndex(3);
    QLineEdit* station = line(d, u"fnumposto"_s);
    station->clear();
    station->setFocus();
    // Letters are refused in the station field, so "1a2" becomes "12".
    QTest::keyClicks(station, u"1a2"_s);
    EXPECT_EQ(station->text(), u"12");
    station->clear();
    ScriptedUi ui;
    leave(station, list(d, u"fcxfam"_s));
    EXPECT_EQ(station->text(), u"0"); // an empty field becomes 0
    EXPECT_TRUE(ui.shown().isEmpty());

    list(d, u"fusenotacredito"_s)->setCurrentIndex(1);
    QLineEdit* discount = line(d, u"fdescontonotacredito"_s);
    // "1,2," is not a valid number, so leaving the field shows a single message.
    discount->setText(u"1,2,"_s);
    leave(discount, list(d, u"fcxfam"_s));
    EXPECT_EQ(ui.texts(), QStringList{u"Desconto incorrecto!"_s});
    // Focus goes back to the field only after the check has run, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return discount->hasFocus(); }, 30000)); // back into the field
    discount->setText(u"7,50"_s);
    leave(discount, list(d, u"fcxfam"_s));
    // A valid value is normalised when the field is left: "7,50" becomes "7,5".
    EXPECT_EQ(discount->text(), u"7,5");
}

} // namespace
