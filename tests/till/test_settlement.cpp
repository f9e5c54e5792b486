/*
 * Tests settling a customer's open invoices. A session's InvoiceSelection loads the customer's
 * open FA documents and moves them between unchosen and chosen. RecordSettlement then turns the
 * session's chosen invoices and a SettlementInput into one RC receipt, with rows in compensacoes
 * and docpag and a lower customer debt. Each refused settlement writes nothing. The last tests
 * drive the same flow through TillSettlement to check what the operator is told when printing
 * fails or the server refuses the write, and how two tills racing on one invoice end.
 */
#include "app/devices/document.h"
#include "tests/app/devices/hostiletext.h"
#include "tests/support/golden.h"
#include "tests/till/customerdisplay.h"
#include "tests/till/scriptedsettlement.h"
#include "tests/till/test_recordingfixture.h"
#include "tests/till/tillfixture.h"
#include "till/customerpickers.h"
#include "till/payment.h"
#include "till/settlement.h"
#include "till/tillengine.h"

#include <QFile>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

using namespace recfx;

namespace {

// Fixture for every test here: a recording database test plus two customers and a POS printer that
// writes to a file.
class Settlement : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        // Both work tables are emptied so that each test starts without rows left by an earlier
        // one.
        db().exec(QStringLiteral("DELETE FROM FAorigTemp"));
        db().exec(QStringLiteral("DELETE FROM FAdestTemp"));
        // Customer 20 starts owing 42.5. Settling invoice 1 of 30 alone leaves 42.5 − 30 = 12.5,
        // the figure several tests expect.
        addCustomer(20, "Maria da Conceição", "42.5");
        addCustomer(21, "José Pereira");
        settings().PosPrinterType = 1;
        // Printer type 1 with a file name sends the printout to that file. Opening it WriteOnly
        // creates or empties it, so each test reads only its own output.
        settings().PosPrinterName = path(QStringLiteral("printer.out"));
        QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
    }

    // Inserts a document dated 2026-05-02 with tipo 1 and pagamento 5. total fills both total and
    // liquido, and deve is what is still owed. The defaults make an unpaid, uncancelled FA of
    // customer 20.
    static void addInvoice(int numero, const char* total, const char* deve, int cliente = 20, int pago = 0,
                           int anulado = 0, const char* doc = "FA")
    {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, "
                                 "tipo, pagamento, deve) VALUES ('2026-05-02', ?, ?, ?, ?, ?, ?, ?, 1, 5, ?)"),
                  {numero, QString::fromLatin1(doc), cliente, m(total).toVariant(), m(total).toVariant(), anulado, pago,
                   m(deve).toVariant()});
    }

    // Builds the input for a cash payment by customer 20 in the given session: work day Day,
    // operator 3, cash session 100. Credit notes stay at their default; tests that use one set
    // SplitCreditNotes themselves.
    static SettlementInput payment(const char* cash, int session = Session)
    {
        SettlementInput in;
        in.SessionId = session;
        in.WorkDate = Day;
        in.CurrentOperatorId = 3;
        in.CashSessionId = 100;
        in.DocCustomerCode = 20;
        in.DocCustomerTaxNo = QStringLiteral("501234567");
        in.SplitCash = m(cash);
        return in;
    }

    // The invoice selection's answer: every invoice the customer owes chosen.
    static bool chooseAll(int customer)
    {
        InvoiceSelection sel(db(), Session);
        sel.load(customer);
        sel.addAll();
        // close drops the unchosen rows, as the dialog's close does, leaving only the chosen ones
        // for the settlement that follows.
        sel.close();
        return true;
    }

    static Money debt(int customer)
    {
        // Reads the customer's stored running debt valordivida, not a sum over the invoices, so it
        // shows whether the settlement updated it.
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = ?"), {customer}));
    }
};

TEST_F(Settlement, SelectionListsOnlyTheCustomersOpenInvoicesAndCountsWhatTheyOwe)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "10", "10");
    addInvoice(2, "50", "20"); // partly paid at once: only what is owed counts
    addInvoice(3, "5.5", "5.5");
    addInvoice(4, "7", "0", 20, 1);          // paid
    addInvoice(5, "8", "8", 20, 0, 1);       // cancelled
    addInvoice(6, "9", "9", 21);             // another customer
    addInvoice(7, "9", "9", 20, 0, 0, "VD"); // not an invoice

    InvoiceSelection sel(db(), Session);
    InvoiceSelection other(db(), Session + 1);
    sel.load(20);
    other.load(21);
    // Only invoices 1, 2 and 3 are listed. The others are paid, cancelled, another customer's, or
    // a VD.
    ASSERT_EQ(sel.unchosen().size(), 3);
    EXPECT_EQ(sel.total(), Money());

    // Adding an unlisted number and removing an unchosen one both leave the lists as they were.
    sel.add(99); // not listed: nothing moves
    sel.remove(1);
    EXPECT_EQ(sel.unchosen().size(), 3);
    EXPECT_TRUE(sel.chosen().isEmpty());

    sel.addAll();
    EXPECT_TRUE(sel.unchosen().isEmpty());
    // The total sums what is owed, not the invoice totals: 10 + 20 + 5.5 = 35.5.
    EXPECT_EQ(sel.total(), m("35.5"));
    sel.remove(2);
    EXPECT_EQ(sel.total(), m("15.5"));
    // A removed invoice goes back to the unchosen list, and 35.5 − 20 leaves 15.5 chosen.
    EXPECT_EQ(sel.unchosen().first().numero, 2);
    sel.add(2);
    sel.removeAll();
    sel.add(3);
    // removeAll clears the choice, so only invoice 3's 5.5 remains chosen.
    EXPECT_EQ(sel.total(), m("5.5"));

    // The dialog's close drops the invoices not chosen; the settlement's end drops the chosen ones.
    sel.close();
    EXPECT_TRUE(sel.unchosen().isEmpty());
    EXPECT_EQ(sel.chosen().size(), 1);
    sel.discard();
    EXPECT_TRUE(sel.chosen().isEmpty());
    // Another workstation's selection is its own.
    EXPECT_EQ(other.unchosen().size(), 1);
}

// The customer's open invoices on paper: the customer's card, each open invoice with its value and what it still
// owes, and the total owed; a customer without open invoices prints nothing.
// What is owed prints each invoice in its cents and their sum: what settling them asks.
TEST_F(Settlement, OpenInvoicesPrintWithTheCustomerAndWhatIsOwed)
{
    TAVIX_REQUIRE_DB();
    // Amounts with a third decimal show the rounding. Each invoice prints in cents, 10,01 and
    // 20,01, and the total is the sum of those cents, 30,02, not the raw 10.005 + 20.005 = 30.01.
    addInvoice(1, "10.005", "10.005");
    addInvoice(2, "50", "20.005");
    addInvoice(3, "7", "0", 20, 1);    // paid
    addInvoice(4, "9", "9", 21, 0, 1); // cancelled, the other customer's only one

    // Customer 21's only invoice is cancelled, so nothing prints and the call returns false.
    EXPECT_FALSE(PrintOpenInvoices(db(), 21));
    ASSERT_TRUE(PrintOpenInvoices(db(), 20));
    const QByteArray text = readFile(path(DocumentTextFile));
    EXPECT_TRUE(text.contains("\r\nRua Direita 5\r\n9500 123 Ponta Delgada\r\nContribuinte: 501234567\r\n"))
        << text.constData();
    EXPECT_TRUE(
        text.contains("        1 02/05/2026     10,01     10,01\r\n        2 02/05/2026     50,00     20,01\r\n"))
        << text.constData();
    EXPECT_FALSE(text.contains("        3 02/05/2026"));
    EXPECT_TRUE(text.contains("TOTAL EM DIVIDA: 30,02")) << text.constData();
    InvoiceSelection selection(db(), Session);
    selection.load(20);
    selection.addAll();
    // The selection's total matches the printed 30,02, so settling asks exactly what the paper
    // showed.
    EXPECT_EQ(selection.total(), m("30.02"));
}

// The customer's file and the shop's texts print as text on the list of open invoices, whatever they read.
TEST_F(Settlement, OpenInvoicesPrintStoredTextAsText)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "10", "10");
    settings().DrawerEnabled = true;
    // Writes one text into the customer's name, address and locality and into the shop's title,
    // header and footer. It then empties the printer file, prints, and returns the raw bytes.
    // ExpectPrintedAsText calls it with its own texts.
    auto printed = [](const QString& t) {
        db().exec(QStringLiteral("UPDATE clientes SET nome = ?, morada = ?, localidade = ? WHERE codigo = 20"),
                  {t, t, t});
        settings().DocTitle = t;
        settings().DocHeader = QStringLiteral("Loja\r\n") + t;
        settings().DocFooter = t;
        QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
        EXPECT_TRUE(PrintOpenInvoices(db(), 20));
        return readFile(settings().PosPrinterName);
    };
    ExpectPrintedAsText(printed);
}

TEST_F(Settlement, TwoInvoicesPaidInCashMakeOneReceipt)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "30", "30");
    addInvoice(2, "100", "12.5");
    InvoiceSelection sel(db(), Session);
    sel.load(20);
    sel.addAll();

    // Cash of 42.5 covers invoice 1's 30 and the 12.5 still owed on invoice 2. It is the first
    // receipt, so it takes number 1.
    const ReceiptContent c = RecordSettlement(db(), payment("42.5"));
    EXPECT_EQ(c.number, 1);
    EXPECT_EQ(c.total, m("42.5"));

    const QSqlRecord rc = document("RC", 1);
    ASSERT_FALSE(rc.isEmpty());
    EXPECT_EQ(col(rc, "total"), m("42.5"));
    // The receipt is stored as paid with pagamento 9 and tipo 0, the customer's name and cash
    // session 100. Each settled invoice takes pagamento 9 and the work day as datapag.
    EXPECT_EQ(rc.value("pagamento").toInt(), 9);
    EXPECT_EQ(rc.value("tipo").toInt(), 0);
    EXPECT_EQ(rc.value("pago").toInt(), 1);
    EXPECT_EQ(rc.value("nome").toString(), QStringLiteral("Maria da Conceição"));
    EXPECT_EQ(rc.value("idcx").toInt(), 100);
    for (int fa : {1, 2}) {
        const QSqlRecord inv = document("FA", fa);
        EXPECT_EQ(col(inv, "deve"), Money()) << fa;
        EXPECT_EQ(inv.value("pago").toInt(), 1) << fa;
        EXPECT_EQ(inv.value("pagamento").toInt(), 9) << fa;
        EXPECT_EQ(inv.value("datapag").toDate(), Day) << fa;
    }
    // One compensacoes row per invoice, holding the amount this receipt settled on it, ordered by
    // invoice: 30 then 12.5.
    const auto comp = db().rows(QStringLiteral("SELECT RC, FA, valor FROM compensacoes ORDER BY FA"));
    ASSERT_EQ(comp.size(), 2);
    EXPECT_EQ(Money::fromSql(comp[0].value(2)), m("30"));
    EXPECT_EQ(Money::fromSql(comp[1].value(2)), m("12.5"));
    const auto parts = db().rows(QStringLiteral("SELECT numero, doc, tipo, valor FROM docpag"));
    // All cash, so docpag holds a single payment row: tipo 1, 42.5, on the RC.
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].value(1).toString(), QStringLiteral("RC"));
    EXPECT_EQ(parts[0].value(2).toInt(), 1);
    EXPECT_EQ(Money::fromSql(parts[0].value(3)), m("42.5"));
    // The stored debt of 42.5 falls by the 42.5 settled, to zero.
    EXPECT_EQ(debt(20), Money());

    // The receipt printout lists its number, total, each invoice with its amount, and the cash
    // line.
    PrintSettlementReceipt(c, db());
    QFile f(path(DocumentTextFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("            RECIBO N:        1")));
    EXPECT_TRUE(text.contains(QStringLiteral("     TOTAL DO RECIBO:       42,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("FA - 1: 30,00\r\nFA - 2: 12,50\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" Numerario    :      42,50")));
}

TEST_F(Settlement, ACreditNoteHandedOverIsMarkedPaidAndListed)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "42.5", "42.5");
    addCreditNote(8, "10");
    // Note 8 must be listed for the settlement, and SplitCreditNotes must equal its value.
    listCreditNote(8, "10", NotesFor::Settlement);
    InvoiceSelection sel(db(), Session);
    sel.load(20);
    sel.addAll();
    SettlementInput in = payment("32.5");
    // 32.5 in cash plus the note's 10 pays the 42.5 owed.
    in.SplitCreditNotes = m("10");

    const ReceiptContent c = RecordSettlement(db(), in);
    const QSqlRecord nc = document("NC", 8);
    EXPECT_EQ(nc.value("pago").toInt(), 1);
    EXPECT_EQ(nc.value("tipo").toInt(), 0);
    // The note's share of the payment is kept in docpag under tipo 8.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT valor FROM docpag WHERE tipo = 8")).isValid(), true);
    // Which note paid the receipt, so that cancelling it gives the note back.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT doc || ' ' || numero || ' ' || nc || ' ' || valor FROM ncpagdoc"))
                  .toString(),
              QStringLiteral("RC %1 8 10.0000").arg(c.number));
    // paymentLines formats each amount with the function it is given; here two decimals.
    EXPECT_TRUE(c.paymentLines([](Money v) {
                     return v.toPlain(2);
                 }).contains(QStringLiteral("  NC: 8         Valor:      10,00")));
}

TEST_F(Settlement, WhatCannotBeSettledIsRefusedAndNothingIsWritten)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        const char* message;
    };
    // Each case's setup runs after the invoice is chosen, imitating a change made between choosing
    // and recording.
    const Case cases[] = {
        {"nothing chosen", [] {}, "Não seleccionou nenhuma factura!"},
        {"settled meanwhile",
         [] { db().exec(QStringLiteral("UPDATE documentos SET pago = 1, deve = 0 WHERE numero = 1")); },
         "A factura 1 já não está por pagar!"},
        {"cancelled meanwhile", [] { db().exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE numero = 1")); },
         "A factura 1 já não está por pagar!"},
        {"amount owed changed meanwhile",
         [] { db().exec(QStringLiteral("UPDATE documentos SET deve = 25 WHERE numero = 1")); },
         "O valor em dívida da factura 1 foi alterado!"},
        {"credit note already used",
         [] {
             // The third argument makes note 8 one that is already used before it is listed.
             addCreditNote(8, "10", 1);
             listCreditNote(8, "10", NotesFor::Settlement);
         },
         "A nota de crédito 8 já foi utilizada!"},
        {"credit note recalculated meanwhile",
         [] {
             // The stored note is worth 8 while the listed row says 10, so the two no longer
             // agree.
             addCreditNote(8, "8");
             listCreditNote(8, "10", NotesFor::Settlement);
         },
         "O valor da nota de crédito 8 foi alterado!"},
    };
    for (const Case& k : cases) {
        // All four tables are emptied for each case, so every case starts from invoice 1 of 30
        // alone.
        for (const char* t : {"documentos", "ncpag", "compensacoes", "docpag"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        addInvoice(1, "30", "30");
        InvoiceSelection sel(db(), Session);
        sel.load(20);
        // The first case chooses nothing at all.
        if (QLatin1String(k.what) != QLatin1String("nothing chosen"))
            sel.addAll();
        k.setup();
        // The payment names the notes listed for it.
        SettlementInput in = payment("30");
        // The sum of the listed notes: 0 where none is listed, 10 in the two note cases.
        in.SplitCreditNotes = Money::fromSql(db().scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM ncpag")));
        try {
            RecordSettlement(db(), in);
            // Reaching here means a state that must be refused was recorded.
            ADD_FAILURE() << k.what << ": recorded";
        } catch (const SettlementRefused& e) {
            // Only the start of the message is compared, so the case is named by its opening
            // words.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(k.message)))
                << k.what << ": " << e.message().toStdString();
        }
        // A refusal leaves no receipt number taken, no links or payment rows, and the debt at the
        // fixture's 42.5.
        EXPECT_EQ(number("rc"), 0) << k.what;
        EXPECT_EQ(count("compensacoes"), 0) << k.what;
        EXPECT_EQ(count("docpag"), 0) << k.what;
        EXPECT_EQ(debt(20), m("42.5")) << k.what;
    }
}

// A sale on the customer's account and its settlement leave the customer owing nothing.
TEST_F(Settlement, ASaleOnAccountThenItsSettlementLeavesNoDebt)
{
    TAVIX_REQUIRE_DB();
    // The debt is zeroed so the sale's 12.3 is the only amount owed.
    db().exec(QStringLiteral("UPDATE clientes SET valordivida = 0 WHERE codigo = 20"));
    // 2 × 6.15 = 12.3, the line and invoice total.
    addLine({11, "Vinho", "2", "6.15", "12.3"});
    SaleInput sale = input("FA", 5, 1);
    sale.DocCustomerCode = 20;
    // Recording an FA for customer 20 adds its 12.3 to the stored debt.
    const RecordedSale r = SaleRecorder(db()).record(sale);
    EXPECT_EQ(debt(20), m("12.3"));

    InvoiceSelection sel(db(), Session);
    sel.load(20);
    // Only the new invoice is chosen, by the number the sale returned.
    sel.add(r.number);
    ASSERT_EQ(sel.total(), m("12.3"));
    RecordSettlement(db(), payment("12.3"));
    EXPECT_EQ(debt(20), Money());
    EXPECT_EQ(col(document("FA", r.number), "deve"), Money());
}

// Two tills settle the same invoice at the same moment: one receipt, the other refused.
TEST_F(Settlement, TwoTillsSettlingOneInvoiceMakeOneReceipt)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "30", "30");
    constexpr int Workers = 2;
    for (int w = 0; w < Workers; ++w) {
        // Sessions 70 and 71 both choose invoice 1, so each till holds it as open.
        InvoiceSelection sel(db(), 70 + w);
        sel.load(20);
        sel.addAll();
    }
    // The latch releases both threads together so their two RecordSettlement calls overlap.
    std::latch start(Workers);
    std::atomic<int> recorded{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&, w] {
            const QString name = QStringLiteral("rc%1").arg(w);
            {
                // Each thread uses its own connection under its own name. The inner block ends its
                // use before Db::remove drops the name.
                const Db till = TestDb::open(databaseName(), name);
                const SettlementInput in = payment("30", 70 + w);
                start.arrive_and_wait();
                try {
                    RecordSettlement(till, in);
                    ++recorded;
                } catch (const SettlementRefused&) {
                    ++refused;
                }
            }
            Db::remove(name);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(number("rc"), 1);
    EXPECT_EQ(count("compensacoes"), 1);
    // Only one settlement applied: 42.5 − 30 = 12.5.
    EXPECT_EQ(debt(20), m("12.5"));
}

// The receipt is committed before it prints: whatever the printout throws, the operator hears that the receipt was
// recorded, and does not settle the invoices again.
TEST_F(Settlement, AReceiptWhosePrintoutFailsIsToldAsRecorded)
{
    TAVIX_REQUIRE_DB();
    settings().StationNumber = 1;
    addInvoice(1, "30", "30");
    tillfx::ScriptedHost screen;
    TillEngine till(&screen, db());
    till.setDisplayWriter([](int, const QString&) {});
    till.CheckCashSession();
    ScriptedSettlement settling;
    settling.customer = [] { return DocumentCustomer{20, QStringLiteral("Maria da Conceição")}; };
    settling.invoices = chooseAll;
    // Pays exactly what is due, all in cash.
    settling.split = [](Money due) {
        Payment paid;
        paid.AmountTendered = due;
        paid.SplitCash = due;
        return std::optional(paid);
    };
    TillSettlement settlement(till, settling, db());
    settlement.setDisplayWriter([](int, const QString&) {});
    settings().FormatFA = 1;
    // With FormatFA 1 the receipt goes to the A4 printer, replaced here by one that always throws.
    SetSettlementA4Printer([](const ReceiptContent&) { throw std::runtime_error("sem papel"); });
    settlement.settleInvoices();
    // Put back at once so later tests do not print through the throwing printer.
    SetSettlementA4Printer({});
    EXPECT_EQ(number("rc"), 1);
    // The operator gets a single message: the receipt number, that it was recorded, and the
    // exception's text.
    EXPECT_EQ(m_ui.texts(), QStringList({"O recibo nº 1 foi registado, mas não foi impresso:\nsem papel"}));
}

// The server's disk full as the receipt is recorded: nothing of the settlement is written, and the refusal says that
// nothing was, to be done again once there is space. The customer searched for, the invoices chosen and the credit
// note listed before it are the till's own work rows, no part of the books. The display, through a pseudo-terminal
// as the till drives it, showed the change of the payment: it shows the sale on the screen again.
TEST_F(Settlement, AFullServerDiskSaysNothingWasRecorded)
{
    TAVIX_REQUIRE_DB();
    settings().StationNumber = 1;
    addInvoice(1, "30", "30");
    addCreditNote(8, "10");
    CustomerDisplayPty display;
    ASSERT_TRUE(display.open());
    tillfx::ScriptedHost screen;
    TillEngine till(&screen, db());
    till.CheckCashSession();
    ScriptedSettlement settling;
    settling.customer = [] {
        // Searching writes the session's work rows, which must stay apart from the recorded
        // settlement.
        CustomerPickers::Search(db(), Session, QStringLiteral("maria"));
        return DocumentCustomer{20, QStringLiteral("Maria da Conceição")};
    };
    settling.invoices = chooseAll;
    // 30,00 in cash and note 8 of 10,00 for the 30,00 owed: 10,00 of change.
    settling.split = [](Money due) {
        CreditNoteSelection notes(db(), Session, NotesFor::Settlement);
        notes.start(due);
        EXPECT_EQ(notes.add(8), QString());
        Payment paid;
        paid.SplitCreditNotes = m("10");
        // The note covers 10 of the 30 due, leaving 20 to be recorded as cash.
        paid.SplitCash = due - m("10");
        paid.AmountTendered = m("40");
        paid.ChangeDue = m("10");
        return std::optional(paid);
    };
    TillSettlement settlement(till, settling, db());

    // Makes the server refuse writes to documentos; the trigger it installs is the one dropped
    // below.
    serverDiskFull(db(), "documentos");
    settlement.settleInvoices();
    // Dropped right after the attempt so the retry below can write.
    db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
    ASSERT_EQ(m_ui.texts().size(), 1);
    EXPECT_TRUE(m_ui.texts().first().startsWith(
        QStringLiteral("O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi "
                       "gravado: liberte espaço nesse disco (ou peça-o a quem administra o servidor) e repita a "
                       "operação.\ncould not extend file")))
        << m_ui.texts().first().toStdString();
    EXPECT_EQ(number("rc"), 0);
    // No settlement table got a row: the invoice still owes 30, note 8 is unpaid, and the debt is
    // still 42.5.
    EXPECT_EQ(count("compensacoes") + count("docpag") + count("ncpagdoc"), 0);
    EXPECT_EQ(col(document("FA", 1), "deve"), m("30"));
    EXPECT_EQ(document("NC", 8).value("pago").toInt(), 0);
    EXPECT_EQ(debt(20), m("42.5"));
    // The customer display went back to an empty sale instead of showing the change.
    EXPECT_EQ(display.upper().toStdString(), "Artigos:           0");
    EXPECT_EQ(display.lower().toStdString(), "Total:      0,00 Eur");

    // With space again, the same settlement goes through.
    m_ui.clear();
    settlement.settleInvoices();
    EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
    EXPECT_EQ(number("rc"), 1);
    EXPECT_EQ(debt(20), m("12.5"));
    // After the recorded settlement, the display shows the 10,00 of change.
    EXPECT_EQ(display.lower().toStdString(), "Troco:     10,00 Eur");
}

} // namespace
