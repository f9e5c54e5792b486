// What a customer is asked to pay, what is printed and what enters the drawer agree to the cent, for amounts
// that documents store with four decimals (a 10 % promotion on 2,49 makes 2,2410).
#include "app/dm.h"
#include "tests/till/scriptedsettlement.h"
#include "tests/till/test_recordingfixture.h"
#include "tests/till/tillfixture.h"
#include "till/cashclosing.h"
#include "till/payment.h"
#include "till/receipt.h"
#include "till/settlement.h"
#include "till/tillengine.h"

#include <QFile>

#include <functional>
#include <memory>
#include <tuple>

using namespace recfx;

namespace {

// The payment dialogs' sums start from the cents of the total: 8,53 typed pays 8,5320 exactly.
TEST(CentsToPay, PaymentDialogsAskForTheCentsOfTheTotal)
{
    SplitPayment split;
    split.start(m("8.532"));
    EXPECT_EQ(split.total(), m("8.53"));
    split.entry().start(853);
    split.take(SplitPayment::Cash);
    EXPECT_TRUE(split.covered());
    EXPECT_EQ(split.missing(), Money());
    EXPECT_EQ(split.change(), Money());
    EXPECT_EQ(split.cashKept(), m("8.53"));
    EXPECT_EQ(split.handedOver(), m("8.53"));

    // A third of a cent is asked as nothing more, half a cent as one more.
    split.start(m("8.535"));
    split.entry().start(853);
    split.take(SplitPayment::Cash);
    EXPECT_FALSE(split.covered());
    EXPECT_EQ(LedAmountOrDashes(split.missing()), QStringLiteral("     0.01"));

    CashTender cash;
    cash.start(m("8.532"));
    cash.entry().start(1000);
    EXPECT_TRUE(cash.covers());
    EXPECT_EQ(cash.change(), m("1.47"));
    cash.entry().start(853);
    EXPECT_EQ(cash.change(), Money());
}

// The printed lines of a document, as text.
QStringList printed()
{
    QStringList out;
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        out << QString::fromLatin1(l);
    return out;
}

// The amount after the last colon of the first line that starts with `label` (blanks ignored); -1 when none.
Money amountAfter(const QStringList& lines, const QString& label)
{
    for (const QString& l : lines)
        if (l.trimmed().startsWith(label))
            return Money::parse(l.mid(l.lastIndexOf(u':') + 1)).value_or(m("-1"));
    return m("-1");
}

// A printed VAT summary adds up: its lines to "TOTAL INCIDENCIAS", and base and VAT to the document's total.
void expectVatSummaryAddsUp(const QStringList& lines, Money documentTotal)
{
    const qsizetype head = lines.indexOf(QStringLiteral("INCIDENCIAS             VALOR        IVA"));
    ASSERT_GE(head, 0) << lines.join(u'\n').toStdString();
    Money base, vat;
    qsizetype i = head + 1;
    for (; i < lines.size() && !lines[i].isEmpty(); ++i) {
        base += *Money::parse(lines[i].mid(19, 10));
        vat += *Money::parse(lines[i].mid(30, 10));
    }
    ASSERT_TRUE(lines.value(i + 1).startsWith(QStringLiteral("TOTAL INCIDENCIAS: ")));
    EXPECT_EQ(*Money::parse(lines[i + 1].mid(19, 10)), base);
    EXPECT_EQ(*Money::parse(lines[i + 1].mid(30, 10)), vat);
    EXPECT_EQ(base + vat, documentTotal) << lines.join(u'\n').toStdString();
}

class Cents : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM FAorigTemp"));
        db().exec(QStringLiteral("DELETE FROM FAdestTemp"));
        addCustomer(20, "Maria da Conceição");
        settings().PosPrinterType = 1;
        settings().PosPrinterName = path(QStringLiteral("printer.out"));
        QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
    }

    static void addInvoice(int numero, const char* total)
    {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, "
                                 "tipo, pagamento, deve) VALUES (?, ?, 'FA', 20, ?, ?, 0, 0, 1, 5, ?)"),
                  {Day, numero, m(total).toVariant(), m(total).toVariant(), m(total).toVariant()});
        db().exec(QStringLiteral("UPDATE clientes SET valordivida = valordivida + ? WHERE codigo = 20"),
                  {m(total).toVariant()});
    }
    static Money debt()
    {
        return Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20")));
    }
    // Two products at 2,49 and 6,99 with 10 % off: 2,2410 + 6,2910 = 8,5320.
    static void keyPromotedLines()
    {
        addLine({1, "Pão", "1", "2.241", "2.241"});
        addLine({2, "Queijo", "1", "6.291", "6.291"});
    }
};

// An invoice stored as 8,5320 is settled with the 8,53 it printed: the receipt, the drawer and the debt agree.
TEST_F(Cents, AnInvoiceIsSettledWithTheAmountItPrinted)
{
    TAVIX_REQUIRE_DB();
    addInvoice(1, "8.532");
    InvoiceSelection sel(db(), Session);
    sel.load(20);
    sel.addAll();
    EXPECT_EQ(sel.total(), m("8.53"));

    SettlementInput in;
    in.SessionId = Session;
    in.WorkDate = Day;
    in.CashSessionId = 100;
    in.DocCustomerCode = 20;
    in.SplitCash = m("8.53");
    const ReceiptContent c = RecordSettlement(db(), in);
    EXPECT_EQ(c.total, m("8.53"));
    EXPECT_EQ(col(document("RC", c.number), "total"), m("8.53"));
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valor FROM docpag WHERE doc = 'RC'"))), m("8.53"));
    // The invoice's debt goes whole: what it owed, four decimals and all.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valor FROM compensacoes"))), m("8.532"));
    EXPECT_EQ(col(document("FA", 1), "deve"), Money());
    EXPECT_EQ(debt(), Money());

    PrintSettlementReceipt(c, db());
    const QStringList lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO RECIBO:")), m("8.53"));
    EXPECT_TRUE(lines.contains(QStringLiteral("FA - 1: 8,53")));
    EXPECT_EQ(amountAfter(lines, QStringLiteral("Numer")), m("8.53")) << lines.join(u'\n').toStdString();

    // Two invoices are each paid in their own cents, so the receipt's lines add up to its total.
    db().exec(QStringLiteral("UPDATE clientes SET valordivida = 0"));
    addInvoice(2, "4.266");
    addInvoice(3, "4.266");
    sel.load(20);
    sel.addAll();
    EXPECT_EQ(sel.total(), m("8.54"));
    in.SplitCash = m("8.54");
    const ReceiptContent two = RecordSettlement(db(), in);
    EXPECT_EQ(two.total, m("8.54"));
    EXPECT_EQ(debt(), Money());
}

// Each document enters the drawer in its cents: three cash sales of 8,5320 are 25,59 in the closing and the
// cash query, not the 25,60 of their sum.
TEST_F(Cents, TheDrawerCountsEachDocumentInItsCents)
{
    TAVIX_REQUIRE_DB();
    for (int i = 0; i < 3; ++i) {
        keyPromotedLines();
        SaleRecorder(db()).record(input("VD", 1));
        db().exec(QStringLiteral("DELETE FROM consumo"));
    }
    const CashClosingTotals t = CashClosing(db(), 100, Day, CashDesk::Till).compute();
    EXPECT_EQ(t.VD, m("25.59"));
    EXPECT_EQ(t.Cash, m("25.59"));
    const CashQueryTotals q = ComputeCashQuery(db(), Day);
    EXPECT_EQ(q.VD, m("25.59"));
    EXPECT_EQ(q.Cash, m("25.59"));
}

// The receipt's VAT summary adds up to its total: 6,94 + 1,59 = 8,53, not 6,94 + 1,60.
TEST_F(Cents, TheReceiptsVatSummaryAddsUpToItsTotal)
{
    TAVIX_REQUIRE_DB();
    keyPromotedLines();
    const SaleInput in = input("TK", 1);
    const RecordedSale r = SaleRecorder(db()).record(in);
    PrintTillReceipt(in, r, db());
    const QStringList lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO DOCUMENTO:")), m("8.53"));
    EXPECT_TRUE(lines.contains(QStringLiteral("23% Normal               6,94       1,59")))
        << lines.join(u'\n').toStdString();
    expectVatSummaryAddsUp(lines, m("8.53"));
}

using PD = tillfx::ScriptedPayments::Dialog;

// The payment dialogs answered by a script.
class ScriptedDialogs : public tillfx::ScriptedPayments
{
};

// A new shop's day: two products on a 10 % promotion, sold on the customer's account and for cash, the invoice
// settled with the amount it printed, a credit note for a product brought back, and the closing. Every printed
// amount adds up, and the drawer holds what the closing counts.
class NewUser : public Cents
{
protected:
    // The promotion columns the program adds at start-up.
    static void SetUpTestSuite()
    {
        Cents::SetUpTestSuite();
        addProductColumns();
    }

    void SetUp() override
    {
        Cents::SetUp();
        if (IsSkipped())
            return;
        settings().StationNumber = 1;
        settings().CheckChange = 1;
        db().exec(QStringLiteral("UPDATE caixa SET saldoinicial = 50 WHERE idcx = 100"));
        for (const auto& [codigo, nome, preco] : {std::tuple{1, "Pão", "2.49"}, std::tuple{2, "Queijo", "6.99"}})
            db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, iva, unidade, codbarras, "
                                     "referencia, balanca, tamcor, edicoes, precovariavel, retalho, promocao, "
                                     "inicioprom, fimprom, percentprom) VALUES (?, ?, ?, 23, 1, '', '', 0, 0, 0, 0, 1, "
                                     "1, ?, ?, 10)"),
                      {codigo, QString::fromUtf8(nome), m(preco).toVariant(), Day.addDays(-1), Day.addDays(6)});
        till = std::make_unique<TillEngine>(&screen, db());
        till->setDisplayWriter([](int, const QString&) {});
        till->CheckCashSession();
        payments = std::make_unique<TillPayments>(*till, dialogs, db());
        payments->setDisplayWriter([](int, const QString&) {});
        settlement = std::make_unique<TillSettlement>(*till, settling, db());
        settlement->setDisplayWriter([](int, const QString&) {});
    }
    void TearDown() override
    {
        settlement.reset();
        payments.reset();
        till.reset();
        Cents::TearDown();
    }

    void keyBothProducts()
    {
        till->AddProductByCode(1);
        till->AddProductByCode(2);
    }

    tillfx::ScriptedHost screen;
    ScriptedDialogs dialogs;
    ScriptedSettlement settling;
    std::unique_ptr<TillEngine> till;
    std::unique_ptr<TillPayments> payments;
    std::unique_ptr<TillSettlement> settlement;
};

TEST_F(NewUser, PromotionInvoiceSettlementCreditNoteAndClosingAddUp)
{
    TAVIX_REQUIRE_DB();
    const auto pickMaria = [] { return DocumentCustomer{20, QStringLiteral("Maria da Conceição")}; };

    // On the customer's account: an invoice stored as 8,5320, printed 8,53.
    keyBothProducts();
    EXPECT_EQ(sale().TillTotal, m("8.532"));
    dialogs.onCustomer(PD::CustomerList, pickMaria);
    payments->chargeToAccount();
    ASSERT_EQ(col(document("FA", 1), "total"), m("8.532"));
    QStringList lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO DOCUMENTO:")), m("8.53"));
    expectVatSummaryAddsUp(lines, m("8.53"));

    // For cash: 10,00 handed over for 8,53, 1,47 back.
    keyBothProducts();
    dialogs.onCash(PD::Cash, [](Money due) -> std::optional<CashPayment> {
        CashTender tender;
        tender.start(due);
        tender.entry().start(1000);
        if (!tender.covers())
            return std::nullopt;
        return CashPayment{tender.tendered(), tender.change()};
    });
    payments->payCash();
    ASSERT_FALSE(document("TK", 1).isEmpty());
    lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO DOCUMENTO:")), m("8.53"));
    EXPECT_EQ(amountAfter(lines, QStringLiteral("Troco:")), m("1.47"));
    expectVatSummaryAddsUp(lines, m("8.53"));

    // The invoice settled with the 8,53 it printed, typed on the split payment's keypad.
    settling.customer = [] { return DocumentCustomer{20, QStringLiteral("Maria da Conceição")}; };
    settling.invoices = [&](int customer) {
        InvoiceSelection sel(db(), Session);
        sel.load(customer);
        sel.addAll();
        sel.close();
        return true;
    };
    settling.split = [](Money due) -> std::optional<Payment> {
        SplitPayment split;
        split.start(due);
        split.entry().start(853);
        split.take(SplitPayment::Cash);
        EXPECT_TRUE(split.covered());
        if (!split.covered())
            return std::nullopt;
        Payment paid;
        paid.AmountTendered = split.handedOver();
        paid.ChangeDue = split.change();
        paid.SplitCash = split.cashKept();
        return paid;
    };
    settlement->settleInvoices();
    ASSERT_FALSE(document("RC", 1).isEmpty());
    lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO RECIBO:")), m("8.53"));
    EXPECT_EQ(amountAfter(lines, QStringLiteral("Numer")), m("8.53"));
    EXPECT_EQ(debt(), Money());

    // The cheese brought back: a credit note of 6,2910, printed 6,29.
    till->AddProductByCode(2);
    dialogs.onCustomer(PD::CustomerList, pickMaria);
    payments->refundWithCreditNote();
    ASSERT_EQ(col(document("NC", 1), "total"), m("-6.291"));
    lines = printed();
    EXPECT_EQ(amountAfter(lines, QStringLiteral("TOTAL DO DOCUMENTO:")), m("6.29"));
    expectVatSummaryAddsUp(lines, m("6.29"));

    // The cash query and the closing count the 8,53 of the cash sale and the 8,53 of the receipt: the drawer
    // holds 50,00 + 10,00 - 1,47 + 8,53.
    const Money drawer = m("67.06");
    const CashQueryTotals q = ComputeCashQuery(db(), Day);
    EXPECT_EQ(q.totalCash(), drawer);
    EXPECT_EQ(q.RC, m("8.53"));
    CashClosing closing(db(), 100, Day, CashDesk::Till);
    ASSERT_EQ(closing.close(QStringLiteral("Rui"), Now, CashClosing::WhenClosed::Refuse), CashClosing::Result::Closed);
    const QStringList ticket = closing.ticket(0);
    const auto line = [&](const char* label) { return amountAfter(ticket, QString::fromUtf8(label)); };
    // The closing's cash is the drawer's: the float and the cash taken.
    EXPECT_EQ(line("Numer"), drawer);
    EXPECT_EQ(line("Saldo de Abertura"), m("50"));
    EXPECT_EQ(line("Tickets"), m("8.53"));
    EXPECT_EQ(line("Facturas"), m("8.53"));
    EXPECT_EQ(line("Notas de Credito"), m("-6.29"));
    EXPECT_EQ(line("Vendas a Dinheiro") + line("Tickets") + line("Facturas") + line("Consumo Interno") -
                  line("Notas de Credito"),
              line("TOTAL MOVIMENTO"));
    EXPECT_EQ(line("Numer") + line("Cheques") + line("Cartao de Debito") + line("Cartao de Credito"),
              line("TOTAL DA CAIXA"));
}

} // namespace
