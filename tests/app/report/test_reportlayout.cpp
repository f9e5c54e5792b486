/*
 * Builds Report definitions and checks the pages prepare() lays out. Some tests read
 * ReportDocument's page texts and items. Others write a PDF and read it back through pdfPages and
 * foldedLines. listing() gives several tests a grouped listing with a page header, title, column
 * header, group header and footer, summary and running page footer. The other tests each build a
 * small report for one behaviour: copies, empty data, code-driven bands, label columns, masks on
 * repeated values, alternating fills, stretching text and images.
 */
#include "tests/app/report/reporttest.h"

#include "app/report/reportformat.h"

#include <QRegularExpression>

namespace {

// Grouped two-decimal euro mask shared by the detail amount and by every sum in listing().
const QString Euro = QStringLiteral(",#0.00 €");

// A listing of 120 lines of 1,25 €: group "A" holds 70, group "B" 50; page footer "Transporte".
std::unique_ptr<Report> listing()
{
    auto r = std::make_unique<Report>(QStringLiteral("Listagem"));
    r->pageHeader().setHeight(8).addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix"));
    r->pageHeader().addText(150, 0, 20, 5, QStringLiteral("Página"));
    // An empty text that the page-number system value fills on each page.
    r->pageHeader().addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    r->title().setHeight(10).addText(0, 0, 190, 6, QStringLiteral("Título da Listagem: Teste")).setBold();
    r->columnHeader().setHeight(6).addText(0, 0, 40, 5, QStringLiteral("LINHA"));
    r->columnHeader().addText(100, 0, 40, 5, QStringLiteral("VALOR"));
    // The group breaks on the field "grupo". setRepeatOnNewPage prints its header again at the top
    // of a page the group runs onto, as "2:Grupo A" checks.
    ReportBand& g = r->addGroup(QStringLiteral("grupo"));
    g.setHeight(6).setRepeatOnNewPage();
    g.addText(0, 0, 20, 5, QStringLiteral("Grupo"));
    g.addField(20, 0, 20, 5, QStringLiteral("grupo"));
    ReportBand& gf = g.groupFooter().setHeight(6);
    gf.addText(0, 0, 40, 5, QStringLiteral("Total do grupo"));
    gf.addField(40, 0, 10, 5, QStringLiteral("grupo"));
    // The group footer's sum starts again with each group: A gives 70 × 1,25 = 87,50 € and B gives
    // 50 × 1,25 = 62,50 €.
    gf.addText(100, 0, 40, 5).setSum(QStringLiteral("valor")).setMask(Euro).setAlignment(Qt::AlignRight);
    r->detail().setHeight(5);
    r->detail().addText(0, 0, 15, 5, QStringLiteral("Linha"));
    r->detail().addField(15, 0, 20, 5, QStringLiteral("numero"));
    r->detail().addField(100, 0, 40, 5, QStringLiteral("valor")).setMask(Euro).setAlignment(Qt::AlignRight);
    r->summary().setHeight(8).addText(0, 1, 40, 5, QStringLiteral("Total geral"));
    // The summary sums every row: 120 × 1,25 = 150,00 €.
    r->summary().addText(100, 1, 40, 5).setSum(QStringLiteral("valor")).setMask(Euro).setAlignment(Qt::AlignRight);
    r->pageFooter().setHeight(8).addText(60, 1, 40, 5, QStringLiteral("Transporte"));
    // The page footer's sum runs over every line printed so far, which the first test checks page
    // by page.
    r->pageFooter().addText(100, 1, 40, 5).setSum(QStringLiteral("valor")).setMask(Euro).setAlignment(Qt::AlignRight);
    ReportRows rows({QStringLiteral("grupo"), QStringLiteral("numero"), QStringLiteral("valor")});
    // Rows 1 to 70 fall in group A and rows 71 to 120 in group B, all at 125 cents.
    for (int i = 1; i <= 120; ++i)
        rows.addRow(
            {i <= 70 ? QStringLiteral("A") : QStringLiteral("B"), i, QVariant::fromValue(Money::fromCents(125))});
    r->setRows(rows);
    return r;
}

TEST(ReportLayout, ListingWithGroupsTotalsAndTransportAcrossPages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    auto r = listing();
    // With the footer off on the last page, "Transporte" must appear on every page but the last.
    r->setPageFooterOnLastPage(false);
    const ReportDocument doc = r->prepare();
    ASSERT_TRUE(doc.writePdf(pdf));
    const QStringList pages = pdfPages(pdf);
    // pdftotext separates pages by form feeds, so its page count must equal the document's.
    ASSERT_EQ(pages.size(), doc.pageCount());
    ASSERT_GE(pages.size(), 3);

    // Matches a detail line once foldedLines has reduced its column gaps to single blanks.
    const QRegularExpression detailLine(QStringLiteral("^Linha (\\d+) 1,25 €$"));
    int printed = 0;
    int expectedNumber = 1;
    QStringList order; // group lines in the order they printed
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = foldedLines(pages[p]);
        ASSERT_FALSE(lines.isEmpty());
        // The page header's texts fold into one line, so page 1 reads "Orvane Tavix Página 1".
        EXPECT_EQ(lines.first(), QStringLiteral("Orvane Tavix Página %1").arg(p + 1));
        EXPECT_EQ(lines.contains(QStringLiteral("Título da Listagem: Teste")), p == 0);
        // On page 1 the title takes line index 1 and pushes the column header to index 2. On later
        // pages the column header is at index 1.
        EXPECT_EQ(lines.value(p == 0 ? 2 : 1), QStringLiteral("LINHA VALOR")) << "column header on every page";
        for (const QString& line : lines) {
            // Detail lines are matched first. Any other line beginning "Grupo" or "Total" is
            // recorded with its page, which takes in group headers, group totals and the grand
            // total but not "Transporte".
            if (const auto m = detailLine.match(line); m.hasMatch()) {
                EXPECT_EQ(m.captured(1).toInt(), expectedNumber++);
                ++printed;
            } else if (line.startsWith(QLatin1String("Grupo")) || line.startsWith(QLatin1String("Total"))) {
                order << QStringLiteral("%1:%2").arg(p + 1).arg(line);
            }
        }
        // The footer carries the total of every line printed so far, on every page but the last.
        const QString transport = QStringLiteral("Transporte ") +
                                  ReportFormat::masked(QVariant::fromValue(Money::fromCents(125 * printed)), Euro);
        EXPECT_EQ(lines.contains(transport), p + 1 < pages.size())
            << "page " << p + 1 << ": " << transport.toStdString();
    }
    EXPECT_EQ(printed, 120);
    // Group A runs onto page 2, where its header prints again; B follows A's total; the grand total ends it.
    ASSERT_GE(order.size(), 6);
    EXPECT_EQ(order[0], QStringLiteral("1:Grupo A"));
    EXPECT_EQ(order[1], QStringLiteral("2:Grupo A"));
    EXPECT_EQ(order[2], QStringLiteral("2:Total do grupo A 87,50 €"));
    EXPECT_EQ(order[3], QStringLiteral("2:Grupo B"));
    EXPECT_TRUE(order.contains(QStringLiteral("%1:Total do grupo B 62,50 €").arg(pages.size())));
    EXPECT_EQ(order.last(), QStringLiteral("%1:Total geral 150,00 €").arg(pages.size()));
}

// headerOnFirst decides whether the page header prints on the first page, and footerOnLast whether
// the page footer prints on the last.
struct PageRule
{
    bool headerOnFirst;
    bool footerOnLast;
};

class ReportPageRules : public ::testing::TestWithParam<PageRule>
{
};

TEST_P(ReportPageRules, FirstPageHeaderAndLastPageFooter)
{
    const PageRule rule = GetParam();
    auto r = listing();
    r->setPageHeaderOnFirstPage(rule.headerOnFirst);
    r->setPageFooterOnLastPage(rule.footerOnLast);
    const ReportDocument doc = r->prepare();
    ASSERT_GE(doc.pageCount(), 3);
    const int last = doc.pageCount() - 1;
    // Only the first page's header depends on the rule. The second and last pages always carry it.
    EXPECT_EQ(doc.pageTexts(0).contains(QStringLiteral("Orvane Tavix")), rule.headerOnFirst);
    EXPECT_TRUE(doc.pageTexts(1).contains(QStringLiteral("Orvane Tavix")));
    EXPECT_TRUE(doc.pageTexts(last).contains(QStringLiteral("Orvane Tavix")));
    // The first page is never the last here, since there are at least three, so it always has the
    // footer.
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("Transporte")));
    EXPECT_EQ(doc.pageTexts(last).contains(QStringLiteral("Transporte")), rule.footerOnLast);
    // The title follows the page header on the first page, or opens the page without it.
    EXPECT_EQ(doc.pageTexts(0).first(),
              rule.headerOnFirst ? QStringLiteral("Orvane Tavix") : QStringLiteral("Título da Listagem: Teste"));
}

// All four combinations of the two switches.
INSTANTIATE_TEST_SUITE_P(Rules, ReportPageRules,
                         ::testing::Values(PageRule{true, true}, PageRule{false, true}, PageRule{true, false},
                                           PageRule{false, false}));

TEST(ReportLayout, CopiesRestartPagesAndChangeTheirCaption)
{
    auto r = listing();
    // An empty title text named "documento", so the copies callback can find it through r->text().
    r->title().addText(150, 0, 40, 6, QString(), QStringLiteral("documento"));
    // The page count of one copy, taken before copies are set, so two copies must give exactly
    // twice as many pages.
    const int single = r->prepare().pageCount();
    const QStringList names{QStringLiteral("Original"), QStringLiteral("Duplicado")};
    // The callback gets the copy index, 0 then 1, and sets the caption before that copy is laid
    // out.
    r->setCopies(2, [&](int copy) { r->text(QStringLiteral("documento")).setText(names[copy]); });
    const ReportDocument doc = r->prepare();
    ASSERT_EQ(doc.pageCount(), 2 * single);
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("Original")));
    EXPECT_TRUE(doc.pageTexts(single).contains(QStringLiteral("Duplicado")));
    EXPECT_FALSE(doc.pageTexts(single).contains(QStringLiteral("Original")));
    // Page numbers start again with each copy; totals too.
    EXPECT_EQ(doc.pageTexts(single).mid(0, 3),
              (QStringList{QStringLiteral("Orvane Tavix"), QStringLiteral("Página"), QStringLiteral("1")}));
    // Sums start again with the second copy: its last page shows 150,00 €, and 300,00 € appears
    // nowhere.
    EXPECT_TRUE(doc.pageTexts(2 * single - 1).contains(QStringLiteral("150,00 €")));
    EXPECT_FALSE(doc.allText().contains(QStringLiteral("300,00 €")));
    // The spreadsheet rows are those of one copy.
    EXPECT_EQ(doc.table.rows.size(), 120u);
    // No copies, nothing printed.
    r->setCopies(0);
    // Zero copies lay out no page at all.
    EXPECT_TRUE(r->prepare().isEmpty());
}

TEST(ReportLayout, EmptyDataPrintsOnlyWhenAskedTo)
{
    QTemporaryDir dir;
    auto r = listing();
    // The columns are kept but there are no rows.
    r->setRows(ReportRows({QStringLiteral("grupo"), QStringLiteral("numero"), QStringLiteral("valor")}));
    const QString pdf = dir.filePath(QStringLiteral("vazio.pdf"));
    const ReportDocument none = r->prepare();
    EXPECT_TRUE(none.isEmpty());
    // Writing an empty document succeeds yet creates no file.
    EXPECT_TRUE(none.writePdf(pdf));
    EXPECT_FALSE(QFile::exists(pdf));

    // With print-if-empty, one page holds the title, column header and summary, whose sum is 0,00
    // €. There is no group header and no detail.
    r->setPrintIfEmpty(true);
    const ReportDocument doc = r->prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Título da Listagem: Teste")));
    EXPECT_TRUE(texts.contains(QStringLiteral("LINHA")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Total geral")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0,00 €")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Grupo")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Linha")));
}

// A document listing: the code keeps its own day total as bands print (as the A4 listings do),
// hides a column on some rows and prints a comment band only under lines that have a comment.
TEST(ReportLayout, CodeDrivenBandsAccumulatorsAndChildBands)
{
    Report r(QStringLiteral("Documentos"));
    // Totals kept outside the report, which the band hooks capture by reference.
    Money dayTotal;
    Money periodTotal;
    ReportBand& day = r.addGroup(QStringLiteral("data"));
    day.setHeight(6).addField(0, 0, 30, 5, QStringLiteral("data"));
    ReportBand& dayFooter = day.groupFooter().setHeight(6);
    dayFooter.addText(0, 0, 30, 5, QStringLiteral("Total dia:"));
    ReportText& dayLabel = dayFooter.addText(100, 0, 40, 5, QString(), QStringLiteral("totaldia"));
    // The footer's hook writes the day's total into its label and then zeroes it, so the next day
    // starts from nothing. Day 1 gives 10,00 + 2,50 = 12,50 €. Returning true lets the band print.
    dayFooter.setBeforePrint([&] {
        dayLabel.setText(dayTotal.formatEuro());
        dayTotal = Money();
        return true;
    });
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("numero"));
    ReportText& price = r.detail().addField(100, 0, 40, 5, QStringLiteral("total"), QStringLiteral("preco"));
    price.setMask(Euro);
    // Runs for each row before it prints. It adds the row's total to both sums and hides the price
    // where "mostra" is 0, so row 2 prints "2" but no amount.
    r.detail().setBeforePrint([&] {
        const Money t = Money::fromSql(r.field(QStringLiteral("total")));
        dayTotal += t;
        periodTotal += t;
        price.setEnabled(r.field(QStringLiteral("mostra")).toInt() != 0);
        return true;
    });
    // A child band printed under each detail line. Its hook returns false to skip it: row 2's "
    // " trims to nothing and row 3's null reads as an empty string, so only row 1's comment
    // prints.
    ReportBand& comment = r.detail().addChild(QStringLiteral("obsband")).setHeight(5);
    comment.addField(10, 0, 150, 5, QStringLiteral("comentario")).setItalic();
    comment.setBeforePrint([&] { return !r.field(QStringLiteral("comentario")).toString().trimmed().isEmpty(); });
    ReportText& period = r.summary().setHeight(6).addText(100, 0, 40, 5);
    // The summary shows the period's total, 10,00 + 2,50 + 40,00 = 52,50 €.
    r.summary().setBeforePrint([&] {
        period.setText(periodTotal.formatEuro());
        return true;
    });

    ReportRows rows({QStringLiteral("data"), QStringLiteral("numero"), QStringLiteral("total"),
                     QStringLiteral("mostra"), QStringLiteral("comentario")});
    const QDate d1(2024, 3, 15), d2(2024, 4, 2);
    rows.addRow({d1, 1, QVariant::fromValue(Money::fromCents(1000)), 1, QStringLiteral("entregar amanhã")});
    rows.addRow({d1, 2, QVariant::fromValue(Money::fromCents(250)), 0, QStringLiteral("   ")});
    rows.addRow({d2, 3, QVariant::fromValue(Money::fromCents(4000)), 1, QVariant()});
    r.setRows(rows);

    const QStringList texts = r.prepare().pageTexts(0);
    // Texts in print order: day 1's header, row 1 with its price and comment, row 2 without a
    // price, day 1's total; then day 2's header, row 3, its total, and the summary.
    const QStringList expected{
        QStringLiteral("15/03/2024"),      QStringLiteral("1"),          QStringLiteral("10,00 €"),
        QStringLiteral("entregar amanhã"), QStringLiteral("2"),          QStringLiteral("Total dia:"),
        QStringLiteral("12,50 €"),         QStringLiteral("02/04/2024"), QStringLiteral("3"),
        QStringLiteral("40,00 €"),         QStringLiteral("Total dia:"), QStringLiteral("40,00 €"),
        QStringLiteral("52,50 €")};
    EXPECT_EQ(texts, expected);
}

TEST(ReportLayout, LabelSheetFillsColumnsAcrossThenDown)
{
    Report r(QStringLiteral("Etiquetas"));
    // These margins leave a body 273 mm high (297 − 10 − 14) and 160 mm wide (210 − 25 − 25),
    // which four 40 mm columns fill, as the frame checks below show.
    r.setMargins(10, 14, 25, 25);
    r.setColumns(4, 0);
    ReportBand& label = r.detail().setHeight(30).setFrame();
    label.addField(1, 1, 38, 20, QStringLiteral("descricao")).setBold().setFontSize(9).setWordWrap();
    label.addText(1, 24, 12, 5, QStringLiteral("P.V.P"));
    label.addField(14, 24, 25, 5, QStringLiteral("preco"))
        .setMask(QStringLiteral("#0.00 €"))
        .setAlignment(Qt::AlignRight);
    ReportRows rows({QStringLiteral("descricao"), QStringLiteral("preco")});
    for (int i = 1; i <= 40; ++i)
        rows.addRow({QStringLiteral("Produto %1").arg(i), QVariant::fromValue(Money::fromCents(100 * i))});
    r.setRows(rows);
    const ReportDocument doc = r.prepare();

    // 273 mm of body hold 9 rows of 30 mm: 36 labels on the first sheet, 4 on the second.
    ASSERT_EQ(doc.pageCount(), 2);
    // Labels' description texts, and their frames as boxes with a pen. A box with no pen would not
    // be a frame.
    std::vector<const ReportItem*> first, frames;
    for (const ReportItem& it : doc.pages[0].items) {
        if (it.kind == ReportItem::Kind::Text && it.text.startsWith(QLatin1String("Produto")))
            first.push_back(&it);
        if (it.kind == ReportItem::Kind::Box && it.penWidth > 0)
            frames.push_back(&it);
    }
    ASSERT_EQ(first.size(), 36u);
    ASSERT_EQ(frames.size(), 36u);
    // DotsPerMm turns millimetres into item units. The tolerance of half a unit allows for
    // rounding.
    const double mm = ReportDocument::DotsPerMm;
    for (int i = 0; i < 36; ++i) {
        // Labels fill across and then down: label 6 (i = 5) sits in row 1, column 1, with its left
        // edge at 25 + 40 = 65 mm and its top at 10 + 30 = 40 mm.
        const int row = i / 4, col = i % 4;
        EXPECT_EQ(first[size_t(i)]->text, QStringLiteral("Produto %1").arg(i + 1));
        EXPECT_NEAR(frames[size_t(i)]->rect.left(), (25 + 40 * col) * mm, 0.5);
        EXPECT_NEAR(frames[size_t(i)]->rect.top(), (10 + 30 * row) * mm, 0.5);
        EXPECT_NEAR(frames[size_t(i)]->rect.width(), 40 * mm, 0.5);
    }
    EXPECT_EQ(doc.pageTexts(1).mid(0, 3),
              (QStringList{QStringLiteral("Produto 37"), QStringLiteral("Produto 38"), QStringLiteral("Produto 39")}));

    // Seven labels: four in the first row, three in the second.
    ReportRows seven({QStringLiteral("descricao"), QStringLiteral("preco")});
    for (int i = 1; i <= 7; ++i)
        seven.addRow({QStringLiteral("Produto %1").arg(i), QVariant::fromValue(Money::fromCents(199))});
    r.setRows(seven);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
    // Seven labels through a real PDF. The folded lines must show four names, their four prices,
    // then three names.
    ASSERT_TRUE(r.exportPdf(pdf));
    const QStringList lines = foldedLines(pdfPages(pdf).value(0));
    EXPECT_EQ(lines.value(0), QStringLiteral("Produto 1 Produto 2 Produto 3 Produto 4"));
    EXPECT_EQ(lines.value(1), QStringLiteral("P.V.P 1,99 € P.V.P 1,99 € P.V.P 1,99 € P.V.P 1,99 €"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Produto 5 Produto 6 Produto 7"));
}

// A text that prints the same value again prints the same text, but only while its mask is the same, and a moment
// prints its own wall time: the same instant at another offset prints another time.
TEST(ReportLayout, RepeatedValuesPrintAsTheirMaskAndKindSay)
{
    Report r;
    // The mask is set here and reset by the hook below on every line.
    ReportText& value =
        r.detail().setHeight(5).addField(0, 0, 60, 5, QStringLiteral("v")).setMask(QStringLiteral("#0.00"));
    int line = 0;
    r.detail().setBeforePrint([&] {
        // The pre-increment numbers lines from 1, so only the third line gets "#0.0".
        value.setMask(++line == 3 ? QStringLiteral("#0.0") : QStringLiteral("#0.00"));
        return true;
    });
    const QVariant amount = QVariant::fromValue(*Money::parse(u"1.5"));
    const QDateTime noon(QDate(2024, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 0);
    ReportRows rows({QStringLiteral("v")});
    for (const QVariant& v : {amount, amount, amount, amount, QVariant(15), QVariant(qint64(15)),
                              QVariant(QStringLiteral("15")), QVariant(noon), QVariant(noon.toOffsetFromUtc(3600))})
        rows.addRow({v});
    r.setRows(rows);
    EXPECT_EQ(
        r.prepare().pageTexts(0),
        (QStringList{QStringLiteral("1,50"), QStringLiteral("1,50"), QStringLiteral("1,5"), QStringLiteral("1,50"),
                     QStringLiteral("15,00"), QStringLiteral("15,00"), QStringLiteral("15,00"),
                     QStringLiteral("01/07/2024 12:00:00"), QStringLiteral("01/07/2024 13:00:00")}));
}

TEST(ReportLayout, AlternateRowColours)
{
    Report r;
    // Detail rows take the two fills in turn, starting with white.
    r.detail().setHeight(5).setAlternateColors(Qt::white, QColor(0xC0, 0xC0, 0xC0));
    r.detail().addField(0, 0, 20, 5, QStringLiteral("n"));
    ReportRows rows({QStringLiteral("n")});
    for (int i = 0; i < 4; ++i)
        rows.addRow({i});
    r.setRows(rows);
    QStringList fills;
    const ReportDocument doc = r.prepare();
    for (const ReportItem& it : doc.pages.at(0).items)
        if (it.kind == ReportItem::Kind::Box && it.fill.isValid())
            fills << it.fill.name();
    EXPECT_EQ(fills, (QStringList{QStringLiteral("#ffffff"), QStringLiteral("#c0c0c0"), QStringLiteral("#ffffff"),
                                  QStringLiteral("#c0c0c0")}));
}

TEST(ReportLayout, StretchingTextGrowsItsBandAndSplitsOnlyWhenTallerThanAPage)
{
    Report r;
    // There are no rows, so the data comes from the need-data callback. It answers true only on
    // its first call after given is cleared, and the report's before-print hook clears it, so each
    // prepare() lays out one detail record.
    r.setPrintIfEmpty(true);
    r.title().setHeight(20).addText(0, 0, 100, 5, QStringLiteral("Título"));
    // The memo's text is set directly. Stretching grows the 5 mm band to hold every line.
    ReportText& memo = r.detail().setHeight(5).addText(0, 0, 190, 5, QString(), QStringLiteral("memo"));
    memo.setStretch();
    r.summary().setHeight(6).addText(0, 0, 50, 5, QStringLiteral("Fim da listagem"));
    bool given = false;
    r.setNeedData([&] { return !std::exchange(given, true); });
    r.setBeforePrint([&] { given = false; });

    // Ten lines fit under the title: one page, the summary after the last line.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("linha %1").arg(i);
    memo.setText(ten.join(u'\n'));
    ReportDocument doc = r.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    // The first text is the title, so the lines start at index 1.
    EXPECT_EQ(doc.pageTexts(0).mid(1), ten + QStringList{QStringLiteral("Fim da listagem")});

    // 150 lines: taller than a page, they run from under the title over the next pages, in order.
    QStringList many;
    for (int i = 1; i <= 150; ++i)
        many << QStringLiteral("linha %1").arg(i);
    memo.setText(many.join(u'\n'));
    doc = r.prepare();
    ASSERT_GE(doc.pageCount(), 3);
    QStringList seen;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const QString& t : doc.pageTexts(p))
            if (t.startsWith(QLatin1String("linha")))
                seen << t;
    EXPECT_EQ(seen, many);
    // The first line prints under the title on page 1 and is not moved to a fresh page.
    EXPECT_EQ(doc.pageTexts(0).value(1), QStringLiteral("linha 1"));
    EXPECT_EQ(doc.pageTexts(doc.pageCount() - 1).last(), QStringLiteral("Fim da listagem"));
    // No line crosses the bottom margin.
    for (const ReportPage& page : doc.pages)
        for (const ReportItem& it : page.items)
            EXPECT_LE(it.rect.bottom(), (297 - 10) * ReportDocument::DotsPerMm + 0.5) << it.text.toStdString();
}

TEST(ReportLayout, ImagesFittedStretchedOrClipped)
{
    QImage pic(200, 100, QImage::Format_RGB32); // 2:1, 96 dpi -> 52.9 x 26.5 mm
    pic.fill(Qt::red);
    // 3780 dots per metre is about 96 dpi, so 200 × 100 pixels measure about 52.92 × 26.46 mm.
    pic.setDotsPerMeterX(3780);
    pic.setDotsPerMeterY(3780);
    Report r;
    r.setPrintIfEmpty(true);
    r.title().setHeight(60);
    // Fit keeps the 2:1 shape inside the 40 × 40 mm box, giving 40 × 20 mm; centring puts its top
    // at 10 + (40 − 20) / 2 = 20 mm.
    r.title().addImage(0, 0, 40, 40, QStringLiteral("fit")).setImage(pic).setMode(ReportImage::Mode::Fit);
    // Stretch fills the box and gives up the image's shape.
    r.title().addImage(50, 0, 40, 40, QStringLiteral("stretch")).setImage(pic).setMode(ReportImage::Mode::Stretch);
    // Clip keeps the natural 26.46 mm height and cuts the width to 40 mm, so about 200 × 40 /
    // 52.92 ≈ 151 source pixels are used.
    r.title().addImage(100, 0, 40, 40, QStringLiteral("clip")).setImage(pic).setMode(ReportImage::Mode::Clip);
    std::vector<ReportItem> images;
    const ReportDocument doc = r.prepare();
    for (const ReportItem& it : doc.pages.at(0).items)
        if (it.kind == ReportItem::Kind::Image)
            images.push_back(it);
    ASSERT_EQ(images.size(), 3u);
    const double mm = ReportDocument::DotsPerMm;
    EXPECT_NEAR(images[0].rect.width() / mm, 40, 0.01);
    EXPECT_NEAR(images[0].rect.height() / mm, 20, 0.01);
    EXPECT_NEAR(images[0].rect.top() / mm, 10 + 10, 0.01); // centred in its box under the 10 mm margin
    EXPECT_NEAR(images[1].rect.height() / mm, 40, 0.01);
    EXPECT_NEAR(images[2].rect.width() / mm, 40, 0.01);     // cut to the box
    EXPECT_NEAR(images[2].rect.height() / mm, 26.46, 0.05); // its own height
    EXPECT_NEAR(images[2].source.width(), 200 * 40 / 52.92, 0.2);

    // Logos come as BMP or JPEG files.
    QTemporaryDir dir;
    ReportImage& logo = r.title().addImage(0, 45, 10, 10);
    for (const QString& name : {QStringLiteral("logotipo.bmp"), QStringLiteral("logotipo.jpg")}) {
        ASSERT_TRUE(pic.save(dir.filePath(name)));
        // The image is saved in each format and loaded back, and must keep its pixel size.
        EXPECT_TRUE(logo.load(dir.filePath(name)));
        EXPECT_EQ(logo.image().size(), pic.size());
    }
    // A file that does not exist makes load() return false and leaves the image null, even after
    // an earlier successful load.
    EXPECT_FALSE(logo.load(dir.filePath(QStringLiteral("nenhum.bmp"))));
    EXPECT_TRUE(logo.image().isNull());
}

} // namespace
