// The back office's long lists on a two-year shop: what a list window reads before it shows its first rows
// (a page, in the list's own order), what it read before (every row of the range), and the floor of the
// latter (one hand-written libpq query reading every row), in the same run. Also a page deep in the list.
//   eval "$(scripts/testpg.sh start)"; bench_lists [scale, 1 = two years]; scripts/testpg.sh stop
#include "app/pagedquery.h"
#include "backoffice/salesdocuments.h"
#include "bench/benchsupport.h"
#include "bench/twoyearshop.h"
#include "masterdata/customers.h"
#include "masterdata/productlist.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

// Rows per page in every paged read here; the deep walk below also stops as soon as a page comes
// back shorter than this.
constexpr int PageRows = 200;

// Prints one result row: the p50 of the first page and of the whole read, the whole read's row
// count and KiB figure, and the floor, which is already a plain millisecond value.
void line(const char* what, const bench::Cost& firstPage, const bench::Cost& whole, double floor)
{
    std::printf("%-40s first page %8.2f ms | whole %8.2f ms (%7lld rows, +%6ld KiB) | floor %8.2f ms\n", what,
                firstPage.ms.p50, whole.ms.p50, static_cast<long long>(whole.rows), whole.kib, floor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double scale = argc > 1 ? QByteArray(argv[1]).toDouble() : 1.0; // whatever the locale
    // Small scales repeat each measurement twice, 0.5 and above five times.
    const int runs = scale >= 0.5 ? 5 : 2;
    return bench::exitCode([&] {
        bench::FreshDb fresh("lists");
        Db db = fresh.open(QStringLiteral("cn"));
        std::fprintf(stderr, "a two-year shop at scale %.3f ...\n", scale);
        bench::makeTwoYearShop(db, scale);
        PGconn* pq = fresh.pq();

        const QDate end(2026, 12, 31);
        const auto documentList = [&](const char* what, const char* className, const QDate& from) {
            // Dereferenced unchecked, so the class name must be one that DocumentListKindOf
            // resolves.
            const DocumentListKind& kind = *DocumentListKindOf(QLatin1String(className));
            const ListQuery q = DocumentListQuery(kind, from, end);
            // The first page is read through a cursor on the list's own query, keyed on numero,
            // taking PageRows rows.
            const bench::Cost first = bench::measure(
                runs, [&] { return PageCursor(q.sql, q.params, QStringLiteral("numero")).next(db, PageRows).size(); });
            const bench::Cost whole = bench::measure(runs, [&] { return ListDocuments(db, kind, from, end).size(); });
            // For tickets the hand-written query leaves out rows with pagamento 5; every other
            // kind gets no extra condition.
            const QString account = kind.doc == DocKind::Ticket ? QStringLiteral(" AND pagamento <> 5") : QString();
            // The dates, the document code, the ticket condition and the kind's default order are
            // written into the text by one arg call, because the floor query is sent without
            // parameters.
            const QString sql =
                QStringLiteral("SELECT data, numero, doc, cliente, nome, liquido, total, anulado, pago, "
                               "tipo, pagamento, deve, dcomercial, idcx, contribuinte, morada FROM "
                               "documentos WHERE data >= '%1' AND data <= '%2' AND doc = '%3'%4 "
                               "ORDER BY %5")
                    .arg(from.toString(Qt::ISODate), end.toString(Qt::ISODate), kind.doc.code(), account,
                         kind.defaultOrder);
            line(what, first, whole, bench::floorMs(pq, sql, runs));
        };
        // Every range ends on 2026-12-31, so the start date alone sets two years, one year or one
        // month.
        documentList("tickets, two years", "Ttickets", QDate(2025, 1, 1));
        documentList("tickets, one year", "Ttickets", QDate(2026, 1, 1));
        documentList("tickets, one month", "Ttickets", QDate(2026, 12, 1));
        documentList("invoices, two years", "Tfacturas", QDate(2025, 1, 1));

        const auto masterList = [&](const char* what, const QString& sql, const QVariantList& params,
                                    const QString& floorSql) {
            const bench::Cost first =
                bench::measure(runs, [&] { return PagedQuery(sql).page(db, params, nullptr, PageRows).size(); });
            const bench::Cost whole = bench::measure(runs, [&] { return db.rows(sql, params).size(); });
            line(what, first, whole, bench::floorMs(pq, floorSql, runs));
            // Fifty pages down, the next page costs what the first did.
            PagedQuery q(sql);
            QList<QSqlRecord> page = q.page(db, params, nullptr, PageRows);
            // At most fifty more pages, 51 in all, are read; a short page means the list has
            // ended, and the walk stops there.
            for (int i = 0; i < 50 && page.size() == PageRows; ++i) {
                const QSqlRecord last = page.last();
                page = q.page(db, params, &last, PageRows);
            }
            // The deep page is timed only when the list reached that far; after 1 + 50 full pages
            // the next is page 52.
            if (page.size() == PageRows) {
                const QSqlRecord last = page.last();
                const bench::Cost deep =
                    bench::measure(runs, [&] { return q.page(db, params, &last, PageRows).size(); });
                std::printf("%-40s page 52    %8.2f ms\n", what, deep.ms.p50);
            }
        };
        // The floor gets the product query with its two placeholders written out as a literal
        // BETWEEN, since floorMs is given no parameters.
        masterList("product list (by description)", ProductList::query(ProductOrder::Descricao), {1, 999999},
                   ProductList::query(ProductOrder::Descricao)
                       .replace(QStringLiteral("familia >= ? AND familia <= ?"),
                                QStringLiteral("familia BETWEEN 1 AND 999999")));
        const QString customers = Customers::listQuery(QStringLiteral("nome"));
        // The customer list takes no parameters, so its own text also serves as the floor query.
        masterList("customer list (by name)", customers, {}, customers);

        // Reading a result row by row: the Db layer's two reads, the Qt driver's record per row (how rows()
        // read before), and the floor, in rows a second.
        const auto readRate = [&](const char* what, const QString& sql) {
            const auto rate = [&](const char* how, double ms, qsizetype rows) {
                // Rate is rows over seconds: 50,000 rows in 25 ms give 50,000 / 0.025 = 2,000,000
                // rows/s.
                std::printf("%-40s %-22s %9.0f rows/s (%lld rows, %.2f ms)\n", what, how, rows / (ms / 1000.0),
                            static_cast<long long>(rows), ms);
            };
            const bench::Cost rows = bench::measure(runs, [&] { return db.rows(sql).size(); });
            const bench::Cost each = bench::measure(runs, [&] {
                qsizetype n = 0;
                db.forEach(sql, {}, [&](const QSqlRecord&) { ++n; });
                return n;
            });
            const bench::Cost driver = bench::measure(runs, [&] {
                QSqlQuery q(db.database());
                // Forward-only, so the driver need not keep rows it has already handed over.
                q.setForwardOnly(true);
                q.exec(sql);
                QList<QSqlRecord> out;
                while (q.next())
                    out.append(q.record());
                return out.size();
            });
            rate("rows()", rows.ms.p50, rows.rows);
            rate("forEach()", each.ms.p50, each.rows);
            rate("Qt driver, a record", driver.ms.p50, driver.rows);
            // floorMs returns only a time, so the floor's rate borrows the row count that rows()
            // read.
            rate("floor (libpq)", bench::floorMs(pq, sql, runs), rows.rows);
        };
        readRate(
            "sale lines, one month",
            QStringLiteral("SELECT data, numero, doc, codigo, descricao, iva, qtd, punit, valor, total FROM vendas "
                           "WHERE data >= '2026-12-01' ORDER BY data, numero"));
        readRate("customers, every column", QStringLiteral("SELECT * FROM clientes ORDER BY codigo"));
    });
}
