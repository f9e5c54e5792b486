/*
 * Checks the till's cash closing and cash query against worked examples. Documents, split payment
 * parts and cash movements are inserted through the CashDbTest fixture. CashClosing then computes
 * totals, writes the session's closing row through close(), and renders the printed ticket as a
 * list of lines with markers such as #OPENDRAWER and #CUT. Results depend on the desk (till or
 * back office), the session and the day, and a closed session is closed again only when asked to
 * recompute. The cash query sums every session of a day without writing anything, and two helpers
 * format amounts and quantities as printed.
 */
#include "tests/till/test_cashfixture.h"
#include "till/cashclosing.h"

#include <QSqlQuery>

namespace {

// A label with its amount right-aligned in ten characters.
QString row(const char* label, const char* amount)
{
    const QString a = QString::fromLatin1(amount);
    // The padding is 10 minus the amount's length, so 100,00 gets four spaces; the expected ticket
    // lines are built this way.
    return QString::fromUtf8(label) + QString(10 - a.size(), u' ') + a;
}

// The 40-dash separator; 40 is also the width of the family block's lines.
const QString Sep = QString(40, u'-');

class CashClosingTest : public CashDbTest
{
protected:
    // The worked example: float 100.00, a cash ticket of 10.00, a cash sale of 20.00 paid by debit card, an
    // invoice of 30.00 on account, a credit note of 5.00, an internal-consumption ticket of 4.00 still owed,
    // 15.00 taken out and 2.00 put in.
    void workedExample(int idcx)
    {
        addSession(idcx, 2, M("100"));
        // Only this ticket is cash, so num is 100 + 10 − 15 + 2 = 97; the debit card holds the
        // VD's 20.
        addDoc("TK", 1, M("10"), 0, 1, 1, idcx);
        addDoc("VD", 1, M("20"), 0, 1, 3, idcx);
        addDoc("FA", 1, M("30"), 1, 0, 5, idcx);
        addDoc("NC", 1, M("-5"), 0, 0, 0, idcx);
        addDoc("TK", 2, M("4"), 1, 0, 6, idcx);
        addMovement(false, M("15"), idcx);
        addMovement(true, M("2"), idcx);
    }
};

TEST_F(CashClosingTest, WorkedExampleClosesWithItsTotalsAndTicket)
{
    workedExample(41);
    op().CurrentOperatorName = QStringLiteral("Rui");
    const CashClosing closing(db(), 41, Day, CashDesk::Till);
    // Counts the progress callback's calls; close makes nine of them for this example.
    int steps = 0;
    ASSERT_EQ(closing.close(QStringLiteral("Rui"), Now, CashClosing::WhenClosed::Refuse, [&] { ++steps; }),
              CashClosing::Result::Closed);
    EXPECT_EQ(steps, 9);

    const auto r = closing.row();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->closecx, QStringLiteral("Rui"));
    EXPECT_EQ(r->dataclose, Now);
    // TK 14 counts the owed consumption ticket together with the cash one; the row's CC holds the
    // invoice total.
    EXPECT_EQ(r->TK, M("14"));
    EXPECT_EQ(r->VD, M("20"));
    EXPECT_EQ(r->CC, M("30"));
    EXPECT_EQ(r->CI, M("4"));
    EXPECT_EQ(r->NC, M("-5"));
    // The expected totals work out as saldofinal = VD 20 + TK 14 + CC 30 − NC (−5) = 69, and
    // movimento adds CI 4 to reach 73.
    EXPECT_EQ(r->saldofinal, M("69"));
    EXPECT_EQ(r->movimento, M("73"));
    EXPECT_EQ(r->num, M("97"));
    EXPECT_EQ(r->deb, M("20"));
    EXPECT_EQ(r->saidascx, M("15"));
    EXPECT_EQ(r->entradascx, M("2"));
    EXPECT_EQ(r->saldoinicial, M("100"));

    const QStringList expected = {
        QStringLiteral("#OPENDRAWER"),
        QStringLiteral("#SETBOLD"),
        QStringLiteral("FECHO DE CAIXA DO DIA: 14/05/2026"),
        QStringLiteral("#UNSETBOLD"),
        Sep,
        QStringLiteral("ABERTO POR: Ana"),
        QStringLiteral("FECHO POR:  Rui"),
        Sep,
        QStringLiteral("MOVIMENTOS:"),
        row("Saldo de Abertura: ", "100,00"),
        row("Saidas de Caixa  : ", "15,00"),
        row("Entradas de Caixa: ", "2,00"),
        row("Vendas a Dinheiro: ", "20,00"),
        row("Tickets          : ", "14,00"),
        row("Facturas         : ", "30,00"),
        row("Consumo Interno  : ", "4,00"),
        row("Notas de Credito : ", "-5,00"),
        QString(),
        QStringLiteral("#SETBOLD"),
        row("TOTAL MOVIMENTO  : ", "73,00"),
        QStringLiteral("#UNSETBOLD"),
        Sep,
        QStringLiteral("VALORES EM CAIXA:"),
        row("Numerário        : ", "97,00"),
        row("Cheques          : ", "0,00"),
        row("Cartao de Debito : ", "20,00"),
        row("Cartao de Credito: ", "0,00"),
        row("   TOTAL DA CAIXA: ", "117,00"),
        row("Notas de Credito : ", "0,00"),
        QString(),
        QStringLiteral("Tavix - Orvane"),
        QString(),
        QString(),
        QString(),
        QString(),
        QStringLiteral("#CUT"),
    };
    // ticket(0) puts no family block between the totals and the footer. TOTAL DA CAIXA is num 97
    // plus the debit card's 20.
    EXPECT_EQ(closing.ticket(0), expected);
}

TEST_F(CashClosingTest, BackOfficeCountsOnlyPaidDocumentsWithTheSameFormulas)
{
    workedExample(42);
    const CashClosingTotals till = CashClosing(db(), 42, Day, CashDesk::Till).compute();
    const CashClosingTotals office = CashClosing(db(), 42, Day, CashDesk::BackOffice).compute();
    // The invoice on account, the unused credit note and the owed consumption ticket are unpaid.
    EXPECT_EQ(office.TK, M("10"));
    EXPECT_EQ(office.FA, Money());
    EXPECT_EQ(office.NC, Money());
    // The same formulas on paid documents only: VD 20 + TK 10 = 30, and movimento adds CI 4 to
    // reach 34.
    EXPECT_EQ(office.saldofinal(), M("30"));
    EXPECT_EQ(office.movimento(), M("34"));
    EXPECT_EQ(till.TK, M("14"));
    // What does not depend on the document totals is the same.
    EXPECT_EQ(office.CI, till.CI);
    EXPECT_EQ(office.num(), till.num());
    EXPECT_EQ(office.Debit, till.Debit);

    // The back office's ticket prints the company instead of opening the drawer.
    CashClosing(db(), 42, Day, CashDesk::BackOffice)
        .close(QStringLiteral("Ana"), Now, CashClosing::WhenClosed::Recompute);
    const QStringList t = CashClosing(db(), 42, Day, CashDesk::BackOffice)
                              .ticket(0, QStringLiteral("Loja Central"), QStringLiteral("501234567"));
    // The ticket starts with bold text rather than the drawer marker, and the company name and tax
    // number sit just above the footer.
    EXPECT_EQ(t.first(), QStringLiteral("#SETBOLD"));
    EXPECT_FALSE(t.contains(QStringLiteral("#OPENDRAWER")));
    const int footer = t.indexOf(QStringLiteral("Tavix - Orvane"));
    ASSERT_GE(footer, 2);
    EXPECT_EQ(t[footer - 2], QStringLiteral("Loja Central"));
    EXPECT_EQ(t[footer - 1], QStringLiteral("Contribuinte : 501234567"));
}

TEST_F(CashClosingTest, EveryPaymentCodeAndSplitPartsOfTheSessionAndDayOnly)
{
    addSession(50, 2, M("25"));
    addDoc("VD", 1, M("1"), 0, 1, 1, 50);
    addDoc("TK", 2, M("2"), 0, 1, 2, 50);
    addDoc("RC", 3, M("3"), 0, 1, 3, 50);
    addDoc("VD", 4, M("4"), 0, 1, 4, 50);
    addDoc("TK", 5, M("8"), 0, 1, 8, 50);
    // Split payments: their parts count, not the document's own payment code.
    addDoc("TK", 6, M("10"), 0, 1, 9, 50);
    addPart("TK", 6, 1, M("6"), 50);
    addPart("TK", 6, 4, M("4"), 50);
    addDoc("RC", 7, M("7.5"), 0, 1, 9, 50);
    addPart("RC", 7, 2, M("2.5"), 50);
    addPart("RC", 7, 3, M("3"), 50);
    addPart("RC", 7, 8, M("2"), 50);
    addDoc("VD", 8, M("3"), 0, 1, 9, 50);
    addPart("VD", 8, 1, M("1.25"), 50);
    addPart("VD", 8, 6, M("1.75"), 50);
    // Counted in no means of payment: an invoice, a pending ticket, a cancelled one, another day, another session.
    addDoc("FA", 9, M("50"), 0, 1, 1, 50);
    addDoc("TK", 11, M("40"), 1, 0, 1, 50);
    addDoc("TK", 10, M("100"), 0, 1, 1, 50, 1);
    addDoc("TK", 12, M("70"), 0, 1, 1, 50, 0, Day.addDays(-1));
    addDoc("TK", 13, M("80"), 0, 1, 1, 51);
    addDoc("TK", 14, M("9"), 0, 1, 9, 50, 1);
    addPart("TK", 14, 1, M("9"), 50);
    // This credit note's −3 under code 8 stays out of CreditNotes, which sums to 10 without it.
    addDoc("NC", 15, M("-3"), 0, 0, 8, 50);
    // A withdrawal dated the day before, which num must ignore.
    addMovement(false, M("99"), 50, Day.addDays(-1));

    const CashClosingTotals t = CashClosing(db(), 50, Day, CashDesk::Till).compute();
    // Code 1 feeds Cash (1 + 6 + 1.25), 2 Cheques (2 + 2.5), 3 Debit (3 + 3), 4 Credit (4 + 4) and
    // 8 CreditNotes (8 + 2). The 1.75 part under code 6 lands in none of them.
    EXPECT_EQ(t.Cash, M("8.25"));
    EXPECT_EQ(t.Cheques, M("4.5"));
    EXPECT_EQ(t.Debit, M("6"));
    EXPECT_EQ(t.Credit, M("8"));
    EXPECT_EQ(t.CreditNotes, M("10"));
    // VD 1 + 4 + 3 = 8 counts split documents by their own total. TK 2 + 8 + 10 + 40 = 60 keeps
    // the pending ticket but drops the cancelled ones and those of the other day and session.
    EXPECT_EQ(t.VD, M("8"));
    EXPECT_EQ(t.TK, M("60"));
    EXPECT_EQ(t.FA, M("50"));
    EXPECT_EQ(t.NC, M("-3"));
    EXPECT_EQ(t.SC, Money());
    // num is float 25 + Cash 8.25, with no movement on the day.
    EXPECT_EQ(t.num(), M("33.25"));
}

TEST_F(CashClosingTest, AClosedSessionIsNotClosedAgainUnlessRecomputed)
{
    addSession(60, 2, M("10"));
    addDoc("TK", 1, M("5"), 0, 1, 1, 60);
    const CashClosing closing(db(), 60, Day, CashDesk::Till);
    ASSERT_EQ(closing.close(QStringLiteral("Ana"), Now, CashClosing::WhenClosed::Refuse), CashClosing::Result::Closed);

    addDoc("TK", 2, M("7"), 0, 1, 1, 60);
    const QDateTime later = Now.addSecs(600);
    // Refusing leaves the row exactly as the first closing wrote it, despite the new ticket, the
    // other operator and the later time.
    EXPECT_EQ(closing.close(QStringLiteral("Rui"), later, CashClosing::WhenClosed::Refuse),
              CashClosing::Result::AlreadyClosed);
    auto r = closing.row();
    EXPECT_EQ(r->TK, M("5"));
    EXPECT_EQ(r->closecx, QStringLiteral("Ana"));
    EXPECT_EQ(r->dataclose, Now);

    // The back office's closing recomputes, and the last closing wins.
    EXPECT_EQ(closing.close(QStringLiteral("Rui"), later, CashClosing::WhenClosed::Recompute),
              CashClosing::Result::Closed);
    r = closing.row();
    EXPECT_EQ(r->TK, M("12"));
    EXPECT_EQ(r->num, M("22"));
    EXPECT_EQ(r->dataclose, later);

    // Session 61 was never added, so close reports NotFound.
    EXPECT_EQ(
        CashClosing(db(), 61, Day, CashDesk::Till).close(QStringLiteral("Ana"), Now, CashClosing::WhenClosed::Refuse),
        CashClosing::Result::NotFound);
}

TEST_F(CashClosingTest, FamilyBlockListsTheSessionsSalesAndReturns)
{
    addSession(70, 2, Money());
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (3, 'Bebidas'), (4, 'Tabaco'), "
                             "(5, 'Jornais')"));
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia) VALUES (101, 'Agua 1,5L', 3), "
                             "(102, 'Sumo de laranja natural fresco', 3), (103, 'Cafe', 3), (201, 'Cigarros', 4)"));
    // Only TK 1 and the NC of session 70 feed the block: TK 2 is cancelled and TK 3 belongs to
    // session 71, so their coffee lines never show.
    addDoc("TK", 1, M("9"), 0, 1, 1, 70);
    addDoc("TK", 2, M("3"), 0, 1, 1, 70, 1); // cancelled
    addDoc("NC", 1, M("-2"), 0, 0, 0, 70);
    addDoc("TK", 3, M("1"), 0, 1, 1, 71); // another session
    // Writes one sale line of the day for a document; quantity and total go in as Money values.
    const auto line = [](const char* doc, int numero, int codigo, const char* descricao, const char* qtd,
                         const char* total) {
        db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, qtd, total) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {Day, numero, QString::fromLatin1(doc), codigo, QString::fromLatin1(descricao), M(qtd).toVariant(),
                   M(total).toVariant()});
    };
    line("TK", 1, 101, "Agua 1,5L", "1.5", "1.2");
    line("TK", 1, 101, "Agua 1,5L", "1", "0.8");
    line("TK", 1, 102, "Sumo de laranja natural fresco", "2", "5");
    line("TK", 1, 201, "Cigarros", "1", "4.5");
    line("TK", 2, 103, "Cafe", "3", "3");
    line("NC", 1, 102, "Sumo de laranja natural fresco", "-1", "-2.5");
    line("TK", 3, 103, "Cafe", "1", "1");

    // ticket(3) adds the block of family 3. Its lines are 40 wide: the description cut to 25
    // characters, the quantity right-aligned in 5 and the value in 10.
    const QStringList t = CashClosing(db(), 70, Day, CashDesk::Till).ticket(3);
    const int at = t.indexOf(QStringLiteral("Bebidas"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(t[at - 1], Sep);
    const QStringList block = t.mid(at, 8);
    // Lines are per product, with sales and returns netted: Sumo is 2 − 1 = 1 unit for 5 − 2.50 =
    // 2.50, and Agua is 1.5 + 1 = 2.5 units for 2.00. They are ordered by value from high to low,
    // and Cigarros belongs to family 4.
    const QStringList expected = {
        QStringLiteral("Bebidas"),
        QStringLiteral("DESCRICAO                QUANT     VALOR"),
        QStringLiteral("Sumo de laranja natural f    1      2,50"),
        QStringLiteral("Agua 1,5L                  2,5      2,00"),
        QStringLiteral("TOTAL RECEBIMENTOS:                 4,50"),
        QStringLiteral("TOTAL PAGAMENTOS:                   0,00"),
        QStringLiteral("SALDO APURADO:                      4,50"),
        QString(),
    };
    EXPECT_EQ(block, expected);

    // Returns grouped apart from sales of the same product count as payments.
    db().exec(QStringLiteral("UPDATE vendas SET codigo = 103, descricao = 'Cafe' WHERE doc = 'NC'"));
    const QStringList t2 = CashClosing(db(), 70, Day, CashDesk::Till).ticket(3);
    const int at2 = t2.indexOf(QStringLiteral("Bebidas"));
    // Skips the family name and header. Cafe now has only the return, so its −2.50 line is the
    // payments total, and receipts become 5 + 2 = 7.
    EXPECT_EQ(t2.mid(at2 + 2, 6), (QStringList{QStringLiteral("Sumo de laranja natural f    2      5,00"),
                                               QStringLiteral("Agua 1,5L                  2,5      2,00"),
                                               QStringLiteral("Cafe                        -1     -2,50"),
                                               QStringLiteral("TOTAL RECEBIMENTOS:                 7,00"),
                                               QStringLiteral("TOTAL PAGAMENTOS:                  -2,50"),
                                               QStringLiteral("SALDO APURADO:                      4,50")}));

    // A family with no sales prints one message line and a blank line, then the footer follows
    // directly.
    const QStringList none = CashClosing(db(), 70, Day, CashDesk::Till).ticket(5);
    const int j = none.indexOf(QStringLiteral("Jornais"));
    ASSERT_GT(j, 0);
    EXPECT_EQ(none.mid(j, 3),
              (QStringList{QStringLiteral("Jornais"), QStringLiteral("NAO EXISTEM VENDAS NESTA FAMILIA"), QString()}));
    EXPECT_EQ(none[j + 3], QStringLiteral("Tavix - Orvane"));
}

TEST_F(CashClosingTest, CashQuerySumsEveryTillOfTheDay)
{
    addSession(11, 2, M("100"));
    addSession(12, 3, M("50"));
    // Session 13 belongs to the day before, so its float of 999, its ticket and its withdrawal
    // stay out.
    addSession(13, 2, M("999"), 1, 7, Day.addDays(-1));
    addDoc("TK", 1, M("10"), 0, 1, 1, 11);
    addDoc("TK", 2, M("7.5"), 0, 1, 2, 12);
    addDoc("VD", 3, M("20"), 0, 1, 3, 12);
    addDoc("FA", 4, M("30"), 1, 0, 5, 11);
    addDoc("RC", 5, M("12"), 0, 1, 1, 11);
    addDoc("TK", 6, M("4"), 1, 0, 6, 11);
    addDoc("TK", 7, M("10"), 0, 1, 9, 12);
    addPart("TK", 7, 1, M("6"), 12);
    addPart("TK", 7, 4, M("4"), 12);
    addDoc("VD", 8, M("100"), 0, 1, 1, 11, 1);
    addDoc("TK", 9, M("55"), 0, 1, 1, 13, 0, Day.addDays(-1));
    addMovement(false, M("15"), 11);
    addMovement(false, M("5"), 12);
    addMovement(true, M("2"), 12);
    addMovement(false, M("99"), 13, Day.addDays(-1));

    // Tickets 10 + 7.5 + 10 = 27.50 leave the owed consumption ticket to Consumo Interno. TOTAL
    // MOVIMENTO is VD 20 + TK 27.50 + FA 30 = 77.50, without receipts or consumption. Cash of 10 +
    // 12 + 6 = 28, plus floats of 150 and 2 put in, less 15 + 5 taken out, gives 160. Adding
    // cheques 7.50, debit 20 and credit 4 gives 191.50.
    const QStringList expected = {
        QStringLiteral("#OPENDRAWER"),
        QStringLiteral("  ** CONSULTA DE CAIXA ** "),
        QStringLiteral("Data: 14/05/2026"),
        QStringLiteral("Hora: 19:30:05"),
        Sep,
        row("Vendas a Dinheiro   : ", "20,00"),
        row("Tickets             : ", "27,50"),
        row("Facturas            : ", "30,00"),
        row("Recibos             : ", "12,00"),
        row("Consumo Interno     : ", "4,00"),
        QString(),
        row("TOTAL MOVIMENTO     : ", "77,50"),
        Sep,
        QStringLiteral("VALORES EM CAIXA:"),
        row("Numerário        (+): ", "28,00"),
        row("Saldo de Abertura(+): ", "150,00"),
        row("Entradas de Caixa(+): ", "2,00"),
        row("Saidas de Caixa  (-): ", "20,00"),
        row("Total Numerário  (=): ", "160,00"),
        row("Cheques          (+): ", "7,50"),
        row("Cartao de Debito (+): ", "20,00"),
        row("Cartao de Credito(+): ", "4,00"),
        row("TOTAL DA CAIXA   (=): ", "191,50"),
        Sep,
        QStringLiteral("Tavix - Orvane"),
        QString(),
        QStringLiteral("#CUT"),
    };
    EXPECT_EQ(CashQueryLines(ComputeCashQuery(db(), Day), Day, Now), expected);
    // Nothing is written.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM caixa WHERE status = 0")).toInt(), 0);
}

// Amounts always carry two decimals with a comma. Quantities drop trailing zeros of the fraction
// but keep those of the whole number, so 10 stays 10.
TEST(CashText, AmountsAndQuantitiesAsPrinted)
{
    EXPECT_EQ(CashAmountText(M("1234.5")), QStringLiteral("1234,50"));
    EXPECT_EQ(CashAmountText(M("-5")), QStringLiteral("-5,00"));
    EXPECT_EQ(CashQuantityText(M("2")), QStringLiteral("2"));
    EXPECT_EQ(CashQuantityText(M("1.5")), QStringLiteral("1,5"));
    EXPECT_EQ(CashQuantityText(M("-0.125")), QStringLiteral("-0,125"));
    EXPECT_EQ(CashQuantityText(M("10")), QStringLiteral("10"));
}

} // namespace
