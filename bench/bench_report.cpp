// Laying out and writing a 2,000-line A4 listing: the size of a year's product or stock listing.
#include "app/report/report.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the whole report, bands and 2,000 rows, once per benchmark and outside the timed loop.
// Each timed iteration therefore measures only layout or export.
std::unique_ptr<Report> listing(int lines)
{
    const QString euro = QStringLiteral(",#0.00 €");
    auto r = std::make_unique<Report>(QStringLiteral("Listagem Geral de Produtos"));
    r->pageHeader().setHeight(8).addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    r->pageHeader().addText(150, 0, 20, 5, QStringLiteral("Página"));
    r->pageHeader().addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    r->title()
        .setHeight(14)
        .addText(0, 0, 190, 6, QStringLiteral("Título da Listagem: Listagem Geral de Produtos"))
        .setBold();
    r->title().addText(0, 7, 100, 5).setSystem(ReportSystem::Date);
    r->columnHeader().setHeight(6);
    int x = 0;
    for (const char* caption : {"Código", "Descrição", "Iva", "Preço Venda", "Preço Compra"}) {
        r->columnHeader().addText(x, 0, 30, 5, QString::fromUtf8(caption)).setBold();
        // Columns start at x 0, 20, 110, 135 and 160: the first step is 20, the second 90 for the
        // wide description, and then 25 each.
        x += x == 0 ? 20 : (x == 20 ? 90 : 25);
    }
    ReportBand& family = r->addGroup(QStringLiteral("familia"));
    family.setHeight(6).addField(0, 0, 100, 5, QStringLiteral("familia")).setBold();
    // The group footer sums `precovenda` per family; the summary below sums it over the whole
    // listing.
    family.groupFooter()
        .setHeight(6)
        .addText(135, 0, 25, 5)
        .setSum(QStringLiteral("precovenda"))
        .setMask(euro)
        .setAlignment(Qt::AlignRight);
    ReportBand& d = r->detail().setHeight(4.5).setAlternateColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
    d.addField(0, 0, 18, 4.5, QStringLiteral("codigo"));
    d.addField(20, 0, 88, 4.5, QStringLiteral("descricao"));
    d.addField(110, 0, 10, 4.5, QStringLiteral("iva"));
    d.addField(135, 0, 25, 4.5, QStringLiteral("precovenda")).setMask(euro).setAlignment(Qt::AlignRight);
    d.addField(160, 0, 25, 4.5, QStringLiteral("precocompra")).setMask(euro).setAlignment(Qt::AlignRight);
    r->summary().setHeight(8).addText(0, 1, 60, 5, QStringLiteral("Fim da listagem"));
    r->summary().addText(135, 1, 25, 5).setSum(QStringLiteral("precovenda")).setMask(euro).setAlignment(Qt::AlignRight);
    r->pageFooter().setHeight(8).addText(0, 1, 100, 5, QStringLiteral("Empresa de Teste, Lda"));
    r->pageFooter().addText(110, 1, 80, 5, QStringLiteral("Contribuinte Nº : 500000000"));
    ReportRows rows({QStringLiteral("familia"), QStringLiteral("codigo"), QStringLiteral("descricao"),
                     QStringLiteral("iva"), QStringLiteral("precovenda"), QStringLiteral("precocompra")});
    for (int i = 1; i <= lines; ++i)
        rows.addRow({QStringLiteral("Família %1").arg(i / 100), i,
                     QStringLiteral("Produto de teste número %1 com descrição").arg(i), 23,
                     QVariant::fromValue(Money::fromCents(100 + i)), QVariant::fromValue(Money::fromCents(50 + i))});
    r->setRows(rows);
    return r;
}

void BM_Layout2000(benchmark::State& state)
{
    auto r = listing(2000);
    int pages = 0;
    // prepare() runs afresh each iteration; only the last iteration's page count is kept as the
    // counter.
    for (auto _ : state)
        pages = r->prepare().pageCount();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Layout2000)->Unit(benchmark::kMillisecond);

void BM_Pdf2000(benchmark::State& state)
{
    auto r = listing(2000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.pdf"));
    // Every iteration writes over the same file in the temporary directory, which goes away with
    // `dir`.
    for (auto _ : state)
        r->exportPdf(path);
}
BENCHMARK(BM_Pdf2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keeps any platform the caller set and otherwise uses offscreen, so a QGuiApplication can
    // start without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // The default QLocale is set before any benchmark runs, so every formatting call that uses a
    // default-constructed QLocale sees Portuguese (Portugal).
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
