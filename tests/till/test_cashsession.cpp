/*
 * Checks the session and movement writers against rows read back from the database, using the
 * fixture's till 2, operator 7 and pinned Now. The first test opens a session, checks every
 * column, then reopens it under a different operator and float. The second test records one
 * movement in each direction and checks the rows and the printed slip text.
 */
#include "tests/till/test_cashfixture.h"
#include "till/cashsession.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class CashSessionRows : public CashDbTest
{
};

TEST_F(CashSessionRows, FirstOpeningOfTheDayAndOpeningAgain)
{
    // The till comes from settings().StationNumber and the operator from op(), both set in the
    // fixture's SetUp.
    const int idcx = OpenNewCashSession(db(), M("100"), Now);
    EXPECT_GT(idcx, 0);
    QList<QSqlRecord> rows = db().rows(QStringLiteral("SELECT * FROM caixa"));
    ASSERT_EQ(rows.size(), 1);
    QSqlRecord r = rows.first();
    EXPECT_EQ(r.value("idcx").toInt(), idcx);
    EXPECT_EQ(r.value("caixa").toInt(), 2);
    EXPECT_EQ(r.value("status").toInt(), 1);
    EXPECT_EQ(r.value("data").toDate(), Day);
    EXPECT_EQ(r.value("dataopen").toDateTime(), Now);
    // A session that has not been closed carries the placeholder close moment 2099-12-31 at
    // midnight.
    EXPECT_EQ(r.value("dataclose").toDateTime(), QDateTime(QDate(2099, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(r.value("closecx").isNull());
    EXPECT_EQ(r.value("closecx").toString(), QString());
    EXPECT_EQ(r.value("opencx").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(r.value("empid").toInt(), 7);
    EXPECT_EQ(Money::fromSql(r.value("saldoinicial")), M("100"));
    // Each total column starts at zero, not NULL, so that later sums never meet a null.
    for (const char* col : {"saldofinal", "saidascx", "vd", "tk", "cc", "ci", "nc", "movimento", "num", "chq", "deb",
                            "crd", "ncr", "entradascx"}) {
        EXPECT_FALSE(r.value(col).isNull()) << col;
        EXPECT_EQ(Money::fromSql(r.value(col)), Money()) << col;
    }

    // A second opening gets a fresh number from the server-wide allocator.
    EXPECT_NE(OpenNewCashSession(db(), M("5"), Now), idcx);

    // Opening again changes the session's moment, operator and float, never its till or status.
    db().exec(QStringLiteral("DELETE FROM caixa WHERE idcx <> ?"), {idcx});
    settings().StationNumber = 2;
    // Switching the operator to 9 "Rui" shows that reopening takes its operator from op() at the
    // moment of the call.
    op().CurrentOperatorId = 9;
    op().CurrentOperatorName = QStringLiteral("Rui");
    const QDateTime later = Now.addSecs(3600);
    ReopenCashSession(db(), idcx, M("150"), later);
    rows = db().rows(QStringLiteral("SELECT * FROM caixa"));
    ASSERT_EQ(rows.size(), 1);
    r = rows.first();
    EXPECT_EQ(Money::fromSql(r.value("saldoinicial")), M("150"));
    EXPECT_EQ(r.value("dataopen").toDateTime(), later);
    EXPECT_EQ(r.value("opencx").toString(), QStringLiteral("Rui"));
    EXPECT_EQ(r.value("empid").toInt(), 9);
    EXPECT_EQ(r.value("caixa").toInt(), 2);
    EXPECT_EQ(r.value("status").toInt(), 1);
}

TEST_F(CashSessionRows, MovementRowsAndSlip)
{
    const CashMovement out{false, M("20"), QStringLiteral("Pagamento ao fornecedor de pão")};
    const CashMovement in{true, M("15.5"), QStringLiteral("Trocos")};
    addSession(33, 2, Money());
    addSession(34, 2, Money());
    RecordCashMovement(db(), out, 33, Now);
    RecordCashMovement(db(), in, 34, Now);

    // Each case pairs a movement with the table and session it must land in: out goes to
    // saidascaixa under 33, in goes to entradascaixa under 34.
    for (const auto& [table, m, idcx] : {std::tuple{"saidascaixa", out, 33}, std::tuple{"entradascaixa", in, 34}}) {
        const QList<QSqlRecord> rows = db().rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table));
        ASSERT_EQ(rows.size(), 1) << table;
        const QSqlRecord& r = rows.first();
        EXPECT_EQ(Money::fromSql(r.value("valor")), m.amount);
        EXPECT_EQ(r.value("descricao").toString(), m.description);
        EXPECT_EQ(r.value("idcx").toInt(), idcx);
        EXPECT_EQ(r.value("data").toDate(), Day);
        EXPECT_EQ(r.value("datahora").toDateTime(), Now);
        EXPECT_EQ(r.value("empid").toInt(), 7);
        EXPECT_EQ(r.value("empnome").toString(), QStringLiteral("Ana"));
    }

    const QString sep(40, u'-');
    // The slip has 15 lines: the drawer command, the title, the moment as dd/MM/yyyy hh:mm:ss,
    // separated blocks for the description, the amount and the operator, four blank lines and
    // #CUT. The amount uses a comma and two decimals, so 20 prints as "20,00".
    EXPECT_EQ(CashMovementSlip(out, QStringLiteral("Ana"), Now),
              (QStringList{QStringLiteral("#OPENDRAWER"), QStringLiteral("SAIDA DE CAIXA"),
                           QStringLiteral("14/05/2026 19:30:05"), sep, QStringLiteral("DESCRICAO:"),
                           QStringLiteral("Pagamento ao fornecedor de pão"), sep, QStringLiteral("VALOR: 20,00"), sep,
                           QStringLiteral("Efectuado por: Ana"), QString(), QString(), QString(), QString(),
                           QStringLiteral("#CUT")}));
    const QStringList inSlip = CashMovementSlip(in, QStringLiteral("Ana"), Now);
    // Index 1 holds the title, which follows the direction, and index 7 the amount: 15.5 prints as
    // "15,50".
    EXPECT_EQ(inSlip[1], QStringLiteral("ENTRADA DE CAIXA"));
    EXPECT_EQ(inSlip[7], QStringLiteral("VALOR: 15,50"));
}

} // namespace
