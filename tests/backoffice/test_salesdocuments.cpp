#include "app/report/reportformat.h"
#include "app/startup.h"
#include "app/worktables.h"
#include "backoffice/accountpayment.h"
#include "backoffice/recalculation.h"
#include "backoffice/salelistings.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/employees.h"
#include "tests/backoffice/moneyfigures.h"
#include "tests/backoffice/test_salesdocfixture.h"
#include "till/cashclosing.h"
#include "till/documentworktables.h"
#include "till/receipt.h"
#include "till/recording.h"
#include "till/settlement.h"

#include <QStringList>

#include <functional>
#include <string>

namespace {

class SalesDocuments : public SalesDocDbTest
{
protected:
    // The till's cash session 3 open on the day, as every sale, receipt and cash movement is filed under one.
    static void openCashSession(const QDate& day)
    {
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) SELECT ?, 3, 1, 1 WHERE NOT EXISTS "
                                 "(SELECT 1 FROM caixa WHERE idcx = 3 AND data = ?)"),
                  {day, day});
    }

    // A ticket of the till on the day, from 10 of the shirt (product 1) and of its colour 3 size 4, and 10 of the
    // magazine (product 2) and of its edition 7: 2 shirts of that size, 2 copies of that edition and, when asked, a
    // third shirt of size 6; its number.
    static int shirtsAndMagazinesTicket(bool thirdShirt)
    {
        openCashSession(Day);
        clearTables({"consumo", "incidtemp", "ncpag", "ExistenciasCT", "ExistenciasJR"});
        setStock(1, "10");
        setStock(2, "10");
        db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, cor, tamanho, existencia) VALUES (1, 3, 4, 10)"));
        db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (2, 7, 10)"));
        db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                                 "dcomercial, preco2, unid1, empid, tamcor, cor, tamanho, edicoes, edicao) VALUES "
                                 "(?, 1, 'Camisa', 2, 10, 20, 23, 0, 0, 10, 1, 2, 1, 3, 4, 0, 0), "
                                 "(?, 2, 'Revista', 2, 3, 6, 6, 0, 0, 3, 1, 2, 0, 0, 0, 1, 7)"),
                  {Session, Session});
        if (thirdShirt)
            db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, "
                                     "desconto, dcomercial, preco2, unid1, empid, tamcor, cor, tamanho, edicoes, "
                                     "edicao) VALUES (?, 1, 'Camisa', 1, 10, 10, 23, 0, 0, 10, 1, 2, 1, 3, 6, 0, 0)"),
                      {Session});
        SaleInput in;
        in.CurrentDocType = DocKind::Ticket;
        in.SessionId = Session;
        in.WorkDate = Day;
        in.CashSessionId = 3;
        return SaleRecorder(db()).record(in).number;
    }

    // The ticket as it stands, or the cash sale its conversion made of it: the document and its number.
    static std::pair<DocKind, int> keptAs(int ticket, bool converted)
    {
        if (!converted)
            return {DocKind::Ticket, ticket};
        return {DocKind::CashSale, ConvertTicket(db(), ticket, {}, WorkDay, Now)};
    }

    // Stock balances, each read by a statement giving one number, in one line.
    static std::string balancesOf(const QStringList& reads)
    {
        QStringList each;
        for (const QString& r : reads)
            each << QStringLiteral("(%1)").arg(r);
        return db()
            .scalar(QStringLiteral("SELECT concat_ws(' ', %1)").arg(each.join(QStringLiteral(", "))))
            .toString()
            .toStdString();
    }

    // Customer 20's open invoices settled on the working day by one receipt, paid in cash and with the credit notes
    // the session listed; the receipt's number.
    static int settleAll(const char* cash, const char* notes = "0")
    {
        InvoiceSelection selection(db(), Session);
        selection.load(20);
        selection.addAll();
        openCashSession(WorkDay);
        SettlementInput in;
        in.SessionId = Session;
        in.WorkDate = WorkDay;
        in.CashSessionId = 3;
        in.DocCustomerCode = 20;
        in.SplitCash = Mo(cash);
        in.SplitCreditNotes = Mo(notes);
        return RecordSettlement(db(), in).number;
    }

    // An invoice of one line recorded at the till in session 3 on the 14th for customer 20, owing what the payment
    // leaves unpaid; its number.
    static int recordInvoice(const char* total, PaymentKind payment)
    {
        db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                                 "dcomercial, preco2, unid1, empid) VALUES (?, 1, 'Bolo', 1, ?, ?, 23, 0, 0, ?, 1, 2)"),
                  {Session, Mo(total).toVariant(), Mo(total).toVariant(), Mo(total).toVariant()});
        SaleInput in;
        in.CurrentDocType = DocKind::Invoice;
        in.SessionId = Session;
        in.WorkDate = Day;
        in.CashSessionId = 3;
        in.DocCustomerCode = 20;
        in.PaymentCode = payment;
        in.DocPending = 1;
        in.SplitInvoice = Mo(total);
        const int n = SaleRecorder(db()).record(in).number;
        db().exec(QStringLiteral("DELETE FROM consumo"));
        return n;
    }

    static std::string dayFigures(const QDate& day, int idcx) { return MoneyFiguresOf(db(), day, idcx); }
};

// What a cancellation and a reactivation leave behind, per document type.
struct State
{
    int anulado;
    int pago;
    Money stock;
    Money debt;
    int tkconvert;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os)
{
    *os << "anulado " << s.anulado << " pago " << s.pago << " stock " << s.stock.toPlain(2).toStdString() << " debt "
        << s.debt.toPlain(2).toStdString() << " tkconvert " << s.tkconvert;
}

TEST_F(SalesDocuments, CancelAndReactivateEffectsPerType)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        Doc doc;
        bool stock;
        State cancelled;
        State reactivated;
    };
    const Case cases[] = {
        {"paid ticket, stock moved",
         {"TK", 1, "12.30"},
         true,
         {1, 0, Mo("12"), Mo("100"), 1},
         {0, 1, Mo("10"), Mo("100"), 0}},
        {"cash sale, stock kept",
         {"VD", 1, "12.30"},
         false,
         {1, 1, Mo("10"), Mo("100"), 0},
         {0, 1, Mo("10"), Mo("100"), 0}},
        {"invoice on account",
         {"FA", 1, "12.30", 0, 5, 20, "12.30"},
         true,
         {1, 0, Mo("12"), Mo("87.70"), 0},
         {0, 0, Mo("10"), Mo("100"), 0}},
        {"ticket on account stays unpaid",
         {"TK", 2, "12.30", 0, 5, 20, "12.30"},
         false,
         {1, 0, Mo("10"), Mo("87.70"), 1},
         {0, 0, Mo("10"), Mo("100"), 0}},
        {"used credit note stays used",
         {"NC", 1, "-5", 1, 7, 20},
         true,
         {1, 1, Mo("10"), Mo("100"), 0},
         {0, 1, Mo("10"), Mo("100"), 0}},
        {"available credit note",
         {"NC", 2, "-5", 0, 7, 20},
         true,
         {1, 0, Mo("10"), Mo("100"), 0},
         {0, 0, Mo("10"), Mo("100"), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addCustomer(20, "100");
        setStock(1, "10");
        addDoc(c.doc);
        const DocKind doc = DocKind::fromSql(QString::fromLatin1(c.doc.doc));
        addLine(c.doc.doc, c.doc.numero, {1, "Bolo", 23, "2", "6.15", "12.30"});
        const auto state = [&] {
            return State{
                field(c.doc.doc, c.doc.numero, "anulado").toInt(), field(c.doc.doc, c.doc.numero, "pago").toInt(),
                stock(1), debt(20),
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM TKConvert WHERE TK = ? AND VD = 0"), {c.doc.numero})
                    .toInt()};
        };
        CancelDocument(db(), doc, c.doc.numero, c.stock, WorkDay);
        EXPECT_EQ(state(), c.cancelled);
        EXPECT_THROW(CancelDocument(db(), doc, c.doc.numero, c.stock, WorkDay), DocumentRefused);
        ReactivateDocument(db(), doc, c.doc.numero, c.stock);
        EXPECT_EQ(state(), c.reactivated);
    }
}

TEST_F(SalesDocuments, ReactivatingATicketGivesBackThePaidStateItHadBeforeTheCancellation)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        Doc doc;
        int pago;
        Money ci; // what the day's closing counts as internal consumption
    };
    const Case cases[] = {
        {"internal consumption, unpaid", {"TK", 1, "8", 0, 6}, 0, Mo("8")},
        {"internal consumption paid by the employee", {"TK", 2, "8", 1, 6}, 1, Mo("0")},
        {"paid in cash", {"TK", 3, "8", 1, 1}, 1, Mo("0")},
        {"on account", {"TK", 4, "8", 0, 5, 20, "8"}, 0, Mo("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addCustomer(20, "8");
        addDoc(c.doc);
        CancelDocument(db(), DocKind::Ticket, c.doc.numero, false, WorkDay);
        ReactivateDocument(db(), DocKind::Ticket, c.doc.numero, false);
        EXPECT_EQ(field("TK", c.doc.numero, "pago").toInt(), c.pago);
        EXPECT_EQ(debt(20), Mo("8"));
        EXPECT_EQ(CashClosing(db(), 3, Day, CashDesk::BackOffice).compute().CI, c.ci);
    }
}

TEST_F(SalesDocuments, ATicketSettledByTheAccountPaymentNeverOwesAgain)
{
    TAVIX_REQUIRE_DB();
    addCustomer(20, "12.30");
    addDoc({"TK", 5, "12.30", 0, 5, 20, "12.30"});
    AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20), PaymentKind::Cash,
                        AccountPayment::Option::NoDocument, WorkDay);
    ASSERT_EQ(debt(20), Mo("0"));
    CancelDocument(db(), DocKind::Ticket, 5, false, WorkDay);
    EXPECT_EQ(debt(20), Mo("0"));
    ReactivateDocument(db(), DocKind::Ticket, 5, false);
    EXPECT_EQ(debt(20), Mo("0"));
    EXPECT_EQ(field("TK", 5, "pago").toInt(), 1);
}

TEST_F(SalesDocuments, ACancelledReceiptGivesItsCreditNotesBack)
{
    TAVIX_REQUIRE_DB();
    clearTables({"ncpag", "FAorigTemp", "FAdestTemp"});
    addCustomer(20, "30");
    addDoc({"FA", 1, "30", 0, 5, 20, "30"});
    addDoc({"NC", 4, "-10", 0, 7, 20});
    db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor, data, doc) VALUES (?, 4, 10, ?, 'RC')"),
              {Session, Day});
    const int rc = settleAll("20", "10");
    ASSERT_EQ(field("NC", 4, "pago").toInt(), 1);
    ASSERT_EQ(field("NC", 4, "datahora").toDateTime(), Now);
    ASSERT_EQ(debt(20), Mo("0"));

    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    EXPECT_EQ(Money::fromSql(field("FA", 1, "deve")), Mo("30"));
    EXPECT_EQ(debt(20), Mo("30"));
    EXPECT_EQ(field("NC", 4, "pago").toInt(), 0);
    EXPECT_EQ(field("NC", 4, "tipo").toInt(), 1);
    EXPECT_EQ(field("NC", 4, "datapag").toDate(), Day);
    EXPECT_EQ(field("NC", 4, "datahora").toDateTime(), QDateTime(Day, QTime(12, 0))); // when it was recorded

    ReactivateDocument(db(), DocKind::Receipt, rc, false);
    EXPECT_EQ(field("NC", 4, "pago").toInt(), 1);
    EXPECT_EQ(field("NC", 4, "datapag").toDate(), WorkDay);
    EXPECT_EQ(debt(20), Mo("0"));

    // The note paid something else meanwhile: the receipt stays cancelled and nothing moves.
    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    db().exec(QStringLiteral("UPDATE documentos SET pago = 1 WHERE doc = 'NC' AND numero = 4"));
    try {
        ReactivateDocument(db(), DocKind::Receipt, rc, false);
        FAIL() << "reactivated";
    } catch (const DocumentRefused& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A nota de crédito 4 que pagou este documento já foi utilizada ou "
                                              "anulada: o documento não pode ser activado."));
    }
    EXPECT_EQ(field("RC", rc, "anulado").toInt(), 1);
    EXPECT_EQ(Money::fromSql(field("FA", 1, "deve")), Mo("30"));
    EXPECT_EQ(debt(20), Mo("30"));
}

TEST_F(SalesDocuments, AConvertedSplitTicketKeepsItsPartsAndItsCreditNotes)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 8, "20", 1, 9, 0, "0", 0, 4});
    addLine("TK", 8, {1, "Bolo", 23, "1", "20", "20"});
    db().exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) VALUES (8, 'TK', 1, 5, 4), "
                             "(8, 'TK', 3, 10, 4), (8, 'TK', 8, 5, 4)"));
    addDoc({"NC", 3, "-5", 1, 7, 20});
    db().exec(QStringLiteral("INSERT INTO ncpagdoc (doc, numero, nc, valor) VALUES ('TK', 8, 3, 5)"));

    const int vd = ConvertTicket(db(), 8, {}, WorkDay, Now);
    const CashClosingTotals day = CashClosing(db(), 4, Day, CashDesk::BackOffice).compute();
    EXPECT_EQ(day.VD, Mo("20"));
    EXPECT_EQ(day.Cash, Mo("5"));
    EXPECT_EQ(day.Debit, Mo("10"));
    EXPECT_EQ(day.CreditNotes, Mo("5"));

    // Cancelling the sale frees the note that paid the ticket; reactivating it uses the note again.
    CancelDocument(db(), DocKind::CashSale, vd, false, WorkDay);
    EXPECT_EQ(field("NC", 3, "pago").toInt(), 0);
    ReactivateDocument(db(), DocKind::CashSale, vd, false);
    EXPECT_EQ(field("NC", 3, "pago").toInt(), 1);
}

// A 12,30 cash ticket of session 100 on the 14th, converted into a cash sale on the 15th: the money was taken on
// the 14th. The closing of session 100 for the 14th, computed again, and the cash query of the 14th keep it; the
// 15th gains none. Cancelling the sale then takes it off the 14th, as cancelling any sale takes it off its day.
TEST_F(SalesDocuments, AConversionMovesNoMoneyOutOfTheDayThatTookIt)
{
    TAVIX_REQUIRE_DB();
    clearTables({"familias", "produtos"});
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (4, 'Pastelaria')"));
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia) VALUES (1, 'Bolo', 4)"));
    const QDate next = Day.addDays(1);
    addDoc({"TK", 8, "12.30", 1, 1, 0, "0", 0, 100});
    addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    addDoc({"TK", 9, "5", 1, 1, 0, "0", 0, 100}); // not converted
    const int vd = ConvertTicket(db(), 8, {}, next, Now);
    ASSERT_EQ(field("VD", vd, "data").toDate(), next);

    for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice}) {
        const CashClosingTotals took = CashClosing(db(), 100, Day, desk).compute();
        EXPECT_EQ(took.saldofinal(), Mo("17.30"));
        EXPECT_EQ(took.VD, Mo("12.30"));
        EXPECT_EQ(took.Cash, Mo("17.30"));
        const CashClosingTotals converted = CashClosing(db(), 100, next, desk).compute();
        EXPECT_EQ(converted.saldofinal(), Money());
        EXPECT_EQ(converted.Cash, Money());
    }
    EXPECT_EQ(ComputeCashQuery(db(), Day).Cash, Mo("17.30"));
    EXPECT_EQ(ComputeCashQuery(db(), Day).movimento(), Mo("17.30"));
    EXPECT_EQ(ComputeCashQuery(db(), next).Cash, Money());
    EXPECT_EQ(ComputeCashQuery(db(), next).VD, Money());
    const FamilySales family = CashClosing(db(), 100, Day, CashDesk::Till).familySales(4);
    ASSERT_EQ(family.lines.size(), 1);
    EXPECT_EQ(family.lines[0].total, Mo("12.30"));
    EXPECT_TRUE(CashClosing(db(), 100, next, CashDesk::Till).familySales(4).lines.isEmpty());
    // The totals by payment type count the money on the day that took it too.
    const ReportRows tookByPayment = paymentTotals(db(), Day, Day, 0, 999999);
    ASSERT_EQ(tookByPayment.rowCount(), 1);
    EXPECT_EQ(ReportFormat::toMoney(tookByPayment.value(0, QStringLiteral("total"))), Mo("17.30"));
    EXPECT_EQ(paymentTotals(db(), next, next, 0, 999999).rowCount(), 0);

    CancelDocument(db(), DocKind::CashSale, vd, false, next);
    EXPECT_EQ(ComputeCashQuery(db(), Day).Cash, Mo("5"));
    EXPECT_EQ(CashClosing(db(), 100, Day, CashDesk::Till).compute().saldofinal(), Mo("5"));
}

// Tickets on Maria's account recorded in session 100 on the 14th, one of 12,30 paid in the back office on the 20th,
// in each way the payment offers. The 14th, computed again, keeps its figures: the ticket counts as a ticket on
// account there. The 20th gains the money, in its cash query and its totals by payment type, and in no closing: the
// payment is filed under no session. Cancelling the payment's cash sale gives back what the payment changed: the
// ticket owed again on the account, the debt, and every figure.
TEST_F(SalesDocuments, AnAccountPaymentMovesNoMoneyOutOfTheDayThatRecordedItsTickets)
{
    TAVIX_REQUIRE_DB();
    using AccountPayment::Option;
    setStock(1, "10");
    for (const Option option : {Option::CashSale, Option::ControlVoucher, Option::NoDocument}) {
        SCOPED_TRACE(int(option));
        clearTables({"documentos", "vendas", "TKConvert", "clientes", "docpag", "pagtickets"});
        addCustomer(20, "10"); // less than the tickets: the payment takes the debt to 0
        addDoc({"TK", 8, "12.30", 0, 5, 20, "12.30", 0, 100});
        addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
        addDoc({"TK", 9, "5", 1, 1, 0, "0", 0, 100});
        addDoc({"TK", 10, "17.70", 0, 5, 20, "17.70", 0, 100});
        const std::string recorded = dayFigures(Day, 100);
        const std::string paymentDay = dayFigures(WorkDay, 100);
        QList<AccountPayment::Ticket> ticked;
        for (const AccountPayment::Ticket& t : AccountPayment::Pending(db(), 20))
            if (t.numero == 8)
                ticked << t;
        const AccountPayment::Outcome o =
            AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), ticked, PaymentKind::Cash, option, WorkDay);
        ASSERT_EQ(debt(20), Money());

        EXPECT_EQ(dayFigures(Day, 100), recorded);
        const CashQueryTotals q = ComputeCashQuery(db(), WorkDay);
        EXPECT_EQ(q.Cash, Mo("12.30"));
        EXPECT_EQ(q.VD, option == Option::CashSale ? Mo("12.30") : Money());
        EXPECT_EQ(q.TK, Money());
        const ReportRows byPayment = paymentTotals(db(), WorkDay, WorkDay, 0, 999999);
        ASSERT_EQ(byPayment.rowCount(), 1);
        EXPECT_EQ(byPayment.value(0, QStringLiteral("codigo")).toInt(), 1);
        EXPECT_EQ(ReportFormat::toMoney(byPayment.value(0, QStringLiteral("total"))), Mo("12.30"));
        for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice})
            EXPECT_EQ(CashClosing(db(), 100, WorkDay, desk).compute().Cash, Money());

        if (option != Option::CashSale)
            continue;
        CancelDocument(db(), DocKind::CashSale, o.cashSale, true, WorkDay);
        EXPECT_EQ(field("TK", 8, "anulado").toInt(), 0);
        EXPECT_EQ(field("TK", 8, "pago").toInt(), 0);
        EXPECT_EQ(field("TK", 8, "tipo").toInt(), 1);
        EXPECT_EQ(field("TK", 8, "pagamento").toInt(), 5);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TKConvert WHERE TK = 8")).toInt(), 0);
        EXPECT_EQ(debt(20), Mo("10"));
        EXPECT_EQ(AccountPayment::Pending(db(), 20).size(), 2);
        EXPECT_EQ(dayFigures(Day, 100), recorded);
        EXPECT_EQ(dayFigures(WorkDay, 100), paymentDay);
        EXPECT_EQ(stock(1), Mo("10")); // the ticket, which stands again, keeps its goods out
        // Reactivated, the sale pays the ticket again as it did.
        ReactivateDocument(db(), DocKind::CashSale, o.cashSale, true);
        EXPECT_EQ(stock(1), Mo("10"));
        EXPECT_EQ(field("TK", 8, "anulado").toInt(), 1);
        EXPECT_EQ(field("TK", 8, "pago").toInt(), 1);
        EXPECT_EQ(debt(20), Money());
        EXPECT_EQ(AccountPayment::Pending(db(), 20).size(), 1);
        EXPECT_EQ(dayFigures(Day, 100), recorded);
        EXPECT_EQ(ComputeCashQuery(db(), WorkDay).Cash, Mo("12.30"));
    }
}

// Maria's ticket paid with the payment's cash sale, whose customer is then changed to none: undoing the payment and
// doing it again move the debt of Maria, whose ticket it settled, whatever customer the sale names by then.
TEST_F(SalesDocuments, UndoingAnAccountPaymentMovesTheDebtOfTheCustomerWhoseTicketsItSettled)
{
    TAVIX_REQUIRE_DB();
    addCustomer(20, "12.30");
    addDoc({"TK", 8, "12.30", 0, 5, 20, "12.30", 0, 100});
    addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    const AccountPayment::Outcome o =
        AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20), PaymentKind::Cash,
                            AccountPayment::Option::CashSale, WorkDay);
    ASSERT_EQ(debt(20), Money());
    ChangeSaleCustomer(db(), o.cashSale, QString(), QString(), QString());

    CancelDocument(db(), DocKind::CashSale, o.cashSale, false, WorkDay);
    EXPECT_EQ(AccountPayment::Pending(db(), 20).size(), 1);
    EXPECT_EQ(debt(20), Mo("12.30"));
    ReactivateDocument(db(), DocKind::CashSale, o.cashSale, false);
    EXPECT_TRUE(AccountPayment::Pending(db(), 20).isEmpty());
    EXPECT_EQ(debt(20), Money());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT divida FROM pagtickets WHERE TK = 8")).toString(), "12.3000");
}

// A database from before numbered sessions: Maria's ticket on account of the 14th filed under session 0, paid on the
// 20th with the payment's cash sale, which is filed under no session until the next start files it under session 0
// too. The sale is the money of its own day, never a conversion of the ticket: each day reads as it was filed.
TEST_F(SalesDocuments, APaymentsSaleFiledUnderItsTicketsSessionStaysOnItsOwnDay)
{
    TAVIX_REQUIRE_DB();
    addCustomer(20, "12.30");
    addDoc({"TK", 8, "12.30", 0, 5, 20, "12.30", 0, 0});
    addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20), PaymentKind::Cash,
                        AccountPayment::Option::CashSale, WorkDay);
    const std::string ticketDay = dayFigures(Day, 0);
    const CashQueryTotals paid = ComputeCashQuery(db(), WorkDay);
    ASSERT_EQ(paid.VD, Mo("12.30"));
    ASSERT_EQ(paid.Cash, Mo("12.30"));

    FileUnderSessionZero(db());
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT idcx FROM documentos WHERE doc = 'VD'")).toInt(), 0);
    EXPECT_EQ(dayFigures(Day, 0), ticketDay);
    const CashQueryTotals q = ComputeCashQuery(db(), WorkDay);
    EXPECT_EQ(q.VD, Mo("12.30"));
    EXPECT_EQ(q.Cash, Mo("12.30"));
    EXPECT_EQ(ReportFormat::toMoney(paymentTotals(db(), WorkDay, WorkDay, 1, 1).value(0, QStringLiteral("total"))),
              Mo("12.30"));
    // Now filed under session 0, the sale counts in that session's closings of its own day.
    for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice}) {
        const CashClosingTotals z = CashClosing(db(), 0, WorkDay, desk).compute();
        EXPECT_EQ(z.VD, Mo("12.30"));
        EXPECT_EQ(z.Cash, Mo("12.30"));
    }
}

// An employee's internal consumption of the 14th, paid on the 20th: the 14th, computed again, still counts it as
// consumption owed, as its closing filed it.
TEST_F(SalesDocuments, AnEmployeesPaidConsumptionStaysOwedOnTheDayThatRecordedIt)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 8, "3.50", 0, 6, 0, "0", 0, 100});
    addDoc({"TK", 9, "5", 1, 1, 0, "0", 0, 100});
    const std::string recorded = dayFigures(Day, 100);
    ASSERT_EQ(CashClosing(db(), 100, Day, CashDesk::Till).compute().CI, Mo("3.50"));
    ASSERT_EQ(PayConsumption(db(), 0, PendingConsumption(db(), 0), WorkDay), QString());
    EXPECT_EQ(field("TK", 8, "pago").toInt(), 1);
    EXPECT_EQ(dayFigures(Day, 100), recorded);
    EXPECT_EQ(dayFigures(WorkDay, 100), dayFigures(WorkDay.addDays(1), 100));
}

TEST_F(SalesDocuments, CancellingAReceiptReopensItsInvoicesAndReactivatingSettlesThemAgain)
{
    TAVIX_REQUIRE_DB();
    addCustomer(20, "0");
    addDoc({"FA", 1, "10", 1, 9, 20});
    addDoc({"FA", 2, "20", 1, 9, 20});
    addDoc({"RC", 7, "30", 1, 1, 20});
    db().exec(QStringLiteral("INSERT INTO compensacoes (RC, FA, valor, data) VALUES (7, 1, 10, ?), (7, 2, 20, ?)"),
              {Day, Day});

    // A live receipt holds its invoices.
    EXPECT_THROW(CancelDocument(db(), DocKind::Invoice, 1, false, WorkDay), DocumentRefused);
    EXPECT_EQ(field("FA", 1, "anulado").toInt(), 0);

    CancelDocument(db(), DocKind::Receipt, 7, false, WorkDay);
    EXPECT_EQ(debt(20), Mo("30"));
    EXPECT_EQ(field("FA", 1, "pago").toInt(), 0);
    EXPECT_EQ(Money::fromSql(field("FA", 2, "deve")), Mo("20"));

    ReactivateDocument(db(), DocKind::Receipt, 7, false);
    EXPECT_EQ(debt(20), Mo("0"));
    EXPECT_EQ(field("FA", 2, "pago").toInt(), 1);
    EXPECT_EQ(Money::fromSql(field("FA", 2, "deve")), Mo("0"));

    // Settled elsewhere meanwhile: the receipt stays cancelled and nothing moves.
    CancelDocument(db(), DocKind::Receipt, 7, false, WorkDay);
    db().exec(QStringLiteral("UPDATE documentos SET pago = 1, deve = 0 WHERE doc = 'FA' AND numero = 2"));
    EXPECT_THROW(ReactivateDocument(db(), DocKind::Receipt, 7, false), DocumentRefused);
    EXPECT_EQ(field("RC", 7, "anulado").toInt(), 1);
    EXPECT_EQ(Money::fromSql(field("FA", 1, "deve")), Mo("10"));
    EXPECT_EQ(debt(20), Mo("30"));
}

// An invoice of 100,00 paid at the till by a split payment: 60,00 left on account, 50,00 handed over in cash for the
// other 40,00. Its receipt settled 40,00, not the 50,00 with the change: that is what it records and prints, and
// what its cancel reopens.
TEST_F(SalesDocuments, TheReceiptOfASplitInvoiceSettlesWhatWasPaidAndItsCancelReopensThat)
{
    TAVIX_REQUIRE_DB();
    clearTables({"consumo", "incidtemp", "ncpag"});
    addCustomer(20, "0");
    db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                             "dcomercial, preco2, unid1, empid) VALUES (?, 1, 'Bicicleta', 1, 100, 100, 23, 0, 0, "
                             "100, 1, 2)"),
              {Session});
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) VALUES (?, 3, 1, 1)"), {WorkDay});
    SaleInput in;
    in.CurrentDocType = DocKind::Invoice;
    in.SessionId = Session;
    in.WorkDate = WorkDay;
    in.CashSessionId = 3;
    in.DocCustomerCode = 20;
    in.PaymentCode = PaymentKind::Split;
    in.DocPending = 1;
    in.SplitInvoice = Mo("60");
    in.AmountTendered = Mo("50");
    in.ChangeDue = Mo("10");
    in.SplitCash = Mo("40"); // the cash part less the change
    const RecordedSale r = SaleRecorder(db()).record(in);
    ASSERT_GT(r.receiptNumber, 0);
    const int rc = r.receiptNumber;
    EXPECT_EQ(Money::fromSql(field("RC", rc, "total")), Mo("40"));
    EXPECT_EQ(Money::fromSql(field("RC", rc, "liquido")), Mo("40"));
    EXPECT_EQ(SettledInvoices(db(), rc), (QList<QPair<int, Money>>{{r.number, Mo("40")}}));
    EXPECT_EQ(ReceiptOfPaidPart(in, r).total, Mo("40"));
    EXPECT_EQ(Money::fromSql(field("FA", r.number, "deve")), Mo("60"));
    EXPECT_EQ(debt(20), Mo("60"));

    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    EXPECT_EQ(Money::fromSql(field("FA", r.number, "deve")), Mo("100"));
    EXPECT_EQ(field("FA", r.number, "pago").toInt(), 0);
    EXPECT_EQ(debt(20), Mo("100"));

    ReactivateDocument(db(), DocKind::Receipt, rc, false);
    EXPECT_EQ(Money::fromSql(field("FA", r.number, "deve")), Mo("60"));
    EXPECT_EQ(debt(20), Mo("60"));
}

// A till sale of 2 shirts of one colour and size and 2 copies of one edition takes 2 from each balance: the
// product's, the size's and the edition's. Cancelled with the stock put back it gives back each; reactivated it
// takes each again as the till would; cancelled with the stock left out it has nothing to give back and nothing to
// take twice. A third shirt of a size without a balance row took nothing there, and its cancellation gives nothing
// back to the row a purchase made since. A cash sale made from the ticket answers for what the ticket took.
TEST_F(SalesDocuments, ACancellationGivesBackEveryBalanceTheLinesTookAndAReactivationTakesThemAgain)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        bool convert;
        bool restock;
        const char* cancelled;
    };
    const Case cases[] = {
        {"ticket", false, true, "10 10 10 10 6 4 5"},
        {"cash sale made from the ticket", true, true, "10 10 10 10 6 4 5"},
        {"stock left out", false, false, "7 8 8 8 6 4 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int tk = shirtsAndMagazinesTicket(true);
        db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, cor, tamanho, existencia) VALUES (1, 3, 5, 6), "
                                 "(1, 3, 6, 5)"));
        db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (2, 8, 4)"));
        // The shirt's, its size's, the magazine's and its edition's balances, a size and an edition the sale did not
        // sell, and the third shirt's size.
        const auto balances = [] {
            return balancesOf({QStringLiteral("SELECT existencia::int FROM existencias WHERE codigo = 1"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasCT WHERE tamanho = 4"),
                               QStringLiteral("SELECT existencia::int FROM existencias WHERE codigo = 2"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasJR WHERE edicao = 7"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasCT WHERE tamanho = 5"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasJR WHERE edicao = 8"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasCT WHERE tamanho = 6")});
        };
        ASSERT_EQ(balances(), "7 8 8 8 6 4 5");
        const auto [doc, numero] = keptAs(tk, c.convert);

        CancelDocument(db(), doc, numero, c.restock, WorkDay);
        EXPECT_EQ(balances(), c.cancelled);
        // The third shirt's size now has a row: the sale taken again takes from it, as the till would today.
        ReactivateDocument(db(), doc, numero, true);
        EXPECT_EQ(balances(), "7 8 8 8 6 4 4");
        CancelDocument(db(), doc, numero, true, WorkDay);
        EXPECT_EQ(balances(), "10 10 10 10 6 4 5");
    }
}

// Lines recorded before they kept what they moved in the size and colour and edition balances (an earlier version's,
// or restored from its backup): a shirt of size 4 and a magazine of edition 7, two of each, sold at the till of that
// time, which took them from the products' balances and the size's. Cancelled with the stock put back they give back
// what that till took, the size's included; the edition they came from is not known, so no edition's balance moves.
// Cancelled with the stock left out, their reactivation takes nothing twice.
TEST_F(SalesDocuments, LinesRecordedBeforeTheSizeColumnGiveBackWhatTheTillOfTheirTimeTook)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        const char* forget; // the columns the lines' version did not keep
        bool convert;
        bool restock;
        const char* cancelled;
    };
    const Case cases[] = {
        {"before every column", "qtdstock = NULL, ", false, true, "10 10 10 8"},
        {"keeping only the product's", "", false, true, "10 10 10 8"},
        {"cash sale made from such a ticket", "qtdstock = NULL, ", true, true, "10 10 10 8"},
        {"stock left out", "qtdstock = NULL, ", false, false, "8 8 8 8"},
        {"stock left out, keeping only the product's", "", false, false, "8 8 8 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int tk = shirtsAndMagazinesTicket(false);
        db().exec(QStringLiteral("UPDATE vendas SET ") + QLatin1String(c.forget) +
                  QStringLiteral("edicao = NULL, qtdstockct = NULL, qtdstockjr = NULL"));
        // The shirt's, its size's, the magazine's and its edition's balances.
        const auto balances = [] {
            return balancesOf({QStringLiteral("SELECT existencia::int FROM existencias WHERE codigo = 1"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasCT WHERE tamanho = 4"),
                               QStringLiteral("SELECT existencia::int FROM existencias WHERE codigo = 2"),
                               QStringLiteral("SELECT existencia::int FROM ExistenciasJR WHERE edicao = 7")});
        };
        ASSERT_EQ(balances(), "8 8 8 8");
        const auto [doc, numero] = keptAs(tk, c.convert);

        CancelDocument(db(), doc, numero, c.restock, WorkDay);
        EXPECT_EQ(balances(), c.cancelled);
        ReactivateDocument(db(), doc, numero, true);
        EXPECT_EQ(balances(), "8 8 8 8");
        CancelDocument(db(), doc, numero, true, WorkDay);
        EXPECT_EQ(balances(), "10 10 10 8");
    }
}

// A cash sale made from a ticket, by the conversion or by the account payment, prints what the ticket printed: its
// line of 2 x 10,00 less 10 % stays 18,00 with its 10 %, and every other field the line prints stays the ticket's;
// the sale keeps the ticket's commercial discount.
TEST_F(SalesDocuments, ACashSaleMadeFromATicketKeepsEveryFieldItsLinesPrint)
{
    TAVIX_REQUIRE_DB();
    for (const bool onAccount : {false, true}) {
        SCOPED_TRACE(onAccount ? "account payment" : "conversion");
        SetUp();
        addCustomer(20, "17.55");
        addDoc({"TK", 8, "17.55", onAccount ? 0 : 1, onAccount ? 5 : 1, 20, onAccount ? "17.55" : "0", 0, 3, "2.5"});
        addLine("TK", 8, {1, "Camisa", 23, "2", "10", "17.55", "10", "bordada", 2});
        db().exec(QStringLiteral("UPDATE vendas SET desconto = 2.45, dcomercial = 2.5, unidade2 = 1, qtd2 = 3, "
                                 "cor = 3, tamanho = 4 WHERE doc = 'TK'"));
        const int vd = onAccount
                           ? AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20),
                                                 PaymentKind::Cash, AccountPayment::Option::CashSale, WorkDay)
                                 .cashSale
                           : ConvertTicket(db(), 8, {}, WorkDay, Now);
        const auto line = [](const char* doc, int numero) {
            const QList<QSqlRecord> rows = db().rows(
                QStringLiteral("SELECT codigo, descricao, iva, qtd, punit, valor, desconto, total, unidade1, "
                               "unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, dcomercial FROM vendas "
                               "WHERE doc = ? AND numero = ?"),
                {QString::fromLatin1(doc), numero});
            QStringList fields;
            for (const QSqlRecord& r : rows)
                for (int i = 0; i < r.count(); ++i)
                    fields << r.fieldName(i) + u'=' + r.value(i).toString();
            return fields.join(u' ').toStdString();
        };
        EXPECT_EQ(line("VD", vd), line("TK", 8));
        EXPECT_EQ(Money::fromSql(field("VD", vd, "dcomercial")).toDot(2).toStdString(), "2.50");
    }
}

// The program never removes nor recodes a customer that documents name; one removed outside it holds no debt any
// more, and nothing moves a debt onto it: each document that would is refused whole, saying why.
TEST_F(SalesDocuments, NoDebtMovesOntoACustomerRemovedOutsideTheProgram)
{
    TAVIX_REQUIRE_DB();
    const auto invoice = [] { return recordInvoice("50", PaymentKind::CustomerAccount); };
    const auto accountTicket = [] {
        addDoc({"TK", 8, "12.30", 0, 5, 20, "12.30", 0, 100});
        addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    };
    const auto pay = [] {
        return AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20),
                                   PaymentKind::Cash, AccountPayment::Option::CashSale, WorkDay)
            .cashSale;
    };
    struct Case
    {
        const char* name;
        std::function<std::function<void()>()> before; // what stands before the customer goes; returns the write
        const char* notDone;
    };
    const Case cases[] = {
        {"cancel of an invoice on account",
         [&] { return [n = invoice()] { CancelDocument(db(), DocKind::Invoice, n, false, WorkDay); }; },
         " Nada foi alterado."},
        {"reactivation of an invoice on account",
         [&] {
             const int n = invoice();
             CancelDocument(db(), DocKind::Invoice, n, false, WorkDay);
             return [n] { ReactivateDocument(db(), DocKind::Invoice, n, false); };
         },
         " Nada foi alterado."},
        {"settlement at the till",
         [&] {
             invoice();
             return [] { settleAll("50"); };
         },
         "\nO recibo não foi registado."},
        {"cancel of a receipt",
         [&] {
             invoice();
             return [rc = settleAll("50")] { CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay); };
         },
         " Nada foi alterado."},
        {"reactivation of a receipt",
         [&] {
             invoice();
             const int rc = settleAll("50");
             CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
             return [rc] { ReactivateDocument(db(), DocKind::Receipt, rc, false); };
         },
         " Nada foi alterado."},
        {"account payment",
         [&] {
             accountTicket();
             return [&] { pay(); };
         },
         " Nada foi pago."},
        {"cancel of an account payment",
         [&] {
             accountTicket();
             return [vd = pay()] { CancelDocument(db(), DocKind::CashSale, vd, false, WorkDay); };
         },
         " Nada foi alterado."},
        {"reactivation of an account payment",
         [&] {
             accountTicket();
             const int vd = pay();
             CancelDocument(db(), DocKind::CashSale, vd, false, WorkDay);
             return [vd] { ReactivateDocument(db(), DocKind::CashSale, vd, false); };
         },
         " Nada foi alterado."},
        {"recalculation of a day",
         [&] {
             // The invoice's line says 15,00 where its total says 12,30.
             addDoc({"FA", 1, "12.30", 0, 5, 20, "12.30"});
             addLine("FA", 1, {1, "Bolo", 23, "1", "15", "15"});
             return [] { RecalculateDayTotals(db(), Day); };
         },
         " Os totais do dia 14/05/2026 não foram recalculados."},
    };
    const auto state = [] {
        return db()
            .scalar(QStringLiteral(
                "SELECT concat_ws(' | ', (SELECT string_agg(concat_ws(' ', doc, numero, total, anulado, pago, deve), "
                "', ' ORDER BY doc, numero) FROM documentos), (SELECT COUNT(*) FROM compensacoes), (SELECT COUNT(*) "
                "FROM pagtickets), (SELECT COUNT(*) FROM TKConvert), (SELECT rc FROM numdoc), (SELECT vd FROM "
                "numdoc))"))
            .toString()
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clearTables({"consumo", "incidtemp", "ncpag", "FAdestTemp", "caixa"});
        openCashSession(Day);
        addCustomer(20, "12.30"); // what the account ticket owes
        const std::function<void()> write = c.before();
        db().exec(QStringLiteral("DELETE FROM clientes WHERE codigo = 20"));
        const std::string before = state();
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message().toStdString(),
                      "O cliente 20 já não existe: foi removido ou mudou de código entretanto." +
                          std::string(c.notDone));
        }
        EXPECT_EQ(state(), before);
    }
}

// A cancel gives back what the document took from other documents onto those documents' rows: one of them gone
// (removed outside the program, which never removes a document) refuses the cancel, whose debt or credit would
// otherwise go to nobody.
TEST_F(SalesDocuments, ACancelGivesBackOnlyOntoDocumentsThatAreThere)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        std::function<std::pair<DocKind, int>()> before; // the document to cancel
        const char* gone;                                // what goes
        const char* refusal;
    };
    const Case cases[] = {
        {"a receipt whose invoice is gone",
         [] {
             recordInvoice("50", PaymentKind::CustomerAccount);
             return std::pair(DocKind::Receipt, settleAll("50"));
         },
         "DELETE FROM documentos WHERE doc = 'FA'",
         "A factura 1, que este recibo liquidou, já não existe: o recibo não pode ser anulado."},
        {"a ticket whose credit note is gone",
         [] {
             addDoc({"NC", 7, "-20", 1, 7, 20});
             addDoc({"TK", 1, "20", 1, 8});
             db().exec(QStringLiteral("INSERT INTO ncpagdoc (doc, numero, nc, valor) VALUES ('TK', 1, 7, 20)"));
             return std::pair(DocKind::Ticket, 1);
         },
         "DELETE FROM documentos WHERE doc = 'NC'",
         "A nota de crédito 7 que pagou este documento já não existe: o documento não pode ser anulado."},
        {"an account payment whose ticket is gone",
         [] {
             addDoc({"TK", 8, "12.30", 0, 5, 20, "12.30", 0, 100});
             addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
             return std::pair(DocKind::CashSale,
                              AccountPayment::Pay(db(), 20, QStringLiteral("Maria"), AccountPayment::Pending(db(), 20),
                                                  PaymentKind::Cash, AccountPayment::Option::CashSale, WorkDay)
                                  .cashSale);
         },
         "DELETE FROM documentos WHERE doc = 'TK'",
         "O ticket 8, que esta venda a dinheiro pagou, já não existe: a venda a dinheiro não pode ser anulada."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clearTables({"consumo", "incidtemp", "ncpag", "FAdestTemp", "caixa"});
        openCashSession(Day);
        addCustomer(20, "12.30");
        const auto [doc, numero] = c.before();
        db().exec(QString::fromUtf8(c.gone));
        const Money debtBefore = debt(20);
        try {
            CancelDocument(db(), doc, numero, false, WorkDay);
            ADD_FAILURE() << "cancelled";
        } catch (const DocumentRefused& e) {
            EXPECT_EQ(e.message().toStdString(), c.refusal);
        }
        EXPECT_EQ(field(doc.code().toLatin1().constData(), numero, "anulado").toInt(), 0);
        EXPECT_EQ(debt(20), debtBefore);
    }
}

// Two invoices recorded at the till on the 14th, one on account (code 5) and one of a split payment with its
// invoiced part owing (code 9), settled by one receipt on the 20th. Cancelling the receipt puts each back as it
// was, code, state and payment date: on the customer's account again wherever the account is listed.
TEST_F(SalesDocuments, ACancelledSettlementPutsItsInvoicesBackAsTheyWere)
{
    TAVIX_REQUIRE_DB();
    openCashSession(Day);
    clearTables({"consumo", "incidtemp", "ncpag", "FAorigTemp", "FAdestTemp"});
    addCustomer(20, "0");
    const int onAccount = recordInvoice("24.60", PaymentKind::CustomerAccount);
    const int split = recordInvoice("10", PaymentKind::Split);
    ASSERT_EQ(debt(20), Mo("34.60"));

    const int rc = settleAll("34.60");
    ASSERT_EQ(field("FA", onAccount, "pagamento").toInt(), 9);
    ASSERT_EQ(field("FA", onAccount, "datapag").toDate(), WorkDay);

    struct Was
    {
        int numero;
        int pagamento;
    };
    const auto expectOwed = [&](const Was& w) {
        SCOPED_TRACE(w.numero);
        EXPECT_EQ(field("FA", w.numero, "pagamento").toInt(), w.pagamento);
        EXPECT_EQ(field("FA", w.numero, "pago").toInt(), 0);
        EXPECT_EQ(field("FA", w.numero, "tipo").toInt(), 1);
        EXPECT_EQ(field("FA", w.numero, "datapag").toDate(), Day);
    };
    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    expectOwed({onAccount, 5});
    expectOwed({split, 9});
    EXPECT_EQ(Money::fromSql(field("FA", onAccount, "deve")), Mo("24.60"));
    EXPECT_EQ(debt(20), Mo("34.60"));
    // Owed on the customer's account wherever it is listed.
    const ReportRows account = customerAccounts(db(), Day, WorkDay, 20, 20, ConsumptionOrder::Unpaid);
    ASSERT_EQ(account.rowCount(), 1);
    EXPECT_EQ(account.value(0, QStringLiteral("numero")).toInt(), onAccount);
    WorkTables::FillCustomerAccounts(db(), Session);
    const WorkTables::Selection general = WorkTables::CustomerAccountsSelection(Session);
    EXPECT_EQ(db().rows(general.sql, general.params).size(), 1);
    const ReportRows byPayment = paymentTotals(db(), Day, Day, 5, 5);
    ASSERT_EQ(byPayment.rowCount(), 1);
    EXPECT_EQ(byPayment.value(0, QStringLiteral("descricao")).toString(), QStringLiteral("CONTA CORRENTE CLIENTE"));
    EXPECT_EQ(ReportFormat::toMoney(byPayment.value(0, QStringLiteral("total"))), Mo("24.60"));
    const QList<SalesDetailRow> detail = salesDetail(db(), Day, Day, false, true, false);
    ASSERT_EQ(detail.size(), 2);
    EXPECT_EQ(detail[0].tipo, QStringLiteral("CC"));
    EXPECT_EQ(detail[0].pago, QStringLiteral(" "));

    // Reactivated, the receipt settles them as it did; cancelled again, they are back once more.
    ReactivateDocument(db(), DocKind::Receipt, rc, false);
    for (const int n : {onAccount, split}) {
        EXPECT_EQ(field("FA", n, "pagamento").toInt(), 9);
        EXPECT_EQ(field("FA", n, "pago").toInt(), 1);
        EXPECT_EQ(field("FA", n, "datapag").toDate(), WorkDay);
    }
    EXPECT_EQ(debt(20), Mo("0"));
    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    expectOwed({onAccount, 5});
    expectOwed({split, 9});
}

// An invoice on Maria's account recorded at the till on the 14th and settled by a receipt in cash on the 20th. The
// 14th, computed again, keeps its figures: the invoice counts there as it was, owed on the account. The receipt's
// money counts once, on the 20th. Cancelling the receipt gives the 20th back its figures and leaves the 14th alone.
TEST_F(SalesDocuments, AReceiptMovesNoMoneyIntoTheDayThatRecordedItsInvoices)
{
    TAVIX_REQUIRE_DB();
    openCashSession(Day);
    clearTables({"consumo", "incidtemp", "ncpag", "FAorigTemp", "FAdestTemp"});
    addCustomer(20, "0");
    recordInvoice("24.60", PaymentKind::CustomerAccount);
    addDoc({"VD", 1, "5"}); // a cash sale of session 3, so the day has money of its own
    const std::string recorded = dayFigures(Day, 3);
    const std::string beforeReceipt = dayFigures(WorkDay, 3);

    const int rc = settleAll("24.60");
    EXPECT_EQ(dayFigures(Day, 3), recorded);
    for (const CashDesk desk : {CashDesk::Till, CashDesk::BackOffice}) {
        const CashClosingTotals c = CashClosing(db(), 3, WorkDay, desk).compute();
        EXPECT_EQ(c.Cash, Mo("24.60"));
        EXPECT_EQ(c.FA, Money());
    }
    const CashQueryTotals q = ComputeCashQuery(db(), WorkDay);
    EXPECT_EQ(q.RC, Mo("24.60"));
    EXPECT_EQ(q.Cash, Mo("24.60"));
    EXPECT_EQ(q.FA, Money());
    const ReportRows byPayment = paymentTotals(db(), WorkDay, WorkDay, 0, 999999);
    ASSERT_EQ(byPayment.rowCount(), 1);
    EXPECT_EQ(ReportFormat::toMoney(byPayment.value(0, QStringLiteral("total"))), Mo("24.60"));

    CancelDocument(db(), DocKind::Receipt, rc, false, WorkDay);
    EXPECT_EQ(dayFigures(Day, 3), recorded);
    EXPECT_EQ(dayFigures(WorkDay, 3), beforeReceipt);
}

TEST_F(SalesDocuments, AConvertedTicketIsNotReactivatedAndItsStoryNamesTheSale)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 4, "5"});
    addDoc({"TK", 5, "5", 1, 1, 0, "0", 1});
    db().exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (4, 9, ?), (5, 0, ?)"), {WorkDay, Day});
    db().exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = 'TK' AND numero = 4"));
    try {
        ReactivateDocument(db(), DocKind::Ticket, 4, false);
        FAIL() << "reactivated";
    } catch (const DocumentRefused& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Este ticket gerou a Venda a Dinheiro nº 9 e não pode ser activado"));
    }
    EXPECT_EQ(TicketStory(db(), 4), QStringLiteral("Este ticket gerou Venda a Dinheiro nº9 em 20/05/2026"));
    EXPECT_EQ(TicketStory(db(), 5), QStringLiteral("Este ticket foi anulado em 14/05/2026"));
    EXPECT_EQ(TicketStory(db(), 6), QStringLiteral("Este ticket foi anulado"));
}

TEST_F(SalesDocuments, ConversionMakesOneCashSaleFromThePaidTicket)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("DELETE FROM numdoc"));
    addDoc({"TK", 8, "35.20", 1, 3, 0, "0", 0, 4, "2.5"});
    addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    addLine("TK", 8, {2, "Pão", 6, "2", "6.36", "12.30"});
    addLine("TK", 8, {3, "Vinho", 23, "1", "10.60", "10.60"});
    setStock(1, "10");

    const int vd = ConvertTicket(db(), 8, {20, QStringLiteral("Maria"), QStringLiteral("Rua"), QStringLiteral("123")},
                                 WorkDay, Now);
    EXPECT_EQ(vd, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VD FROM numdoc")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE doc = 'VD' AND numero = 1 AND data = ?"),
                          {WorkDay})
                  .toInt(),
              3);
    EXPECT_EQ(Money::fromSql(field("VD", 1, "total")), Mo("35.20"));
    // 10.0000 + 11.6038 + 8.6179, each line rounded once.
    EXPECT_EQ(Money::fromSql(field("VD", 1, "liquido")), Mo("30.2217"));
    EXPECT_EQ(Money::fromSql(field("VD", 1, "dcomercial")), Mo("2.5"));
    EXPECT_EQ(field("VD", 1, "idcx").toInt(), 4);
    EXPECT_EQ(field("VD", 1, "pagamento").toInt(), 3);
    EXPECT_EQ(field("VD", 1, "cliente").toInt(), 20);
    EXPECT_EQ(field("TK", 8, "anulado").toInt(), 1);
    EXPECT_EQ(field("TK", 8, "pago").toInt(), 1);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM TKConvert WHERE TK = 8 AND VD = 1 AND data = ?"), {WorkDay})
            .toInt(),
        1);
    EXPECT_EQ(stock(1), Mo("10"));

    DocumentWorkTables::Prepare(db(), Session, DocKind::CashSale, vd);
    const auto vat = DocumentWorkTables::VatSummary(db(), Session);
    ASSERT_EQ(vat.size(), 2);
    EXPECT_EQ(vat[1].ivacod, 23);
    EXPECT_EQ(vat[1].total, Mo("22.90"));

    // A converted ticket is not converted twice.
    EXPECT_THROW(ConvertTicket(db(), 8, {}, WorkDay, Now), DocumentRefused);
}

TEST_F(SalesDocuments, AFailedConversionLeavesNothingBehind)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 8, "12.30"});
    addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
    addDoc({"VD", 1, "1"}); // the number numdoc hands out next is taken
    EXPECT_THROW(ConvertTicket(db(), 8, {}, WorkDay, Now), DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VD FROM numdoc")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE doc = 'VD'")).toInt(), 0);
    EXPECT_EQ(field("TK", 8, "anulado").toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TKConvert")).toInt(), 0);
}

TEST_F(SalesDocuments, TheTicketsListLeavesAccountTicketsOutInEveryOrder)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 1, "5"});
    addDoc({"TK", 2, "7", 0, 5, 20, "7"});
    addDoc({"TK", 3, "9", 1, 2});
    addDoc({"VD", 4, "9"});
    const DocumentListKind& tickets = *DocumentListKindOf(QStringLiteral("Ttickets"));
    for (int order = -1; order < tickets.sortOrders.size(); ++order) {
        SCOPED_TRACE(order);
        QList<int> numbers;
        for (const SalesDocument& d : ListDocuments(db(), tickets, Day, Day, order))
            numbers << d.numero;
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (QList<int>{1, 3}));
    }
    EXPECT_TRUE(ListDocuments(db(), tickets, Day.addDays(1), Day.addDays(2)).isEmpty());
    const auto byTotal = ListDocuments(db(), *DocumentListKindOf(QStringLiteral("Tvd")), Day, Day, 3);
    ASSERT_EQ(byTotal.size(), 1);
    EXPECT_EQ(byTotal[0].numero, 4);
}

TEST_F(SalesDocuments, ChangingTheCustomerOfACashSaleWritesTheTypedOne)
{
    TAVIX_REQUIRE_DB();
    addDoc({"VD", 3, "5", 1, 1, 20});
    ChangeSaleCustomer(db(), 3, QStringLiteral("João"), QStringLiteral("Rua B"), QStringLiteral("999"));
    EXPECT_EQ(field("VD", 3, "cliente").toInt(), 0);
    EXPECT_EQ(field("VD", 3, "nome").toString(), QStringLiteral("João"));
    EXPECT_EQ(field("VD", 3, "contribuinte").toString(), QStringLiteral("999"));
}

} // namespace
