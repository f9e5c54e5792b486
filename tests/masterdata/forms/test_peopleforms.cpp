/*
 * Checks the people forms by driving their widgets: the employee list and editor, an employee's
 * account of pending documents, the supplier list, editor and searches, and the calendar. SetUp
 * turns off the invoicing link, sets the POS printer type to 0, and empties the employee, document
 * and supplier tables. It also fixes the clock at 1 January 2021 10:00 and moves the working
 * folder into a temporary directory. TearDown moves back and clears the clock. Modal editors are
 * scripted with ModalSteps, and shown messages are read from m_ui.
 */
#include "app/clock.h"
#include "app/controls/datefield.h"
#include "app/forms/formregistry.h"
#include "app/passwordhash.h"
#include "app/settings.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/empregados.h"
#include "masterdata/forms/fornecedores.h"
#include "masterdata/forms/installforms.h"
#include "masterdata/forms/pagemp.h"
#include "masterdata/forms/procfornecedores.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class PeopleForms : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings().InvoicingLink = false;
        settings().PosPrinterType = 0;
        for (const char* t : {"empregados", "documentos", "fornecedores"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        Clock::set(QDateTime(QDate(2021, 1, 1), QTime(10, 0)));
        m_cwd = QDir::currentPath();
        // Relative files written by the forms, such as the rpt.txt the payment test looks for,
        // land in m_dir, which is removed with the fixture.
        QDir::setCurrent(m_dir.path()); // the receipt's files
    }
    void TearDown() override
    {
        QDir::setCurrent(m_cwd);
        Clock::set(std::nullopt);
    }
    // The line edit is looked up by object name and used without a check, so the name must exist
    // in the form.
    static void set(QWidget* w, const char* name, const char* text)
    {
        w->findChild<QLineEdit*>(name)->setText(QString::fromUtf8(text));
    }
    static void confirm(QWidget* editor) { editor->findChild<QPushButton*>("confirmar")->click(); }
    // Reads the stored password column of the employee with that code, for comparison against
    // PasswordHash.
    QString pin(int code) const
    {
        return db().scalar("SELECT password FROM empregados WHERE codigo=?", {code}).toString();
    }
    ScriptedUi m_ui;
    QTemporaryDir m_dir;
    QString m_cwd;
};

TEST_F(PeopleForms, EmployeeEditorStoresTheHashedPinAndNeverShowsIt)
{
    InstallMasterdataForms();
    std::unique_ptr<QDialog> form(formFactory("Tempregados")(nullptr));
    // With delete-on-close off, unique_ptr stays the only owner even if the form is closed during
    // the test.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* list = qobject_cast<Tempregados*>(form.get());
    ASSERT_NE(list, nullptr);
    list->show();

    ModalSteps adding({[&](QWidget* editor) {
        // The creation date defaults to the fixed clock's day.
        EXPECT_EQ(editor->findChild<TDateField*>("datacriacao")->text(), "01/01/2021"); // today, computer date
        set(editor, "nome", "Ana");
        set(editor, "password", "1234");
        set(editor, "confirmacao", "1243");
        // A mismatched confirmation gives one warning and keeps the editor open; the second
        // confirm saves and closes it.
        confirm(editor); // refused
        set(editor, "confirmacao", "1234");
        editor->findChild<QCheckBox*>("fgaveta")->setChecked(true);
        confirm(editor); // saved and closed
    }});
    // Insert on the grid opens the add editor; the table was emptied, so the new employee gets
    // code 1.
    QTest::keyClick(list->lista, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(m_ui.texts(), QStringList({"Atenção, a confirmação tem de ser igual à password."}));
    const QString hash = pin(1);
    // The stored value is accepted by PasswordHash::check for '1234'.
    EXPECT_TRUE(PasswordHash::check("1234", hash));
    EXPECT_EQ(db().scalar("SELECT gaveta FROM empregados WHERE codigo=1").toInt(), 1);
    EXPECT_EQ(list->currentCode(), 1);

    m_ui.clear();
    ModalSteps modifying({[&](QWidget* editor) {
        // Editing shows empty PIN fields. Leaving them empty keeps the stored hash, and emptying
        // datacriacao stores NULL.
        EXPECT_EQ(editor->findChild<QLineEdit*>("password")->text(), "");
        EXPECT_EQ(editor->findChild<QLineEdit*>("confirmacao")->text(), "");
        EXPECT_TRUE(editor->findChild<QCheckBox*>("fgaveta")->isChecked());
        set(editor, "nome", "Ana Maria");
        set(editor, "datacriacao", "");
        confirm(editor);
    }});
    // Return on the grid opens the modify editor on the current row.
    QTest::keyClick(list->lista, Qt::Key_Return);
    ASSERT_TRUE(modifying.done());
    EXPECT_TRUE(m_ui.texts().isEmpty()); // the stored PIN stays: no warning about a missing one
    EXPECT_EQ(pin(1), hash);
    EXPECT_TRUE(db().scalar("SELECT datacriacao FROM empregados WHERE codigo=1").isNull());
    EXPECT_EQ(list->lista->item(0, 1)->text(), "Ana Maria");
}

TEST_F(PeopleForms, AccountTotalsFollowTheTicksAndPayingNeedsOne)
{
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (1, 'Ana')");
    db().exec("INSERT INTO documentos (doc, numero, emp, pagamento, pago, anulado, total, datapag) VALUES "
              "('TK', 1, 1, 6, 0, 0, 1234.10, '2021-01-01'), ('TK', 2, 1, 6, 0, 0, 2.50, '2021-01-01')");
    Tpagemp account(db(), 1, "Ana");
    ASSERT_EQ(account.lista->count(), 2);
    // The two open documents sum to 1234.10 + 2.50 = 1236.60, shown with a dot for thousands and a
    // comma for decimals.
    EXPECT_EQ(account.fdivida->text(), "1.236,60");
    account.btok->click();
    EXPECT_EQ(m_ui.texts(), QStringList({"Não seleccionou nenhum documento para liquidar!"}));

    // Ticking the first document puts 1.234,10 in fpago and leaves 2,50 as the balance; select-all
    // brings the balance to 0,00, and clearing returns fpago to 0,00.
    account.lista->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(account.fpago->text(), "1.234,10");
    EXPECT_EQ(account.fsaldo->text(), "2,50");
    account.findChild<QPushButton*>("seleccionartudo")->click();
    EXPECT_EQ(account.fsaldo->text(), "0,00");
    account.findChild<QPushButton*>("limparseleccao")->click();
    EXPECT_EQ(account.fpago->text(), "0,00");

    account.lista->item(1)->setCheckState(Qt::Checked);
    // Paying only the ticked document marks just number 2 as paid, giving '1:0,2:1', and writes
    // rpt.txt into the working folder.
    account.btok->click();
    EXPECT_EQ(account.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar("SELECT string_agg(numero || ':' || pago, ',' ORDER BY numero) FROM documentos").toString(),
              "1:0,2:1");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("rpt.txt")));

    // Employee 2 has no documents, so OK warns instead of paying.
    Tpagemp empty(db(), 2, "Rui");
    empty.btok->click();
    EXPECT_TRUE(m_ui.saw("Este empregado não tem valores pendentes em consumo interno!"));
}

TEST_F(PeopleForms, SupplierEditorStaysOpenKeepingDateAndVatMode)
{
    auto* list = new Tfornecedores;
    list->show();
    // After a save the add editor stays open: it shows the next code, clears the text fields, and
    // keeps the creation date and VAT mode for the next supplier.
    ModalSteps adding({[&](QWidget* w) {
        auto* editor = qobject_cast<Teditfornecedores*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->codigo->text(), "1");
        set(editor, "nome", "Lacticínios");
        set(editor, "codpostal", "9500");
        set(editor, "codpostal1", "322");
        set(editor, "datacriacao", "5/2/20");
        editor->modoiva->setCurrentIndex(1);
        confirm(editor);
        EXPECT_EQ(editor->codigo->text(), "2");
        EXPECT_EQ(editor->descricao->text(), "");
        EXPECT_EQ(editor->codpostal->text(), "");
        EXPECT_EQ(editor->datacriacao->text(), "05/02/2020");
        EXPECT_EQ(editor->modoiva->currentIndex(), 1);
        editor->sair->click();
    }});
    QTest::keyClick(list->lista, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    const QSqlRecord r =
        db().rows("SELECT nome, codpostal, codpostal1, datacriacao, ivaincluido FROM fornecedores").first();
    EXPECT_EQ(r.value(0).toString(), "Lacticínios");
    EXPECT_EQ(r.value(1).toString() + "|" + r.value(2).toString(), "9500|322");
    EXPECT_EQ(r.value(3).toDate(), QDate(2020, 2, 5));
    // VAT mode index 1 is saved as ivaincluido 1.
    EXPECT_EQ(r.value(4).toInt(), 1);
    list->close();
}

TEST_F(PeopleForms, SupplierSearchChoosesASingleMatchAtOnceAndKeepsTheRowWhenReordered)
{
    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (12, 'Zeta'), (112, 'Alfa'), (3, 'CAFÉ SÃO JOÃO')");
    Tsrxforn single;
    single.show();
    single.palavra->setFocus();
    // The pattern is trimmed, and 'sao' finds a name written in capitals with accents. With one
    // match, Return accepts at once and fills SearchCode and SearchName.
    single.palavra->setText("  sao ");
    QTest::keyClick(single.palavra, Qt::Key_Return);
    EXPECT_EQ(single.palavra->text(), "sao");
    EXPECT_TRUE(single.SearchOk);
    EXPECT_EQ(single.SearchCode, 3);
    EXPECT_EQ(single.SearchName, "CAFÉ SÃO JOÃO");
    EXPECT_EQ(single.result(), QDialog::Accepted);

    Tsrxforn many;
    // '12' matches codes 12 and 112 but not 3. The list starts in name order, which puts code 112
    // first.
    many.palavra->setText("12");
    many.procurar->click();
    ASSERT_EQ(many.lista->rowCount(), 2);
    EXPECT_EQ(many.lista->item(0, 1)->text(), "Alfa"); // by name
    many.lista->selectRow(1);
    // Switching to code order keeps the chosen supplier selected: row 1 (code 12) becomes row 0.
    many.ordmode->setCurrentIndex(1);
    many.ordmodeClick();
    EXPECT_EQ(many.lista->item(0, 0)->text(), "12");
    EXPECT_EQ(many.lista->currentRow(), 0); // Zeta still chosen
    many.cancelar->click();
    EXPECT_FALSE(many.SearchOk);

    Tprocfornecedores none;
    // With no row selected and no pattern, selecting and searching each warn once, in that order.
    none.seleccionar->click();
    none.procurar->click();
    EXPECT_EQ(m_ui.texts(),
              QStringList({"Por favor seleccione um cliente da lista.", "Por favor introduza o padrão a procurar!"}));
}

TEST_F(PeopleForms, CalendarOpensOnTodayWithIsoWeekNumbers)
{
    Tcalendario c;
    c.show();
    EXPECT_EQ(c.calend->selectedDate(), QDate(2021, 1, 1));
    // 1 January 2021 is a Friday of ISO week 53 of 2020; Monday the 4th starts week 1.
    auto* view = c.calend->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QStringList weeks;
    // Row 0 of the calendar's inner table holds the day headers, so week numbers are read from row
    // 1 on, in column 0.
    for (int row = 1; row < view->model()->rowCount(); ++row)
        weeks << view->model()->index(row, 0).data().toString();
    EXPECT_EQ(weeks.mid(0, 3), QStringList({"53", "1", "2"}));
    // The first day column is Monday, with its Portuguese short name.
    EXPECT_EQ(view->model()->index(0, 1).data().toString().left(3).toLower(), "seg");

    c.calend->setSelectedDate(QDate(2021, 1, 6));
    // Cancel leaves CalendarDate invalid; OK then stores the selected day and accepts the dialog.
    c.btcancel->click();
    EXPECT_FALSE(c.CalendarDate.isValid());
    c.btok->click();
    EXPECT_EQ(c.CalendarDate, QDate(2021, 1, 6));
    EXPECT_EQ(c.result(), QDialog::Accepted);
}

} // namespace
