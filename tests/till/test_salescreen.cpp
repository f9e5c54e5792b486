// The sale on the sales screen without its window: totals, document kind, cash session, timers and
// line editing.
#include "tests/till/tillfixture.h"

#include "app/constants.h"
#include "till/lineformulas.h"

#include <QTest>

namespace {

using namespace tillfx;
using D = ScriptedHost::Dialog;

class SaleScreen : public TillDbTest
{
protected:
    // A line written as the till writes it.
    int addLine(const char* qtd, const char* preco, const char* desconto = "0", const char* dcomercial = nullptr,
                const char* descricao = "Artigo")
    {
        const Money q = money(qtd), p = money(preco), d = money(desconto);
        const Money dc = dcomercial ? money(dcomercial) : Money();
        QSqlQuery r = db().query(
            QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, preco, preco2, desconto, "
                           "dcomercial, unid2, qtd2, tamcor) VALUES (5, 1, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0) RETURNING id"),
            {QString::fromLatin1(descricao), q.toVariant(), lineValue(q, p, d, dc).toVariant(), p.toVariant(),
             Money::mul(q, p).toVariant(), d.toVariant(), dcomercial ? dc.toVariant() : QVariant()});
        r.next();
        return r.value(0).toInt();
    }
    void reopen(int focusId = -1)
    {
        engine->reopenLines(focusId);
        engine->RecalcTotals();
    }
    QList<int> ids() const
    {
        QList<int> list;
        for (const auto& r : lines())
            list << r.value("id").toInt();
        return list;
    }
};

TEST_F(SaleScreen, TotalsCountArticlesAndSwitchTheDocumentKind)
{
    addLine("1", "2.50");
    addLine("2", "3");
    addLine("0.375", "12");
    reopen();
    EXPECT_EQ(sale().TillArticleCount, 4);
    EXPECT_EQ(sale().TillTotal, money("13"));
    EXPECT_EQ(host.total, QStringLiteral("    13.00"));

    // With a ticket limit of 50 the kind follows the total; without one, the operator's choice stays.
    settings().MaxTicketValue = money("50");
    db().exec(QStringLiteral("DELETE FROM consumo"));
    addLine("1", "49.99");
    reopen();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    addLine("1", "0.01");
    reopen();
    EXPECT_EQ(sale().CurrentDocType, DocKind::CashSale);
    settings().MaxTicketValue = Money();
    engine->makeTicket();
    addLine("1", "100");
    reopen();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
}

TEST_F(SaleScreen, InsertSwitchesTicketAndCashSale)
{
    settings().DefaultDocument = 0;
    engine->openSale();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    engine->switchDocumentKind();
    EXPECT_EQ(sale().CurrentDocType, DocKind::CashSale);
    engine->switchDocumentKind();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    // After a sale the default kind shows, and the next Insert goes on from the kind chosen before it.
    engine->switchDocumentKind();
    engine->ClearSale();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    engine->switchDocumentKind();
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
}

TEST_F(SaleScreen, ALargeTotalIsShownWholeOrItsQuantityRefused)
{
    addLine("1", "5");
    reopen();
    host.onQuantity([](const QString&, Money) { return money("999999999"); });
    engine->changeQuantity();
    EXPECT_EQ(host.total, QStringLiteral("4999999995.00"));

    // Beyond what a sale may hold: refused with a message, the line as it was.
    ui.clear();
    host.onPrice([](const QString&, Money) { return money("999999.99"); });
    addLine("999999999", "5");
    reopen();
    engine->changePrice(); // 999999999 x 999999.99 on top of the first line's 4999999995
    EXPECT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().value(0).startsWith(QStringLiteral("O valor excede o máximo")));
    EXPECT_EQ(col(lines()[0], "preco"), money("5"));
    EXPECT_EQ(host.total, QStringLiteral("9999999990.00"));
}

TEST_F(SaleScreen, IdleDisplayShowsArticlesAndTotal)
{
    addLine("1", "2.50");
    addLine("2", "5");
    reopen();
    EXPECT_TRUE(engine->ttlcd().isActive());
    EXPECT_EQ(engine->ttlcd().interval(), 3000);
    engine->ttlcd().start(1);
    (void)QTest::qWaitFor([this] { return shown.size() >= 2; }, 5000); // a loaded machine may take a while
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[shown.size() - 2], qMakePair(1, QStringLiteral("Artigos:           3")));
    EXPECT_EQ(shown.last(), qMakePair(2, QStringLiteral("Total:     12,50 Eur")));
    EXPECT_FALSE(engine->ttlcd().isActive());
}

TEST_F(SaleScreen, CashSessionRules)
{
    struct
    {
        bool useSessions, validate;
        int status, empid;
        int result, idcx;
    } cases[] = {
        {false, false, 0, 8, 0, 300}, // without sessions any row of the day serves, open or closed
        {true, false, 0, 3, 2, 0},    // sessions on: a closed one is none
        {true, true, 1, 8, 1, 0},     // open for another operator while validating
        {true, false, 1, 8, 0, 300},  {true, true, 1, 3, 0, 300},
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("DELETE FROM caixa"));
        sale().CashSessionId = 0;
        settings().UseCashSessions = c.useSessions;
        settings().ValidateCashSession = c.validate;
        openCashSession(300, c.empid, c.status);
        EXPECT_EQ(engine->CheckCashSession(), c.result);
        EXPECT_EQ(sale().CashSessionId, c.idcx);
    }
    db().exec(QStringLiteral("DELETE FROM caixa"));
    EXPECT_EQ(engine->CheckCashSession(), 2);
    openCashSession(301, 3);
    run().WorkDate = Day.addDays(1); // another day's session does not count
    EXPECT_EQ(engine->CheckCashSession(), 2);
}

// Both follow a sale recorded or parked, whose transaction emptied the work rows: they only reset the screen.
TEST_F(SaleScreen, ClearSaleResetsTheSaleAndClearSaleLinesOnlyTheLines)
{
    addLine("1", "2");
    engine->reopenLines();
    TillSale& s = sale();
    s.DocCustomerCode = 12;
    s.CommercialDiscount = money("5");
    s.SaleVehicle = QStringLiteral("12-AB-34");
    s.PrintEnabled = false;
    settings().AskLogin = 1;
    engine->ClearSaleLines();
    EXPECT_FALSE(engine->hasLines());
    EXPECT_EQ(s.DocCustomerCode, 12);
    EXPECT_EQ(s.CommercialDiscount, Money());
    EXPECT_FALSE(s.PrintEnabled);
    EXPECT_FALSE(engine->ttlogin().isActive());

    engine->reopenLines();
    s.SaleVehicle = QStringLiteral("12-AB-34");
    engine->ClearSale();
    EXPECT_FALSE(engine->hasLines());
    EXPECT_EQ(s.DocCustomerCode, -1);
    EXPECT_TRUE(s.SaleVehicle.isEmpty());
    EXPECT_TRUE(s.PrintEnabled);
    EXPECT_EQ(s.TillTotal, Money());
    EXPECT_EQ(host.totalButton, QStringLiteral("TOTAL"));
    EXPECT_TRUE(engine->ttlogin().isActive());
    EXPECT_EQ(engine->ttlcd().interval(), 10000);

    // The excess credit note that follows keeps the operator signed in.
    engine->ttlogin().stop();
    engine->ClearSale(true);
    EXPECT_FALSE(engine->ttlogin().isActive());
}

TEST_F(SaleScreen, LoginTimeoutCountsFromTheLastAction)
{
    settings().LoginTimer = 4;
    engine->RestartLoginTimeout();
    EXPECT_TRUE(engine->ttTimeout().isActive());
    EXPECT_EQ(engine->ttTimeout().interval(), 60000);
    settings().LoginTimer = 0;
    engine->RestartLoginTimeout();
    EXPECT_FALSE(engine->ttTimeout().isActive());

    int asked = 0;
    QObject::connect(engine.get(), &TillEngine::reloginRequested, [&] { ++asked; });
    settings().LoginTimer = 1;
    engine->RestartLoginTimeout();
    engine->ttTimeout().start(1);
    (void)QTest::qWaitFor([&] { return asked > 0; }, 5000);
    EXPECT_EQ(asked, 1);
}

TEST_F(SaleScreen, EditedLinesKeepBothDiscounts)
{
    const int id = addLine("2", "5", "10", "5");
    reopen();
    EXPECT_EQ(sale().TillTotal, money("8.55"));
    host.onQuantity([](const QString&, Money current) {
        EXPECT_EQ(current, money("2"));
        return money("3");
    });
    engine->changeQuantity();
    auto r = lines()[0];
    EXPECT_EQ(col(r, "valor"), money("12.825"));
    EXPECT_EQ(col(r, "preco2"), money("15"));
    EXPECT_EQ(shown.last(), qMakePair(2, QStringLiteral("Quantidade:        3")));

    host.onPrice([](const QString&, Money) { return money("4"); });
    engine->changePrice();
    r = lines()[0];
    EXPECT_EQ(col(r, "preco"), money("4"));
    EXPECT_EQ(col(r, "preco2"), money("12"));
    EXPECT_EQ(col(r, "valor"), money("10.26"));

    host.onLineDiscount([](Money, Money percent) {
        EXPECT_EQ(percent, money("10"));
        return LineDiscount{money("20"), money("3.2")};
    });
    engine->discountLine();
    EXPECT_EQ(col(lines()[0], "valor"), money("9.12")); // 3 x 4 x 0.8 x 0.95
    EXPECT_EQ(shown.last(), qMakePair(2, QStringLiteral("Preco: -20% 3,20 Eur")));

    host.onSecondQuantity([](const QString&, SecondQuantity) { return SecondQuantity{money("1.5"), 4}; });
    engine->changeSecondQuantity();
    r = lines()[0];
    EXPECT_EQ(col(r, "qtd2"), money("1.5"));
    EXPECT_EQ(r.value("unid2").toInt(), 4);
    EXPECT_EQ(col(r, "valor"), money("9.12"));

    host.onText([](const QString&, const QString&) { return QStringLiteral("sem sal"); });
    engine->annotateLine();
    EXPECT_EQ(lines()[0].value("comentario").toString(), QStringLiteral("sem sal"));
    EXPECT_EQ(host.titles.last(), QStringLiteral("Introduza a observação"));
    EXPECT_EQ(engine->currentLineId(), id);

    // A cancelled dialog changes nothing.
    host.cancel(D::Quantity);
    engine->changeQuantity();
    EXPECT_EQ(col(lines()[0], "qtd"), money("3"));
    EXPECT_TRUE(host.allAnswered());
}

TEST_F(SaleScreen, PriceRightAndNegativePricesGuardThePriceButton)
{
    addLine("1", "-5");
    reopen();
    engine->changePrice(); // a negative price keeps its price
    op().RightChangePrice = false;
    db().exec(QStringLiteral("UPDATE consumo SET preco=5"));
    reopen();
    engine->changePrice(); // no right: nothing
    EXPECT_TRUE(host.opened.isEmpty());

    // The price table needs no right and replaces even a negative price.
    db().exec(QStringLiteral("UPDATE consumo SET preco=-5, tamcor=1, pr1=7, pr2=8, pr3=9"));
    reopen();
    host.onPriceTable([](int, const std::optional<SalePrices>& linePrices) {
        EXPECT_TRUE(linePrices.has_value());
        EXPECT_EQ(linePrices.value_or(SalePrices{})[1], money("8"));
        return money("8");
    });
    engine->choosePriceFromTable();
    EXPECT_EQ(col(lines()[0], "preco"), money("8"));
    EXPECT_EQ(col(lines()[0], "valor"), money("8"));
}

TEST_F(SaleScreen, DeletingALineKeepsTheCursorInPlace)
{
    for (int i = 0; i < 5; ++i)
        addLine("1", "1");
    reopen();
    const QList<int> before = ids();
    engine->setCurrentRow(4);
    host.accept(D::DeleteLine);
    engine->deleteLine();
    EXPECT_EQ(engine->currentRow(), 3); // the new last line
    engine->setCurrentRow(1);
    host.onDelete([](const QString& product) {
        EXPECT_EQ(product, QStringLiteral("Artigo"));
        return true;
    });
    engine->deleteLine();
    EXPECT_EQ(ids(), (QList<int>{before[0], before[2], before[3]}));
    EXPECT_EQ(engine->currentLineId(), before[2]); // the line that moved into second place
    EXPECT_EQ(sale().TillTotal, money("3"));
}

TEST_F(SaleScreen, CleaningAskAndQuantityButton)
{
    addLine("1", "1");
    addLine("1", "2");
    reopen();
    sale().CommercialDiscount = money("5");
    host.cancel(D::Confirm);
    engine->emptySale();
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(sale().TillTotal, money("3"));
    host.onConfirm([](const QString& question) {
        EXPECT_EQ(question, QStringLiteral("DESEJA REALMENTE LIMPAR TODO O CONSUMO?"));
        return true;
    });
    engine->emptySale();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(sale().CommercialDiscount, Money());

    // Without lines the editing buttons do nothing (F7, F10, F11 included).
    engine->changeQuantity();
    engine->changeSecondQuantity();
    engine->choosePriceFromTable();
    engine->chooseQuantity();
    EXPECT_EQ(host.opened.size(), 2);

    addLine("1", "1");
    reopen();
    settings().QtyPricePanel = true;
    engine->chooseQuantity();
    EXPECT_EQ(host.quantityPanelToggled, 1);
    settings().QtyPricePanel = false;
    host.cancel(D::Quantity);
    engine->chooseQuantity();
    EXPECT_EQ(host.opened.last(), D::Quantity);
}

TEST_F(SaleScreen, ClosingAsksTheRightQuestion)
{
    host.onConfirm([](const QString& question) {
        EXPECT_EQ(question, QStringLiteral("Tem a certeza que deseja sair?"));
        return true;
    });
    EXPECT_TRUE(engine->mayClose());
    addLine("1", "1");
    reopen();
    host.onConfirm([](const QString& question) {
        EXPECT_TRUE(question.startsWith(QStringLiteral("ATENÇÃO!! Existe consumo")));
        return false;
    });
    EXPECT_FALSE(engine->mayClose());
    EXPECT_EQ(lines().size(), 1);
}

} // namespace
