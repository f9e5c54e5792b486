#include "app/db.h"
#include "app/dockind.h"
#include "tests/support/testdb.h"

namespace {

using DocKindTest = DbTest;

// Every kind reads back from the code it stores, and that code names its numdoc column: each kind numbers on
// its own. Any other text is no kind, and reading it where a kind is relied on is an error.
TEST_F(DocKindTest, CodesRoundTripAndNumberEachKindOnItsOwn)
{
    TAVIX_REQUIRE_DB();
    const DocKind all[] = {DocKind::Ticket,  DocKind::CashSale, DocKind::Invoice,          DocKind::CreditNote,
                           DocKind::Receipt, DocKind::Purchase, DocKind::SupplierDelivery, DocKind::SupplierReturn};
    db().exec(QStringLiteral("UPDATE numdoc SET vd = 0, tk = 0, fa = 0, cf = 0, nc = 0, rc = 0, gf = 0, df = 0"));
    for (const DocKind k : all) {
        SCOPED_TRACE(k.code().toStdString());
        EXPECT_EQ(DocKind::fromCode(k.code()), k);
        EXPECT_EQ(DocKind::fromSql(k.code()), k);
        Transaction t(db());
        EXPECT_EQ(nextDocumentNumber(db(), k), 1);
        EXPECT_EQ(nextDocumentNumber(db(), k), 2);
        t.commit();
    }
    for (const char* odd : {"tk", "TK ", "", "XX", "CFExt"}) {
        SCOPED_TRACE(odd);
        EXPECT_FALSE(DocKind::fromCode(QString::fromLatin1(odd)));
        EXPECT_THROW(DocKind::fromSql(QString::fromLatin1(odd)), DbError);
    }
}

} // namespace
