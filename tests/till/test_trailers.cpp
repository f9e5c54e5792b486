#include "till/trailers.h"

#include "tests/support/testdb.h"

namespace {

using TrailersDb = DbTest;

// The waiting window plays what the list gives, in id order, with each row's own path.
TEST_F(TrailersDb, ListKeepsIdOrderThroughAddUpdateAndRemove)
{
    TAVIX_REQUIRE_DB();
    clearTables({"trailers"});
    const int first = Trailers::Add(db(), QStringLiteral("videos/b.mp4"));
    const int second = Trailers::Add(db(), QStringLiteral("videos/a.mp4"));
    const int third = Trailers::Add(db(), QStringLiteral("videos/c.mp4"));
    Trailers::Update(db(), second, QStringLiteral("videos/a2.mp4"));
    Trailers::Remove(db(), third);

    const QList<Trailers::Trailer> list = Trailers::List(db());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, first);
    EXPECT_EQ(list[0].caminho, QStringLiteral("videos/b.mp4"));
    EXPECT_EQ(list[1].id, second);
    EXPECT_EQ(list[1].caminho, QStringLiteral("videos/a2.mp4"));
}

} // namespace
