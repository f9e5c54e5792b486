#include "app/clock.h"
#include "app/dbrow.h"
#include "app/report/reportformat.h"
#include "app/worktables.h"
#include "backoffice/accountpayment.h"
#include "backoffice/employeelistings.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/listingreports.h"
#include "backoffice/salelistings.h"
#include "backoffice/salesdocuments.h"
#include "tests/app/report/reporttest.h"
#include "tests/backoffice/moneyfigures.h"
#include "tests/support/workfolder.h"
#include "tests/till/scriptedsettlement.h"
#include "tests/till/tillfixture.h"
#include "till/cashclosing.h"
#include "till/cashtill.h"
#include "till/payment.h"
#include "till/suspended.h"

#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

using namespace tillfx;

namespace {

using PD = ScriptedPayments::Dialog;

Money cents(const QVariant& v)
{
    return ReportFormat::toMoney(v).value_or(Money::fromRaw(-1));
}

// The cash buttons' dialogs: the float, the movements and their descriptions, in order.
struct CashAnswers : CashHost
{
    std::optional<Money> openingFloat;
    std::deque<CashMovement> movements;

    std::optional<Money> askOpeningFloat() override { return openingFloat; }
    std::optional<CashMovement> askMovement() override { return movements.front(); }
    Choice askManagement() override { return Choice::Cancel; }
    bool confirmReopening(const QString&) override { return true; }
    std::optional<QString> askText(const QString&) override
    {
        const QString text = movements.front().description;
        movements.pop_front();
        return text;
    }
};

// A document of the day as the listings and closings read it.
struct Doc
{
    QString doc;
    int numero = 0;
    Money total;
    int pagamento = 0;
    bool pago = false;
    int tipo = 0;
    bool anulado = false;
    std::optional<int> idcx; // none: filed under no cash session
    int emp = 0;
    int cliente = 0;
    Money deve;
};

// A day at the till and in the back office, recorded through the program's own writers: every kind of document,
// every way of paying, the second life of documents, cash in and out. Session 100 of till 1 on 14/05/2026.
class DayFigures : public TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"documentos", "vendas", "docpag", "compensacoes", "ncpagdoc", "TKConvert", "pagtickets",
                     "clientes", "incidtemp", "FAorigTemp", "FAdestTemp", "saidascaixa", "entradascaixa", "suspenso",
                     "suspext", "unidades", "cctemp", "incidbak"});
        ASSERT_TRUE(m_dir.enter());
        db().exec(QStringLiteral("UPDATE numdoc SET VD = 0, TK = 0, FA = 0, NC = 0, RC = 0"));
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (0, 'Isento', 0), "
                                 "(6, 'Reduzida', 6), (23, 'Normal', 23)"));
        db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Un')"));
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Loiça'), (2, 'Bebidas'), "
                                 "(3, 'Padaria'), (4, 'Livros')"));
        db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (3, 'Rui')"));
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (20, 'Maria', 0)"));
        addProduct({1, "Caneca", "2.49"});
        addProduct({2, "Vinho", "6.99"});
        addProduct({3, "Pão", "1.20", 6});
        addProduct({4, "Livro", "10", 0});
        addProduct({5, "Queijo", "12", 6, "", "", 1});
        addProduct({6, "Bolo", "12.30"});
        db().exec(QStringLiteral("UPDATE produtos SET familia = CASE codigo WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 4 THEN 4 "
                                 "ELSE 3 END, precocompra = CASE codigo WHEN 3 THEN 0.60 ELSE 1 END"));
        // A 10 % promotion: a mug and a wine cost 2,2410 + 6,2910 = 8,5320.
        setPromotion(1, "10", Day, Day);
        setPromotion(2, "10", Day, Day);
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (6, 20)"));
        Clock::set(QDateTime(Day, QTime(9, 0)));
        settings().CheckChange = 1;
        op().RightManageCash = true;
        engine->CheckCashSession();
        payments = std::make_unique<TillPayments>(*engine, pay, db());
        payments->setDisplayWriter([](int, const QString&) {});
    }
    void TearDown() override
    {
        payments.reset();
        Clock::set(std::nullopt);
        m_dir.leave();
        TillDbTest::TearDown();
    }

    void key(std::initializer_list<int> products)
    {
        for (const int p : products)
            engine->AddProductByCode(p);
    }
    int last(const char* doc) const
    {
        return db()
            .scalar(QStringLiteral("SELECT MAX(numero) FROM documentos WHERE doc = ?"), {QString::fromLatin1(doc)})
            .toInt();
    }
    static std::function<std::optional<DocumentCustomer>()> maria()
    {
        return [] { return DocumentCustomer{20, QStringLiteral("Maria")}; };
    }

    // A ticket on the customer's account, which the till's recording files for a sale so paid.
    int ticketOnAccount(std::initializer_list<int> products)
    {
        key(products);
        sale().setCustomer({20, QStringLiteral("Maria")});
        Payment onAccount;
        onAccount.PaymentCode = PaymentKind::CustomerAccount;
        onAccount.DocPending = 1;
        RecordSale(
            onAccount, {}, [](const Notice& n) { ADD_FAILURE() << n.text.toStdString(); }, db());
        engine->ClearSale();
        return last("TK");
    }

    void settleInvoice(int invoice, Money cash)
    {
        ScriptedSettlement answers;
        answers.customer = maria();
        answers.invoices = [&](int customer) {
            InvoiceSelection selection(db(), run().SessionId);
            selection.load(customer);
            selection.add(invoice);
            selection.close();
            return true;
        };
        answers.split = [cash](Money due) {
            EXPECT_EQ(due, cash);
            Payment p;
            p.PaymentCode = PaymentKind::Split;
            p.AmountTendered = cash;
            p.SplitCash = cash;
            return std::optional<Payment>(p);
        };
        TillSettlement(*engine, answers, db()).settleInvoices();
    }

    void recordTheDay();

    static QList<Doc> documents()
    {
        QList<Doc> out;
        for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT * FROM documentos WHERE data = ? ORDER BY doc, "
                                                            "numero"),
                                             {Day})) {
            const DbRow d(r);
            out << Doc{d.toString(QStringLiteral("doc")),
                       d.toInt(QStringLiteral("numero")),
                       d.toMoney(QStringLiteral("total")),
                       d.toInt(QStringLiteral("pagamento")),
                       d.toBool(QStringLiteral("pago")),
                       d.toInt(QStringLiteral("tipo")),
                       d.toBool(QStringLiteral("anulado")),
                       d.value(QStringLiteral("idcx")).isNull() ? std::nullopt
                                                                : std::optional<int>(d.toInt(QStringLiteral("idcx"))),
                       d.toInt(QStringLiteral("emp")),
                       d.toInt(QStringLiteral("cliente")),
                       d.toMoney(QStringLiteral("deve"))};
        }
        return out;
    }

    ScriptedPayments pay;
    std::unique_ptr<TillPayments> payments;
    // The tickets on the customer's account paid in the back office, how, and with which option.
    QList<std::tuple<int, PaymentKind, AccountPayment::Option>> paidOnAccount;
    // The invoice whose receipt stands, and the one whose receipt was cancelled.
    int settledInvoice = 0;
    int reopenedInvoice = 0;

private:
    WorkFolder m_dir;
};

void DayFigures::recordTheDay()
{
    CashAnswers cash;
    cash.openingFloat = Money::fromUnits(100);
    cash.movements = {{true, Money::fromUnits(50), QStringLiteral("Trocos")},
                      {false, Money::fromUnits(20), QStringLiteral("Fornecedor")}};
    CashTill till(*engine, cash, db());
    till.openCashSession();

    // Three tickets of 8,5320 in cash: each paid, printed and counted as 8,53.
    for (int i = 0; i < 3; ++i) {
        key({1, 2});
        pay.accept(PD::Cash);
        payments->payCash();
    }
    // Bread at half price by cheque.
    key({3});
    host.onLineDiscount([](Money price, Money) { return std::optional<LineDiscount>({Money::fromUnits(50), price}); });
    engine->discountLine();
    pay.accept(PD::Cheque);
    payments->payByCheque();
    // An exempt book as a cash sale by debit card.
    engine->makeCashSale();
    key({4});
    pay.onCustomer(PD::CustomerData, [] { return std::optional<DocumentCustomer>({0, QStringLiteral("Ana")}); });
    pay.accept(PD::DebitCard);
    payments->payByDebitCard();
    engine->makeTicket();
    // Cheese weighed, by credit card.
    engine->AddWeighedProduct(5, *Money::parse(u"0.375"));
    pay.accept(PD::CreditCard);
    payments->payByCreditCard();
    // A split ticket: 5,00 in cash and the rest by debit card.
    key({6});
    pay.onSplit([](Money due) {
        Payment p;
        p.PaymentCode = PaymentKind::Split;
        p.AmountTendered = due;
        p.SplitCash = Money::fromUnits(5);
        p.SplitDebitCard = due - Money::fromUnits(5);
        return std::optional<Payment>(p);
    });
    payments->paySplit();
    // Three invoices on the customer's account; two are settled by receipts, the first of which is cancelled.
    key({6, 6});
    pay.onCustomer(PD::CustomerList, maria());
    payments->chargeToAccount();
    const int reopened = last("FA");
    key({6});
    pay.onCustomer(PD::CustomerList, maria());
    payments->chargeToAccount();
    key({3});
    pay.onCustomer(PD::CustomerList, maria());
    payments->chargeToAccount();
    const int settled = last("FA");
    settleInvoice(reopened, *Money::parse(u"24.60"));
    CancelDocument(db(), DocKind::Receipt, last("RC"), false, Day);
    settleInvoice(settled, *Money::parse(u"1.20"));
    settledInvoice = settled;
    reopenedInvoice = reopened;
    // Bread taken by the operator at cost.
    key({3, 3});
    pay.accept(PD::InternalConsumption);
    payments->recordInternalUse();
    // A cake returned into stock on a credit note, which then pays another cake.
    key({6});
    pay.onCustomer(PD::CustomerList, maria());
    pay.accept(PD::Confirm);
    payments->refundWithCreditNote();
    const int note = last("NC");
    key({6});
    CreditNoteSelection notes(db(), run().SessionId);
    notes.start(sale().TillTotal);
    EXPECT_EQ(notes.add(note), QString());
    pay.onCreditNotes([](Money due) { return std::optional<CreditNotesPayment>({due, Money(), false}); });
    payments->payWithCreditNotes();
    // A ticket cancelled and reactivated, one cancelled, one converted into a cash sale.
    for (const int p : {3, 2, 1}) {
        key({p});
        pay.accept(PD::Cash);
        payments->payCash();
    }
    CancelDocument(db(), DocKind::Ticket, last("TK") - 2, true, Day);
    ReactivateDocument(db(), DocKind::Ticket, last("TK") - 2, true);
    CancelDocument(db(), DocKind::Ticket, last("TK") - 1, true, Day);
    ConvertTicket(db(), last("TK"), {0, QStringLiteral("Rui Costa")}, Day, Clock::now());
    // A sale parked and taken back, paid in cash.
    key({6});
    SuspendedSales parked(db());
    const std::optional<int> id = parked.park(run().SessionId, 3, sale().TillTotal, Money(), engine->lineIds());
    ASSERT_TRUE(id);
    engine->reopenLines();
    ASSERT_TRUE(parked.recover(*id, run().SessionId));
    engine->reopenLines();
    engine->RecalcTotals();
    pay.accept(PD::Cash);
    payments->payCash();
    // Three tickets on the customer's account paid in the back office, one with each option: in cash without a
    // document, by card with a cash sale, by cheque with a control voucher.
    const int breads = ticketOnAccount({3, 3});
    const int book = ticketOnAccount({4});
    const int mug = ticketOnAccount({1});
    paidOnAccount = {std::tuple{breads, PaymentKind::Cash, AccountPayment::Option::NoDocument},
                     std::tuple{book, PaymentKind::CreditCard, AccountPayment::Option::CashSale},
                     std::tuple{mug, PaymentKind::Cheque, AccountPayment::Option::ControlVoucher}};
    for (const auto& [ticket, kind, option] : paidOnAccount) {
        QList<AccountPayment::Ticket> ticked;
        for (const AccountPayment::Ticket& t : AccountPayment::Pending(db(), 20))
            if (t.numero == ticket)
                ticked << t;
        AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), ticked, kind, option, Day);
    }
    // Cash put in and taken out.
    till.moveCash();
    till.moveCash();
    EXPECT_TRUE(pay.allAnswered());
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(ui.texts(), QStringList({"A sessão foi aberta, já pode iniciar o movimento"}));
}

TEST_F(DayFigures, EveryFigureAgreesWithTheDocumentsAndWithTheOthers)
{
    TAVIX_REQUIRE_DB();
    recordTheDay();
    const QList<Doc> docs = documents();
    // Each document in its cents, as printed and paid; or, for a summary of stored amounts, which has its own rule
    // (the cents of the whole, shared out to its rows), as stored.
    const auto addUp = [](const QList<Doc>& list, const std::function<bool(const Doc&)>& which, bool inCents) {
        Money s;
        for (const Doc& d : list)
            if (which(d))
                s += inCents ? d.total.cents() : d.total;
        return s;
    };
    const auto sum = [&](const std::function<bool(const Doc&)>& which) { return addUp(docs, which, true); };
    const auto stored = [&](const std::function<bool(const Doc&)>& which) { return addUp(docs, which, false); };
    const auto listed = [](const Doc& d) { return !d.anulado && d.doc != u"RC"; };
    const auto ofType = [&](const char* doc) {
        return [=](const Doc& d) { return listed(d) && d.doc == QLatin1String(doc); };
    };
    const Money day = sum(listed);
    // The money views (closings, cash query, totals by payment type) read a ticket paid on account in the back office
    // as it stood on its day, on the account, and the payment's money on the day it was taken, under no session: the
    // payment's cash sale, or else a row of no document kind. An invoice settled by a receipt that stands reads as
    // it was before, on the account; the receipt brings the money.
    QList<Doc> money = docs;
    for (Doc& d : money)
        if (d.doc == u"FA" && d.numero == settledInvoice) {
            d.pagamento = PaymentKind::CustomerAccount.toSql();
            d.pago = false;
            d.tipo = 1;
        }
    for (const auto& [ticket, kind, option] : paidOnAccount)
        for (qsizetype i = 0; i < docs.size(); ++i)
            if (docs[i].doc == u"TK" && docs[i].numero == ticket) {
                Doc& onAccount = money[i];
                onAccount.pagamento = PaymentKind::CustomerAccount.toSql();
                onAccount.pago = false;
                onAccount.tipo = 1;
                onAccount.anulado = false;
                if (option != AccountPayment::Option::CashSale)
                    money << Doc{QString(), ticket, docs[i].total, kind.toSql(), true, 0, false, std::nullopt};
            }
    const auto moneySum = [&](const std::function<bool(const Doc&)>& which) { return addUp(money, which, true); };
    const auto moneyStored = [&](const std::function<bool(const Doc&)>& which) { return addUp(money, which, false); };
    // Every document's lines make up its total.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM documentos d WHERE d.doc <> 'RC' AND d.total <> "
                                         "(SELECT SUM(v.total) FROM vendas v WHERE v.doc = d.doc AND v.numero = "
                                         "d.numero)"))
                  .toInt(),
              0);
    EXPECT_EQ(day, *Money::parse(u"122.67"));

    // Documents issued: each row in its cents, the totals the sums of the rows, as printed.
    const ReportRows issued = documentsIssued(db(), Day, Day, SalesDocTypes);
    Money rows;
    for (int i = 0; i < issued.rowCount(); ++i)
        rows += cents(issued.value(i, QStringLiteral("total")));
    EXPECT_EQ(rows, day);
    {
        ReportPtr r = documentsIssuedReport(issued, {}, {}, {});
        QTemporaryDir dir;
        ASSERT_TRUE(r->exportPdf(dir.filePath(QStringLiteral("d.pdf"))));
        QStringList lines;
        for (const QString& page : pdfPages(dir.filePath(QStringLiteral("d.pdf"))))
            lines << foldedLines(page);
        EXPECT_TRUE(lines.contains(QStringLiteral("Total período: ") + day.formatEuro()));
        EXPECT_TRUE(lines.contains(QStringLiteral("Total dia: ") + day.formatEuro()));
        EXPECT_TRUE(lines.contains(QStringLiteral("Total documento: ") + sum(ofType("TK")).formatEuro()));
    }

    // The employees' documents and the detailed sales list the same documents; the sales totals, the monthly chart
    // and the employees' totals summarise them.
    const SalesTotals totals = salesTotals(db(), Day, Day);
    ASSERT_EQ(totals.days.size(), 1);
    EXPECT_EQ(totals.days[0].TK, stored(ofType("TK")));
    EXPECT_EQ(totals.days[0].VD, stored(ofType("VD")));
    EXPECT_EQ(totals.days[0].FA, stored(ofType("FA")));
    EXPECT_EQ(totals.days[0].NC, stored(ofType("NC")));
    EXPECT_EQ(monthlySales(db(), 2026, 5, 5).first().total, stored(listed));
    Money byEmployee;
    const ReportRows employees = employeeTotals(db());
    for (int i = 0; i < employees.rowCount(); ++i)
        byEmployee += cents(employees.value(i, QStringLiteral("total")));
    EXPECT_EQ(byEmployee, stored(listed).cents());
    Money employeeDocs;
    const ReportRows listedByEmployee = employeeDocuments(db(), Day, Day, 0, 999);
    for (int i = 0; i < listedByEmployee.rowCount(); ++i)
        employeeDocs += cents(listedByEmployee.value(i, QStringLiteral("total")));
    EXPECT_EQ(employeeDocs, day);
    for (const DocKind kind : SalesDocTypes) {
        SCOPED_TRACE(kind.code().toStdString());
        const ReportRows lines = detailedSales(db(), kind, Day, Day, 0, 999999999, -1);
        Money documentsTotal;
        int previous = -1;
        for (int i = 0; i < lines.rowCount(); ++i)
            if (const int n = lines.value(i, QStringLiteral("numero")).toInt(); n != previous) {
                documentsTotal += cents(lines.value(i, QStringLiteral("total_1")));
                previous = n;
            }
        EXPECT_EQ(documentsTotal, sum(ofType(kind.code().toLatin1().constData())));
    }

    // Totals by payment type: every document not cancelled, receipts included, by its payment code, as the money
    // views read them.
    const ReportRows byPayment = paymentTotals(db(), Day, Day, 1, 999999);
    Money allCodes;
    for (int i = 0; i < byPayment.rowCount(); ++i) {
        const int code = byPayment.value(i, QStringLiteral("codigo")).toInt();
        SCOPED_TRACE(code);
        const Money row = cents(byPayment.value(i, QStringLiteral("total")));
        const Money codeTotal = moneyStored([&](const Doc& d) { return !d.anulado && d.pagamento == code; });
        EXPECT_LT(std::abs((row - codeTotal).raw()), Money::fromCents(1).raw());
        allCodes += row;
    }
    EXPECT_EQ(allCodes, moneyStored([](const Doc& d) { return !d.anulado; }).cents());

    // The summaries of the lines print the cents of the lines' whole, rows adding up to it.
    const Money lineTotal = Money::fromSql(
        db().scalar(QStringLiteral("SELECT SUM(v.total) FROM vendas v JOIN documentos d ON d.doc = v.doc AND "
                                   "d.numero = v.numero WHERE d.anulado = 0 AND d.data = ?"),
                    {Day}));
    const auto columnSum = [](const ReportRows& r, const char* column) {
        Money s;
        for (int i = 0; i < r.rowCount(); ++i)
            s += cents(r.value(i, QLatin1String(column)));
        return s;
    };
    const ReportRows vat = vatSummary(db(), Day, Day, SalesDocTypes);
    EXPECT_EQ(columnSum(vat, "total"), lineTotal.cents());
    EXPECT_EQ(columnSum(vat, "incidencia") + columnSum(vat, "iva"), lineTotal.cents());
    EXPECT_EQ(columnSum(vatFamilySales(db(), Day, Day, 0, 999999999, 0, 100), "total"), lineTotal.cents());
    EXPECT_EQ(columnSum(familyProductSales(db(), Day, Day, 0, 999999999, FamilySalesOrder::Code), "total"),
              lineTotal.cents());
    Money products;
    for (const ProductSales& p : productQuantities(db(), Day, Day))
        products += p.total;
    EXPECT_EQ(products, lineTotal);

    // The customer's account: what she owes is what the current accounts list as owed.
    const Money debt =
        Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20")));
    EXPECT_EQ(debt, *Money::parse(u"36.90"));
    const auto owes = [](const Doc& d) { return d.cliente == 20 && !d.anulado && !d.pago && d.pagamento == 5; };
    EXPECT_EQ(sum(owes), debt);
    Money owedDeve;
    for (const Doc& d : docs)
        if (owes(d))
            owedDeve += d.deve;
    EXPECT_EQ(owedDeve, debt);
    EXPECT_EQ(columnSum(customerAccounts(db(), Day, Day, 20, 20, ConsumptionOrder::Unpaid), "total"), debt);
    WorkTables::FillCustomerAccounts(db(), run().SessionId);
    EXPECT_EQ(
        Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(total) FROM extclitemp WHERE sessao = ? AND pago = 0"),
                                   {run().SessionId})),
        debt);
    EXPECT_EQ(cents(paymentTotals(db(), Day, Day, 5, 5).value(0, QStringLiteral("total"))),
              moneyStored([](const Doc& d) { return !d.anulado && d.pagamento == 5; }).cents());

    // The till's closing counts every document of its session that is not cancelled, the back office's only the
    // paid ones; the money of both is what was paid in it, split parts included. Both read the money views.
    const auto session = [](const Doc& d) { return !d.anulado && d.idcx == 100; };
    const auto sessionSales = [&](const Doc& d) { return session(d) && d.doc != u"RC"; };
    const auto splitParts = [&](int kind, bool inSession) {
        return Money::fromSql(db().scalar(
            QStringLiteral("SELECT COALESCE(SUM(ROUND(p.valor, 2)), 0) FROM docpag p JOIN documentos d ON d.doc = "
                           "p.doc AND d.numero = p.numero WHERE d.data = ? AND d.anulado = 0 AND d.pago = 1 AND "
                           "d.tipo = 0 AND d.pagamento = 9 AND d.doc IN ('TK', 'VD', 'RC') AND p.tipo = ? AND "
                           "(? = 0 OR d.idcx = 100)"),
            {Day, kind, inSession ? 1 : 0}));
    };
    const auto paidIn = [&](int kind, bool inSession) {
        return moneySum([&](const Doc& d) {
                   return !d.anulado && d.pago && d.tipo == 0 && d.pagamento == kind &&
                          (d.doc == u"TK" || d.doc == u"VD" || d.doc == u"RC" || d.doc.isEmpty()) &&
                          (!inSession || d.idcx == 100);
               }) +
               splitParts(kind, inSession);
    };
    for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice}) {
        SCOPED_TRACE(desk == CashDesk::Till ? "till" : "back office");
        const CashClosingTotals c = CashClosing(db(), 100, Day, desk).compute();
        const auto counted = [&](const char* doc) {
            return moneySum([&](const Doc& d) {
                return session(d) && d.doc == QLatin1String(doc) && (desk == CashDesk::Till || d.pago);
            });
        };
        EXPECT_EQ(c.TK, counted("TK"));
        EXPECT_EQ(c.VD, counted("VD"));
        EXPECT_EQ(c.FA, counted("FA"));
        EXPECT_EQ(c.NC, counted("NC"));
        EXPECT_EQ(c.CI,
                  moneySum([&](const Doc& d) { return session(d) && d.pagamento == 6 && !d.pago && d.tipo == 1; }));
        EXPECT_EQ(c.Cash, paidIn(1, true));
        EXPECT_EQ(c.Cheques, paidIn(2, true));
        EXPECT_EQ(c.Debit, paidIn(3, true));
        EXPECT_EQ(c.Credit, paidIn(4, true));
        EXPECT_EQ(c.CreditNotes, paidIn(8, true));
        EXPECT_EQ(c.SI, Money::fromUnits(100));
        EXPECT_EQ(c.num(), c.Cash + Money::fromUnits(100 + 50 - 20));
    }
    // The Z files what it counts.
    CashClosingTotals counted;
    ASSERT_EQ(CashClosing(db(), 100, Day, CashDesk::Till)
                  .close(QStringLiteral("Rui"), Clock::now(), CashClosing::WhenClosed::Refuse, {}, &counted),
              CashClosing::Result::Closed);
    const CashSessionRow z = *CashClosing(db(), 100, Day, CashDesk::Till).row();
    EXPECT_EQ(z.num, counted.num());
    EXPECT_EQ(z.movimento, counted.movimento());
    EXPECT_EQ(z.TK + z.VD + z.CC + z.NC, moneySum(sessionSales));
    // The cash query: every document of the day and the money the back office took on it, with no session (the
    // account payments).
    const CashQueryTotals q = ComputeCashQuery(db(), Day);
    EXPECT_EQ(q.TK, moneySum([&](const Doc& d) { return ofType("TK")(d) && d.pagamento != 6; }));
    EXPECT_EQ(q.VD, moneySum(ofType("VD")));
    EXPECT_EQ(q.FA, moneySum(ofType("FA")));
    EXPECT_EQ(q.RC, moneySum([](const Doc& d) { return !d.anulado && d.doc == u"RC"; }));
    EXPECT_EQ(q.Cash, paidIn(1, false));
    EXPECT_EQ(q.Cheques, paidIn(2, false));
    EXPECT_EQ(q.Credit, paidIn(4, false));
    EXPECT_EQ(q.totalCash(), q.Cash + Money::fromUnits(100 + 50 - 20));
    const Money sessionless = moneySum([](const Doc& d) { return !d.anulado && !d.idcx; });
    EXPECT_EQ(q.VD - z.VD, moneySum([](const Doc& d) { return !d.anulado && !d.idcx && d.doc == u"VD"; }));
    EXPECT_EQ(q.Cash + q.Cheques + q.Debit + q.Credit,
              z.num + z.chq + z.deb + z.crd - Money::fromUnits(130) + sessionless);

    // The next day a receipt settles the invoice reopened by the cancelled one: the day, computed again, keeps every
    // figure it filed.
    const std::string filed = MoneyFiguresOf(db(), Day, 100);
    const QDate next = Day.addDays(1);
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) VALUES (?, 101, 1, 1)"), {next});
    InvoiceSelection selection(db(), run().SessionId);
    selection.load(20);
    selection.add(reopenedInvoice);
    selection.close();
    SettlementInput in;
    in.SessionId = run().SessionId;
    in.WorkDate = next;
    in.CashSessionId = 101;
    in.DocCustomerCode = 20;
    in.SplitCash = *Money::parse(u"24.60");
    RecordSettlement(db(), in);
    EXPECT_EQ(MoneyFiguresOf(db(), Day, 100), filed);
    EXPECT_EQ(CashClosing(db(), 100, Day, CashDesk::Till).compute().movimento(), z.movimento);
    EXPECT_EQ(ComputeCashQuery(db(), next).Cash, *Money::parse(u"24.60"));
}

// A ticket on account paid later without a sale of its own, then made a cash sale: the money was taken on the
// payment's day and the ticket stood on the account on its own; the conversion moves none of it.
TEST_F(DayFigures, ATicketPaidLaterAndThenConvertedLeavesEveryDayAsItWas)
{
    TAVIX_REQUIRE_DB();
    for (const AccountPayment::Option option :
         {AccountPayment::Option::NoDocument, AccountPayment::Option::ControlVoucher}) {
        SCOPED_TRACE(static_cast<int>(option));
        const int ticket = ticketOnAccount({4});
        const QDate paidOn = Day.addDays(1), convertedOn = Day.addDays(2);
        QList<AccountPayment::Ticket> ticked;
        for (const AccountPayment::Ticket& t : AccountPayment::Pending(db(), 20))
            if (t.numero == ticket)
                ticked << t;
        ASSERT_EQ(ticked.size(), 1);
        AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), ticked, PaymentKind::Cash, option, paidOn);
        const std::string ticketDay = MoneyFiguresOf(db(), Day, 100);
        const std::string paymentDay = MoneyFiguresOf(db(), paidOn, 100);
        const std::string conversionDay = MoneyFiguresOf(db(), convertedOn, 100);
        const int vd = ConvertTicket(db(), ticket, {0, QStringLiteral("Rui Costa")}, convertedOn, Clock::now());
        EXPECT_EQ(MoneyFiguresOf(db(), Day, 100), ticketDay);
        EXPECT_EQ(MoneyFiguresOf(db(), paidOn, 100), paymentDay);
        EXPECT_EQ(MoneyFiguresOf(db(), convertedOn, 100), conversionDay);
        // Cancelling the sale cancels the ticket it took over, and with it the payment's money.
        CancelDocument(db(), DocKind::CashSale, vd, false, convertedOn);
        EXPECT_EQ(ComputeCashQuery(db(), paidOn).Cash, Money());
        EXPECT_EQ(ComputeCashQuery(db(), Day).TK, Money());
        ReactivateDocument(db(), DocKind::CashSale, vd, false);
        EXPECT_EQ(MoneyFiguresOf(db(), Day, 100), ticketDay);
        EXPECT_EQ(MoneyFiguresOf(db(), paidOn, 100), paymentDay);
        CancelDocument(db(), DocKind::CashSale, vd, false, convertedOn);
    }
}

} // namespace
