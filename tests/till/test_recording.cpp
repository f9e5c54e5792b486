/*
 * Tests how SaleRecorder and RecordSale turn a session's keyed lines ("consumo") into a recorded
 * document against a real database. Each test arranges rows with the fixture's helpers, records
 * once, then queries the tables directly. A recording writes to vendas (lines), documentos
 * (header), docpag (payment parts), compensacoes (receipt links) and incidtemp (VAT summary). It
 * also takes the next number per type from numdoc, moves stock and customer debt, and marks listed
 * credit notes as used. Failure tests make the server refuse an insert with a trigger and expect
 * nothing to remain. Threaded tests give each till its own connection and check that numbering,
 * stock and credit-note use stay consistent.
 */
#include "app/dm.h"
#include "app/notice.h"
#include "tests/till/test_recordingfixture.h"
#include "till/receipt.h"

#include <QFile>

#include <QSqlQuery>

#include <atomic>
#include <latch>
#include <thread>

using namespace recfx;

namespace {

// Adds nothing to RecordingDbTest; the name only groups these tests.
class Recording : public RecordingDbTest
{
};

TEST_F(Recording, LinesVatSummaryAndDocumentOfATicket)
{
    addLine({10, "Queijo", "3", "2", "5.4"}); // 0.60 of discount
    addLine({11, "Vinho", "1", "12.3", "12.3"});
    addLine({12, "Pão", "2", "12.3", "24.6", 23, "0", "0"});
    addLine({13, "Leite", "1", "1", "1.2", 6}); // worth more than price x quantity: no discount
    SaleInput in = input("TK", 1);
    // The commercial discount is stored on the document's header, not spread over its lines.
    in.CommercialDiscount = m("5");
    const RecordedSale r = SaleRecorder(db()).record(in);

    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(number("tk"), 1);
    const auto lines = db().rows(QStringLiteral("SELECT * FROM vendas ORDER BY id"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value("doc").toString(), "TK");
    EXPECT_EQ(lines[0].value("numero").toInt(), 1);
    EXPECT_EQ(lines[0].value("data").toDate(), Day);
    EXPECT_EQ(col(lines[0], "qtd"), m("3"));
    EXPECT_EQ(col(lines[0], "punit"), m("2"));
    EXPECT_EQ(col(lines[0], "valor"), m("4.3902")); // 5.40 / 1.23, rounded once
    EXPECT_EQ(col(lines[0], "desconto"), m("0.6"));
    EXPECT_EQ(col(lines[0], "total"), m("5.4"));
    // A line worth more than its price times quantity gets an empty discount, not a negative one.
    EXPECT_EQ(col(lines[3], "desconto"), Money());

    // Two lines at 23 % worth 12.30 and 24.60 make one rate with the first line's 5.40.
    const auto incid = db().rows(QStringLiteral("SELECT * FROM incidtemp WHERE sessao = 5 ORDER BY ivacod"));
    // Rates 6 and 23 each give one row, ordered by VAT code.
    ASSERT_EQ(incid.size(), 2);
    EXPECT_EQ(incid[0].value("ivacod").toInt(), 6);
    EXPECT_EQ(incid[0].value("descricao").toString(), "Reduzida");
    // 5.40 + 12.30 + 24.60 = 42.30. Of this, 34.3902 is the base at 23 % and 42.30 less 34.3902
    // leaves 7.9098 of VAT.
    EXPECT_EQ(col(incid[1], "total"), m("42.3"));
    EXPECT_EQ(col(incid[1], "incidencia"), m("34.3902"));
    EXPECT_EQ(col(incid[1], "ivaval"), m("7.9098"));

    const QSqlRecord d = document("TK", 1);
    // The header total is 42.30 + 1.20 = 43.50. The net value is whatever the recorder returned in
    // r.net.
    EXPECT_EQ(col(d, "total"), m("43.5"));
    EXPECT_EQ(col(d, "liquido"), r.net);
    EXPECT_EQ(col(d, "dcomercial"), m("5"));
    EXPECT_EQ(d.value("idcx").toInt(), 100);
    EXPECT_EQ(d.value("emp").toInt(), 3);
    EXPECT_EQ(d.value("datapag").toDate(), Day);
    EXPECT_EQ(d.value("datahora").toDateTime(), Now);
    EXPECT_EQ(d.value("anulado").toInt(), 0);
    // The lines leave the session with the commit: whatever the link does next, there is nothing to record again.
    EXPECT_EQ(count("consumo"), 0);
}

// A line's texts reach the server as they are, whatever characters they hold.
TEST_F(Recording, LineTextsAreStoredAsTyped)
{
    // Quotes, backslashes, a line break and a tab, brackets and a control byte all go through as
    // typed.
    const char* const texts[] = {"Pão \"caseiro\" ½", "C:\\caixa\\", "duas\nlinhas\tfim", "{\"a\":1},[]", "\x01"};
    int code = 20;
    for (const char* t : texts)
        addLine({code++, t, "1", "1", "1"});
    SaleRecorder(db()).record(input("TK", 1));
    // Codes are given in the same order as the texts, so ordering by code pairs each stored text
    // with its source.
    const auto lines = db().rows(QStringLiteral("SELECT descricao FROM vendas ORDER BY codigo"));
    ASSERT_EQ(lines.size(), int(std::size(texts)));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].value(0).toString(), QString::fromUtf8(texts[i]));
}

TEST_F(Recording, TheSummaryOfTwoLinesAtOneRate)
{
    // Incidences works on the lines alone, with no database. Only the VAT code and the line's
    // value are set.
    SaleLine a;
    a.iva = 23;
    a.valor = m("12.3");
    SaleLine b = a;
    b.valor = m("24.6");
    const QList<SaleLine> lines = {a, b};
    const auto incid = SaleRecorder::Incidences(lines, {{23, QStringLiteral("Normal")}});
    ASSERT_EQ(incid.size(), 1);
    EXPECT_EQ(incid[0].total, m("36.9"));
    // 12.30 + 24.60 = 36.90, of which 30.00 is the base at 23 % and 6.90 is VAT.
    EXPECT_EQ(incid[0].incidencia, m("30"));
    EXPECT_EQ(incid[0].ivaval, m("6.9"));
    EXPECT_EQ(incid[0].descricao, "Normal");
    // A rate missing from the description map gets an empty description.
    EXPECT_TRUE(SaleRecorder::Incidences(lines, {}).first().descricao.isEmpty());
}

TEST_F(Recording, PaidOwedAndPendingByPaymentCode)
{
    addCustomer(20, "Maria", "100");
    struct Case
    {
        const char* doc;
        int code;
        int pending;
        const char* invoiced;
        int pago;
        const char* deve;
        // The customer starts owing 100. Only what a document leaves owing is added to that debt.
        const char* debt; // the customer's debt afterwards
    };
    // Codes 5 and 6 leave the whole 12.30 owing. The credit note owes nothing and leaves the debt
    // alone. The invoice split leaves its 10.00 invoiced part owing, which raises the debt to
    // 122.30.
    const Case cases[] = {
        {"TK", 1, 0, "0", 1, "0", "100"},      {"VD", 2, 0, "0", 1, "0", "100"},
        {"VD", 3, 0, "0", 1, "0", "100"},      {"TK", 4, 0, "0", 1, "0", "100"},
        {"FA", 5, 1, "0", 0, "12.3", "112.3"}, {"TK", 6, 1, "0", 0, "12.3", "112.3"},
        {"NC", 7, 1, "0", 0, "0", "112.3"},    {"TK", 8, 0, "0", 1, "0", "112.3"},
        {"VD", 9, 0, "0", 1, "0", "112.3"},    {"FA", 9, 1, "10", 0, "10", "122.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.doc) + " " + std::to_string(c.code));
        // Only the session lines are cleared between cases. Documents build up, so each type's
        // numbers keep growing across the cases.
        db().exec(QStringLiteral("DELETE FROM consumo"));
        addLine({11, "Vinho", "1", "12.3", "12.3"});
        SaleInput in = input(c.doc, c.code, c.pending);
        in.DocCustomerCode = 20;
        in.SplitInvoice = m(c.invoiced);
        // Cash is whatever is not invoiced: 12.30 − 10.00 = 2.30 for the invoice split, and 12.30
        // for every other case.
        in.SplitCash = m("12.3") - m(c.invoiced);
        in.AmountTendered = in.SplitCash;
        const RecordedSale r = SaleRecorder(db()).record(in);
        const QSqlRecord d = document(c.doc, r.number);
        EXPECT_EQ(d.value("pago").toInt(), c.pago);
        // The document's tipo records whether it was entered as pending.
        EXPECT_EQ(d.value("tipo").toInt(), c.pending);
        EXPECT_EQ(d.value("pagamento").toInt(), c.code);
        EXPECT_EQ(col(d, "deve"), m(c.deve));
        EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20"))),
                  m(c.debt));
    }
    // The credit note's amounts are negative; every type numbers on its own.
    EXPECT_EQ(col(document("NC", 1), "total"), m("-12.3"));
    // Tickets were cases 1, 4, 6 and 8, and invoices were 5 and 9. Only the invoice split, having
    // a cash part, made a receipt.
    EXPECT_EQ(number("tk"), 4);
    EXPECT_EQ(number("fa"), 2);
    EXPECT_EQ(number("rc"), 1);
}

TEST_F(Recording, AnInvoicePaidInPartGetsAReceiptWithThePaidParts)
{
    addCustomer(20, "Maria");
    // 4 × 12.50 = 50.00: 20.00 cash and 20.00 debit card are paid at once, leaving 10.00 on the
    // invoice.
    addLine({11, "Vinho", "4", "12.5", "50"});
    SaleInput in = input("FA", 9, 1);
    in.DocCustomerCode = 20;
    in.DocCustomerTaxNo = QStringLiteral("501234567");
    in.SplitCash = m("20");
    in.SplitDebitCard = m("20");
    in.SplitInvoice = m("10");
    in.AmountTendered = m("40");
    const RecordedSale r = SaleRecorder(db()).record(in);

    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.receiptNumber, 1);
    EXPECT_EQ(r.CurrentDocNumber(), 1);
    const QSqlRecord rc = document("RC", 1);
    EXPECT_EQ(rc.value("nome").toString(), "Maria");
    // The receipt is worth only the paid parts, 40.00, not the invoice's 50.00.
    EXPECT_EQ(col(rc, "total"), m("40"));
    EXPECT_EQ(col(rc, "liquido"), m("40"));
    EXPECT_EQ(rc.value("pago").toInt(), 1);
    EXPECT_EQ(rc.value("tipo").toInt(), 0);
    EXPECT_EQ(rc.value("pagamento").toInt(), 9);
    EXPECT_EQ(rc.value("contribuinte").toString(), "501234567");
    EXPECT_EQ(rc.value("idcx").toInt(), 100);
    // One row links receipt 1 to invoice 1 for the amount it settled.
    const auto comp = db().rows(QStringLiteral("SELECT rc, fa, valor, data FROM compensacoes"));
    ASSERT_EQ(comp.size(), 1);
    EXPECT_EQ(comp[0].value(0).toInt(), 1);
    EXPECT_EQ(comp[0].value(1).toInt(), 1);
    EXPECT_EQ(Money::fromSql(comp[0].value(2)), m("40"));
    // The payment parts belong to the receipt, one row per kind used. The second row, of type 3,
    // holds the 20.00 paid by card.
    const auto parts = db().rows(QStringLiteral("SELECT doc, numero, tipo, valor, idcx FROM docpag ORDER BY tipo"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].value(0).toString(), "RC");
    EXPECT_EQ(parts[0].value(2).toInt(), 1);
    EXPECT_EQ(parts[1].value(2).toInt(), 3);
    EXPECT_EQ(Money::fromSql(parts[1].value(3)), m("20"));
    // What is left owing is the customer's debt, so settling it later brings the debt back to 0.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20"))),
              m("10"));
}

// With the whole amount invoiced there is no paid part, so no receipt, link or payment part is
// written.
TEST_F(Recording, AnInvoiceWhollyOwedGetsNoReceipt)
{
    addCustomer(20, "Maria");
    addLine({11, "Vinho", "4", "12.5", "50"});
    SaleInput in = input("FA", 9, 1);
    in.DocCustomerCode = 20;
    in.SplitInvoice = m("50"); // "Factura >>>" took the whole amount: nothing paid at once
    const RecordedSale r = SaleRecorder(db()).record(in);
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.receiptNumber, 0);
    EXPECT_EQ(number("rc"), 0);
    EXPECT_EQ(count("compensacoes") + count("docpag"), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM documentos WHERE doc = 'RC'")).toInt(), 0);
    EXPECT_EQ(col(document("FA", 1), "deve"), m("50"));
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20"))),
              m("50"));

    // Nor is one printed after the invoice.
    settings().PosPrinterType = 1;
    settings().PosPrinterName = path(QStringLiteral("printer.out"));
    QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
    PrintTillReceipt(in, r, db());
    QFile text(path(DocumentTextFile));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray printed = text.readAll();
    EXPECT_TRUE(printed.contains("Vinho"));
    EXPECT_FALSE(printed.contains("RECIBO"));
}

TEST_F(Recording, NumbersFromAnEmptyOrUnsetNumdoc)
{
    struct
    {
        const char* prepare;
        int expected;
    } cases[] = {
        {"DELETE FROM numdoc", 1},          // no row: the first document is 1 and the row is added
        {"UPDATE numdoc SET tk = NULL", 1}, // an unset column counts as 0
        {"UPDATE numdoc SET tk = 41", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prepare);
        // Every case starts from one known row with the ticket counter at 0 and another counter
        // set. The case's statement then removes it, nulls the ticket counter or sets it to 41.
        db().exec(QStringLiteral("DELETE FROM numdoc"));
        db().exec(QStringLiteral("INSERT INTO numdoc (vd, tk) VALUES (5, 0)"));
        db().exec(QString::fromLatin1(c.prepare));
        db().exec(QStringLiteral("DELETE FROM consumo"));
        addLine({11, "Vinho", "1", "2", "2"});
        EXPECT_EQ(SaleRecorder(db()).record(input("TK", 1)).number, c.expected);
        // Exactly one row afterwards: a missing row is added once and never duplicated.
        EXPECT_EQ(count("numdoc"), 1);
        EXPECT_EQ(number("tk"), c.expected);
        // Clears the recorded ticket, so each case starts without earlier documents.
        db().exec(QStringLiteral("DELETE FROM documentos"));
        db().exec(QStringLiteral("DELETE FROM vendas"));
    }
}

TEST_F(Recording, ChangeGivenOutOfTheDrawerStaysInTheCashPart)
{
    addLine({11, "Vinho", "4", "12.5", "50"});
    SaleInput in = input("VD", 9);
    in.SplitCash = m("-10"); // a cheque of 60.00 for 50.00: 10.00 of change from the drawer
    in.SplitCheque = m("60");
    SaleRecorder(db()).record(in);
    // Parts come back in type order: the negative cash part is type 1, ahead of the cheque.
    const auto parts = db().rows(QStringLiteral("SELECT doc, tipo, valor FROM docpag ORDER BY tipo"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].value(0).toString(), "VD");
    EXPECT_EQ(parts[0].value(1).toInt(), 1);
    EXPECT_EQ(Money::fromSql(parts[0].value(2)), m("-10"));
    EXPECT_EQ(Money::fromSql(parts[1].value(2)), m("60"));
}

TEST_F(Recording, StockMovesOnlyForConfirmedCreditNoteLines)
{
    // Every product starts at 5. Product 10 also has a colour and size row at 3, and product 11 an
    // edition row at 7.
    setStock(10, "5");
    setStock(11, "5");
    setStock(12, "5");
    db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, cor, tamanho, existencia) VALUES (10, 1, 2, 3)"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (11, 40, 7)"));
    addLine({10, "Camisa", "2", "10", "18", 23, "10", "0", 1, 1, 2});
    addLine({11, "Revista", "1", "3", "3", 6, "0", "0", 0, 0, 0, 1, 41}); // edition without a stock row
    addLine({11, "Revista", "1", "3", "3", 6, "0", "0", 0, 0, 0, 1, 40});
    addLine({12, "Caneta", "4", "1", "4"});
    addLine({30, "Serviço", "1", "5", "5"}); // keeps no stock: no question

    QStringList asked;
    // The callback is asked about each line that keeps stock. It checks that no credit-note number
    // was taken yet, which proves the questions come before any write.
    const auto answer = [&](const SaleLine& l) {
        // Asked before anything is written.
        EXPECT_EQ(number("nc"), 0);
        asked << l.descricao;
        return l.codigo != 12; // the pens do not go back
    };
    SaleRecorder recorder(db());
    const RecordedSale r = recorder.record(input("NC", 7, 1), answer);

    // The service keeps no stock, so it is never asked about. Each of the two magazine lines is
    // asked separately.
    EXPECT_EQ(asked, QStringList({"Camisa", "Revista", "Revista", "Caneta"}));
    // Returned quantities add back: 5 + 2 = 7 for the shirt, and 5 + 1 + 1 = 7 for the magazine's
    // two lines. The declined pens stay at 5.
    EXPECT_EQ(stock(10), m("7"));
    EXPECT_EQ(stock(11), m("7"));
    EXPECT_EQ(stock(12), m("5"));
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM ExistenciasCT WHERE codigo = 10"))),
              m("5"));
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM ExistenciasJR WHERE edicao = 40"))),
              m("8"));
    // The edition without a stock row gets a row holding the returned quantity.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM ExistenciasJR WHERE edicao = 41"))),
              m("1"));
    EXPECT_EQ(recorder.moved().size(), 4); // the declined pens stay out of the invoicing link too

    // Every line is written, negative, without discount; the unit price keeps its sign.
    const auto lines =
        db().rows(QStringLiteral("SELECT qtd, punit, valor, desconto, total, qtd2 FROM vendas ORDER BY id"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(Money::fromSql(lines[0].value(0)), m("-2"));
    EXPECT_EQ(Money::fromSql(lines[0].value(1)), m("10"));
    // The line total of −18.00 at 23 % gives a value of −18 / 1.23 = −14.6341.
    EXPECT_EQ(Money::fromSql(lines[0].value(2)), m("-14.6341"));
    EXPECT_EQ(Money::fromSql(lines[0].value(3)), Money());
    EXPECT_EQ(Money::fromSql(lines[0].value(4)), m("-18"));
    // Each line records what it moved: the declined pens and the service nothing.
    QList<Money> recorded;
    for (const QSqlRecord& l : db().rows(QStringLiteral("SELECT qtdstock FROM vendas ORDER BY id")))
        recorded << Money::fromSql(l.value(0));
    // On a credit note, the stock recorded per line is positive, since it comes back into stock.
    EXPECT_EQ(recorded, (QList<Money>{m("2"), m("1"), m("1"), Money(), Money()}));
    const QSqlRecord d = document("NC", r.number);
    // −(18 + 3 + 3 + 4 + 5) = −33: every line counts towards the total, including the declined
    // pens and the service.
    EXPECT_EQ(col(d, "total"), m("-33"));
    EXPECT_LT(col(d, "liquido"), Money());
    // The summary of a credit note holds positive amounts.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(total) FROM incidtemp"))), m("33"));
}

// A sale learns which products keep stock from the update that moves it: their colours, sizes and editions move
// with them, and a product without a stock row keeps none of these either, whatever its lines say.
TEST_F(Recording, ASalesColoursSizesAndEditionsMoveOnlyWithTheirProductsStock)
{
    // Product 30 has a colour and size row but no product stock row, and product 31 has neither.
    setStock(10, "5");
    setStock(11, "5");
    db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, cor, tamanho, existencia) VALUES (10, 1, 2, 3), "
                             "(30, 1, 2, 3)"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (11, 40, 7)"));
    addLine({10, "Camisa", "2", "10", "20", 23, "0", "0", 1, 1, 2});
    addLine({11, "Revista", "1", "3", "3", 6, "0", "0", 0, 0, 0, 1, 40});
    addLine({11, "Revista", "1", "3", "3", 6, "0", "0", 0, 0, 0, 1, 41}); // edition without a stock row
    addLine({30, "Meias", "1", "2", "2", 23, "0", "0", 1, 1, 2});         // no stock row: its size stays
    addLine({31, "Jornal", "1", "1", "1", 6, "0", "0", 0, 0, 0, 1, 50});  // no stock row: no edition row
    SaleRecorder recorder(db());
    const RecordedSale r = recorder.record(input("VD", 1));

    // 5 − 2 = 3 for the shirt, and 5 − 1 − 1 = 3 for the magazine's two editions.
    EXPECT_EQ(stock(10), m("3"));
    EXPECT_EQ(stock(11), m("3"));
    QStringList rows;
    for (const QSqlRecord& rec : db().rows(QStringLiteral("SELECT 'CT ' || codigo || ' ' || existencia FROM "
                                                          "ExistenciasCT UNION ALL SELECT 'JR ' || codigo || '/' || "
                                                          "edicao || ' ' || existencia FROM ExistenciasJR ORDER BY 1")))
        rows << rec.value(0).toString();
    // Shirt colour and size row: 3 − 2 = 1. Edition 40: 7 − 1 = 6. Edition 41 is created at −1.
    // Product 30's row keeps its 3, and product 31 gets no edition row.
    EXPECT_EQ(rows, QStringList({"CT 10 1.0000", "CT 30 3.0000", "JR 11/40 6.0000", "JR 11/41 -1.0000"}));
    QList<bool> stocked;
    for (const SaleLine& l : r.lines)
        stocked << l.stocked;
    EXPECT_EQ(stocked, (QList<bool>{true, true, true, false, false}));
    QList<Money> recorded;
    for (const QSqlRecord& l : db().rows(QStringLiteral("SELECT qtdstock FROM vendas ORDER BY id")))
        recorded << Money::fromSql(l.value(0));
    // On a sale, the stock recorded per line is negative, and empty for lines of products that
    // keep no stock.
    EXPECT_EQ(recorded, (QList<Money>{m("-2"), m("-1"), m("-1"), Money(), Money()}));
}

TEST_F(Recording, ASaleTakesStockOncePerProductWhateverTheLines)
{
    setStock(10, "10");
    addLine({10, "Camisa", "2", "10", "20"});
    addLine({10, "Camisa", "1.5", "10", "15"});
    SaleRecorder(db()).record(input("TK", 1));
    // The two lines of the same product add up: 10 − 2 − 1.5 = 6.5.
    EXPECT_EQ(stock(10), m("6.5"));
}

TEST_F(Recording, CreditNotesThatPaidAreMarkedAndOnlyThose)
{
    addCreditNote(7, "10");
    addCreditNote(8, "25");
    addCreditNote(9, "4");
    const QDateTime issued(QDate(2026, 5, 1), QTime(12, 30));
    // Gives the notes a known issue moment, which marking them used will overwrite.
    db().exec(QStringLiteral("UPDATE documentos SET datahora = ? WHERE doc = 'NC'"), {issued});
    addLine({11, "Vinho", "1", "30", "30"});
    // Notes 7 and 8 (10 + 25) are listed to pay the 30.00 sale. Note 9 is left out.
    listCreditNote(7, "10");
    listCreditNote(8, "25");
    SaleInput in = input("TK", 8);
    SaleRecorder(db()).record(in);
    for (int n : {7, 8}) {
        const QSqlRecord nc = document("NC", n);
        EXPECT_EQ(nc.value("pago").toInt(), 1);
        EXPECT_EQ(nc.value("tipo").toInt(), 0);
        EXPECT_EQ(nc.value("datapag").toDate(), Day);
        EXPECT_EQ(nc.value("datahora").toDateTime(), Now);
        // Marking it used overwrote its moment of recording: the sale keeps it, for a cancel to give it back.
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT datahora FROM ncpagdoc WHERE doc = 'TK' AND numero = 1 AND nc = ?"), {n})
                .toDateTime(),
            issued);
    }
    // An unlisted note is never touched.
    EXPECT_EQ(document("NC", 9).value("pago").toInt(), 0);

    EXPECT_EQ(count("ncpag"), 0); // the session's list went with the sale

    // Notes left listed from an abandoned attempt do not pay a sale in cash.
    const auto keyAgain = [] {
        addLine({11, "Vinho", "1", "30", "30"});
        listCreditNote(9, "4");
    };
    keyAgain();
    SaleRecorder(db()).record(input("TK", 1));
    EXPECT_EQ(document("NC", 9).value("pago").toInt(), 0);
    // Nor a split payment without a credit-note part.
    SaleInput split = input("TK", 9);
    split.SplitCash = m("30");
    keyAgain();
    SaleRecorder(db()).record(split);
    EXPECT_EQ(document("NC", 9).value("pago").toInt(), 0);
    // 26 + 4 = 30, with a credit-note part of 4 that note 9 covers exactly.
    split.SplitCash = m("26");
    split.SplitCreditNotes = m("4");
    keyAgain();
    const RecordedSale paid = SaleRecorder(db()).record(split);
    EXPECT_EQ(document("NC", 9).value("pago").toInt(), 1);
    // The recorded sale reports each note it used with the value taken from it.
    EXPECT_EQ(paid.notes, (QList<QPair<int, Money>>{{9, m("4")}}));
}

// A note listed as paying 10 that was used, cancelled or removed meanwhile, or that a recalculation made worth 8.
TEST_F(Recording, ANoteUsedOrCancelledMeanwhileStopsTheSaleWithNothingWritten)
{
    setStock(11, "5");
    // Keyed once: each failing case leaves the session's line in place, so every case records the
    // same line.
    addLine({11, "Vinho", "1", "30", "30"});
    struct Case
    {
        int pago, anulado;
        bool exists;
        const char* message;
        const char* worth = "10";
    };
    // Note 7 is listed at 10.00 in every case. The last case issues it at 8.00, so its value no
    // longer matches the listing.
    const Case cases[] = {{1, 0, true, "A nota de crédito 7 já foi utilizada!"},
                          {0, 1, true, "A nota de crédito 7 foi anulada!"},
                          {0, 0, false, "A nota de crédito 7 não existe!"},
                          {0, 0, true, "O valor da nota de crédito 7 foi alterado!", "8"}};
    for (const Case& c : cases) {
        // Each case rebuilds notes 6 and 7 from nothing, so one case's state cannot carry into the
        // next.
        db().exec(QStringLiteral("DELETE FROM documentos"));
        db().exec(QStringLiteral("DELETE FROM ncpag"));
        addCreditNote(6, "20");
        if (c.exists)
            addCreditNote(7, c.worth, c.pago, c.anulado);
        listCreditNote(6, "20");
        listCreditNote(7, "10");
        try {
            SaleRecorder(db()).record(input("TK", 8));
            ADD_FAILURE() << "recorded";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        // No number, line, used note or stock move remains after the refusal.
        EXPECT_EQ(number("tk"), 0);
        EXPECT_EQ(count("vendas"), 0);
        EXPECT_EQ(document("NC", 6).value("pago").toInt(), 0); // the good note is not used either
        EXPECT_EQ(stock(11), m("5"));
    }
}

TEST_F(Recording, TheInvoicingDatabasesStockAfterTheCommit)
{
    setStock(10, "10");
    addLine({10, "Camisa", "2", "10", "20"});
    // With the invoicing link on and no invoicing database opened, updating the link's stock fails
    // after the sale's commit.
    settings().InvoicingLink = true;
    sale().CurrentDocType = DocKind::Ticket;
    sale().CashSessionId = 100;
    Payment cash;
    cash.PaymentCode = PaymentKind::Cash;
    // Ui::tell is the reporting hook, so the link's failure is told to the user rather than
    // thrown.
    const RecordedSale r = RecordSale(cash, {}, Ui::tell, db());
    // The link cannot be reached: said so, and the sale stands.
    EXPECT_EQ(r.number, 1);
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_TRUE(
        m_ui.texts().first().startsWith("A venda foi registada, mas o stock da facturação não foi actualizado"));
    // The shop's own stock moved: 10 − 2 = 8.
    EXPECT_EQ(stock(10), m("8"));

    // The link's table moves by the same relative change (here the shop's own table stands in for it).
    UpdateInvoicingStock(db(), input("TK", 1), r.lines);
    // Aimed at the shop's own database, the same lines take a further 2: 8 − 2 = 6.
    EXPECT_EQ(stock(10), m("6"));
}

// A database server whose disk is full refuses the write in its own words (SQLSTATE 53100): the sale that it stops is
// told unrecorded and may be done again; a copy refused after the sale's commit tells what was recorded and what was
// not, never that nothing was. The handler's guard makes the operation, as the till's does.
TEST_F(Recording, AFullServerDiskSaysWhatWasRecordedAndWhatWasNot)
{
    // Opens a reachable invoicing database for this test. The returned value is needed to close it
    // at the end.
    QString fact = TestDb::openInvoicing();
    const Db invoicing(Tdm::InvoicingConnection);
    invoicing.exec(QStringLiteral("INSERT INTO Existencias (codigo, serie, existencia) VALUES (10, 0, 10)"));
    // Makes the invoicing database's stock table refuse writes as a full disk would.
    serverDiskFull(invoicing, "Existencias");
    setStock(10, "10");
    settings().InvoicingLink = true;
    sale().CurrentDocType = DocKind::Ticket;
    sale().CashSessionId = 100;
    Payment cash;
    cash.PaymentCode = PaymentKind::Cash;

    addLine({10, "Camisa", "2", "10", "20"});
    // failureOf gives the notice of a failure that escapes the call. None must escape, since the
    // link's failure comes after the commit.
    EXPECT_FALSE(failureOf([&] { RecordSale(cash, {}, Ui::tell, db()); }));
    EXPECT_EQ(number("tk"), 1);
    ASSERT_EQ(m_ui.texts().size(), 1);
    const QString told = m_ui.texts().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("A venda foi registada, mas o stock da facturação não foi actualizado:\n"
                                               "O disco do servidor de base de dados está cheio e o servidor recusou a "
                                               "operação. Liberte espaço nesse disco")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\ncould not extend file \"base/16384/2619\": No space left on device\n"
                                             "HINT:  Check free disk space.")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Nada foi gravado")));
    EXPECT_FALSE(told.contains(QStringLiteral("repita")));

    // The shop's own server, full before the sale's commit: nothing of it was recorded, and the till says so.
    settings().InvoicingLink = false;
    serverDiskFull(db(), "documentos");
    addLine({10, "Camisa", "1", "10", "10"});
    const std::optional<Notice> refused = failureOf([&] { RecordSale(cash, {}, Ui::tell, db()); });
    // The trigger is dropped and the invoicing database closed before the ASSERT, so an early
    // return still leaves both cleaned up.
    db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
    TestDb::closeInvoicing(fact);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->text.startsWith(
        QStringLiteral("O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi "
                       "gravado: liberte espaço nesse disco (ou peça-o a quem administra o servidor) e repita a "
                       "operação.\ncould not extend file")))
        << refused->text.toStdString();
    // The refused sale took no number, wrote no line and moved no stock. Only the first sale's 2
    // units are gone.
    EXPECT_EQ(number("tk"), 1);
    EXPECT_EQ(count("vendas"), 1);
    EXPECT_EQ(stock(10), m("8"));
}

// A failure in the middle of a recording: the document row is refused after lines, stock and summary were written.
void failOnDocumentsNamed(const Db& on, const char* name)
{
    // The trigger refuses any documentos insert whose name matches, after the recorder has already
    // written the lines, stock and summary. The name goes inside a quoted SQL literal, so callers
    // pass a plain word. CREATE OR REPLACE lets the helper run again in later tests.
    on.exec(QStringLiteral("CREATE OR REPLACE FUNCTION falha_provocada() RETURNS trigger AS $$ BEGIN "
                           "IF NEW.nome = '%1' THEN RAISE EXCEPTION 'falha provocada'; END IF; RETURN NEW; END $$ "
                           "LANGUAGE plpgsql")
                .arg(QLatin1String(name)));
    on.exec(QStringLiteral("CREATE OR REPLACE TRIGGER falha BEFORE INSERT ON documentos FOR EACH ROW "
                           "EXECUTE FUNCTION falha_provocada()"));
}

TEST_F(Recording, AFailureHalfWayLeavesNoTrace)
{
    // Starting state: a debt of 5, note 7 listed, stock 9, and a VAT summary row of some earlier
    // recording for session 5.
    failOnDocumentsNamed(db(), "FALHA");
    addCustomer(20, "Maria", "5");
    addCreditNote(7, "10");
    setStock(10, "9");
    db().exec(QStringLiteral("INSERT INTO incidtemp (sessao, ivacod, total) VALUES (5, 99, 1)"));
    addLine({10, "Camisa", "2", "10", "20"});
    listCreditNote(7, "10");
    SaleInput in = input("FA", 9, 1);
    in.DocCustomerCode = 20;
    in.DocCustomerName = QStringLiteral("FALHA");
    in.SplitCreditNotes = m("10");
    // An invoice split, so a success would also have written a receipt, its link, its payment
    // parts and the customer's debt.
    in.SplitInvoice = m("10");
    EXPECT_THROW(SaleRecorder(db()).record(in), DbError);

    EXPECT_EQ(number("fa"), 0);
    EXPECT_EQ(number("rc"), 0);
    EXPECT_EQ(stock(10), m("9"));
    for (const char* table : {"vendas", "documentos", "docpag", "compensacoes"})
        EXPECT_EQ(count(table), table == std::string("documentos") ? 1 : 0) << table; // the note alone
    EXPECT_EQ(document("NC", 7).value("pago").toInt(), 0);
    // The recorder's own summary for the session was rolled back, so the earlier row is still
    // there.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ivacod FROM incidtemp")).toInt(), 99);
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes"))), m("5"));
    // The session's line survives, so the sale can be recorded again once the cause is removed.
    EXPECT_EQ(count("consumo"), 1);
    db().exec(QStringLiteral("DROP TRIGGER falha ON documentos"));
}

// Four tills record fifty sales each at once, of every kind; some fail half-way.
TEST_F(Recording, SeveralTillsAtOnceKeepNumbersAndStockWhole)
{
    failOnDocumentsNamed(db(), "FALHA");
    for (int p = 1; p <= 3; ++p)
        setStock(p, "1000");
    addCustomer(20, "Maria");
    constexpr int Workers = 4;
    constexpr int Sales = 50;
    std::atomic<int> failures{0};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        // Each worker runs its own connection inside an inner scope. The connection is closed
        // before Db::remove drops it by name.
        workers.emplace_back([&, w] {
            const QString name = QStringLiteral("till%1").arg(w);
            {
                const Db till = TestDb::open(databaseName(), name);
                const int session = 50 + w;
                for (int i = 0; i < Sales; ++i) {
                    // Each sale starts from an empty session and three lines. Product 2 is half a
                    // unit at 2.00, so every sale is worth 5.00.
                    till.exec(QStringLiteral("DELETE FROM consumo WHERE sessao = ?"), {session});
                    for (int p = 1; p <= 3; ++p)
                        addLine({p, "Artigo", p == 2 ? "0.5" : "1", "2", p == 2 ? "1" : "2"}, session, till);
                    static const char* const kinds[] = {"TK", "VD", "FA", "NC", "FA"};
                    static const int codes[] = {1, 3, 5, 7, 9};
                    // Kinds rotate with (i + w) % 5, so at any moment the workers are recording
                    // different types.
                    const int k = (i + w) % 5;
                    // Codes 5, 7 and 9 are recorded as pending.
                    SaleInput in = input(kinds[k], codes[k], codes[k] >= 5 ? 1 : 0);
                    in.SessionId = session;
                    in.DocCustomerCode = 20;
                    in.SplitCash = m("3");
                    in.SplitInvoice = m("2");
                    in.AmountTendered = m("3");
                    // Worker 0 fails at i = 5, 15, 25, 35 and 45, which makes exactly five
                    // failures.
                    const bool fail = w == 0 && i % 10 == 5;
                    if (fail)
                        in.DocCustomerName = QStringLiteral("FALHA");
                    try {
                        // Accepting every credit-note line means credit notes always put stock
                        // back.
                        SaleRecorder(till).record(in, [](const SaleLine&) { return true; });
                        if (fail)
                            ++unexpected;
                    } catch (const DbError&) {
                        if (fail)
                            ++failures;
                        else
                            ++unexpected;
                    }
                }
            }
            Db::remove(name);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(failures, 5);

    // Every type numbered 1..n without gaps or twins, and numdoc at n.
    int documents = 0;
    for (const char* type : {"TK", "VD", "FA", "NC", "RC"}) {
        // No gaps or twins means the count, the distinct count and the maximum all equal n, with a
        // minimum of 1.
        QSqlQuery q = db().query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT numero), MIN(numero), MAX(numero) "
                                                "FROM documentos WHERE doc = ?"),
                                 {QString::fromLatin1(type)});
        ASSERT_TRUE(q.next());
        const int n = q.value(0).toInt();
        EXPECT_GT(n, 0) << type;
        EXPECT_EQ(q.value(1).toInt(), n) << type;
        EXPECT_EQ(q.value(2).toInt(), 1) << type;
        EXPECT_EQ(q.value(3).toInt(), n) << type;
        EXPECT_EQ(number(QString::fromLatin1(type).toLower().toLatin1().constData()), n) << type;
        documents += n;
    }
    // Each receipt comes with one link row, so subtracting the links leaves one document per
    // successful sale: 200 − 5 = 195.
    EXPECT_EQ(documents - count("compensacoes"), Workers * Sales - 5);
    // Stock is what it was less the quantities written (negative on credit notes).
    for (int p = 1; p <= 3; ++p) {
        // Credit-note lines hold negative quantities, so the sum already nets returns against
        // sales.
        const Money sold =
            Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(qtd) FROM vendas WHERE codigo = ?"), {p}));
        EXPECT_EQ(stock(p), m("1000") - sold) << p;
    }
    // No line may be left without its document.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM vendas v WHERE NOT EXISTS (SELECT 1 FROM documentos d "
                                         "WHERE d.doc = v.doc AND d.numero = v.numero)"))
                  .toInt(),
              0);
    // The debt is the sum of what the invoices left owing.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20"))),
              Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(deve) FROM documentos WHERE doc = 'FA'"))));
    db().exec(QStringLiteral("DROP TRIGGER falha ON documentos"));
}

// Four tills take the same credit note at the same moment: one sale is paid with it, the others are refused.
TEST_F(Recording, ACreditNotePaysOnceWhateverTheTills)
{
    // One note worth 10.00. Every session lists it for the same 10.00 sale.
    addCreditNote(7, "10");
    constexpr int Workers = 4;
    // The latch holds every till until all four are ready to record, so they take the note at the
    // same moment.
    std::latch start(Workers);
    std::atomic<int> recorded{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        const int session = 60 + w;
        addLine({11, "Vinho", "1", "10", "10"}, session);
        db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor) VALUES (?, 7, 10)"), {session});
        workers.emplace_back([&, w, session] {
            const QString name = QStringLiteral("nc%1").arg(w);
            {
                const Db till = TestDb::open(databaseName(), name);
                SaleInput in = input("TK", 8);
                in.SessionId = session;
                start.arrive_and_wait();
                try {
                    SaleRecorder(till).record(in);
                    ++recorded;
                } catch (const DbError& e) {
                    // Only the "already used" refusal counts. Any other error leaves both counters
                    // short, and the check on refusals fails.
                    if (e.message().startsWith(QString::fromUtf8("A nota de crédito 7 já foi utilizada!")))
                        ++refused;
                }
            }
            Db::remove(name);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(refused, Workers - 1);
    EXPECT_EQ(number("tk"), 1);
    EXPECT_EQ(count("vendas"), 1);
}

// Tills selling the same products at once, each keying them in its own order, wait for one another on the
// stock rows and never deadlock; every sale is recorded and the stock comes out whole.
TEST_F(Recording, TillsSellingTheSameProductsNeverDeadlock)
{
    constexpr int Products = 12, Workers = 6, Sales = 25;
    for (int p = 1; p <= Products; ++p)
        setStock(p, "100000");
    std::latch start(Workers);
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        const int session = 70 + w;
        workers.emplace_back([&, w, session] {
            const QString name = QStringLiteral("same%1").arg(w);
            {
                const Db till = TestDb::open(databaseName(), name);
                SaleInput in = input("TK", 1);
                in.SessionId = session;
                start.arrive_and_wait();
                for (int i = 0; i < Sales; ++i) {
                    for (int l = 0; l < Products; ++l) {
                        // Odd workers key the products from 12 down to 1. Even worker w starts at
                        // w + 1 and wraps: for worker 2 that is 3, 4, …, 12, 1, 2.
                        const int p = w % 2 ? Products - l : 1 + (l + w) % Products;
                        addLine({p, "Artigo", "1", "1", "1"}, session, till);
                    }
                    try {
                        SaleRecorder(till).record(in);
                    } catch (const DbError& e) {
                        ++failed;
                        ADD_FAILURE() << e.message().toStdString();
                    }
                }
            }
            Db::remove(name);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(failed, 0);
    // 6 workers × 25 sales = 150 tickets, each taking one unit of every product.
    EXPECT_EQ(number("tk"), Workers * Sales);
    for (int p = 1; p <= Products; ++p)
        EXPECT_EQ(stock(p), m("100000") - Money::fromUnits(Workers * Sales)) << p;
}

} // namespace
