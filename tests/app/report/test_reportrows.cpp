#include "tests/app/report/reporttest.h"

#include "tests/support/testdb.h"

#include "app/controls/reportprint.h"
#include "app/db.h"
#include "app/report/reportcursor.h"
#include "app/report/reportformat.h"
#include "app/report/reportoutput.h"
#include "app/report/reporttextblocks.h"

#include <QDateTime>
#include <QFile>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

class ReportRowsDb : public DbTest
{
};

// Page numbers, numbers grouped on `grupo` with a footer that shows the group's last row, then its sum of `valor`.
void groupedNumbers(Report& r)
{
    r.pageHeader().setHeight(6).addText(150, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    ReportBand& g = r.addGroup(QStringLiteral("grupo"));
    g.setHeight(6).addField(0, 0, 20, 5, QStringLiteral("grupo"));
    g.groupFooter().setHeight(6).addField(0, 0, 20, 5, QStringLiteral("numero"));
    g.groupFooter().addText(40, 0, 30, 5).setSum(QStringLiteral("valor")).setMask(QStringLiteral(",#0.00"));
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("numero"));
}

TEST_F(ReportRowsDb, QueryRowsKeepMoneyExactAndNameRepeatedColumns)
{
    TAVIX_REQUIRE_DB();
    const ReportRows rows = ReportRows::fromQuery(
        db(),
        QStringLiteral("SELECT n AS numero, n * 1.1 AS total, 100.10::numeric(19,4) AS total, 'Café' AS descricao, "
                       "DATE '2024-03-05' AS data FROM generate_series(1, ?) AS n ORDER BY n"),
        {3});
    EXPECT_EQ(rows.columns(), (QStringList{QStringLiteral("numero"), QStringLiteral("total"), QStringLiteral("total_1"),
                                           QStringLiteral("descricao"), QStringLiteral("data")}));
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(2, QStringLiteral("TOTAL")).value<Money>(), *Money::parse(u"3.3"));
    EXPECT_EQ(rows.value(0, QStringLiteral("total_1")).value<Money>(), *Money::parse(u"100.1"));

    Report r;
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("numero"));
    r.detail().addField(20, 0, 30, 5, QStringLiteral("total")).setMask(QStringLiteral("#0.00 €"));
    r.detail().addField(50, 0, 30, 5, QStringLiteral("descricao"));
    r.detail().addField(80, 0, 30, 5, QStringLiteral("data"));
    r.summary()
        .setHeight(5)
        .addText(20, 0, 30, 5)
        .setSum(QStringLiteral("total_1"))
        .setMask(QStringLiteral(",#0.00 €"));
    r.summary().addText(80, 0, 30, 5).setCount().setMask(QStringLiteral("#0 Produto(s)"));
    r.setRows(rows);
    EXPECT_EQ(r.prepare().pageTexts(0),
              (QStringList{QStringLiteral("1"), QStringLiteral("1,10 €"), QStringLiteral("Café"),
                           QStringLiteral("05/03/2024"), QStringLiteral("2"), QStringLiteral("2,20 €"),
                           QStringLiteral("Café"), QStringLiteral("05/03/2024"), QStringLiteral("3"),
                           QStringLiteral("3,30 €"), QStringLiteral("Café"), QStringLiteral("05/03/2024"),
                           QStringLiteral("300,30 €"), QStringLiteral("3 Produto(s)")}));
}

// A report on a query reads the rows as it prints them: groups close on the row before the break, each
// copy reads the query again, and the PDF written page by page as laid out holds the same pages.
TEST_F(ReportRowsDb, QueryReadAsItPrintsGivesThePagesOfTheCopiedRows)
{
    TAVIX_REQUIRE_DB();
    const QString sql = QStringLiteral("SELECT n / 40 AS grupo, n AS numero, n * 0.5 AS valor "
                                       "FROM generate_series(1, ?) AS n ORDER BY n");
    const auto make = [](Report& r) {
        groupedNumbers(r);
        r.detail().addField(40, 0, 30, 5, QStringLiteral("VALOR")).setMask(QStringLiteral(",#0.00"));
        r.summary()
            .setHeight(6)
            .addText(40, 0, 30, 5)
            .setSum(QStringLiteral("valor"))
            .setMask(QStringLiteral(",#0.00"));
        r.setCopies(2);
    };
    Report copied, streamed;
    make(copied);
    make(streamed);
    copied.setRows(ReportRows::fromQuery(db(), sql, {130}));
    streamed.setQuery(db(), sql, {130});
    const ReportDocument a = copied.prepare(), b = streamed.prepare();
    ASSERT_GT(a.pageCount(), 4);
    ASSERT_EQ(b.pageCount(), a.pageCount());
    EXPECT_EQ(b.allText(), a.allText());
    EXPECT_TRUE(b.allText().contains(QStringLiteral("39\n19,50")));
    EXPECT_EQ(b.table.rows.size(), 130u);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(streamed.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), a.pageCount());
    EXPECT_EQ(foldedLines(pages.last()).last(), QStringLiteral("4.257,50"));

    // No rows: nothing prints, and the query is not read twice to find out.
    streamed.setQuery(db(), sql, {0});
    EXPECT_TRUE(streamed.prepare().isEmpty());
    EXPECT_FALSE(hasRows(ReportQuery{db().connectionName(), sql, {0}}));
    EXPECT_TRUE(hasRows(ReportQuery{db().connectionName(), sql, {1}}));
}

// A whole layout reads its query in batches through a cursor: every row whatever the batches' edges, inside the
// caller's transaction when there is one (its own rows seen, the transaction left open) and in one of its own
// otherwise, with no cursor left behind either way.
TEST_F(ReportRowsDb, AWholeLayoutReadsEveryRowInBatchesInsideOrOutsideATransaction)
{
    TAVIX_REQUIRE_DB();
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE lote (n INT, dia DATE)"));
    // Dated, as the listings are: its cursor's query is planned for its dates.
    const QString sql = QStringLiteral("SELECT n AS numero FROM lote WHERE dia >= ? UNION ALL "
                                       "SELECT g FROM generate_series(1, ?) AS g ORDER BY 1");
    const auto cursors = [&] { return d.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(); };
    for (const int rows : {999, 1000, 1001, 2000}) {
        for (const bool inside : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 rows, %2").arg(rows).arg(inside ? "inside" : "outside").toStdString());
            std::optional<Transaction> t;
            if (inside) {
                t.emplace(d);
                d.exec(QStringLiteral("INSERT INTO lote VALUES (0, '2026-01-01')"));
            }
            Report r;
            r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("numero"));
            r.setQuery(d, sql, {QDate(2025, 1, 1), rows});
            const ReportDocument doc = r.prepare();
            ASSERT_EQ(doc.table.rows.size(), size_t(rows + (inside ? 1 : 0)));
            EXPECT_EQ(doc.table.rows.back()[0].text, QString::number(rows));
            EXPECT_EQ(d.inTransaction(), inside);
            EXPECT_EQ(cursors(), 0);
        }
    }
}

// A whole layout's read stopped by its own row (a page that cannot be written) or by the server (a row it cannot
// compute, met in a later batch) leaves no cursor behind: its own transaction is rolled back, and inside the
// caller's the next read of the same listing still works.
TEST_F(ReportRowsDb, AWholeLayoutReadStoppedHalfWayLeavesNoCursorBehind)
{
    TAVIX_REQUIRE_DB();
    Db d = db();
    const ReportQuery failing{
        d.connectionName(), QStringLiteral("SELECT 1 / (1500 - g) AS n FROM generate_series(1, ?) AS g"), {2000}};
    const ReportQuery fine{d.connectionName(), QStringLiteral("SELECT g AS n FROM generate_series(1, ?) AS g"), {2000}};
    const auto cursors = [&] { return d.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(); };
    const auto readAll = [](const ReportQuery& q, int stopAt) {
        int n = 0;
        ReportCursor::readAll(q, [&](const DbStreamRow&) {
            if (++n == stopAt)
                throw std::runtime_error("página por escrever");
        });
        return n;
    };
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside" : "outside");
        {
            std::optional<Transaction> t;
            if (inside)
                t.emplace(d);
            EXPECT_THROW(readAll(fine, 10), std::runtime_error);
            EXPECT_EQ(d.inTransaction(), inside);
            EXPECT_EQ(cursors(), 0);
            EXPECT_EQ(readAll(fine, -1), 2000);
        }
        std::optional<Transaction> t;
        if (inside)
            t.emplace(d);
        EXPECT_THROW(readAll(failing, -1), DbError);
        EXPECT_EQ(d.inTransaction(), inside);
        t.reset(); // the server's error ends the caller's transaction: its owner rolls it back
        EXPECT_FALSE(d.inTransaction());
        EXPECT_EQ(cursors(), 0);
        EXPECT_EQ(readAll(fine, -1), 2000);
    }
}

// A whole layout whose query fails half-way leaves no row current: the rows it read through are gone, and code that
// asks the report for a field afterwards finds none rather than what lay there. Laid out again, it fails alike.
TEST_F(ReportRowsDb, AWholeLayoutThatFailsHalfWayLeavesNoRowCurrent)
{
    TAVIX_REQUIRE_DB();
    Report r;
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
    r.setQuery(db(),
               QStringLiteral("SELECT 1 / (3000 - g) AS n, repeat('x', 200) AS texto FROM generate_series(1, ?) AS g"),
               {5000});
    // The first batch of rows is laid out; the next fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(r.prepare(), DbError);
        EXPECT_FALSE(r.field(QStringLiteral("n")).isValid());
        EXPECT_FALSE(r.field(QStringLiteral("texto")).isValid());
    }
}

// A copy begins with no row current, in the preview as in a whole layout: going back to an earlier copy's page, the
// rows being read for the later one are not the report's row while the earlier copy begins.
TEST_F(ReportRowsDb, ACopyBeginsWithNoRowCurrentWhereverThePreviewGoes)
{
    TAVIX_REQUIRE_DB();
    Report r;
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
    QList<bool> rowAtCopy;
    r.setCopies(2, [&r, &rowAtCopy](int) { rowAtCopy << r.field(QStringLiteral("n")).isValid(); });
    r.setQuery(db(), QStringLiteral("SELECT g AS n FROM generate_series(1, ?) AS g"), {600});
    std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
    pages->complete();
    const int last = pages->laidOut() - 1;
    ASSERT_GT(last, 20);
    ASSERT_NE(pages->page(last - 1), nullptr);
    ASSERT_NE(pages->page(0), nullptr);
    ASSERT_GE(rowAtCopy.size(), 3);
    EXPECT_FALSE(rowAtCopy.contains(true)) << rowAtCopy.size();
}

// The preview's pages, laid out as asked: the same pages as the whole layout, page by page, over batches of the
// query (groups and sums running across them), with the link free between pages and the cursor gone with them.
TEST_F(ReportRowsDb, PagesAsAskedAreTheWholeLayoutsPagesAndLeaveTheLinkFree)
{
    TAVIX_REQUIRE_DB();
    const QString sql = QStringLiteral("SELECT n / 7 AS grupo, n AS numero, n * 0.5 AS valor "
                                       "FROM generate_series(1, ?) AS n ORDER BY n");
    const auto make = [](Report& r, int copies) {
        groupedNumbers(r);
        r.pageFooter()
            .setHeight(6)
            .addText(40, 0, 30, 5)
            .setSum(QStringLiteral("valor"))
            .setMask(QStringLiteral(",#0.00"));
        r.setCopies(copies);
    };
    const auto texts = [](ReportPages& pages) {
        QStringList all;
        for (int i = 0; const ReportPage* page = pages.page(i); ++i) {
            ReportDocument one;
            one.pages.push_back(*page);
            all << one.allText();
        }
        return all.join(u'\n');
    };
    const auto cursors = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(); };

    for (const int rows : {1234, 0}) {
        for (const int copies : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("%1 rows, %2 copies").arg(rows).arg(copies).toStdString());
            Report whole, asked;
            make(whole, copies);
            make(asked, copies);
            whole.setQuery(db(), sql, {rows});
            asked.setQuery(db(), sql, {rows});
            const ReportDocument expected = whole.prepare();
            std::unique_ptr<ReportPages> pages = asked.pagesAsAsked();
            if (rows == 0) {
                EXPECT_EQ(pages->page(0), nullptr);
                EXPECT_TRUE(pages->isComplete());
                continue;
            }
            ASSERT_NE(pages->page(0), nullptr);
            // The first page is there before the rest, and the link answers other statements meanwhile.
            EXPECT_FALSE(pages->isComplete());
            EXPECT_LT(pages->laidOut(), expected.pageCount() / 4);
            EXPECT_EQ(cursors(), 1);
            EXPECT_EQ(texts(*pages), expected.allText());
            EXPECT_EQ(pages->laidOut(), expected.pageCount());
            EXPECT_TRUE(pages->isComplete());
            // Kept to lay pages out again from the rows as they were read, and closed with the pages.
            EXPECT_EQ(cursors(), 1);
            pages.reset();
            EXPECT_EQ(cursors(), 0);
        }
    }

    // Closed before its last page: the cursor goes with the pages.
    Report r;
    make(r, 1);
    r.setQuery(db(), sql, {5000});
    std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
    ASSERT_NE(pages->page(2), nullptr);
    EXPECT_EQ(cursors(), 1);
    pages.reset();
    EXPECT_EQ(cursors(), 0);
}

// A column's value printed straight from the server's text (the value not read) shows what the value read shows,
// through any mask; what cannot be shown so is left to the value: NULL, an int past nine digits, text through a mask,
// years before 1000, a moment of a day the clocks change (2024-03-31 in the Azores) or of more than three decimals.
TEST_F(ReportRowsDb, AColumnShownStraightFromItsTextShowsWhatItsValueShows)
{
    TAVIX_REQUIRE_DB();
    // Each row: the values, then which columns show straight ("i", "s", "m", "d", "t").
    // The tests' zone changes its clocks that day (the Azores on 2024-03-31); another zone may not.
    const bool clocksChange = QDateTime(QDate(2024, 3, 30), QTime(12, 0)).offsetFromUtc() !=
                              QDateTime(QDate(2024, 4, 1), QTime(12, 0)).offsetFromUtc();
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("0, 'Olá', 0, '2024-01-01', '2024-01-01 08:05:09'"), QStringLiteral("ismdt")},
        {QStringLiteral("-7, '', -0.0001, '2024-12-31', '2024-01-01 00:00:00'"), QStringLiteral("ismdt")},
        {QStringLiteral("123456789, 'a\nb', 1234567.891, '1000-01-01', '2024-01-01 00:00:00.5'"),
         QStringLiteral("ismdt")},
        {QStringLiteral("2147483647, ' x ', 92233720368.5477, '0999-05-05', '2024-07-01 23:59:59.999'"),
         QStringLiteral("smt")},
        {QStringLiteral("-2147483648, NULL, NULL, NULL, '2024-03-31 12:00:00'"),
         clocksChange ? QString() : QStringLiteral("t")},
        {QStringLiteral("NULL, 'y', 3, '2024-02-29', '2024-10-28 01:30:00.123456'"), QStringLiteral("smd")},
        {QStringLiteral("10, 'z', 3, '2024-02-29', '0999-01-01 10:00:00'"), QStringLiteral("ismd")},
        {QStringLiteral("10, U&'\\FEFFz\\00E7', 3, '2024-02-29', '2024-10-28 00:00:00.000'"), QStringLiteral("ismdt")},
    };
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE straight (k INT, i INT, s VARCHAR(9), m NUMERIC(19,4), d DATE, "
                          "t TIMESTAMP)"));
    for (int k = 0; k < rows.size(); ++k)
        d.exec(QStringLiteral("INSERT INTO straight VALUES (%1, %2)").arg(k).arg(rows[k].first));
    const DbHeldRows held = d.readHeld(QStringLiteral("SELECT i, s, m, d, t FROM straight ORDER BY k"));
    ASSERT_EQ(held.count(), rows.size());
    const ReportRecordReader reader(held.row(0));
    const QStringList masks = {QString(), ReportFormat::currencyMask(), QStringLiteral("#0 Produto(s)")};
    for (int k = 0; k < held.count(); ++k) {
        const DbStreamRow row = held.row(k);
        for (int c = 0; c < row.count(); ++c) {
            QVariant value;
            reader.read(row, c, value);
            const std::string_view text = row.text(c);
            for (const QString& mask : masks) {
                SCOPED_TRACE(testing::Message() << "row " << k << ", column " << row.name(c).toStdString() << ", mask "
                                                << mask.toStdString());
                QString shown = QStringLiteral("antes");
                const bool straight = text.data() && reader.shown(row, c, text, mask, shown);
                // Text through a mask may be a number: read first.
                EXPECT_EQ(straight, rows[k].second.contains(row.name(c)) && (c != 1 || mask.isEmpty()));
                EXPECT_EQ(shown, straight ? ReportFormat::masked(value, mask) : QStringLiteral("antes"));
            }
        }
    }
}

// A row's text is compared with the one kept eight bytes at a time, then byte by byte: a difference anywhere, in a
// text of any length, tells them apart.
TEST(ReportRowsTest, SameBytesFindsADifferenceAnywhere)
{
    for (size_t n = 0; n <= 20; ++n) {
        const std::string a(n, 'x');
        EXPECT_TRUE(sameBytes(a, std::string(n, 'x'))) << n;
        EXPECT_FALSE(sameBytes(a, std::string(n + 1, 'x'))) << n;
        for (size_t i = 0; i < n; ++i) {
            std::string b = a;
            b[i] = 'y';
            EXPECT_FALSE(sameBytes(a, b)) << n << " at " << i;
        }
    }
}

// Texts written into shared blocks are strings of their own: whole after the blocks' writer is gone, each ending in
// a NUL, one longer than a block, and one changed without its neighbours.
TEST(ReportTextBlocksTest, TextsWrittenIntoSharedBlocksAreStringsOfTheirOwn)
{
    QStringList texts, expected;
    {
        ReportTextBlocks blocks;
        for (int i = 0; i < 3000; ++i) {
            const QString want = i == 1500 ? QString(3000, u'x') : QStringLiteral("texto %1").arg(i * 7919);
            char16_t* to = blocks.room(want.size() + 5);
            std::copy_n(reinterpret_cast<const char16_t*>(want.utf16()), want.size(), to);
            texts.append(blocks.take(want.size()));
            expected.append(want);
        }
    }
    ASSERT_EQ(texts, expected);
    for (const QString& t : texts)
        EXPECT_EQ(t.utf16()[t.size()], 0);
    texts[10] += QStringLiteral(" e mais");
    texts[20].prepend(u'>');
    texts[11][0] = u'T';
    expected[10] += QStringLiteral(" e mais");
    expected[20].prepend(u'>');
    expected[11][0] = u'T';
    EXPECT_EQ(texts, expected);
    // The last of its block: changed in place, nothing else there to spoil.
    QString last = texts[2999];
    texts.clear();
    last += QStringLiteral(" no fim");
    EXPECT_EQ(last, expected[2999] + QStringLiteral(" no fim"));
}

// A listing prints the columns it only shows straight from their text, and reads the values code asks for (a
// band's callback, an expression), groups by or sums, in the row they belong to: a footer's on the row before, across
// the cursor's batches. Printed, previewed from the last page back and laid out whole, it is the listing of the same
// rows held as values.
TEST_F(ReportRowsDb, AListingReadsAsValuesOnlyWhatItIsAskedForTheSamePages)
{
    TAVIX_REQUIRE_DB();
    const QString sql = QStringLiteral(
        "SELECT CASE WHEN n % 2 = 0 THEN (n / 500)::NUMERIC(6, 1) ELSE (n / 500)::NUMERIC(6, 2) END AS lote, "
        "n / 13 AS grupo, n AS numero, 'Doc ' || n AS texto, n * 0.25 AS valor, "
        "DATE '2024-01-01' + n / 5 AS dia, TIMESTAMP '2024-01-01 08:00:00' + n * INTERVAL '7 minutes' AS hora "
        "FROM generate_series(1, ?) AS n ORDER BY n");
    const auto make = [](Report& r) {
        Report* rp = &r;
        // Written two ways, one value: a key that changes only every 500 rows.
        ReportBand& lot = r.addGroup(QStringLiteral("lote"));
        lot.setHeight(6).addField(0, 0, 20, 5, QStringLiteral("lote")).setMask(QStringLiteral("Lote #0"));
        lot.groupFooter().setHeight(6).addText(70, 0, 30, 5).setSum(QStringLiteral("valor"));
        ReportBand& g = r.addGroup(QStringLiteral("grupo"));
        g.setHeight(6).addField(0, 0, 20, 5, QStringLiteral("grupo"));
        g.groupFooter().setHeight(6).addField(0, 0, 20, 5, QStringLiteral("numero"));
        g.groupFooter().addField(25, 0, 40, 5, QStringLiteral("hora"));
        g.groupFooter().addText(70, 0, 30, 5).setSum(QStringLiteral("valor")).setMask(ReportFormat::currencyMask());
        ReportBand& detail = r.detail().setHeight(5);
        detail.addField(0, 0, 20, 5, QStringLiteral("numero"));
        detail.addField(20, 0, 30, 5, QStringLiteral("texto"));
        detail.addField(50, 0, 30, 5, QStringLiteral("dia"));
        detail.addField(80, 0, 40, 5, QStringLiteral("hora"));
        ReportText& twice = detail.addText(120, 0, 20, 5);
        twice.setExpression([rp] { return QVariant(rp->field(QStringLiteral("numero")).toInt() * 2); });
        ReportText& marked = detail.addText(140, 0, 30, 5, QStringLiteral("-"));
        detail.setBeforePrint([rp, &marked] {
            marked.setText(rp->field(QStringLiteral("texto")).toString().endsWith(u'7') ? QStringLiteral("sete")
                                                                                        : QStringLiteral("-"));
            return true;
        });
    };
    const auto texts = [](ReportPages& pages, bool backwards) {
        pages.complete();
        QStringList all(pages.laidOut());
        for (int n = 0; n < all.size(); ++n) {
            const int i = backwards ? int(all.size()) - 1 - n : n;
            all[i] = ReportDocument::pageTexts(*pages.page(i)).join(u'\n');
        }
        return all.join(u'\f');
    };
    Report held, asked, printed;
    for (Report* r : {&held, &asked, &printed})
        make(*r);
    held.setRows(ReportRows::fromQuery(db(), sql, {2600}));
    asked.setQuery(db(), sql, {2600});
    printed.setQuery(db(), sql, {2600});
    const ReportDocument expected = held.prepare();
    ASSERT_GT(expected.pageCount(), 40);
    QStringList pageTexts;
    for (int i = 0; i < expected.pageCount(); ++i)
        pageTexts << expected.pageTexts(i).join(u'\n');
    const QString want = pageTexts.join(u'\f');
    ASSERT_TRUE(want.contains(QStringLiteral("Doc 2597")) && want.contains(QStringLiteral("sete")));
    EXPECT_EQ(want.count(QStringLiteral("Lote ")), 6);
    EXPECT_EQ(texts(*asked.pagesAsAsked(), true), want);
    QString print;
    const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
        print = texts(pages, false);
        return true;
    });
    EXPECT_TRUE(printed.print());
    ReportOutput::setPrintHandler(old);
    EXPECT_EQ(print, want);
    EXPECT_EQ(printed.prepare().allText(), expected.allText());
}

// A link that cannot hold a server cursor (a local file) still gives its pages as asked: read whole, then laid out.
TEST(ReportPagesLocal, AQueryOnALocalFileGivesTheWholeLayoutsPages)
{
    const QString name = QStringLiteral("paginas_locais");
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(file.open());
        QSqlQuery q(file);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE linhas (n INTEGER)")));
        for (int i = 1; i <= 200; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO linhas VALUES (%1)").arg(i)));
    }
    {
        Report whole, asked;
        for (Report* r : {&whole, &asked}) {
            r->pageHeader().setHeight(6).addText(150, 0, 20, 5).setSystem(ReportSystem::PageNumber);
            r->detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
            r->setQuery(Db(name), QStringLiteral("SELECT n FROM linhas WHERE n >= ? ORDER BY n"), {1});
        }
        const ReportDocument expected = whole.prepare();
        ASSERT_GT(expected.pageCount(), 2);
        std::unique_ptr<ReportPages> pages = asked.pagesAsAsked();
        ASSERT_NE(pages->page(0), nullptr);
        EXPECT_EQ(pages->whole().allText(), expected.allText());
    }
    QSqlDatabase::removeDatabase(name);
}

// Memory the program has taken from the heap, in bytes.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// A long listing over a query: groups whose footers print the group's sum, a page footer's running total, a figure of
// the report's own kept by a footer's callback, texts that stretch over several lines and a band taller than a page.
void longListing(Report& r, const Db& db, int rows)
{
    groupedNumbers(r);
    r.pageFooter().setHeight(6).addText(40, 0, 30, 5).setSum(QStringLiteral("valor")).setMask(QStringLiteral(",#0.00"));
    auto own = std::make_shared<Money>();
    r.setBeforePrint([own] { *own = Money(); });
    r.keepAtPageStart(own);
    Report* rp = &r;
    r.groups()[0]->groupFooter().setBeforePrint([rp, own] {
        *own += rp->field(QStringLiteral("valor")).value<Money>();
        return true;
    });
    r.groups()[0]->groupFooter().addText(80, 0, 40, 5).setExpression([own] { return QVariant(own->formatEuro()); });
    r.detail().addField(25, 0, 60, 5, QStringLiteral("texto")).setStretch();
    r.setQuery(db,
               QStringLiteral("SELECT n / 9 AS grupo, n AS numero, n * 0.5 AS valor, "
                              "CASE WHEN n % 50 = 0 THEN repeat('Linha comprida ', 40) "
                              "WHEN n = 777 THEN repeat('Muito comprida ', 900) ELSE 'Linha ' || n END AS texto "
                              "FROM generate_series(1, ?) AS n ORDER BY n"),
               {rows});
}

// The long listing's pages, laid out whole, and its spreadsheet from that layout.
ReportDocument longListingWhole(const Db& db, const QString& csv = {})
{
    Report whole;
    longListing(whole, db, 12000);
    if (!csv.isEmpty()) {
        EXPECT_TRUE(whole.exportCsv(csv));
    }
    return whole.prepare();
}

// A print takes its pages once and in order: the rows are read forward in the link's transaction (the server keeps
// no copy of them, as it does for a preview that may turn back), which ends with the last row, inside or outside the
// caller's. A page asked again once passed is laid out again from the first, the same (the report's own figures
// begun again). The copies of a report of several read the same rows, through one cursor the server holds for them
// until the print ends.
TEST_F(ReportRowsDb, APrintReadsItsRowsForwardAndLeavesNothingOpen)
{
    TAVIX_REQUIRE_DB();
    Db d = db();
    const auto cursors = [&] {
        return d.scalar(QStringLiteral("SELECT string_agg(is_holdable || '/' || is_scrollable, ',') FROM pg_cursors"))
            .toString();
    };
    for (const int copies : {1, 2}) {
        for (const bool inside : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 copies, %2").arg(copies).arg(inside ? "inside" : "outside").toStdString());
            Report whole, printed;
            for (Report* r : {&whole, &printed}) {
                longListing(*r, d, 3000);
                r->setCopies(copies);
            }
            const ReportDocument expected = whole.prepare();
            const int count = expected.pageCount();
            ASSERT_GT(count, 40);
            const auto pageText = [](const ReportPage* p) {
                return p ? ReportDocument::pageTexts(*p).join(u'\n') : QStringLiteral("(nenhuma)");
            };
            std::optional<Transaction> t;
            if (inside)
                t.emplace(d);
            int taken = 0;
            const QString held = copies == 1 ? QStringLiteral("false/false") : QStringLiteral("true/true");
            const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
                EXPECT_EQ(pageText(pages.page(0)), expected.pageTexts(0).join(u'\n'));
                EXPECT_EQ(cursors(), held);
                for (const ReportPage* p = pages.page(0); p; p = pages.page(++taken))
                    EXPECT_EQ(pageText(p), expected.pageTexts(taken).join(u'\n')) << "page " << taken + 1;
                EXPECT_EQ(cursors(), copies == 1 ? QString() : held);
                // Asked again: passed pages, the last, and one past it.
                for (const int i : {count / 2, 1, count - 1, 2, count, 0})
                    EXPECT_EQ(pageText(pages.page(i)),
                              i < count ? expected.pageTexts(i).join(u'\n') : QStringLiteral("(nenhuma)"))
                        << "page " << i + 1;
                EXPECT_TRUE(pages.isComplete());
                EXPECT_EQ(pages.laidOut(), count);
                return true;
            });
            EXPECT_TRUE(printed.print());
            ReportOutput::setPrintHandler(old);
            EXPECT_EQ(taken, count);
            EXPECT_EQ(d.inTransaction(), inside);
            EXPECT_EQ(cursors(), QString());
        }
    }
}

// The printer's own routine over a listing read forward: every page reaches the printer, as the PDF has them.
TEST_F(ReportRowsDb, AListingPrintedThroughThePrinterHasThePdfsPages)
{
    TAVIX_REQUIRE_DB();
    QTemporaryDir dir;
    Report printed, exported;
    longListing(printed, db(), 1500);
    longListing(exported, db(), 1500);
    ASSERT_TRUE(exported.exportPdf(dir.filePath(QStringLiteral("listagem.pdf"))));
    const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("impressora.pdf")));
        return printReportPages(pages, printer).written;
    });
    EXPECT_TRUE(printed.print());
    ReportOutput::setPrintHandler(old);
    const QStringList want = pdfPages(dir.filePath(QStringLiteral("listagem.pdf")));
    const QStringList got = pdfPages(dir.filePath(QStringLiteral("impressora.pdf")));
    ASSERT_GT(want.size(), 30);
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(foldedLines(got[i]), foldedLines(want[i])) << "page " << i + 1;
    EXPECT_FALSE(db().inTransaction());
}

// Any page of the preview, asked in any order, is the page the whole layout gives (laid out again from where it
// began, with the groups, the totals and the report's own figure as they stood there), and walking the pages keeps
// only a few of them: the heap does not grow with the pages.
TEST_F(ReportRowsDb, PagesAskedInAnyOrderAreTheWholeLayoutsAndFewAreKept)
{
    TAVIX_REQUIRE_DB();
    Report asked;
    longListing(asked, db(), 12000);
    const ReportDocument expected = longListingWhole(db());
    const int count = expected.pageCount();
    ASSERT_GT(count, 300);
    const auto pageText = [](const ReportPage& p) { return ReportDocument::pageTexts(p).join(u'\n'); };

    std::unique_ptr<ReportPages> pages = asked.pagesAsAsked();
    const size_t before = heapInUse();
    size_t peak = before;
    for (int i = 0; const ReportPage* p = pages->page(i); ++i) {
        ASSERT_EQ(pageText(*p), expected.pageTexts(i).join(u'\n')) << "page " << i + 1;
        peak = std::max(peak, heapInUse());
    }
    EXPECT_EQ(pages->laidOut(), count);
    // The whole layout's pages take about ten times this.
    EXPECT_LT(peak - before, size_t(2) << 20) << "heap grew by " << (peak - before) / 1024 << " KiB";

    for (const int i : {count - 1, 0, count / 2, count / 2 - 1, count - 2, 1, count / 3, count / 2})
        EXPECT_EQ(pageText(*pages->page(i)), expected.pageTexts(i).join(u'\n')) << "page " << i + 1;
    EXPECT_EQ(pages->page(count), nullptr);
}

// A print and the spreadsheets take the pages and the rows as they are laid out: the heap does not grow with them.
TEST_F(ReportRowsDb, PrintAndSpreadsheetsKeepNoPageNorRow)
{
    TAVIX_REQUIRE_DB();
    QTemporaryDir dir;
    Report r;
    longListing(r, db(), 12000);
    const ReportDocument expected = longListingWhole(db(), dir.filePath(QStringLiteral("antes.csv")));

    size_t before = 0, peak = 0;
    // Sampled as each row is read.
    r.detail().setBeforePrint([&peak] {
        peak = std::max(peak, heapInUse());
        return true;
    });
    int printed = 0;
    const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
        for (const ReportPage* p = pages.page(0); p; p = pages.page(++printed))
            EXPECT_EQ(ReportDocument::pageTexts(*p), expected.pageTexts(printed)) << "page " << printed + 1;
        return true;
    });
    before = peak = heapInUse();
    EXPECT_TRUE(r.print());
    ReportOutput::setPrintHandler(old);
    EXPECT_EQ(printed, expected.pageCount());
    EXPECT_LT(peak - before, size_t(2) << 20) << "print: heap grew by " << (peak - before) / 1024 << " KiB";

    before = peak = heapInUse();
    ASSERT_TRUE(r.exportCsv(dir.filePath(QStringLiteral("depois.csv"))));
    EXPECT_LT(peak - before, size_t(1) << 20) << "CSV: heap grew by " << (peak - before) / 1024 << " KiB";
    QFile a(dir.filePath(QStringLiteral("antes.csv"))), b(dir.filePath(QStringLiteral("depois.csv")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());

    before = peak = heapInUse();
    ASSERT_TRUE(r.exportXlsx(dir.filePath(QStringLiteral("depois.xlsx"))));
    EXPECT_LT(peak - before, size_t(1) << 20) << "XLSX: heap grew by " << (peak - before) / 1024 << " KiB";
}

} // namespace
