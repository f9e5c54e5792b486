#include "app/devices/document.h"
#include "app/settings.h"
#include "backoffice/accountpayment.h"
#include "backoffice/recalculation.h"
#include "backoffice/salesdocuments.h"
#include "tests/app/devices/hostiletext.h"
#include "tests/support/golden.h"
#include "tests/support/testdb.h"
#include "tests/support/workfolder.h"

#include <QFile>
#include <QSqlRecord>

using namespace AccountPayment;

namespace {

class AccountPaymentTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"clientes", "documentos", "vendas", "TKConvert", "iva", "pagtickets"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        db().exec("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23), (6, 'Reduzida', 6)");
        db().exec("INSERT INTO clientes (codigo, nome, valordivida) VALUES (5, 'Ana', 20)");
        ticket(10, "10", 5);
        ticket(11, "12.30", 5);
        ticket(12, "5", 5);
        ticket(13, "8", 1); // paid at the till: not an account ticket
        line(10, "Pão", 6, "2", "10");
        line(11, "Vinho", 23, "1", "12.30");
        line(12, "Queijo", 23, "0.5", "3");
        line(12, "Leite", 6, "1", "2");
        // Every test starts from the same cash-sale number, whichever ran before it.
        db().exec("UPDATE numdoc SET VD = 0");
        m_vd = 0;
    }
    // A ticket on the account owes its total, as the till records it.
    static void ticket(int n, const char* total, int payment)
    {
        db().exec("INSERT INTO documentos (data, numero, doc, cliente, total, anulado, pago, tipo, pagamento, "
                  "datapag, deve) VALUES ('2026-05-02', ?, 'TK', 5, ?, 0, 0, 1, ?, '2026-05-02', CASE WHEN ? = 5 "
                  "THEN ?::numeric ELSE 0 END)",
                  {n, total, payment, payment, total});
    }
    static void line(int n, const char* d, int iva, const char* qtd, const char* total)
    {
        db().exec("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, total) "
                  "VALUES ('2026-05-02', ?, 'TK', 1, ?, ?, ?, ?)",
                  {n, QString::fromUtf8(d), iva, qtd, total});
    }
    static QString one(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toString(); }
    // Customer 5 alone owes 35,00 on three tickets of 10, 20 and 5; the 20 was stored against a line of 15, which
    // "Recalcular totais" (of their day, 2 May) sets it to. Returns them as the window lists them.
    static QList<Ticket> threeTicketsOwing35()
    {
        for (const char* t : {"documentos", "vendas", "TKConvert", "pagtickets"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        db().exec("UPDATE clientes SET valordivida = 35 WHERE codigo = 5");
        ticket(20, "10", 5);
        line(20, "Pão", 6, "1", "10");
        ticket(21, "20", 5);
        line(21, "Vinho", 23, "1", "15");
        ticket(22, "5", 5);
        line(22, "Leite", 6, "1", "5");
        return Pending(db(), 5);
    }
    int m_vd = 0;
};

TEST_F(AccountPaymentTest, PendingTicketsAndPaymentCodes)
{
    QList<int> numbers;
    Money sum;
    for (const Ticket& t : Pending(db(), 5)) {
        numbers << t.numero;
        sum += t.total;
    }
    EXPECT_EQ(numbers, QList<int>({10, 11, 12}));
    EXPECT_EQ(sum.toDot(2), "27.30");
    // "Visa" is a credit card, "Multibanco" a debit card, as the till books them.
    EXPECT_EQ(
        QList<int>({PaymentCode(0).toSql(), PaymentCode(1).toSql(), PaymentCode(2).toSql(), PaymentCode(3).toSql()}),
        QList<int>({1, 2, 4, 3}));
}

TEST_F(AccountPaymentTest, ThreeTicketsBecomeOneCashSale)
{
    const QDate day(2026, 6, 1);
    const Outcome o = Pay(db(), 5, "Ana", Pending(db(), 5), PaymentKind::DebitCard, Option::CashSale, day);
    EXPECT_EQ(o.cashSale, m_vd + 1);
    EXPECT_EQ(one("SELECT VD FROM numdoc").toInt(), m_vd + 1);
    EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY id) FROM vendas WHERE doc='VD'"),
              "Pão,Vinho,Queijo,Leite");
    const QSqlRecord d = db().rows("SELECT cliente, nome, total, liquido, pago, pagamento, data FROM documentos "
                                   "WHERE doc='VD'")
                             .first();
    EXPECT_EQ(d.value(0).toInt(), 5);
    EXPECT_EQ(d.value(1).toString(), "Ana");
    EXPECT_EQ(Money::fromSql(d.value(2)).toDot(2), "27.30");
    // 10/1.06 + 12.30/1.23 + 3/1.23 + 2/1.06, each to four decimals
    EXPECT_EQ(Money::fromSql(d.value(3)).toDot(4), "23.7598");
    EXPECT_EQ(d.value(4).toInt(), 1);
    EXPECT_EQ(d.value(5).toInt(), 3);
    EXPECT_EQ(d.value(6).toDate(), day);
    EXPECT_EQ(one("SELECT string_agg(TK || '>' || VD, ',' ORDER BY TK) FROM TKConvert"),
              QStringLiteral("10>%1,11>%1,12>%1").arg(m_vd + 1));
    EXPECT_EQ(one("SELECT COUNT(*) FROM documentos WHERE doc='TK' AND pago=1 AND anulado=1 AND tipo=0 AND "
                  "pagamento=3"),
              "3");
    EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 0.0); // 20 - 27.30, floored
    ASSERT_EQ(o.incidences.size(), 2);
    EXPECT_EQ(o.incidences[0].rate, 6);
    EXPECT_EQ(o.incidences[0].descricao, "Reduzida");
    EXPECT_EQ(o.incidences[1].total.toDot(2), "15.30");
}

// The cash sale as the receipt printer gets it: lines, the VAT block and the document's total.
TEST_F(AccountPaymentTest, TheCashSaleIsPrinted)
{
    WorkFolder folder;
    ASSERT_TRUE(folder.enter());
    settings() = Settings();
    settings().DocTitle = QStringLiteral("MERCEARIA");
    settings().SeriesLetter = QStringLiteral("A");
    const QDate day(2026, 6, 1);
    db().exec("UPDATE numdoc SET VD = 0"); // the printed number, whatever the tests before took
    const Outcome o = Pay(db(), 5, "Ana", Pending(db(), 5), PaymentKind::Cash, Option::CashSale, day);
    PrintCashSale(o, PaymentKind::Cash, day);
    const QByteArray text = readFile(folder.filePath(DocumentTextFile));
    EXPECT_EQ(text, golden(QStringLiteral("backoffice"), QStringLiteral("vd_account_payment.txt"), text));
    settings() = Settings();
}

// The customer's file and the shop's texts print as text on the cash sale, whatever they read.
TEST_F(AccountPaymentTest, TheCashSalePrintsStoredTextAsText)
{
    WorkFolder folder;
    ASSERT_TRUE(folder.enter());
    settings() = Settings();
    settings().PosPrinterType = 1;
    settings().PrintEnabled = true;
    settings().DrawerEnabled = true;
    settings().PosPrinterName = folder.filePath(QStringLiteral("printer.out"));
    const QDate day(2026, 6, 1);
    const Outcome paid = Pay(db(), 5, "Ana", Pending(db(), 5), PaymentKind::Cash, Option::CashSale, day);
    auto printed = [&](const QString& t) {
        Outcome o = paid;
        o.customer.nome = o.customer.morada = o.customer.localidade = t;
        settings().DocTitle = t;
        settings().DocHeader = QStringLiteral("Loja\r\n") + t;
        settings().DocFooter = t;
        QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
        PrintCashSale(o, PaymentKind::Cash, day);
        return readFile(settings().PosPrinterName);
    };
    ExpectPrintedAsText(printed);
    settings() = Settings();
}

TEST_F(AccountPaymentTest, WithoutADocumentTheTicketsStayTickets)
{
    const QList<Ticket> pending = Pending(db(), 5);
    Pay(db(), 5, "Ana", {pending[0], pending[2]}, PaymentKind::Cash, Option::NoDocument, QDate(2026, 6, 1));
    EXPECT_EQ(one("SELECT string_agg(numero || ':' || pago || anulado || pagamento, ',' ORDER BY numero) FROM "
                  "documentos"),
              "10:101,11:005,12:101,13:001");
    EXPECT_EQ(one("SELECT COUNT(*) FROM TKConvert"), "0");
    EXPECT_EQ(one("SELECT VD FROM numdoc").toInt(), m_vd);
    EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 5.0);
}

TEST_F(AccountPaymentTest, AFailureLeavesNothingHalfDone)
{
    const QList<Ticket> pending = Pending(db(), 5);
    auto unchanged = [&] {
        EXPECT_EQ(one("SELECT COUNT(*) FROM documentos WHERE pago=1 OR anulado=1 OR doc='VD'"), "0");
        EXPECT_EQ(one("SELECT COUNT(*) FROM vendas WHERE doc='VD'"), "0");
        EXPECT_EQ(one("SELECT VD FROM numdoc").toInt(), m_vd);
        EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 20.0);
    };
    // The last ticket was settled meanwhile on another workstation.
    db().exec("UPDATE documentos SET pago=1 WHERE numero=12");
    EXPECT_THROW(Pay(db(), 5, "Ana", pending, PaymentKind::Cash, Option::CashSale, QDate(2026, 6, 1)), DbError);
    db().exec("UPDATE documentos SET pago=0 WHERE numero=12");
    unchanged();

    // The conversion fails after the cash sale was written.
    db().exec("ALTER TABLE TKConvert RENAME TO tkconvert_x");
    EXPECT_THROW(Pay(db(), 5, "Ana", pending, PaymentKind::Cash, Option::CashSale, QDate(2026, 6, 1)), DbError);
    db().exec("ALTER TABLE tkconvert_x RENAME TO TKConvert");
    unchanged();
}

// The window listed 10, 20 and 5 owed; "Recalcular totais" then set the 20 from its line to 15 and the debt to 30.
// Paying the first two as listed would take 30 off the debt, the 5 still owed with it, and print 30 for a sale of 25:
// whatever the option, it is refused and nothing is written. Listed again, they are paid at the totals that stand.
TEST_F(AccountPaymentTest, ATicketWhoseTotalChangedSinceItWasListedIsNotPaid)
{
    const QDate day(2026, 6, 1);
    for (const Option option : {Option::CashSale, Option::ControlVoucher, Option::NoDocument}) {
        SCOPED_TRACE(OptionCaptions()[int(option)].toStdString());
        db().exec("DELETE FROM existencias");
        db().exec("UPDATE numdoc SET VD = 0");
        db().exec("INSERT INTO existencias (codigo, existencia) VALUES (1, 50)");
        const QList<Ticket> listed = threeTicketsOwing35();
        ASSERT_EQ(listed.size(), 3);

        RecalculateDayTotals(db(), QDate(2026, 5, 2));
        const char* const documents = "SELECT string_agg(doc || numero || ':' || pago || anulado || pagamento || ' ' "
                                      "|| total || '/' || deve, ',' "
                                      "ORDER BY doc, numero) FROM documentos";
        const QString before = one(documents);
        ASSERT_EQ(before, "TK20:005 10.0000/10.0000,TK21:005 15.0000/15.0000,TK22:005 5.0000/5.0000");
        ASSERT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 30.0);

        try {
            Pay(db(), 5, "Ana", {listed[0], listed[1]}, PaymentKind::Cash, option, day);
            ADD_FAILURE() << "paid";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), "O valor do talão 21 foi alterado depois de esta janela ter sido aberta: feche-a e "
                                   "abra-a de novo. Nada foi pago.");
        }
        EXPECT_EQ(one(documents), before);
        EXPECT_EQ(one("SELECT COUNT(*) FROM vendas WHERE doc <> 'TK'"), "0");
        EXPECT_EQ(one("SELECT COUNT(*) FROM TKConvert"), "0");
        EXPECT_EQ(one("SELECT COUNT(*) FROM pagtickets"), "0");
        EXPECT_EQ(one("SELECT VD FROM numdoc").toInt(), 0);
        EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 30.0);
        EXPECT_EQ(one("SELECT existencia FROM existencias WHERE codigo=1").toDouble(), 50.0);

        const QList<Ticket> again = Pending(db(), 5);
        const Outcome o = Pay(db(), 5, "Ana", {again[0], again[1]}, PaymentKind::Cash, option, day);
        EXPECT_EQ(o.paid.toDot(2), "25.00");
        EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 5.0);
        EXPECT_EQ(one("SELECT SUM(valor) FROM pagtickets").toDouble(), 25.0);
        if (option == Option::CashSale)
            EXPECT_EQ(one("SELECT total FROM documentos WHERE doc='VD'").toDouble(), 25.0);
    }
}

// The cash sale that paid 10 and 20 is cancelled, the tickets owed again (35); "Recalcular totais" then sets the 20
// from its line to 15 and the debt to 30. Reactivating the sale would pay the 20 again and take the 5 still owed on
// the third ticket with it: it is refused, nothing written.
TEST_F(AccountPaymentTest, ACashSaleIsNotReactivatedOverATicketWhoseTotalChanged)
{
    const QDate day(2026, 6, 1);
    const QList<Ticket> listed = threeTicketsOwing35();
    Pay(db(), 5, "Ana", {listed[0], listed[1]}, PaymentKind::Cash, Option::CashSale, day);
    const int vd = one("SELECT numero FROM documentos WHERE doc='VD'").toInt();
    CancelDocument(db(), DocKind::CashSale, vd, false, day);
    ASSERT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 35.0);
    RecalculateDayTotals(db(), QDate(2026, 5, 2));
    ASSERT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 30.0);

    const char* const documents = "SELECT string_agg(doc || numero || ':' || pago || anulado || pagamento || ' ' || "
                                  "total, ',' ORDER BY doc, numero) FROM documentos";
    const QString before = one(documents);
    try {
        ReactivateDocument(db(), DocKind::CashSale, vd, false);
        ADD_FAILURE() << "reactivated";
    } catch (const DocumentRefused& e) {
        EXPECT_EQ(e.message(), "O total do ticket 21, que esta venda a dinheiro pagou, foi alterado depois de a venda "
                               "ter sido anulada: a venda a dinheiro não pode ser activada.");
    }
    EXPECT_EQ(one(documents), before);
    EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 30.0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM TKConvert WHERE VD <> 0"), "0");
}

// Nothing ticked is refused by the payment itself, whoever calls it: no empty cash sale, no voucher, no debt change.
TEST_F(AccountPaymentTest, NothingTickedIsRefused)
{
    ticket(14, "0", 5); // a ticket of 0,00 counts as nothing ticked
    Ticket zero;
    for (const Ticket& t : Pending(db(), 5))
        if (t.numero == 14)
            zero = t;
    for (const QList<Ticket>& ticked : {QList<Ticket>(), QList<Ticket>{zero}}) {
        for (Option option : {Option::CashSale, Option::ControlVoucher, Option::NoDocument}) {
            SCOPED_TRACE(QStringLiteral("%1 ticket(s), option %2").arg(ticked.size()).arg(int(option)).toStdString());
            try {
                Pay(db(), 5, "Ana", ticked, PaymentKind::Cash, option, QDate(2026, 6, 1));
                ADD_FAILURE() << "paid";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), "Não seleccionou nenhum documento para liquidar!");
            }
            EXPECT_EQ(one("SELECT COUNT(*) FROM documentos WHERE pago=1 OR anulado=1 OR doc='VD'"), "0");
            EXPECT_EQ(one("SELECT VD FROM numdoc").toInt(), m_vd);
            EXPECT_EQ(one("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 20.0);
        }
    }
}

} // namespace
