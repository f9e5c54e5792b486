// The listings on a two-year shop, each for a month, a year and two years: printed (every page laid out in order, as
// a printer takes them), printed to a file (each page drawn as well), written as a PDF, the preview's first page
// drawn (the rest is laid out while it shows) and its last page drawn, each with the peak of memory it added to the
// process; beside them the rows read alone and the floor (one hand-written libpq query, on the same link, reading every
// value of the listing's own statement), in the same run. Then a 100,000-row listing's first preview page, its PDF and
// its CSV. A word after the scale runs only the listings whose name holds it ("detailed", "employee").
//   eval "$(scripts/testpg.sh start)"; bench_listings [scale, 1 = two years] [word]; scripts/testpg.sh stop
// With TAVIX_LISTING_TEXTS=folder, it writes instead every listing's page texts (laid out whole, printed in order,
// and previewed from the last page back) and its CSV there, to compare two versions of the layout.
#include "app/report/reportoutput.h"
#include "backoffice/employeelistings.h"
#include "backoffice/reports/listingreports.h"
#include "backoffice/salelistings.h"
#include "bench/benchsupport.h"
#include "bench/twoyearshop.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

namespace {

struct Period
{
    const char* name;
    QDate from, to;
};
const Period Periods[] = {{"month", QDate(2026, 12, 1), QDate(2026, 12, 31)},
                          {"year", QDate(2026, 1, 1), QDate(2026, 12, 31)},
                          {"two years", QDate(2025, 1, 1), QDate(2026, 12, 31)}};

// The statement with its parameters written in, for the floor's plain libpq query.
QString inlined(const ReportQuery& q)
{
    QString text = q.sql;
    qsizetype at = 0;
    for (const QVariant& p : q.params) {
        at = text.indexOf(u'?', at);
        const QString literal =
            p.typeId() == QMetaType::QDate ? QStringLiteral("DATE '%1'").arg(p.toDate().toString(Qt::ISODate))
            : p.typeId() == QMetaType::Int ? p.toString()
                                           : u'\'' + p.toString().replace(u'\'', QLatin1String("''")) + u'\'';
        text.replace(at, 1, literal);
        at += literal.size();
    }
    return text;
}

// With processor times, theirs too (this program's and its server's, the middle run's): a busy machine hardly moves
// them.
void line(const QString& what, const bench::Cost& ours, const bench::Cost& read, double floor,
          const bench::Cpu* oursCpu = nullptr, const bench::Cpu* floorCpu = nullptr)
{
    std::printf("%-46s %8.0f ms (%7lld rows, +%7ld KiB) | read %8.0f ms | floor %8.0f ms | %.2fx", qPrintable(what),
                ours.ms.p50, static_cast<long long>(ours.rows), ours.kib, read.ms.p50, floor,
                floor > 0 ? ours.ms.p50 / floor : 0.0);
    if (oursCpu && floorCpu)
        std::printf(" | processor %6.0f ms (server %5.0f), floor %6.0f ms (server %5.0f) | %.2fx", oursCpu->medianMs(),
                    oursCpu->medianServerMs(), floorCpu->medianMs(), floorCpu->medianServerMs(),
                    floorCpu->medianMs() > 0 ? oursCpu->medianMs() / floorCpu->medianMs() : 0.0);
    std::printf("\n");
    std::fflush(stdout);
}

// Each page's texts, as the whole layout, a print (in order) or the preview (from the last page back) gives them.
void writeTexts(const QString& path, ReportPages& pages, bool backwards)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    pages.complete();
    const int count = pages.laidOut();
    QStringList texts(count);
    for (int n = 0; n < count; ++n) {
        const int i = backwards ? count - 1 - n : n;
        texts[i] = ReportDocument::pageTexts(*pages.page(i)).join(u'\n');
    }
    QTextStream out(&f);
    for (int i = 0; i < count; ++i)
        out << "=== " << (i + 1) << '\n' << texts[i] << '\n';
}

// Every listing's text, page by page, for each period: what a change of the layout must leave as it is.
void writeListingTexts(const Db& db, const QString& dir)
{
    const auto write = [&](const QString& name, const std::function<ReportPtr()>& make) {
        {
            ReportPages whole(make()->prepare());
            writeTexts(dir + u'/' + name + QStringLiteral(".txt"), whole, false);
        }
        ReportPtr printed = make();
        const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
            writeTexts(dir + u'/' + name + QStringLiteral(".print.txt"), pages, false);
            return true;
        });
        printed->print();
        ReportOutput::setPrintHandler(old);
        ReportPtr previewed = make();
        writeTexts(dir + u'/' + name + QStringLiteral(".preview.txt"), *previewed->pagesAsAsked(), true);
    };
    for (const Period& p : Periods) {
        const QString period = QString::fromLatin1(p.name).replace(u' ', u'-');
        const auto detailed = [&] {
            return detailedSalesReport(detailedSalesQuery(db, DocKind::Invoice, p.from, p.to, 0, 999999999, -1), {});
        };
        const auto employee = [&] {
            return employeeDocumentsReport(employeeDocumentsQuery(db, p.from, p.to, 0, 999999999));
        };
        write(QStringLiteral("detailed-") + period, detailed);
        detailed()->exportCsv(dir + QStringLiteral("/detailed-") + period + QStringLiteral(".csv"));
        write(QStringLiteral("employee-") + period, employee);
        employee()->exportCsv(dir + QStringLiteral("/employee-") + period + QStringLiteral(".csv"));
        write(QStringLiteral("issued-") + period,
              [&] { return documentsIssuedReport(documentsIssuedQuery(db, p.from, p.to, SalesDocTypes), {}, {}, {}); });
        write(QStringLiteral("vatfamily-") + period,
              [&] { return vatFamilyReport(vatFamilySales(db, p.from, p.to, 0, 999999999, 0, 100), {}, {}, {}, {}); });
    }
    write(QStringLiteral("products"), [&] { return allProductsReport(allProductsQuery(db, true), true); });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    const double scale = argc > 1 ? QByteArray(argv[1]).toDouble() : 1.0; // whatever the locale
    // TAVIX_BENCH_RUNS: more runs, for figures steadier than a shared machine gives in three.
    const int runs = qEnvironmentVariableIntValue("TAVIX_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("TAVIX_BENCH_RUNS")
                     : scale >= 0.25 ? 3
                                     : 1;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // A third word keeps only the periods it names ("two"); TAVIX_BENCH_NO_DRAW leaves out the drawn outputs,
    // which take minutes on the largest shops.
    const QString period = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool draw = qEnvironmentVariableIsEmpty("TAVIX_BENCH_NO_DRAW");
    return bench::exitCode([&] {
        bench::FreshDb fresh("listings");
        Db db = fresh.open(QStringLiteral("cn"));
        std::fprintf(stderr, "a two-year shop at scale %.3f ...\n", scale);
        bench::makeTwoYearShop(db, scale);
        // The floors run on the listing's own link: the same server process, whose processor time for one statement
        // differs from one process to another by as much as a month's listing and its floor differ.
        PGconn* pq = db.libpq();
        if (const QString dir = qEnvironmentVariable("TAVIX_LISTING_TEXTS"); !dir.isEmpty()) {
            writeListingTexts(db, dir);
            return;
        }

        // A listing printed: the handler takes every page in order, as a printer does; laid out only (the pages
        // count as its rows), or drawn into a file as well.
        QTemporaryDir out;
        const QString printFile = out.filePath(QStringLiteral("impressao.pdf"));
        int printed = 0;
        bool toFile = false;
        ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
            std::optional<ReportPdfWriter> file;
            if (toFile)
                file.emplace(printFile, pages.title(), pages.pageSizeMm());
            printed = 0;
            for (const ReportPage* p = pages.page(0); p; p = pages.page(++printed))
                if (file)
                    file->write(*p);
            return !file || file->finish();
        });
        const auto listing = [&](const char* what, const std::function<ReportQuery(const Period&)>& query,
                                 const std::function<ReportPtr(ReportSource)>& report) {
            if (!QString::fromLatin1(what).contains(only))
                return;
            for (const Period& p : Periods) {
                if (!QString::fromLatin1(p.name).contains(period))
                    continue;
                const ReportQuery q = query(p);
                bench::Cpu oursCpu, floorCpu;
                toFile = false;
                const bench::Cost ours = bench::measure(runs, [&] {
                    report(q)->print();
                    return qsizetype(printed);
                });
                // Processor times side by side: a listing, then its floor, and again, so that whatever else the
                // machine does meanwhile weighs on both alike. A listing of a few milliseconds takes pairs for a
                // second at least: the middle of ten pairs that short moves with every hiccup of the machine.
                const std::function<void()> floorRead = bench::floorRead(pq, inlined(q));
                double pairsMs = 0;
                for (int i = 0; i <= runs || (pairsMs < 1000 && i < 200); ++i) {
                    pairsMs += bench::timeCounted([&] { report(q)->print(); }, PQbackendPID(db.libpq()), oursCpu);
                    pairsMs += bench::timeCounted(floorRead, PQbackendPID(pq), floorCpu);
                }
                const bench::Cost read = bench::measure(runs, [&] {
                    qsizetype n = 0;
                    db.forEach(q.sql, q.params, [&](const QSqlRecord&) { ++n; });
                    return n;
                });
                // Drawing the pages costs far more than laying them out: once each.
                toFile = true;
                bench::Cost file, pdf;
                if (draw) {
                    file = bench::measure(1, [&] {
                        report(q)->print();
                        return qsizetype(printed);
                    });
                    pdf = bench::measure(1, [&] {
                        return qsizetype(bool(report(q)->exportPdf(out.filePath(QStringLiteral("listagem.pdf")))));
                    });
                }
                // What the preview waits for: its first page drawn, the rest laid out later; and its last page.
                const bench::Cost first = bench::measure(runs, [&] {
                    ReportPtr r = report(q);
                    return qsizetype(r->pagesAsAsked()->pageImage(0, 96).isNull() ? 0 : 1);
                });
                const bench::Cost last = bench::measure(runs, [&] {
                    ReportPtr r = report(q);
                    const std::unique_ptr<ReportPages> pages = r->pagesAsAsked();
                    pages->complete();
                    return qsizetype(pages->pageImage(pages->laidOut() - 1, 96).isNull() ? 0 : pages->laidOut());
                });
                const double floor = bench::floorMs(pq, inlined(q), runs);
                const QString name = QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(p.name));
                line(name + QStringLiteral(" (pages)"), ours, read, floor, &oursCpu, &floorCpu);
                if (draw) {
                    line(name + QStringLiteral(" (print to a file)"), file, read, floor);
                    line(name + QStringLiteral(" (PDF)"), pdf, read, floor);
                }
                line(name + QStringLiteral(" (first page)"), first, read, floor);
                line(name + QStringLiteral(" (last page)"), last, read, floor);
            }
        };
        listing(
            "detailed sales, invoices",
            [&](const Period& p) { return detailedSalesQuery(db, DocKind::Invoice, p.from, p.to, 0, 999999999, -1); },
            [](ReportSource s) { return detailedSalesReport(std::move(s), {}); });
        listing(
            "employee documents",
            [&](const Period& p) { return employeeDocumentsQuery(db, p.from, p.to, 0, 999999999); },
            [](ReportSource s) { return employeeDocumentsReport(std::move(s)); });
        listing(
            "documents issued", [&](const Period& p) { return documentsIssuedQuery(db, p.from, p.to, SalesDocTypes); },
            [](ReportSource s) { return documentsIssuedReport(std::move(s), {}, {}, {}); });

        if (!only.isEmpty())
            return;
        // Aggregates and the ticket's rows are kept whole: small results of a big read.
        for (const Period& p : Periods) {
            const bench::Cost vat = bench::measure(runs, [&] {
                return vatFamilyReport(vatFamilySales(db, p.from, p.to, 0, 999999999, 0, 100), {}, {}, {}, {})
                    ->prepare()
                    .pageCount();
            });
            const ReportQuery floor{
                {},
                QStringLiteral("SELECT COALESCE(p.familia, 0), MAX(f.descricao), v.iva, SUM(v.qtd), SUM(v.total) "
                               "FROM documentos d JOIN vendas v ON v.numero = d.numero AND v.doc = d.doc "
                               "LEFT JOIN produtos p ON v.codigo = p.codigo LEFT JOIN familias f ON p.familia = "
                               "f.codigo WHERE d.data >= ? AND d.data <= ? AND d.anulado = 0 "
                               "GROUP BY v.iva, COALESCE(p.familia, 0)"),
                {p.from, p.to}};
            line(QStringLiteral("sales by VAT and family, %1").arg(QLatin1String(p.name)), vat, vat,
                 bench::floorMs(pq, inlined(floor), runs));
            const bench::Cost detail =
                bench::measure(runs, [&] { return salesDetail(db, p.from, p.to, true, true, true).size(); });
            const ReportQuery detailFloor{{},
                                          QStringLiteral("SELECT numero, doc, data, total, anulado, pago, pagamento "
                                                         "FROM documentos WHERE data >= ? AND data <= ? AND doc <> "
                                                         "'RC' ORDER BY numero, doc"),
                                          {p.from, p.to}};
            line(QStringLiteral("sales detail (rows), %1").arg(QLatin1String(p.name)), detail, detail,
                 bench::floorMs(pq, inlined(detailFloor), runs));
        }

        // Every product: the first preview page, and the PDF.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("produtos.pdf"));
        // The first page as the preview window shows it, the rest left to be laid out.
        const auto previous = ReportOutput::setPreviewHandler(
            [](ReportPages& pages) { benchmark_sink(pages.pageImage(0, 96).constBits() ? "x" : ""); });
        const bench::Cost preview = bench::measure(1, [&] {
            ReportPtr r = allProductsReport(allProductsQuery(db, true), true);
            r->preview();
            return qsizetype(1);
        });
        ReportOutput::setPreviewHandler(previous);
        const bench::Cost toPdf = bench::measure(1, [&] {
            ReportPtr r = allProductsReport(allProductsQuery(db, true), true);
            return qsizetype(bool(r->exportPdf(pdf)));
        });
        const bench::Cost csv = bench::measure(1, [&] {
            ReportPtr r = allProductsReport(allProductsQuery(db, true), true);
            return qsizetype(bool(r->exportCsv(dir.filePath(QStringLiteral("produtos.csv")))));
        });
        const double floor = bench::floorMs(
            pq, QStringLiteral("SELECT codigo, descricao, iva, precocompra, precovenda FROM produtos ORDER BY codigo"),
            1);
        std::printf("every product (%s rows): first preview page %.0f ms (+%ld KiB), PDF %.0f ms (+%ld KiB, %lld "
                    "KiB file), CSV %.0f ms, floor %.0f ms\n",
                    qPrintable(db.scalar(QStringLiteral("SELECT COUNT(*) FROM produtos")).toString()), preview.ms.p50,
                    preview.kib, toPdf.ms.p50, toPdf.kib, static_cast<long long>(QFileInfo(pdf).size() / 1024),
                    csv.ms.p50, floor);
    });
}
