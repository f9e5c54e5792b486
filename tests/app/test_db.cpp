#include "app/clock.h"
#include "app/connectionfailure.h"
#include "app/copyin.h"
#include "app/db.h"
#include "app/dm.h"
#include "app/dockind.h"
#include "app/globals.h"
#include "app/namedvalues.h"
#include "app/notice.h"
#include "app/ui.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlField>
#include <QTcpServer>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

class DbLayer : public DbTest
{
};

TEST_F(DbLayer, BindsMoneyDatesAndTextExactly)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE t (m NUMERIC(19,4), d DATE, ts TIMESTAMP, s VARCHAR(50))"));
    const QDateTime moment(QDate(2026, 3, 29), QTime(1, 30, 15, 250)); // local time, non-UTC zone
    const QString evil = QStringLiteral("O'Neil\"; DROP TABLE t; --");
    d.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"),
           {QVariant::fromValue(*Money::parse(u"1234567,8912")), QDate(2026, 12, 31), moment, evil});
    QSqlQuery q = d.query(QStringLiteral("SELECT m, d, ts, s FROM t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Money::fromSql(q.value(0)), *Money::parse(u"1234567,8912"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(q.value(2).toDateTime(), moment);
    EXPECT_EQ(q.value(3).toString(), evil);
}

// A statement written with named values runs as its '?' form: each name bound where it stands, as often as it stands,
// after the values already there; a cast and quoted text stay as they are; a name without a value is refused.
TEST_F(DbLayer, NamedValuesBindWhereTheyStand)
{
    QVariantList params{7};
    const QString sql =
        BindNames(QStringLiteral("SELECT ?::int + :a::int * :b_2::int AS n, ':a' AS s, :a::int AS a"),
                  {{QStringLiteral("a"), 2}, {QStringLiteral("b_2"), 10}, {QStringLiteral("c"), 0}}, params);
    EXPECT_EQ(sql, QStringLiteral("SELECT ?::int + ?::int * ?::int AS n, ':a' AS s, ?::int AS a"));
    EXPECT_EQ(params, QVariantList({7, 2, 10, 2}));
    const QList<QVariantList> rows = db().rowValues(sql, params);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], QVariantList({27, QStringLiteral(":a"), 2}));
    QVariantList none;
    EXPECT_THROW(BindNames(QStringLiteral("SELECT :missing"), {}, none), std::invalid_argument);
}

TEST_F(DbLayer, ForEachHandsOutTheRowsOfRowsInOrderAndStopsOnAThrow)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE fe (n INT, m NUMERIC(19,4), s VARCHAR(20))"));
    d.exec(QStringLiteral("INSERT INTO fe SELECT g, g / 3.0, CASE WHEN g % 4 = 0 THEN NULL ELSE 'r' || g END "
                          "FROM generate_series(1, 50) g"));
    const QString sql = QStringLiteral("SELECT n, m, s FROM fe WHERE n > ? ORDER BY n");
    const QList<QSqlRecord> all = d.rows(sql, {10});
    QList<QSqlRecord> seen;
    d.forEach(sql, {10}, [&](const QSqlRecord& r) { seen.append(r); });
    ASSERT_EQ(seen.size(), 40);
    for (int i = 0; i < all.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(seen[i].value(c), all[i].value(c)) << i << ' ' << c;
    int read = 0;
    EXPECT_THROW(d.forEach(sql, {0},
                           [&](const QSqlRecord&) {
                               if (++read == 5)
                                   throw DbError(QStringLiteral("parou"));
                           }),
                 DbError);
    EXPECT_EQ(read, 5);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM fe")).toInt(), 50); // the link still answers
}

// rows, forEach and scalar read through libpq; query through the Qt driver. The values, their types, the nulls
// and the fields' descriptions must be the driver's, whatever the column's type.
TEST_F(DbLayer, EveryReadHandsOutTheDriversValuesAndTypes)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE ty (k INT, m NUMERIC(19,4), i2 SMALLINT, i4 INT, i8 BIGINT, f FLOAT8, "
                          "b BOOLEAN, dt DATE, tm TIME, ts TIMESTAMP, tz TIMESTAMPTZ, s VARCHAR(30), c CHAR(3), "
                          "t TEXT, by BYTEA, o OID)"));
    const QDateTime winter(QDate(2026, 1, 15), QTime(10, 20, 30, 500)); // Azores: UTC-1
    const QByteArray bytes("\0'xÿ", 6);
    d.exec(
        QStringLiteral("INSERT INTO ty VALUES (1, ?, -7, 2147483647, 9000000000, 2.5, true, ?, '23:59:58.125', ?, ?, "
                       "?, 'ab', 'x', ?, 26), (2, -0.0001, NULL, NULL, -3, 'NaN', false, NULL, NULL, NULL, NULL, "
                       "NULL, NULL, NULL, NULL, NULL), (3, NULL, 0, 0, 0, '-Infinity', NULL, '0044-03-15 BC', "
                       "NULL, NULL, NULL, '', NULL, 'ç€', NULL, NULL)"),
        {QVariant::fromValue(*Money::parse(u"-1234567,8912")), QDate(2026, 12, 31), winter, winter,
         QStringLiteral("O'Neil \\ \"q\""), bytes});
    const QString sql = QStringLiteral("SELECT *, count(*) OVER (), NULL FROM ty WHERE k >= ? ORDER BY k");
    QList<QSqlRecord> byDriver;
    QSqlQuery q = d.query(sql, {1});
    while (q.next())
        byDriver << q.record();
    ASSERT_EQ(byDriver.size(), 3);
    QList<QSqlRecord> streamed;
    d.forEach(sql, {1}, [&](const QSqlRecord& r) { streamed << r; });
    const QList<QSqlRecord> read = d.rows(sql, {1});
    const auto same = [](const QSqlRecord& a, const QSqlRecord& b, int row) {
        ASSERT_EQ(a.count(), b.count());
        for (int c = 0; c < a.count(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << a.fieldName(c).toStdString());
            const QSqlField fa = a.field(c), fb = b.field(c);
            EXPECT_EQ(fa.name(), fb.name());
            EXPECT_EQ(fa.metaType(), fb.metaType());
            EXPECT_EQ(fa.length(), fb.length());
            EXPECT_EQ(fa.precision(), fb.precision());
            const QVariant va = a.value(c), vb = b.value(c);
            EXPECT_EQ(va.metaType(), vb.metaType());
            EXPECT_EQ(va.isNull(), vb.isNull());
            if (va.userType() == QMetaType::QDateTime) {
                EXPECT_EQ(va.toDateTime().toString(Qt::ISODateWithMs), vb.toDateTime().toString(Qt::ISODateWithMs));
            }
            if (va.userType() == QMetaType::Double && qIsNaN(va.toDouble()))
                EXPECT_TRUE(qIsNaN(vb.toDouble()));
            else
                EXPECT_EQ(va, vb);
        }
    };
    const QList<QVariantList> values = d.rowValues(sql, {1});
    ASSERT_EQ(streamed.size(), 3);
    ASSERT_EQ(read.size(), 3);
    ASSERT_EQ(values.size(), 3);
    for (int i = 0; i < 3; ++i) {
        same(byDriver[i], streamed[i], i);
        same(byDriver[i], read[i], i);
        QSqlRecord fromValues = byDriver[i];
        for (int c = 0; c < values[i].size(); ++c)
            fromValues.setValue(c, values[i][c]);
        same(byDriver[i], fromValues, i);
    }
    // The values themselves, exactly.
    EXPECT_EQ(Money::fromSql(read[0].value(QStringLiteral("m"))), *Money::parse(u"-1234567,8912"));
    EXPECT_EQ(read[0].value(QStringLiteral("dt")).toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(read[0].value(QStringLiteral("ts")).toDateTime(), winter);
    EXPECT_EQ(read[0].value(QStringLiteral("tz")).toDateTime(), winter);
    EXPECT_EQ(read[0].value(QStringLiteral("s")).toString(), QStringLiteral("O'Neil \\ \"q\""));
    EXPECT_EQ(read[0].value(QStringLiteral("by")).toByteArray(), bytes);
    EXPECT_EQ(read[2].value(QStringLiteral("t")).toString(), QStringLiteral("ç€"));
    for (int c = 0; c < byDriver[1].count() - 2; ++c) { // the table's own columns
        const QVariant v = d.scalar(QStringLiteral("SELECT %1 FROM ty WHERE k = ?").arg(byDriver[1].fieldName(c)), {2});
        EXPECT_EQ(v.metaType(), byDriver[1].value(c).metaType()) << c;
        EXPECT_EQ(v.isNull(), byDriver[1].value(c).isNull()) << c;
    }
    EXPECT_FALSE(d.scalar(QStringLiteral("SELECT k FROM ty WHERE k = ?"), {99}).isValid());
}

// A listing's read (forEachRow) hands out the driver's values by position, exact amounts, and moments with the wall
// time and instant the driver gives, while it reuses what a column repeats: a value equal to the one before, an
// empty text after a NULL, and the days the clocks change in the tests' zone (Atlantic/Azores: forward at 00:00 on
// 31 March 2024, back at 01:00 on 27 October 2024; the hour that happens twice is left out, as the driver itself
// places it either way).
TEST_F(DbLayer, StreamedRowsAreTheDriversValuesAmountsAndMoments)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE st (k INT, s VARCHAR(20), m NUMERIC(19,4), f FLOAT8, dt DATE, "
                          "ts TIMESTAMP, tz TIMESTAMPTZ)"));
    d.exec(QStringLiteral(
        "INSERT INTO st VALUES (1, 'a', 1.5, 0.25, '2024-01-01', '2024-01-01 08:00:00', '2024-01-01 08:00:00+00'), "
        "(2, 'a', 1.5, 0.25, '2024-01-01', '2024-01-01 08:00:00', '2024-01-01 08:00:00+00'), "
        "(3, 'b', -0.0001, NULL, '2024-01-01', '2024-01-01 08:00:00.5', NULL), "
        "(4, NULL, NULL, -2, NULL, NULL, NULL), "
        "(5, '', 922337203685477.5807, 1e300, '2024-03-31', '2024-03-31 12:00:00', '2024-03-31 00:30:00+00'), "
        "(6, '', 3, 1, '2024-03-31', '2024-03-31 01:30:00.125', NULL), "
        "(7, 'ab', 3, 1, '2024-10-27', '2024-10-27 01:30:00.123456', NULL), "
        "(8, 'ba', 3, 1, '2024-10-27', '2024-10-27 23:59:59.999', NULL), "
        "(9, 'b', 3, 1, '2024-07-01', '2024-07-01 12:00:00', NULL)"));
    const QString sql = QStringLiteral("SELECT * FROM st WHERE k >= ? ORDER BY k");
    const QList<QSqlRecord> byDriver = d.rows(sql, {1});
    ASSERT_EQ(byDriver.size(), 9);
    // Row by row as they come, and out of one result taken whole (a cursor's batch).
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "row by row");
        int row = 0;
        d.forEachRow(
            sql, {1},
            [&](const DbStreamRow& r) {
                const QSqlRecord& want = byDriver[row];
                ASSERT_EQ(r.count(), want.count());
                for (int c = 0; c < r.count(); ++c) {
                    SCOPED_TRACE(testing::Message() << "row " << row << ", column " << want.fieldName(c).toStdString());
                    EXPECT_EQ(r.name(c), want.fieldName(c));
                    const QVariant v = r.value(c), w = want.value(c);
                    EXPECT_EQ(v.metaType(), w.metaType());
                    EXPECT_EQ(v.isNull(), w.isNull());
                    EXPECT_EQ(r.isNull(c), w.isNull());
                    EXPECT_EQ(v, w);
                    const QString name = want.fieldName(c);
                    EXPECT_EQ(r.isNumber(c), name == u"m" || name == u"f");
                    EXPECT_EQ(r.isMoment(c), name == u"ts");
                    if (r.isNumber(c) && !w.isNull() && name == u"m") {
                        EXPECT_EQ(r.money(c), Money::fromSql(w));
                    }
                    if ((name == u"ts" || name == u"tz") && !w.isNull()) {
                        const QDateTime m = r.moment(c), x = w.toDateTime();
                        EXPECT_EQ(m, x); // the same instant
                        EXPECT_EQ(m.date(), x.date());
                        EXPECT_EQ(m.time(), x.time()); // the same wall time
                    }
                }
                ++row;
            },
            whole);
        EXPECT_EQ(row, 9);
    }
    // Held whole (a cursor's batch) and read into two rows in turn, as a listing reads them: each value is what
    // value(), moneyValue() or momentValue() gives, whatever the place held before (the row before last's value, the
    // same value, a NULL, a value of another kind).
    const DbHeldRows held = d.readHeld(QStringLiteral("SELECT * FROM st ORDER BY k"));
    ASSERT_EQ(held.count(), 9);
    QVariantList places[2] = {QVariantList(7, QStringLiteral("antes")), QVariantList(7)};
    for (int row = 0; row < held.count(); ++row) {
        const DbStreamRow r = held.row(row);
        QVariantList& into = places[row % 2];
        for (int c = 0; c < r.count(); ++c) {
            SCOPED_TRACE(testing::Message() << "held row " << row << ", column " << c);
            // Amounts of the NUMERIC column (the float's 1e300 is more than Money holds).
            const DbStreamRow::As as = r.name(c) == u"m" ? DbStreamRow::As::Money
                                       : r.isMoment(c)   ? DbStreamRow::As::Moment
                                                         : DbStreamRow::As::Plain;
            r.read(c, as, into[c]);
            const QVariant want = as == DbStreamRow::As::Money    ? r.moneyValue(c)
                                  : as == DbStreamRow::As::Moment ? r.momentValue(c)
                                                                  : r.value(c);
            EXPECT_EQ(into[c].metaType(), want.metaType());
            EXPECT_EQ(into[c].isNull(), want.isNull());
            EXPECT_EQ(into[c], want);
            if (as == DbStreamRow::As::Moment && !want.isNull()) {
                EXPECT_EQ(into[c].toDateTime().date(), want.toDateTime().date());
                EXPECT_EQ(into[c].toDateTime().time(), want.toDateTime().time());
            }
        }
    }
    // An int read over the int a place holds, at INT's ends.
    const DbHeldRows ends = d.readHeld(QStringLiteral("SELECT x::int AS x FROM unnest(ARRAY[-2147483648, 2147483647, "
                                                      "0, -7, 12]::bigint[]) WITH ORDINALITY AS u(x, i) "
                                                      "ORDER BY i"));
    QVariant place = 5;
    QList<int> read;
    for (int row = 0; row < ends.count(); ++row) {
        ends.row(row).read(0, DbStreamRow::As::Plain, place);
        EXPECT_EQ(place.metaType(), QMetaType(QMetaType::Int));
        read << place.toInt();
    }
    EXPECT_EQ(read, (QList<int>{INT_MIN, INT_MAX, 0, -7, 12}));
    // INT's ends, whose digits pass INT_MAX on the way to -2147483648.
    QList<int> ints;
    d.forEachRow(QStringLiteral("SELECT x::int AS x FROM unnest(ARRAY[-2147483648, 2147483647, 0, -7]::bigint[]) AS x "
                                "WHERE ? = 1"),
                 {1}, [&](const DbStreamRow& r) {
                     EXPECT_EQ(r.value(0).metaType(), QMetaType(QMetaType::Int));
                     ints << r.value(0).toInt();
                 });
    EXPECT_EQ(ints, (QList<int>{INT_MIN, INT_MAX, 0, -7}));
}

// Values bound as libpq text parameters: nulls of every type, bytes, and the read planned for its dates (numbers
// typed as their literals were) give what they gave when written into the statement.
TEST_F(DbLayer, NullsBytesAndDatedReadsBindAsBefore)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE nb (k INT, m NUMERIC(19,4), d DATE, ts TIMESTAMP, s VARCHAR(9), n INT, "
                          "b BYTEA, f FLOAT8)"));
    const QByteArray bytes("a\0\\'\xfe", 5);
    d.exec(QStringLiteral("INSERT INTO nb VALUES (?, ?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?, ?)"),
           {1, QVariant(QMetaType::fromType<Money>()), QDate(), QDateTime(), QString(), QVariant(), QByteArray(),
            QVariant(QMetaType(QMetaType::Double)), 2, QVariant::fromValue(Money::fromUnits(3)), QDate(2026, 2, 28),
            QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999)), QStringLiteral("é'\\"), true, bytes, 0.1});
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM nb WHERE k = 1 AND m IS NULL AND d IS NULL AND ts IS NULL "
                                      "AND s IS NULL AND n IS NULL AND b IS NULL AND f IS NULL"))
                  .toInt(),
              1);
    const QList<QVariantList> two = d.rowValues(QStringLiteral("SELECT m, d, ts, s, n, b, f FROM nb WHERE k = ?"), {2});
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(Money::fromSql(two[0][0]), Money::fromUnits(3));
    EXPECT_EQ(two[0][1].toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(two[0][2].toDateTime(), QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999)));
    EXPECT_EQ(two[0][3].toString(), QStringLiteral("é'\\"));
    EXPECT_EQ(two[0][4].toInt(), 1); // a bool binds as 1
    EXPECT_EQ(two[0][5].toByteArray(), bytes);
    EXPECT_EQ(two[0][6].toDouble(), 0.1);
    // Planned for its values: a number keeps its literal's type where nothing else gives it one.
    const QList<QSqlRecord> dated = d.rows(
        QStringLiteral("SELECT ?, ?, k FROM nb WHERE d >= ? OR d IS NULL ORDER BY k"), {7, 2.5, QDate(2026, 1, 1)});
    ASSERT_EQ(dated.size(), 2);
    EXPECT_EQ(dated[0].value(0).userType(), QMetaType::Int);
    EXPECT_EQ(dated[0].value(1).toString(), QStringLiteral("2.5"));
}

// A statement on the same link while forEach still reads would silently cut that read short: it is refused, and
// the link goes on working.
TEST_F(DbLayer, AStatementInsideForEachIsRefused)
{
    Db d = db();
    int seen = 0;
    try {
        d.forEach(QStringLiteral("SELECT g FROM generate_series(1, 100) g"), {},
                  [&](const QSqlRecord&) { seen += d.scalar(QStringLiteral("SELECT 1")).toInt(); });
        ADD_FAILURE() << "a nested statement ran";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("leitura"))) << e.message().toStdString();
    }
    EXPECT_EQ(seen, 0);
    qsizetype rows = 0;
    d.forEach(QStringLiteral("SELECT g FROM generate_series(1, ?) g"), {100}, [&](const QSqlRecord&) { ++rows; });
    EXPECT_EQ(rows, 100);
}

TEST_F(DbLayer, ReportsErrorsAndRollsBackUncommittedWork)
{
    Db d = db();
    EXPECT_THROW(d.exec(QStringLiteral("SELECT * FROM no_such_table")), DbError);
    d.exec(QStringLiteral("CREATE TEMP TABLE r (x INTEGER)"));
    {
        Transaction t(d);
        d.exec(QStringLiteral("INSERT INTO r VALUES (1)"));
    } // not committed
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM r")).toInt(), 0);
    {
        Transaction t(d);
        d.exec(QStringLiteral("INSERT INTO r VALUES (2)"));
        t.commit();
    }
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM r")).toInt(), 1);
}

TEST_F(DbLayer, StatementsArePreparedOncePerConnectionAndResultsStayTheirOwn)
{
    const QString name = QStringLiteral("prepared");
    Db c = TestDb::open(databaseName(), name);
    const auto prepared = [&](const QString& like) {
        return c.scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE ?"), {like})
            .toInt();
    };
    const QString sql = QStringLiteral("SELECT ?::int + 1, ?::text, '?' || ?");

    // A result being read is not overwritten by the next run of the same statement.
    QSqlQuery first = c.query(sql, {1, QStringLiteral("um"), QStringLiteral("x")});
    const quint64 before = Db::roundTrips();
    QSqlQuery second = c.query(sql, {41, QString(), QStringLiteral("y")});
    EXPECT_EQ(Db::roundTrips() - before, 1u); // executed only
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toInt(), 2);
    EXPECT_EQ(first.value(1).toString(), QStringLiteral("um"));
    EXPECT_EQ(first.value(2).toString(), QStringLiteral("?x")); // a quoted ? is text
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.value(0).toInt(), 42);
    EXPECT_TRUE(second.value(1).isNull()); // a null text binds NULL, as before
    EXPECT_EQ(prepared(QStringLiteral("%$1::int + 1%")), 1);

    // Prepared again wherever the server lost it: DEALLOCATE ALL, a table changed under "*", a new link.
    c.exec(QStringLiteral("DEALLOCATE ALL"));
    EXPECT_EQ(c.scalar(sql, {2, QStringLiteral("a"), QStringLiteral("b")}).toInt(), 3);
    c.exec(QStringLiteral("CREATE TEMP TABLE wide (a INTEGER)"));
    c.exec(QStringLiteral("INSERT INTO wide VALUES (7)"));
    EXPECT_EQ(c.rows(QStringLiteral("SELECT * FROM wide WHERE a = ?"), {7}).first().count(), 1);
    c.exec(QStringLiteral("ALTER TABLE wide ADD b INTEGER"));
    EXPECT_EQ(c.rows(QStringLiteral("SELECT * FROM wide WHERE a = ?"), {7}).first().count(), 2);
    // Returns once the server process has ended.
    ASSERT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                            {c.scalar(QStringLiteral("SELECT pg_backend_pid()"))})
                    .toBool());
    EXPECT_EQ(c.scalar(sql, {4, QStringLiteral("a"), QStringLiteral("b")}).toInt(), 5);
    EXPECT_EQ(c.preparedCount(), 1);

    // The set is bounded: the least used statements make room.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT ?::int + %1").arg(i), {1}).toInt(), i + 1);
    EXPECT_LE(prepared(QStringLiteral("%")), 256);
    EXPECT_LE(c.preparedCount(), 256);
    Db::remove(name);
}

TEST(DbConnect, AFailedConnectionIsAClearError)
{
    ConnectionParams p;
    p.host = QStringLiteral("/nonexistent-socket-dir");
    p.database = QStringLiteral("x");
    p.user = QStringLiteral("x");
    p.timeoutSeconds = 2;
    try {
        Db::open(p, QStringLiteral("bad"));
        FAIL() << "opened a connection to nowhere";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    Db::remove(QStringLiteral("bad"));
    EXPECT_THROW(Db::openDataLink(QStringLiteral("/nonexistent/Tavix.UDL"), QStringLiteral("bad2")), DbError);
}

// Each failure on the way to the server, libpq's own or a refusal it hands on from a server or a pooler, is named
// with what to check: here those the throwaway server cannot give, as libpq words them.
TEST(DbConnect, EachFailureOnTheWayIsNamedWithWhatToCheck)
{
    ConnectionParams p;
    p.host = QStringLiteral("192.168.1.20");
    p.port = 5432;
    p.database = QStringLiteral("loja");
    p.user = QStringLiteral("caixa");
    const QString at = QStringLiteral("connection to server at \"192.168.1.20\", port 5432 failed: ");
    // The system's reasons reach libpq's text in the system's language.
    const auto system = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const QString running = QStringLiteral("\n\tIs the server running on that host and accepting TCP/IP connections?");
    struct Case
    {
        QString libpq;
        QString said;
    };
    const Case cases[] = {
        {at + QStringLiteral("timeout expired"),
         QStringLiteral("\"192.168.1.20\", porta 5432 ficou 10 s sem resposta")},
        {at + system(EHOSTUNREACH) + running, QStringLiteral("não consegue chegar a \"192.168.1.20\", porta 5432")},
        {at + system(ENETUNREACH) + running, QStringLiteral("não consegue chegar a \"192.168.1.20\", porta 5432")},
        {at + QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server terminated "
                             "abnormally\n\tbefore or while processing the request."),
         QStringLiteral("foi fechada do outro lado")},
        {at + QStringLiteral("received invalid response to SSL negotiation: H"),
         QStringLiteral("não é um servidor de base de dados PostgreSQL")},
        {at + QStringLiteral("FATAL:  sorry, too many clients already"), QStringLiteral("max_connections")},
        {at + QStringLiteral("FATAL:  no more connections allowed (max_client_conn)"),
         QStringLiteral("max_client_conn")},
        {at + QStringLiteral("FATAL:  the database system is starting up"), QStringLiteral("está a arrancar")},
        {at + QStringLiteral("FATAL:  the database system is shutting down"),
         QStringLiteral("está a arrancar, a parar")},
        {at + QStringLiteral("FATAL:  no such database: loja"), QStringLiteral("não conhece a base de dados \"loja\"")},
        {at + QStringLiteral("FATAL:  pg_hba.conf rejects connection for host \"192.168.1.7\", user \"caixa\", "
                             "database \"loja\", no encryption"),
         QStringLiteral("uma regra que recusa o utilizador \"caixa\"")},
        {QStringLiteral("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: ") + system(EACCES),
         QStringLiteral("não pode usar o socket \"/run/pg/.s.PGSQL.5432\"")},
        // Asked for a server that takes writes (target_session_attrs), only a standby answered.
        {at + QStringLiteral("session is read-only"),
         QStringLiteral("Em \"192.168.1.20\", porta 5432 não atende nenhum servidor de base de dados que aceite "
                        "gravações")},
        {at + QStringLiteral("server is in hot standby mode"), QStringLiteral("só aceita leituras")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libpq.toStdString());
        const ConnectionFailure f = ConnectionFailure::read(c.libpq, p);
        EXPECT_TRUE(f.explanation.contains(c.said)) << f.explanation.toStdString();
    }
}

// The refusals a server gives a login or a database that exists, in its own words.
TEST_F(DbLayer, ALoginOrDatabaseTheServerRefusesIsNamedWithWhatToCheck)
{
    const QString prefix = databaseName();
    const QString closed = prefix + QStringLiteral("_fechada");
    struct Case
    {
        const char* name;
        QString role, setup, database, said;
    };
    const Case cases[] = {
        {"a login that may not log in", prefix + QStringLiteral("_nologin"), QStringLiteral("CREATE ROLE %1 NOLOGIN"),
         databaseName(), QStringLiteral("não tem permissão para entrar")},
        {"a login at its connection limit", prefix + QStringLiteral("_limite"),
         QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0"), databaseName(), QStringLiteral("CONNECTION LIMIT")},
        {"a login without the right to connect", prefix + QStringLiteral("_semconnect"),
         QStringLiteral("CREATE ROLE %1 LOGIN"), closed,
         QStringLiteral("não tem permissão para se ligar à base de dados")},
        {"a database closed to connections", QStringLiteral("postgres"), QString(), closed,
         QStringLiteral("está fechada a novas ligações")},
    };
    db().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(closed));
    db().exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(closed));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.isEmpty())
            db().exec(c.setup.arg(c.role));
        if (c.role == QLatin1String("postgres"))
            db().exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(closed));
        ConnectionParams p = *TestDb::server();
        p.user = c.role;
        p.database = c.database;
        try {
            Db::open(p, QStringLiteral("refused"));
            ADD_FAILURE() << "the server let the link in";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(c.said)) << e.message().toStdString();
        }
        Db::remove(QStringLiteral("refused"));
        if (!c.setup.isEmpty())
            db().exec(QStringLiteral("DROP ROLE %1").arg(c.role));
    }
    db().exec(QStringLiteral("DROP DATABASE %1").arg(closed));
}

// Something takes the link and never answers (a hung server, a firewall that swallows it): the start, and a link
// opened again mid-run, wait no longer than the connection's time-out and say what to check.
TEST_F(DbLayer, ALinkThatIsNeverAnsweredIsNamedWithWhatToCheck)
{
    QTcpServer silent; // listens, and so takes links, but never reads them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString said =
        QStringLiteral("A ligação a \"127.0.0.1\", porta %1 ficou 2 s sem resposta").arg(silent.serverPort());
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "at the start" : "at a reopen mid-run");
        const QString name = QStringLiteral("silent");
        QElapsedTimer waited;
        try {
            if (start) {
                ConnectionParams p = *TestDb::server();
                p.host = QStringLiteral("127.0.0.1");
                p.port = silent.serverPort();
                p.database = databaseName();
                p.timeoutSeconds = 2;
                waited.start();
                Db::openAtStart(p, name);
            } else {
                const Db c = TestDb::open(databaseName(), name);
                // The server the link names now stands elsewhere; its session ends.
                QSqlDatabase d = c.database();
                d.setHostName(QStringLiteral("127.0.0.1"));
                d.setPort(silent.serverPort());
                d.setConnectOptions(d.connectOptions().replace(QStringLiteral("connect_timeout=10"),
                                                               QStringLiteral("connect_timeout=2")));
                const int pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
                EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
                waited.start();
                c.scalar(QStringLiteral("SELECT 1"));
            }
            ADD_FAILURE() << "a link that is never answered opened";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(said)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("firewall"))) << e.message().toStdString();
        }
        EXPECT_LT(waited.elapsed(), 8000);
        Db::remove(name);
    }
}

// Document numbers and server-wide numbers taken by several connections at once.
TEST_F(DbLayer, NumbersAreUniqueAndGapFreeAcrossConnections)
{
    constexpr int workers = 4, each = 25;
    // The count starts at 1 whichever test of the suite took a number before.
    db().exec(QStringLiteral("UPDATE numdoc SET tk = 0"));
    auto work = [](int w) {
        const QString name = QStringLiteral("worker%1").arg(w);
        std::vector<int> docs, idx;
        {
            Db c = TestDb::open(databaseName(), name);
            for (int i = 0; i < each; ++i) {
                Transaction t(c);
                docs.push_back(nextDocumentNumber(c, DocKind::Ticket));
                t.commit();
                idx.push_back(
                    c.scalar(QStringLiteral("INSERT INTO idxserver (sessao) VALUES (?) RETURNING idx"), {1000 + w})
                        .toInt());
                c.exec(QStringLiteral("DELETE FROM idxserver WHERE sessao = ?"), {1000 + w});
            }
            // a rolled-back sale gives its number back
            Transaction t(c);
            nextDocumentNumber(c, DocKind::Ticket);
        }
        Db::remove(name);
        return std::make_pair(docs, idx);
    };
    std::vector<std::future<std::pair<std::vector<int>, std::vector<int>>>> fs;
    for (int w = 0; w < workers; ++w)
        fs.push_back(std::async(std::launch::async, work, w));
    std::set<int> docs, idx;
    for (auto& f : fs) {
        auto [d, i] = f.get();
        docs.insert(d.begin(), d.end());
        idx.insert(i.begin(), i.end());
    }
    EXPECT_EQ(docs.size(), size_t(workers * each));
    EXPECT_EQ(*docs.begin(), 1);
    EXPECT_EQ(*docs.rbegin(), workers * each);
    EXPECT_EQ(idx.size(), size_t(workers * each));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM idxserver")).toInt(), 0);
    EXPECT_THROW(DocKind::fromSql(QStringLiteral("tk; DROP TABLE numdoc")), DbError);
}

// What the operator reads: a sentence of ours in Portuguese, the server's own text beneath, never SQL.
TEST_F(DbLayer, RefusedValuesAndTimeOutsGetAPortugueseSentence)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE v (s VARCHAR(5), n NUMERIC(5,2))"));
    struct Case
    {
        const char* what;
        QString sql;
        QVariantList params;
        DbError::Kind kind;
        const char* sentence;
    };
    const Case cases[] = {
        {"too long",
         QStringLiteral("INSERT INTO v (s) VALUES (?)"),
         {QStringLiteral("abcdefgh")},
         DbError::Kind::ValueRefused,
         "demasiado longo"},
        {"NUL character",
         QStringLiteral("INSERT INTO v (s) VALUES (?)"),
         {QString(QStringLiteral("a") + QChar(0))},
         DbError::Kind::ValueRefused,
         "carácter inválido"},
        {"out of range",
         QStringLiteral("INSERT INTO v (n) VALUES (?)"),
         {QStringLiteral("123456")},
         DbError::Kind::ValueRefused,
         "fora dos limites"},
        {"time-out", QStringLiteral("SELECT pg_sleep(2)"), {}, DbError::Kind::Timeout, "tempo de espera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Transaction t(d);
            d.exec(QStringLiteral("SET LOCAL statement_timeout = 200"));
            d.exec(c.sql, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            const QString first = e.message().section(u'\n', 0, 0);
            EXPECT_TRUE(first.contains(QString::fromUtf8(c.sentence))) << e.message().toStdString();
            EXPECT_FALSE(e.serverText().isEmpty());
            EXPECT_EQ(e.message(), first + u'\n' + e.serverText());
            EXPECT_FALSE(e.message().contains(QStringLiteral("INSERT")));
        }
    }
}

// The program's sessions carry their time-outs from the start, also after a reopen.
TEST_F(DbLayer, ConnectionsCarryLockIdleAndStatementTimeOuts)
{
    ConnectionParams p = *TestDb::server();
    p.database = databaseName();
    p.statementTimeoutSeconds = 100000000; // more than the server takes: bounded, the session still opens
    const Db c = Db::open(p, QStringLiteral("timeouts"));
    const auto settings = [&] {
        return c
            .scalar(QStringLiteral("SELECT concat_ws(' ', current_setting('lock_timeout'), current_setting('jit'), "
                                   "current_setting('idle_in_transaction_session_timeout'), "
                                   "current_setting('statement_timeout'), current_setting('TimeZone'))"))
            .toString();
    };
    const QString expected =
        QStringLiteral("10s off 2min 2147483s ") + QString::fromUtf8(QTimeZone::systemTimeZoneId());
    EXPECT_EQ(settings(), expected);
    EXPECT_TRUE(p.connectOptions().contains(QStringLiteral("keepalives=1")));
    // The server ended the session; the link opened again has them too.
    ASSERT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                            {c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt()})
                    .toBool()); // returns once the server process has ended
    EXPECT_EQ(settings(), expected);
    Db::remove(QStringLiteral("timeouts"));
}

// A till frozen while it holds numdoc: another till's sale fails within the lock time-out with a
// Portuguese message, and goes through once the lock is gone.
TEST_F(DbLayer, LockedNumberFailsWithinTheLockTimeOutThenSucceeds)
{
    Db holder = TestDb::open(databaseName(), QStringLiteral("holder"));
    ConnectionParams p = *TestDb::server();
    p.database = databaseName();
    p.lockTimeoutMs = 300;
    Db till = Db::open(p, QStringLiteral("till2"));
    const int before = till.scalar(QStringLiteral("SELECT tk FROM numdoc")).toInt();

    holder.begin();
    holder.exec(QStringLiteral("UPDATE numdoc SET tk = tk"));
    QElapsedTimer waited;
    waited.start();
    try {
        Transaction t(till);
        nextDocumentNumber(till, DocKind::Ticket);
        t.commit();
        ADD_FAILURE() << "took a number another till holds";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::LockTimeout);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Um registo necessário está ocupado por outro posto")));
    }
    EXPECT_LT(waited.elapsed(), 5000);
    holder.rollback();

    Transaction t(till);
    EXPECT_EQ(nextDocumentNumber(till, DocKind::Ticket), before + 1);
    t.commit();
    Db::remove(QStringLiteral("till2"));
    Db::remove(QStringLiteral("holder"));
}

// The server ended the session (restart, network, idle time-out): reads, writes, begin and commit recover
// on a new link or report the loss in Portuguese.
TEST_F(DbLayer, DroppedConnectionIsReopenedOrReportedAsLost)
{
    const QString name = QStringLiteral("dropped");
    Db c = TestDb::open(databaseName(), name);
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS drops (x INTEGER)"));
    const auto drop = [&] {
        const int pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // Returns once the server process has ended.
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
    };

    drop(); // a read is tried again on a new link
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT 41 + 1")).toInt(), 42);

    drop(); // a write is not repeated: it reports the loss once, the next one goes through
    try {
        c.exec(QStringLiteral("INSERT INTO drops VALUES (1)"));
        ADD_FAILURE() << "a write on a dead link succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Perdeu-se a ligação"))) << e.message().toStdString();
    }
    c.exec(QStringLiteral("INSERT INTO drops VALUES (2)"));

    drop(); // begin opens a new link
    {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO drops VALUES (3)"));
        t.commit();
    }

    // lost inside a transaction: the commit says so, the work is not there, the next one is
    try {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO drops VALUES (4)"));
        drop();
        t.commit();
        ADD_FAILURE() << "committed on a dead link";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        EXPECT_TRUE(e.message().contains(QStringLiteral("não foi gravada")) ||
                    e.message().contains(QStringLiteral("Confirme se ficou gravada")))
            << e.message().toStdString();
    }
    try {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO drops VALUES (5)"));
        drop();
        c.exec(QStringLiteral("INSERT INTO drops VALUES (6)"));
        ADD_FAILURE() << "a statement ran on a dead link inside a transaction";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        EXPECT_FALSE(e.message().trimmed().isEmpty());
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT string_agg(x::text, ',' ORDER BY x) FROM drops")).toString(),
              QStringLiteral("2,3"));
    c.exec(QStringLiteral("DROP TABLE drops"));
    Db::remove(name);
}

// A standby answers while the primary is down: a link that opens again mid-run lands on a server that takes no
// writes (here one set to read only, which the server and libpq tell in the same words). A write is said in
// Portuguese with what was recorded, the server's words beneath; asked for a server that takes writes, the link's
// opening says so.
TEST_F(DbLayer, AServerThatTakesNoWritesIsSaidWhenALinkOpensOnIt)
{
    QString database = TestDb::create();
    const QString name = QStringLiteral("standby");
    Db c = TestDb::open(database, name);
    c.exec(QStringLiteral("CREATE TABLE marca (x INTEGER)"));
    db().exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(db().quoteName(database)));
    const auto drop = [&] {
        const int pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
    };
    const auto write = [&] {
        return failureOf([&] {
            Transaction t(c);
            c.exec(QStringLiteral("INSERT INTO marca VALUES (1)"));
            t.commit();
        });
    };

    drop(); // the next transaction opens a new link, on a server that takes no writes
    std::optional<Notice> told = write();
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->text.startsWith(QStringLiteral(
        "O servidor de base de dados só aceita leituras e recusou a operação: é um servidor de reserva, enquanto o "
        "principal não responde, ou um servidor posto só para leitura. Nada foi gravado: repita a operação")))
        << told->text.toStdString();
    EXPECT_TRUE(told->text.endsWith(QStringLiteral("\ncannot execute INSERT in a read-only transaction")))
        << told->text.toStdString();

    qputenv("PGTARGETSESSIONATTRS", "read-write");
    drop();
    told = write();
    qunsetenv("PGTARGETSESSIONATTRS");
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->text.contains(QStringLiteral("não atende nenhum servidor de base de dados que aceite gravações")))
        << told->text.toStdString();
    EXPECT_TRUE(told->text.contains(QStringLiteral("failed: session is read-only"))) << told->text.toStdString();

    db().exec(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(db().quoteName(database)));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM marca")).toInt(), 0);
    Db::remove(name);
    TestDb::drop(database);
}

TEST(DbErrors, ClassifiedBySqlState)
{
    struct Case
    {
        const char* state;
        bool lost;
        DbError::Kind kind;
    };
    const Case cases[] = {
        {"55P03", false, DbError::Kind::LockTimeout},    {"57014", false, DbError::Kind::Timeout},
        {"22001", false, DbError::Kind::ValueRefused},   {"22P05", false, DbError::Kind::ValueRefused},
        {"08006", false, DbError::Kind::ConnectionLost}, {"57P01", false, DbError::Kind::ConnectionLost},
        {"25P03", false, DbError::Kind::ConnectionLost}, {"", true, DbError::Kind::ConnectionLost},
        {"40P01", false, DbError::Kind::Conflict},       {"42P01", false, DbError::Kind::Other},
    };
    for (const Case& c : cases) {
        const QSqlError e(QStringLiteral("QPSQL: Unable to create query"), QStringLiteral("server said so"),
                          QSqlError::StatementError, QString::fromLatin1(c.state));
        const DbError d = DbError::fromSql(e, c.lost);
        EXPECT_EQ(d.kind(), c.kind) << c.state;
        EXPECT_TRUE(d.message().endsWith(QStringLiteral("\nserver said so"))) << c.state;
        EXPECT_FALSE(d.message().startsWith(QStringLiteral("server said so"))) << c.state;
    }
}

// A server short of disk or memory is said plainly, its own words beneath. That nothing was recorded, and that the
// operation may be done again, is said only inside an operation that has recorded nothing yet: never after one of
// its commits, nor where no one knows.
TEST(DbErrors, AServerShortOfDiskOrMemoryIsSaidPlainlyWithWhatWasRecorded)
{
    struct Case
    {
        const char* state;
        bool lost;
        DbError::Kind kind;
        const char* sentence;
        bool undone; // the statement was refused and its work undone
    };
    const Case cases[] = {
        {"53100", false, DbError::Kind::ServerFull,
         "O disco do servidor de base de dados está cheio e o servidor recusou a operação.", true},
        {"53200", false, DbError::Kind::ServerFull, "O servidor de base de dados ficou sem memória", true},
        {"53000", false, DbError::Kind::ServerFull, "O servidor de base de dados não tem os recursos", true},
        {"53400", false, DbError::Kind::ServerFull, "O servidor de base de dados não tem os recursos", true},
        {"55P03", false, DbError::Kind::LockTimeout, "Um registo necessário está ocupado por outro posto", true},
        {"40P01", false, DbError::Kind::Conflict, "A operação entrou em conflito com outro posto", true},
        {"25006", false, DbError::Kind::ReadOnly, "O servidor de base de dados só aceita leituras", true},
        // A full disk under the write-ahead log stops the server: its last words come with the link's end, and every
        // other session hears that a server process died.
        {"53100", true, DbError::Kind::ConnectionLost,
         "O disco do servidor de base de dados está cheio: o servidor parou e a ligação perdeu-se.", false},
        {"57P02", true, DbError::Kind::ConnectionLost,
         "Perdeu-se a ligação ao servidor de base de dados: um processo do servidor parou de repente", false},
    };
    const QString words = QStringLiteral("could not extend file \"base/16384/2619\": No space left on device\n"
                                         "HINT:  Check free disk space.");
    enum class When { Outside, NothingYet, AfterACommit };
    for (const Case& c : cases) {
        for (When when : {When::Outside, When::NothingYet, When::AfterACommit}) {
            SCOPED_TRACE(std::string(c.state) + (c.lost ? " lost " : " ") + std::to_string(int(when)));
            const QSqlError e(QStringLiteral("QPSQL: Unable to create query"),
                              QStringLiteral("ERROR:  ") + words + QStringLiteral("(%1)").arg(c.state),
                              QSqlError::StatementError, QString::fromLatin1(c.state));
            std::optional<DbOperation> operation;
            if (when != When::Outside)
                operation.emplace();
            if (when == When::AfterACommit)
                DbOperation::recorded();
            const DbError d = DbError::fromSql(e, c.lost);
            EXPECT_EQ(d.kind(), c.kind);
            EXPECT_TRUE(d.message().startsWith(QString::fromUtf8(c.sentence))) << d.message().toStdString();
            EXPECT_TRUE(d.message().endsWith(u'\n' + words)) << d.message().toStdString();
            const bool told = when == When::NothingYet && c.undone;
            EXPECT_EQ(d.message().contains(QStringLiteral("Nada foi gravado")), told) << d.message().toStdString();
            EXPECT_EQ(d.message().contains(QStringLiteral("repita")) || d.message().contains(QStringLiteral("de novo")),
                      told && QByteArray(c.state) != "53000" && QByteArray(c.state) != "53400")
                << d.message().toStdString();
        }
    }
}

// The server's own refusal when its disk cannot take a write: the server process of one link writes under a file
// size limit (prlimit), so a table's file that grows past it gets a short write, which the server takes for a full
// disk (53100, "could not extend file"). The limit stands above a segment of the write-ahead log, so no other file
// reaches it and the server stays up for the other sessions.
TEST_F(DbLayer, AFullServerDiskIsSaidPlainlyWithWhatWasRecorded)
{
    const QString name = QStringLiteral("disco");
    Db c = TestDb::open(databaseName(), name);
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS enche (t TEXT)"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS marca (x INTEGER)"));
    const int pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    // As the server's own user: lowering a process's limit needs no privilege but its owner's.
    QStringList limit{QStringLiteral("--pid"), QString::number(pid),
                      QStringLiteral("--fsize=%1").arg(24 * 1024 * 1024 + 4096)};
    const QString owner = QFileInfo(QStringLiteral("/proc/%1").arg(pid)).owner();
    if (geteuid() == 0 && owner != QLatin1String("root"))
        limit = QStringList{QStringLiteral("-u"), owner, QStringLiteral("--"), QStringLiteral("prlimit")} + limit;
    ASSERT_EQ(QProcess::execute(geteuid() == 0 ? QStringLiteral("runuser") : QStringLiteral("prlimit"), limit), 0);

    const QString fill =
        QStringLiteral("INSERT INTO enche SELECT repeat(md5(g::text), 30) FROM generate_series(1, 30000) g");
    const auto refusal = [&](const std::function<void()>& work) {
        std::optional<DbError> refused;
        const std::optional<Notice> told = failureOf([&] {
            try {
                work();
            } catch (const DbError& e) {
                refused = e;
                throw;
            }
        });
        EXPECT_TRUE(told && refused && told->text == refused->message());
        return refused.value_or(DbError(QString()));
    };
    const auto marks = [&] {
        return db().scalar(QStringLiteral("SELECT string_agg(x::text, ',' ORDER BY x) FROM marca")).toString();
    };

    // Nothing of the operation recorded: a write in a transaction (through libpq) and one on its own (through the
    // driver).
    for (bool inTransaction : {true, false}) {
        const DbError e = refusal([&] {
            if (!inTransaction) {
                c.query(fill);
                return;
            }
            Transaction t(c);
            c.exec(QStringLiteral("INSERT INTO marca VALUES (1)"));
            c.exec(fill);
            t.commit();
        });
        EXPECT_EQ(e.kind(), DbError::Kind::ServerFull);
        EXPECT_EQ(e.sqlState(), QStringLiteral("53100"));
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi "
                           "gravado: liberte espaço nesse disco")))
            << e.message().toStdString();
        EXPECT_TRUE(e.serverText().startsWith(QStringLiteral("could not extend file \"base/")))
            << e.serverText().toStdString();
        EXPECT_EQ(marks(), QString());
    }

    // After a commit of the operation: the refusal does not say that nothing was recorded, nor to do it again.
    const DbError after = refusal([&] {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO marca VALUES (2)"));
        t.commit();
        c.exec(fill);
    });
    EXPECT_EQ(after.kind(), DbError::Kind::ServerFull);
    EXPECT_TRUE(after.message().startsWith(
        QStringLiteral("O disco do servidor de base de dados está cheio e o servidor recusou a operação. Liberte "
                       "espaço nesse disco")))
        << after.message().toStdString();
    EXPECT_FALSE(after.message().contains(QStringLiteral("Nada foi gravado")));
    EXPECT_FALSE(after.message().contains(QStringLiteral("repita")));
    EXPECT_EQ(marks(), QStringLiteral("2"));

    Db::remove(name); // its server process, and the limit, end with it
    db().exec(QStringLiteral("DROP TABLE enche"));
    db().exec(QStringLiteral("DROP TABLE marca"));
}

class DataModule : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_dm.cn = db();
    }
    Tdm m_dm;
};

TEST_F(DataModule, NextIdxServerIncreasesAndLeavesNoRows)
{
    run().SessionId = 7;
    const int a = m_dm.NextIdxServer();
    const int b = m_dm.NextIdxServer();
    EXPECT_GT(b, a);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM idxserver")).toInt(), 0);
}

TEST_F(DataModule, SessionRowLivesWhileTheRunDoes)
{
    const int till = m_dm.RegisterSession(0, QStringLiteral("caixa"), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT caixa FROM sessoes WHERE sessao = ?"), {till}).toInt(), 2);
    const int id = m_dm.RegisterSession(3, QStringLiteral("ana"));
    EXPECT_EQ(run().SessionId, id);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT caixa FROM sessoes WHERE sessao = ?"), {id}).isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    m_dm.ttpingTimer();
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    EXPECT_EQ(m_dm.ttping()->interval(), 60000);
    m_dm.DeleteSession();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM sessoes WHERE sessao = ?"), {id}).toInt(), 0);
}

// A killed run leaves its work rows behind and its workstation comes back under a new session number: a start
// clears the rows of every run that is over (its row gone, or silent for long with no connection), and never
// those of a live run: one still connected, whatever its keep-alive says, even after its link was dropped and
// opened again; nor one whose link has just dropped (a network blip, a server restart) and that has not spoken
// since, which has no connection at that instant.
TEST_F(DataModule, StartClearsTheWorkRowsOfRunsThatAreOver)
{
    clearTables({"sessoes", "consumo", "FAdestTemp", "ncpag"});
    // Seconds before the server's clock, as the runs write it; no keep-alive yet for a null.
    const auto session = [&](int entrada, const QVariant& saida) {
        return db()
            .scalar(QStringLiteral("INSERT INTO sessoes (entrada, saida) VALUES ((now() AT TIME ZONE 'UTC') - "
                                   "make_interval(secs => ?), (now() AT TIME ZONE 'UTC') - make_interval(secs => ?)) "
                                   "RETURNING sessao"),
                    {entrada, saida})
            .toInt();
    };
    const int longAgo = 24 * 3600;
    const int live = session(longAgo, longAgo);
    const int dropped = session(3600, 50); // kept alive 50 s ago
    const QVariant noTickYet(QMetaType(QMetaType::Int));
    const int starting = session(20, noTickYet);
    const int silent = session(7200, 60 * (Tdm::RunOverAfterMinutes + 1));
    const int killed = session(longAgo, longAgo);
    const int gone = killed + 100; // its row was deleted
    const auto connected = [&](int sessao) {
        return db()
            .scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "application_name = ?"),
                    {Tdm::SessionName(sessao)})
            .isValid();
    };
    const auto terminate = [&](int sessao) {
        // Only this test's database: tests running beside it name their runs alike.
        // Each call returns once that server process has ended.
        db().exec(QStringLiteral("SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity WHERE datname = "
                                 "current_database() AND application_name = ?"),
                  {Tdm::SessionName(sessao)});
        EXPECT_FALSE(connected(sessao));
    };
    const QString liveName = QStringLiteral("live-run");
    const QString droppedName = QStringLiteral("dropped-run");
    {
        const Db other = TestDb::open(databaseName(), liveName);
        other.setApplicationName(Tdm::SessionName(live));
        // The link drops; the next statement opens it again under the same name.
        terminate(live);
        EXPECT_EQ(other.scalar(QStringLiteral("SELECT current_setting('application_name')")).toString(),
                  Tdm::SessionName(live));
        // This one's server process ended and the till has not spoken since.
        const Db till = TestDb::open(databaseName(), droppedName);
        till.setApplicationName(Tdm::SessionName(dropped));
        terminate(dropped);
        const int mine = m_dm.RegisterSession(1, QStringLiteral("ana"));
        for (int s : {live, dropped, starting, silent, killed, gone, mine}) {
            db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo) VALUES (?, 1)"), {s});
            db().exec(QStringLiteral("INSERT INTO FAdestTemp (sessao, numero) VALUES (?, 1)"), {s});
            db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero) VALUES (?, 1)"), {s});
        }

        m_dm.ClearLeftWork();
        QStringList kept;
        for (int s : {live, dropped, starting, mine})
            kept << QString::number(s);
        for (const char* table : {"consumo", "FAdestTemp", "ncpag"})
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(sessao::text, ',' ORDER BY sessao) FROM %1")
                                      .arg(QLatin1String(table)))
                          .toString(),
                      kept.join(u','))
                << table;
    }
    Db::remove(liveName);
    Db::remove(droppedName);
}

// Whether a run is over is judged by the server's clock alone: a till whose clock or time zone is far behind or
// ahead (a PC left on winter time) writing its start and keep-alive, or a workstation starting with such a clock,
// keeps the rows of a till whose link has just dropped and clears those of one silent for longer than a run
// lives without a sign.
TEST_F(DataModule, WhetherARunIsOverHangsOnNoWorkstationsClock)
{
    const QString zone = db().scalar(QStringLiteral("SHOW TimeZone")).toString();
    struct ClockBack
    {
        QString zone;
        ~ClockBack()
        {
            Clock::set(std::nullopt);
            db().exec(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {zone});
        }
    } clockBack{zone};
    const qint64 off = 70 * 60;
    // A workstation set to another time zone reads the server's clock hours apart.
    const auto inZone = [&](const char* z) {
        db().exec(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {z ? QString::fromLatin1(z) : zone});
    };
    const struct
    {
        const char* name;
        qint64 till, starting; // seconds away from the server's clock
        const char *tillZone, *startingZone;
    } cases[] = {
        {"till behind", -off, 0, nullptr, nullptr},         {"till ahead", off, 0, nullptr, nullptr},
        {"start behind", 0, -off, nullptr, nullptr},        {"start ahead", 0, off, nullptr, nullptr},
        {"till's zone behind", 0, 0, "Etc/GMT+5", nullptr}, {"starting zone ahead", 0, 0, nullptr, "Etc/GMT-5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({"sessoes", "consumo"});
        Clock::set(QDateTime::currentDateTime().addSecs(c.till));
        inZone(c.tillZone);
        Tdm till;
        till.cn = db();
        const int dropped = till.RegisterSession(0, QStringLiteral("caixa 1"));
        till.ttpingTimer();
        const int dead = till.RegisterSession(0, QStringLiteral("caixa 2"));
        till.ttpingTimer();
        db().exec(QStringLiteral("UPDATE sessoes SET entrada = entrada - make_interval(mins => ?), "
                                 "saida = saida - make_interval(mins => ?) WHERE sessao = ?"),
                  {Tdm::RunOverAfterMinutes + 1, Tdm::RunOverAfterMinutes + 1, dead});
        // Neither carries a connection now.
        db().setApplicationName(QStringLiteral("tests"));
        for (int s : {dropped, dead})
            db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo) VALUES (?, 1)"), {s});

        Clock::set(QDateTime::currentDateTime().addSecs(c.starting));
        inZone(c.startingZone);
        m_dm.ClearLeftWork();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(sessao::text, ',') FROM consumo")).toInt(), dropped);
    }
}

// A server restart ends the run's server session between two ticks: the next tick opens the link again and
// keeps the run alive without a word to the operator.
TEST_F(DataModule, AKeepAliveThatReconnectsSaysNothing)
{
    ScriptedUi ui;
    const QString name = QStringLiteral("restarted-run");
    m_dm.cn = TestDb::open(databaseName(), name);
    const int id = m_dm.RegisterSession(1, QStringLiteral("ana"));
    const int pid = m_dm.cn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    db().exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    for (int i = 0;
         i < 250 && db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid(); ++i)
        QThread::msleep(20);

    m_dm.ttpingTimer();
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    EXPECT_NE(m_dm.cn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(), pid);
    m_dm.DeleteSession();
    Db::remove(name);
}

// The server ends the link inside an operation's transaction and the keep-alive ticks before the operation speaks again
// (its dialog or wait window open): no statement runs on a new link, whichever way it is sent, until the operation
// ends its transaction, nor on a link opened again by its name meanwhile. The tick fails as its own; the operation
// fails whole, told that nothing was recorded; after its rollback the next statement opens the link again.
TEST_F(DataModule, ALinkLostInsideATransactionOpensAgainOnlyOnceItsOwnerEndsIt)
{
    ScriptedUi ui;
    const QString name = QStringLiteral("lost-in-transaction");
    const Db c = TestDb::open(databaseName(), name);
    m_dm.cn = c;
    const int id = m_dm.RegisterSession(1, QStringLiteral("ana"));
    c.exec(QStringLiteral("CREATE TABLE marcas (x INTEGER)"));
    const struct
    {
        const char* path;
        std::function<void()> run;
    } paths[] = {
        {"the driver", [&] { c.query(QStringLiteral("INSERT INTO marcas VALUES (?)"), {2}); }},
        {"libpq", [&] { c.exec(QStringLiteral("INSERT INTO marcas VALUES (?)"), {3}); }},
        {"a read", [&] { c.scalar(QStringLiteral("SELECT count(*) FROM marcas")); }},
        {"a streaming read",
         [&] { c.forEachRow(QStringLiteral("SELECT x FROM marcas"), {}, [](const DbStreamRow&) {}); }},
        {"a held read", [&] { c.readHeld(QStringLiteral("SELECT x FROM marcas")); }},
        {"a COPY",
         [&] {
             CopyIn in(c, QStringLiteral("marcas"), {QStringLiteral("x")});
             in.row({4});
             in.finish();
         }},
        {"a transaction joined", [&] { c.transact([&] { c.exec(QStringLiteral("INSERT INTO marcas VALUES (5)")); }); }},
        {"BEGIN", [&] { c.begin(); }},
    };
    const auto eachPathIsRefused = [&] {
        for (const auto& p : paths) {
            SCOPED_TRACE(p.path);
            try {
                p.run();
                ADD_FAILURE() << "ran outside the transaction";
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
                EXPECT_TRUE(e.message().endsWith(QStringLiteral("Nada foi gravado."))) << e.message().toStdString();
            }
        }
    };
    const std::optional<Notice> told = failureOf([&] {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO marcas VALUES (1)"));
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                                {c.scalar(QStringLiteral("SELECT pg_backend_pid()"))})
                        .toBool()); // returns once the server process has ended
        m_dm.ttpingTimer();
        eachPathIsRefused();
        TestDb::open(databaseName(), name); // a link of that name opened again meanwhile
        eachPathIsRefused();
        t.commit();
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text, QStringLiteral("Perdeu-se a ligação ao servidor de base de dados antes de a operação ser "
                                         "gravada. Nada foi gravado."));
    ASSERT_EQ(ui.shown().size(), 1) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.texts().first().startsWith(QStringLiteral("Este posto não conseguiu dar sinal de vida")));
    EXPECT_TRUE(ui.texts().first().endsWith(QStringLiteral("\nPerdeu-se a ligação ao servidor de base de dados.")))
        << ui.texts().first().toStdString();
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());

    // Ended, it lets the link open again for the next statement.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM marcas")).toInt(), 0);
    m_dm.ttpingTimer();
    EXPECT_EQ(ui.shown().size(), 1);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    c.exec(QStringLiteral("DROP TABLE marcas"));
    m_dm.DeleteSession();
    Db::remove(name);
}

// The keep-alive ticks while rows go through its link as they come (a streamed read, a COPY such as a backup's or an
// import's): a statement would stop them, or wait for ever behind them. The tick lets them go on and says nothing; the
// next one writes the sign of life.
TEST_F(DataModule, AKeepAliveLetsRowsOnTheirWayThroughItsLinkGoOn)
{
    ScriptedUi ui;
    const int id = m_dm.RegisterSession(1, QStringLiteral("ana"));
    const Db c = db();
    c.exec(QStringLiteral("CREATE TEMP TABLE passagem (x INTEGER)"));
    c.exec(QStringLiteral("INSERT INTO passagem VALUES (1)"));
    int read = 0;
    c.forEachRow(QStringLiteral("SELECT x FROM passagem"), {}, [&](const DbStreamRow&) {
        ++read;
        m_dm.ttpingTimer();
    });
    EXPECT_EQ(read, 1);
    {
        CopyIn in(c, QStringLiteral("passagem"), {QStringLiteral("x")});
        in.row({2});
        m_dm.ttpingTimer();
        in.row({3});
        in.finish();
    }
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT string_agg(x::text, ',' ORDER BY x) FROM passagem")).toString(),
              QStringLiteral("1,2,3"));
    const auto signOfLife = [&] {
        return db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id});
    };
    EXPECT_TRUE(signOfLife().isNull());
    m_dm.ttpingTimer();
    EXPECT_FALSE(signOfLife().isNull());
    m_dm.DeleteSession();
}

// The keep-alive's timer also fires inside the box it shows: one failing server gives one box at a time.
// The server refuses the keep-alive's sign of life inside an operation's transaction (its disk full as the run's row is
// written, a cash closing's wait window open): the tick fails as its own, and the operation, whose transaction the
// refusal ended, fails whole, told that nothing was recorded.
TEST_F(DataModule, ATickRefusedInsideAnOperationLeavesItToldThatNothingWasRecorded)
{
    ScriptedUi ui;
    const QString name = QStringLiteral("refused-tick");
    const Db c = TestDb::open(databaseName(), name);
    m_dm.cn = c;
    m_dm.RegisterSession(1, QStringLiteral("ana"));
    c.exec(QStringLiteral("CREATE TABLE marcas (x INTEGER)"));
    db().exec(QStringLiteral("CREATE FUNCTION disco_cheio() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION USING "
                             "ERRCODE = '53100', MESSAGE = 'could not extend file'; END $$ LANGUAGE plpgsql"));
    db().exec(QStringLiteral(
        "CREATE TRIGGER disco_cheio BEFORE UPDATE ON sessoes FOR EACH ROW EXECUTE FUNCTION disco_cheio()"));
    const std::optional<Notice> told = failureOf([&] {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO marcas VALUES (1)"));
        m_dm.ttpingTimer();
        c.exec(QStringLiteral("INSERT INTO marcas VALUES (2)"));
        t.commit();
    });
    db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON sessoes"));
    db().exec(QStringLiteral("DROP FUNCTION disco_cheio()"));
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->text.startsWith(QStringLiteral("A operação foi anulada pelo servidor depois de um passo anterior "
                                                     "ter falhado. Nada foi gravado: tente de novo.")))
        << told->text.toStdString();
    ASSERT_EQ(ui.shown().size(), 1) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.texts().first().startsWith(QStringLiteral("Este posto não conseguiu dar sinal de vida")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM marcas")).toInt(), 0);
    c.exec(QStringLiteral("DROP TABLE marcas"));
    m_dm.DeleteSession();
    Db::remove(name);
}

TEST_F(DataModule, KeepAliveShowsOneBoxAtATime)
{
    ScriptedUi ui;
    m_dm.cn = Db(QStringLiteral("no-such-connection"));
    int nested = 0;
    Ui::Handler inner = Ui::setHandler([&](const Ui::Message& m) {
        if (nested++ < 3)
            m_dm.ttpingTimer(); // the next minutes' ticks while the box is up
        return inner(m);
    });
    m_dm.ttpingTimer();
    EXPECT_EQ(ui.shown().size(), 1);
    m_dm.ttpingTimer(); // once it is closed, the next failure is shown again
    EXPECT_EQ(ui.shown().size(), 2);
    Ui::setHandler(inner);
}

TEST_F(DataModule, UpgradeAddsThePromotionColumnsOnce)
{
    Db d = db();
    EXPECT_FALSE(d.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    // a user without the right to alter the table gets false
    d.exec(QStringLiteral("DROP ROLE IF EXISTS tavix_ro"));
    d.exec(QStringLiteral("CREATE ROLE tavix_ro"));
    d.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO tavix_ro"));
    d.exec(QStringLiteral("SET ROLE tavix_ro"));
    EXPECT_FALSE(m_dm.UpgradeProductSchema());
    d.exec(QStringLiteral("RESET ROLE"));
    d.exec(QStringLiteral("DROP OWNED BY tavix_ro"));
    d.exec(QStringLiteral("DROP ROLE tavix_ro"));

    EXPECT_TRUE(m_dm.UpgradeProductSchema());
    for (const char* c : {"promocao", "inicioprom", "fimprom", "percentprom"})
        EXPECT_TRUE(d.tableHasColumn(QStringLiteral("produtos"), QString::fromLatin1(c))) << c;
    EXPECT_TRUE(m_dm.UpgradeProductSchema()); // already there: unchanged, true
}

// A database from before purchase and sale lines recorded the stock they moved, stock moved outside documents was
// kept, sales recorded the credit notes they issued, receipts what they changed on their invoices and credit notes
// and account payments what they changed on their tickets, a credit note's line on a till or parked the sale it
// follows and the customer it was keyed for, a till's listed credit notes the document they pay, the shop kept its
// time zone, a till's run named its station and its computer, and an owed note the run that recorded its sale, gets the
// columns and the tables.
TEST_F(DataModule, UpgradeAddsWhatRecordsTheStockMoved)
{
    Db d = db();
    const struct
    {
        const char* drop;
        const char* table;
        const char* column;
    } cases[] = {
        {"ALTER TABLE CFExt DROP COLUMN IF EXISTS qtdstock", "CFExt", "qtdstock"},
        {"ALTER TABLE vendas DROP COLUMN IF EXISTS qtdstock", "vendas", "qtdstock"},
        {"ALTER TABLE vendas DROP COLUMN IF EXISTS qtdstockct, DROP COLUMN IF EXISTS qtdstockjr, "
         "DROP COLUMN IF EXISTS edicao",
         "vendas", "qtdstockjr"},
        {"DROP TABLE IF EXISTS ncemitida", "ncemitida", "anulada"},
        {"DROP TABLE IF EXISTS movstock", "movstock", "qtd"},
        {"ALTER TABLE compensacoes DROP COLUMN IF EXISTS fapagamento, DROP COLUMN IF EXISTS fatipo, "
         "DROP COLUMN IF EXISTS fadatapag",
         "compensacoes", "fadatapag"},
        {"ALTER TABLE ncpagdoc DROP COLUMN IF EXISTS datahora", "ncpagdoc", "datahora"},
        {"DROP TABLE IF EXISTS pagtickets", "pagtickets", "tktipo"},
        {"ALTER TABLE consumo DROP COLUMN IF EXISTS origemdoc, DROP COLUMN IF EXISTS origemnum", "consumo",
         "origemnum"},
        {"ALTER TABLE suspext DROP COLUMN IF EXISTS origemdoc, DROP COLUMN IF EXISTS origemnum", "suspext",
         "origemnum"},
        {"ALTER TABLE consumo DROP COLUMN IF EXISTS origemcli, DROP COLUMN IF EXISTS origemnome", "consumo",
         "origemnome"},
        {"ALTER TABLE suspext DROP COLUMN IF EXISTS origemcli, DROP COLUMN IF EXISTS origemnome", "suspext",
         "origemnome"},
        {"ALTER TABLE ncpag DROP COLUMN IF EXISTS doc", "ncpag", "doc"},
        {"ALTER TABLE configuracao DROP COLUMN IF EXISTS fusohorario", "configuracao", "fusohorario"},
        {"ALTER TABLE sessoes DROP COLUMN IF EXISTS caixa", "sessoes", "caixa"},
        {"ALTER TABLE sessoes DROP COLUMN IF EXISTS maquina", "sessoes", "maquina"},
        {"ALTER TABLE ncdevida DROP COLUMN IF EXISTS sessaovenda", "ncdevida", "sessaovenda"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        d.exec(QString::fromLatin1(c.drop));
        EXPECT_TRUE(m_dm.UpgradeProductSchema());
        EXPECT_TRUE(d.tableHasColumn(QLatin1String(c.table), QLatin1String(c.column)));
        EXPECT_TRUE(m_dm.UpgradeProductSchema());
    }
}

} // namespace
