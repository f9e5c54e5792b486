/*
 * Drives the back-office customer forms against a test database, with a ScriptedUi that records
 * the text of each message box. SetUp leaves customers 0 and 1, Ana (code 3, debt 25) and Bruno
 * (code 4, debt 9), plus two unpaid account tickets, 21 and 22, of 10 each for Ana. The tests add
 * customers in the editor, open the list through the form registry, pay Ana's account in the modal
 * payment window, and check a payment refused over a changed total and a payment whose printout
 * fails.
 */
#include "app/controls/euroedit.h"
#include "app/devices/document.h"
#include "app/forms/formregistry.h"
#include "backoffice/forms/clientes.h"
#include "backoffice/forms/installforms.h"
#include "backoffice/forms/pagcli.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/support/workfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class CustomerForms : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"clientes", "documentos", "vendas"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // Codes 0 and 1 are present so the tests can check that the list hides them and that the
        // editor refuses them.
        db().exec("INSERT INTO clientes (codigo, nome, valordivida) VALUES (0, 'nenhum', 0), (1, 'manual', 0), "
                  "(4, 'Bruno', 9), (3, 'Ana', 25)");
        // pagamento 5 and pago 0 make both tickets open items on Ana's account.
        for (int n : {21, 22})
            db().exec("INSERT INTO documentos (numero, doc, cliente, total, anulado, pago, pagamento, datapag) "
                      "VALUES (?, 'TK', 3, 10, 0, 0, 5, '2026-05-02')",
                      {n});
    }
    // Reads column 1 of every row; it relies on each row having an item there.
    static QStringList names(QTableWidget* t)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, 1)->text();
        return out;
    }
    // Lives as long as each test, so it collects every message the forms show.
    ScriptedUi m_ui;
};

// The first three confirms fail in turn (no name, no code, the reserved code 1), and only the
// fourth saves code 5.
TEST_F(CustomerForms, EditorAddsOneAfterAnother)
{
    Teditclientes e;
    e.startAddWith(5);
    auto* codigo = e.findChild<QLineEdit*>("codigo");
    EXPECT_FALSE(codigo->isReadOnly());
    EXPECT_EQ(codigo->text(), "5");
    // Typed as dd/MM/yyyy, the date is stored as 2026-02-03, as the final query shows.
    e.datacriacao->setText("03/02/2026");
    codigo->clear();
    e.confirmar->click();
    e.findChild<QLineEdit*>("nome")->setText("Carla");
    e.confirmar->click();
    codigo->setText("1");
    e.confirmar->click();
    codigo->setText("5");
    e.codpostal->setText("9500");
    e.codpostal1->setText("123");
    e.confirmar->click();
    EXPECT_EQ(m_ui.texts(),
              QStringList({"Tem de inserir um nome para o cliente.", "Tem de inserir um código para o cliente.",
                           "Os códigos 0 e 1 estão reservados: escolha um código a partir de 2."}));
    EXPECT_TRUE(e.RecordSaved);
    EXPECT_EQ(e.CurrentCode, 5);
    // Stays open for the next one: next code, the date kept, both money fields "0", the rest empty.
    EXPECT_EQ(codigo->text(), "6");
    EXPECT_EQ(e.datacriacao->text(), "03/02/2026");
    EXPECT_EQ(e.valordivida->text(), "0");
    EXPECT_TRUE(e.codpostal->text().isEmpty());
    EXPECT_EQ(
        db().scalar("SELECT nome || codpostal || codpostal1 || datacriacao FROM clientes WHERE codigo=5").toString(),
        "Carla95001232026-02-03");
}

TEST_F(CustomerForms, ListOrdersAndPaysTheAccount)
{
    InstallBackofficeForms();
    // InstallBackofficeForms registers the creators, so formFactory can build the list by its
    // class name.
    QDialog* form = formFactory("Tclientes")(nullptr);
    auto* list = qobject_cast<Tclientes*>(form);
    ASSERT_NE(list, nullptr);
    list->show();
    EXPECT_EQ(names(list->lista), QStringList({"Ana", "Bruno"})); // never codes 0 and 1
    // Clicking with 7 and then 5 leaves the order Ana, Bruno in both cases.
    list->ItemClick(7);
    EXPECT_EQ(names(list->lista), QStringList({"Ana", "Bruno"}));
    list->ItemClick(5);
    EXPECT_EQ(names(list->lista), QStringList({"Ana", "Bruno"}));
    list->lista->selectRow(0);

    QStringList seen;
    // The step runs inside the payment window that ItemClick(4) opens modally, since that call
    // does not return until the window closes.
    ModalSteps steps({[&](QWidget* w) {
        auto* pay = qobject_cast<Tpagcli*>(w);
        ASSERT_NE(pay, nullptr);
        EXPECT_EQ(pay->nome->text(), "Ana");
        // Confirming with no ticket ticked gives the one warning recorded below and keeps the
        // window open.
        pay->btok->click(); // nothing ticked
        pay->btall->click();
        // Ticking all gives debt 20 (two tickets of 10), paid 20 and balance 0; unticking ticket
        // 22 then brings paid to 10.
        seen << pay->fdivida->text() << pay->fpago->text() << pay->fsaldo->text();
        pay->lista->item(1)->setCheckState(Qt::Unchecked);
        seen << pay->fpago->text();
        pay->opcao->setCurrentIndex(2);
        pay->btok->click();
    }});
    list->ItemClick(4);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(seen, QStringList({"20,00", "20,00", "0,00", "10,00"}));
    EXPECT_EQ(m_ui.texts(), QStringList({"Não seleccionou nenhum documento para liquidar!"}));
    // Ana's debt drops by the one ticket paid: 25 - 10 = 15.
    EXPECT_EQ(db().scalar("SELECT valordivida FROM clientes WHERE codigo=3").toDouble(), 15.0);
    EXPECT_EQ(db().scalar("SELECT string_agg(numero || ':' || pago, ',' ORDER BY numero) FROM documentos").toString(),
              "21:1,22:0");
    // The list still points at Ana after the payment.
    EXPECT_EQ(list->currentCode(), 3);
    delete form;
}

// A ticket whose total changed after the window listed it refuses the payment: the window says which one and stays
// open, and the tickets still as listed are paid from it.
TEST_F(CustomerForms, ARefusedPaymentLeavesTheWindowUsable)
{
    // Built directly from the customer's code and name, without the list.
    Tpagcli pay(3, QStringLiteral("Ana"));
    pay.show();
    db().exec("UPDATE documentos SET total = 8, deve = 8 WHERE numero = 22"); // another workstation's recalculation
    pay.btall->click();
    pay.opcao->setCurrentIndex(2);
    pay.btok->click();
    EXPECT_EQ(m_ui.texts(), QStringList({"O valor do talão 22 foi alterado depois de esta janela ter sido aberta: "
                                         "feche-a e abra-a de novo. Nada foi pago."}));
    // The refusal keeps the window open and pays nothing, so the debt stays 25.
    EXPECT_TRUE(pay.isVisible());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM documentos WHERE pago = 1").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT valordivida FROM clientes WHERE codigo=3").toDouble(), 25.0);

    // Unticking the changed ticket 22 leaves only 21, still as listed, so this confirm pays it and
    // closes the window.
    pay.lista->item(1)->setCheckState(Qt::Unchecked);
    pay.btok->click();
    EXPECT_FALSE(pay.isVisible());
    EXPECT_EQ(db().scalar("SELECT string_agg(numero || ':' || pago, ',' ORDER BY numero) FROM documentos").toString(),
              "21:1,22:0");
    EXPECT_EQ(db().scalar("SELECT valordivida FROM clientes WHERE codigo=3").toDouble(), 15.0);
}

// The account payment is committed before its document prints: a printout that fails says the payment was recorded.
TEST_F(CustomerForms, APaymentWhosePrintoutFailsSaysItWasRecorded)
{
    WorkFolder folder;
    ASSERT_TRUE(folder.enter());
    ASSERT_TRUE(QDir().mkdir(DocumentTextFile)); // the document's text file cannot be written
    // Each option runs from fresh unpaid tickets, since the previous round paid them.
    for (const int option : {0, 1}) {            // the cash sale, the control voucher
        SCOPED_TRACE(option);
        // TKConvert and pagtickets are emptied too, so nothing from the previous option carries
        // over.
        for (const char* t : {"documentos", "vendas", "TKConvert", "pagtickets"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        for (int n : {21, 22})
            db().exec("INSERT INTO documentos (numero, doc, cliente, total, anulado, pago, pagamento, datapag) "
                      "VALUES (?, 'TK', 3, 10, 0, 0, 5, '2026-05-02')",
                      {n});
        Tpagcli pay(3, QStringLiteral("Ana"));
        pay.show();
        pay.btall->click();
        pay.opcao->setCurrentIndex(option);
        // Drops earlier messages so exactly one, from this confirm, is counted.
        m_ui.clear();
        pay.btok->click();
        ASSERT_EQ(m_ui.texts().size(), 1);
        EXPECT_TRUE(m_ui.texts().first().startsWith("O pagamento foi registado, mas o documento não foi impresso:\n"))
            << m_ui.texts().first().toStdString();
        // Both tickets are marked paid even though their document failed to print.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM documentos WHERE doc = 'TK' AND pago = 1").toInt(), 2);
    }
}

} // namespace
