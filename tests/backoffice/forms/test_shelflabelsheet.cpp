/*
 * Tests the shelf-label form and its report. The fixture seeds four families and six products, and
 * swaps the report preview handler for one that collects each previewed document; tear-down puts
 * the old handler back. The form test picks families through choose, reads the range fields back
 * through text, and checks which products the confirmed preview labels. The report test builds its
 * rows by hand and inspects the prepared document's item geometry, so it needs no database rows.
 */
#include "app/report/reportoutput.h"
#include "backoffice/forms/listetiq.h"
#include "backoffice/reports/rptlistetiq.h"
#include "tests/backoffice/listingfixture.h"
#include "tests/support/scriptedui.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <map>

namespace {

class ShelfLabelSheetForm : public ListingData
{
protected:
    void SetUp() override
    {
        // The base set-up empties the listing tables, families and products included, so the
        // inserts below start from empty tables; a skipped test inserts nothing.
        ListingData::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, 'Diversos'), (1, 'Bebidas'), "
                                 "(2, 'Talho'), (3, 'Vazia')"));
        // Bebidas holds 10 and 50; 20 and 30 lie between them in other families; 5 is in the placeholder.
        db().exec(
            QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, precovenda) VALUES "
                           "(5, 'Saco', 0, 0.1), (10, 'Agua', 1, 0.5), (20, 'Bife', 2, 8.95), "
                           "(30, 'Costeleta', 2, 6), (50, 'Vinho tinto da casa', 1, 4.25), (60, 'Frango', 2, 3)"));
        // The previous handler is kept so TearDown can restore it; until then every preview is
        // appended to m_previews instead of being shown.
        m_old = ReportOutput::setPreviewHandler([this](const ReportDocument& d) { m_previews << d; });
    }
    void TearDown() override { ReportOutput::setPreviewHandler(m_old); }

    // The range's descriptions are labels while its codes are code fields, so a label of that name
    // is read first and otherwise the code field's text.
    static QString text(Tlistetiq& d, const char* name)
    {
        if (auto* l = d.findChild<QLabel*>(QLatin1String(name)))
            return l->text();
        return d.codeField(QLatin1String(name))->text();
    }
    static void choose(Tlistetiq& d, const QString& family)
    {
        QComboBox* c = d.combo(QStringLiteral("familia"));
        // familiaChange is called after the index is set, so the range is refilled as if the
        // family had been picked by hand.
        c->setCurrentIndex(c->findText(family));
        d.familiaChange();
    }

    ScriptedUi m_ui;
    QList<ReportDocument> m_previews;
    ReportOutput::PreviewHandler m_old;
};

TEST_F(ShelfLabelSheetForm, FamilyFillsTheRangeAndTheRangeNotTheFamilyChoosesTheLabels)
{
    TAVIX_REQUIRE_DB();
    Tlistetiq d;
    QComboBox* familia = d.combo(QStringLiteral("familia"));
    EXPECT_EQ(familia->itemText(0), QStringLiteral("Todos"));
    EXPECT_EQ(familia->count(), 5); // the placeholder family is listed too
    // Every family but the placeholder.
    EXPECT_EQ(text(d, "codigoinicial"), QStringLiteral("10"));
    // Product 5 is in family 0 and is left out, so with every family the range runs from 10 to the
    // highest code, 60.
    EXPECT_EQ(text(d, "codigofinal"), QStringLiteral("60"));
    EXPECT_EQ(text(d, "descinicial"), QStringLiteral("Agua"));

    // Bebidas holds only 10 and 50, so its range is exactly those two codes.
    choose(d, QStringLiteral("Bebidas"));
    EXPECT_EQ(text(d, "codigoinicial"), QStringLiteral("10"));
    EXPECT_EQ(text(d, "codigofinal"), QStringLiteral("50"));
    EXPECT_EQ(text(d, "descfinal"), QStringLiteral("Vinho tinto da casa"));
    // A code of another family inside the range has no description under this family.
    d.codeField(QStringLiteral("codigoinicial"))->setText(QStringLiteral("20"));
    // The lookup still validates 20, yet its description comes back empty because 20 belongs to
    // Talho, not to the chosen family.
    ASSERT_TRUE(d.codeField(QStringLiteral("codigoinicial"))->validate());
    EXPECT_EQ(text(d, "descinicial"), QString());
    // Putting 10 back leaves the range at 10 to 50 for the print below.
    d.codeField(QStringLiteral("codigoinicial"))->setText(QStringLiteral("10"));

    // Printing goes by the range alone: 20 and 30 of Talho fall inside 10 to 50 and are labelled,
    // while 60 lies outside and is not.
    d.confirmButton()->click();
    ASSERT_EQ(m_previews.size(), 1);
    // 20 and 30 are labelled too, in order of description.
    const QString all = m_previews[0].allText();
    QList<qsizetype> at;
    for (const char* name : {"Agua", "Bife", "Costeleta", "Vinho tinto"})
        at << all.indexOf(QString::fromUtf8(name));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.first() >= 0);
    // Bife's sale price of 8.95 is printed with a decimal comma and the euro sign.
    EXPECT_TRUE(all.contains(QStringLiteral("8,95 €")));
    EXPECT_FALSE(all.contains(QStringLiteral("Frango")));

    // A family without products gives a range of 0 to 0 and no description.
    choose(d, QStringLiteral("Vazia"));
    EXPECT_EQ(text(d, "codigoinicial"), QStringLiteral("0"));
    EXPECT_EQ(text(d, "codigofinal"), QStringLiteral("0"));
    EXPECT_EQ(text(d, "descinicial"), QString());
    choose(d, QStringLiteral("Todos"));
    EXPECT_EQ(text(d, "codigoinicial"), QStringLiteral("10"));
    EXPECT_EQ(text(d, "codigofinal"), QStringLiteral("60"));
    // None of the steps above brought up a message through the scripted UI.
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST(ShelfLabelSheetReport, SevenLabelsMakeARowOfFourAndARowOfThree)
{
    ReportRows rows({QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("precovenda")});
    for (int i = 1; i <= 7; ++i)
        rows.addRow({i, QStringLiteral("Produto com um nome comprido %1").arg(i),
                     QVariant::fromValue(Money::fromCents(100 * i + 5))});
    // The rows are prepared straight into a document, with no form and no query.
    const ReportDocument doc = ShelfLabelSheetReport(std::move(rows))->prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    std::map<int, QList<double>> byRow; // "P.V.P" captions: top -> lefts (mm)
    int frames = 0;
    for (const ReportItem& it : doc.pages[0].items) {
        // Each label prints one P.V.P caption, so keying the captions by their top in whole
        // millimetres gives one entry per row, holding the left edges of its labels.
        if (it.kind == ReportItem::Kind::Text && it.text == u"P.V.P")
            byRow[int(it.rect.top() / ReportDocument::DotsPerMm)] << it.rect.left() / ReportDocument::DotsPerMm;
        // Boxes drawn with no pen are not counted, so only outlined label frames add to the count.
        if (it.kind == ReportItem::Kind::Box && it.penWidth > 0)
            ++frames;
    }
    // Seven labels at four per row make two rows: 4, then 3.
    ASSERT_EQ(byRow.size(), 2u);
    EXPECT_EQ(byRow.begin()->second.size(), 4);
    EXPECT_EQ(std::next(byRow.begin())->second.size(), 3);
    // 40 mm labels from the 25 mm margin, 30 mm rows from the 10 mm one.
    EXPECT_NEAR(byRow.begin()->second[1] - byRow.begin()->second[0], 40, 0.01);
    // A tolerance of 1 mm is allowed because the row keys were truncated to whole millimetres.
    EXPECT_NEAR(std::next(byRow.begin())->first - byRow.begin()->first, 30, 1);
    // The first caption starts 1.5 mm inside its label, at 25 + 1.5 = 26.5 mm.
    EXPECT_NEAR(byRow.begin()->second[0], 25 + 1.5, 0.01);
    EXPECT_EQ(frames, 7);
    // Product 1 costs 100 * 1 + 5 = 105 cents, printed as 1,05 €.
    EXPECT_TRUE(doc.allText().contains(QStringLiteral("1,05 €")));

    // Printed even without products: an empty page.
    EXPECT_EQ(ShelfLabelSheetReport(ReportRows({QStringLiteral("descricao")}))->prepare().pageCount(), 1);
}

} // namespace
