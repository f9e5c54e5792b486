#include "tests/app/report/reporttest.h"

#include "tests/support/testdb.h"

#include "app/db.h"
#include "app/report/reportoutput.h"

#include <QScopeGuard>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class ReportMomentDb : public DbTest
{
};

QString pageText(const ReportPage* page)
{
    return page ? ReportDocument::pageTexts(*page).join(u'\n') : QStringLiteral("(nenhuma)");
}

// Every output of a listing in two copies shows one moment: rows that change on the server while it is laid out
// (here, committed by another workstation as the second copy begins) change neither copy, and any page asked again,
// in either copy, is the page of that moment. The preview reads its rows through one cursor, whatever page it turns
// to: no query runs again.
TEST_F(ReportMomentDb, EveryCopyOfAListingShowsTheMomentOfTheFirst)
{
    TAVIX_REQUIRE_DB();
    const Db other = TestDb::open(databaseName(), QStringLiteral("outro_posto"));
    const auto removeOther = qScopeGuard([] { Db::remove(QStringLiteral("outro_posto")); });
    db().exec(QStringLiteral("CREATE TABLE linhas (n INT, texto VARCHAR(40))"));
    const auto fill = [&] {
        db().exec(QStringLiteral("DELETE FROM linhas"));
        db().exec(QStringLiteral("INSERT INTO linhas SELECT g, 'Linha ' || g FROM generate_series(1, 1900) AS g"));
    };
    bool change = false;
    const auto make = [&](Report& r) {
        r.pageHeader().setHeight(6).addText(150, 0, 20, 5).setSystem(ReportSystem::PageNumber);
        ReportText& caption = r.pageHeader().addText(0, 0, 40, 5);
        r.setCopies(2, [&change, &other, &caption](int copy) {
            caption.setText(copy == 0 ? QStringLiteral("Original") : QStringLiteral("Duplicado"));
            if (copy == 1 && change) {
                other.exec(QStringLiteral("UPDATE linhas SET texto = 'Mudou' WHERE n % 2 = 0"));
                other.exec(QStringLiteral("DELETE FROM linhas WHERE n % 7 = 0"));
            }
        });
        ReportBand& g = r.addGroup([&r] { return QVariant(r.field(QStringLiteral("n")).toInt() / 40); });
        g.setHeight(6).groupFooter().setHeight(6).addText(0, 0, 40, 5).setCount();
        r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
        r.detail().addField(20, 0, 60, 5, QStringLiteral("texto"));
        r.setQuery(db(), QStringLiteral("SELECT n, texto FROM linhas WHERE n >= ? ORDER BY n"), {1});
    };
    fill();
    Report unchanged;
    make(unchanged);
    const ReportDocument expected = unchanged.prepare();
    const int count = expected.pageCount();
    ASSERT_GT(count, 60);
    const auto wanted = [&](int i) {
        return i < count ? expected.pageTexts(i).join(u'\n') : QStringLiteral("(nenhuma)");
    };
    const auto cursors = [this] {
        return db().scalar(QStringLiteral("SELECT COALESCE(string_agg(name, ','), '') FROM pg_cursors")).toString();
    };

    const std::vector<std::pair<const char*, std::function<void(Report&)>>> outputs = {
        {"preview",
         [&](Report& r) {
             std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
             ASSERT_EQ(pageText(pages->page(0)), wanted(0));
             const QString cursor = cursors();
             EXPECT_FALSE(cursor.isEmpty());
             for (int i = 1; const ReportPage* p = pages->page(i); ++i)
                 ASSERT_EQ(pageText(p), wanted(i)) << "page " << i + 1;
             EXPECT_EQ(pages->laidOut(), count);
             // Back to the first copy, on to the second, and past the last.
             for (const int i : {10, count - 1, count / 2 + 9, 3, count / 2 - 1, count / 2, count - 12, count})
                 EXPECT_EQ(pageText(pages->page(i)), wanted(i)) << "page " << i + 1;
             EXPECT_EQ(cursors(), cursor);
         }},
        {"print",
         [&](Report& r) {
             int printed = 0;
             const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
                 for (const ReportPage* p = pages.page(0); p; p = pages.page(++printed))
                     EXPECT_EQ(pageText(p), wanted(printed)) << "page " << printed + 1;
                 return true;
             });
             const auto restore = qScopeGuard([&old] { ReportOutput::setPrintHandler(old); });
             EXPECT_TRUE(r.print());
             EXPECT_EQ(printed, count);
         }},
        {"whole layout (PDF)", [&](Report& r) { EXPECT_EQ(r.prepare().allText(), expected.allText()); }},
    };
    for (const auto& [name, output] : outputs) {
        SCOPED_TRACE(name);
        fill();
        change = true;
        Report r;
        make(r);
        output(r);
        EXPECT_EQ(cursors(), QString());
        EXPECT_FALSE(db().inTransaction());
        // The rows did change for whatever reads them next.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM linhas")).toInt(), 1900 - 1900 / 7);
    }
}

// A preview whose link the server ended: every page asked that is not kept says the link was lost and that the
// listing must be opened again, before the link is opened again and after (the server's new session has no cursor of
// the listing, and none is declared in it); the pages already shown stay as they were.
TEST_F(ReportMomentDb, APreviewWhoseLinkWasLostSaysSoOnEveryPageAsked)
{
    TAVIX_REQUIRE_DB();
    const QString name = QStringLiteral("listagem_perdida");
    const Db listing = TestDb::open(databaseName(), name);
    const auto removeListing = qScopeGuard([&name] { Db::remove(name); });
    Report r;
    r.pageHeader().setHeight(6).addText(150, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
    r.setQuery(listing, QStringLiteral("SELECT g AS n FROM generate_series(1, ?) AS g"), {8000});
    std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
    const QString first = pageText(pages->page(0)), second = pageText(pages->page(1));
    ASSERT_TRUE(first.contains(QStringLiteral("\n1\n")));

    ASSERT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                            {listing.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt()})
                    .toBool());
    const auto asked = [&](int page) -> std::string {
        try {
            return pages->page(page) ? "a page" : "no page";
        } catch (const DbError& e) {
            return (e.kind() == DbError::Kind::ConnectionLost ? "" : "(other) ") +
                   e.message().section(u'\n', 0, 0).toStdString();
        }
    };
    const std::string lost = "Perdeu-se a ligação ao servidor de base de dados. A listagem tem de ser aberta de novo.";
    // Ahead of the rows read, then behind the page shown.
    EXPECT_EQ(asked(60), lost);
    EXPECT_EQ(asked(5), lost);
    // Another statement of the program opens the link again: the listing's pages still say it was lost.
    EXPECT_EQ(listing.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    EXPECT_EQ(asked(70), lost);
    EXPECT_EQ(asked(4), lost);
    EXPECT_EQ(pageText(pages->page(1)), second);
    EXPECT_EQ(pageText(pages->page(0)), first);
    EXPECT_EQ(listing.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_cursors")).toInt(), 0);
    pages.reset();
    EXPECT_EQ(listing.scalar(QStringLiteral("SELECT 2")).toInt(), 2);
}

} // namespace
