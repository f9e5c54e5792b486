/*
 * Checks how shelf labels choose a barcode symbology and lay themselves out, then how the
 * direct-entry list turns into price, stock and label writes. Printed output is checked in two
 * ways: a page is rendered to PNG and zbarimg reads its bars back, and text items are collected
 * with their positions in millimetres. The sheet tests build ReportRows by hand. The
 * DirectEntryTest cases fill the list through DirectEntry::add, then confirm it and either read
 * the rows with LabelRows::read or capture print jobs through a swapped print handler. Session 41
 * is under test, and rows under session 7 stand for another workstation, which must survive
 * confirm and start.
 */
#include "app/inifile.h"
#include "app/report/reportformat.h"
#include "app/report/reportoutput.h"
#include "app/report/zintbarcode.h"
#include "app/settings.h"
#include "masterdata/directentry.h"
#include "masterdata/shelflabels.h"
#include "tests/app/report/reporttest.h"
#include "tests/masterdata/masterdatafixture.h"

#include <QDir>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <map>

namespace {

using S = ReportBarcode::Symbology;

// Each case gives the symbology asked for, the code, and what BarcodeSymbologyFor must answer. The
// wanted one is kept only when it holds the code exactly as typed; otherwise Code 128 is used if
// it can hold it, and no value means text. For example, 5601234567892 ends in the right EAN-13
// check digit 2 (see eanCheck), so it stays EAN-13, while 5601234567891 drops to Code 128.
// Likewise 55123457 is a valid EAN-8, but the seven-digit 5512345 is not.
TEST(ShelfLabels, SymbologyHoldsTheCodeAsItStandsOrFallsBack)
{
    struct Case
    {
        S wanted;
        const char* data;
        std::optional<S> got;
    } cases[] = {
        {S::Ean13, "560123456789", S::Code128},  // a check digit added would not read back as the code
        {S::Ean13, "5601234567892", S::Ean13},   // the right check digit
        {S::Ean13, "5601234567891", S::Code128}, // a wrong one is not "corrected"
        {S::Ean13, "12345", S::Code128},         // never padded into EAN-13
        {S::Ean13, "AB-12x", S::Code128},        // not numeric
        {S::Ean8, "5512345", S::Code128},
        {S::Ean8, "55123457", S::Ean8},
        {S::Ean8, "560123456789", S::Code128},
        {S::Code39, "TAVIX-1", S::Code39},
        {S::Code39, "tavix-1", S::Code128}, // Code 39 would print it in capitals
        {S::Codabar, "123-45", S::Codabar},
        {S::Code128B, "Etiqueta 1", S::Code128B},
        {S::Ean13, "Café", std::nullopt}, // nothing here holds it: printed as text
        {S::Ean13, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarcodeSymbologyFor(c.wanted, QString::fromUtf8(c.data)), c.got) << c.data;

    // Names match regardless of case. Both ean128a and ean128c give plain Code 128, and an
    // unrecognised name such as qr falls back to EAN-13.
    const std::map<QString, S> names{{QStringLiteral("EAN13"), S::Ean13},     {QStringLiteral("ean8"), S::Ean8},
                                     {QStringLiteral("Code39"), S::Code39},   {QStringLiteral("CODABAR"), S::Codabar},
                                     {QStringLiteral("ean128a"), S::Code128}, {QStringLiteral("EAN128B"), S::Code128B},
                                     {QStringLiteral("ean128c"), S::Code128}, {QStringLiteral("qr"), S::Ean13}};
    for (const auto& [name, s] : names)
        EXPECT_EQ(SymbologyFromName(name), s) << name.toStdString();
}

// The barcodes zbarimg reads on a page, sorted.
QStringList decoded(const ReportDocument& doc, int page = 0)
{
    // The PNG lives only while dir exists, and dir is removed when the function returns. With -q,
    // zbarimg prints only lines such as EAN-13:5601234567892, one per symbol found.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pagina.png"));
    EXPECT_TRUE(doc.pageImage(page, 600).save(png));
    QStringList out = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).split(u'\n', Qt::SkipEmptyParts);
    // Sorting makes the result independent of the order the bars were drawn in. When no symbol is
    // found, the split leaves an empty list.
    out.sort();
    return out;
}

// Only the article code and the barcode vary. The heading, description and price of 250 cents are
// fixed, and the single label prints that price as 2,50.
ShelfLabel label(const char* code, const char* barcode)
{
    return {QStringLiteral("Loja"), QString::fromLatin1(code), QStringLiteral("Pão de forma"), Money::fromCents(250),
            QString::fromUtf8(barcode)};
}

TEST(ShelfLabels, SingleLabelPrintsItsTextsAndReadableBars)
{
    LabelSettings s;
    auto r = SingleLabelReport(label("7", "5601234567892"), s);
    ReportDocument doc = r->prepare();
    // A single label is a page of its own, 35 by 26 mm.
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageSizeMm, QSizeF(35, 26));
    EXPECT_EQ(decoded(doc), QStringList{QStringLiteral("EAN-13:5601234567892")});
    const QString text = doc.allText();
    for (const char* t : {"Loja", "Cod. Artigo", "7", "Pão de forma", "Euro", "2,50", "Iva Incluído à taxa normal"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    // The bars alone: no readable digits under them.
    EXPECT_FALSE(text.contains(QStringLiteral("5601234567892")));

    // A code EAN-13 cannot hold is drawn in Code 128, as it stands.
    EXPECT_EQ(decoded(SingleLabelReport(label("8", "AB-12"), s)->prepare()),
              QStringList{QStringLiteral("CODE-128:AB-12")});
    // One no symbology holds is printed as text.
    ReportDocument text2 = SingleLabelReport(label("9", "Café"), s)->prepare();
    // Café gets no symbology in the first test, so no bars are found and the code appears among
    // the texts instead.
    EXPECT_TRUE(decoded(text2).isEmpty());
    EXPECT_TRUE(text2.allText().contains(QStringLiteral("Café")));
}

// Computes the EAN-13 check digit over the first twelve digits, weighting even positions 1 and odd
// ones 3. For 560123456789 the weighted sum is 118, so the digit is (10 - 8) % 10 = 2, giving
// 5601234567892. The outer % 10 turns a sum ending in 0 into 0 rather than 10. The input must be
// at least twelve ASCII digits.
int eanCheck(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// Builds rows in the column layout the sheet reports read. Blanks come first, with idx 0 and empty
// fields. Then each label gets a row with idx 1, heading Loja, a description built from its code
// and a price of 1,99.
ReportRows sheetRows(const QList<std::pair<const char*, const char*>>& labels, int blanks)
{
    ReportRows rows({QStringLiteral("idx"), QStringLiteral("titulo"), QStringLiteral("codigo"),
                     QStringLiteral("descricao"), QStringLiteral("preco"), QStringLiteral("barcode")});
    for (int i = 0; i < blanks; ++i)
        rows.addRow({0, QString(), QString(), QString(), QVariant(), QString()});
    for (const auto& [code, bars] : labels)
        rows.addRow({1, QStringLiteral("Loja"), QString::fromLatin1(code),
                     QString(QStringLiteral("Artigo ") + QLatin1String(code)),
                     QVariant::fromValue(Money::fromCents(199)), QString::fromLatin1(bars)});
    return rows;
}

// Left edges (mm) of the texts that read `text`, by row (top in mm).
std::map<int, QList<int>> placesOf(const ReportDocument& doc, const QString& text)
{
    std::map<int, QList<int>> rows;
    // Only the first page is searched. Positions are converted from dots to whole millimetres by
    // truncation, so items less than a millimetre apart can share a row key.
    for (const ReportItem& it : doc.pages[0].items)
        if (it.kind == ReportItem::Kind::Text && it.text == text)
            rows[int(it.rect.top() / ReportDocument::DotsPerMm)] << int(it.rect.left() / ReportDocument::DotsPerMm);
    return rows;
}

TEST(ShelfLabels, EverySheetFormatLaysItsGridOutAndItsBarsReadBack)
{
    LabelSettings s;
    struct Case
    {
        LabelFormat format;
        int perRow;
        QSizeF page;
        QString caption;
    } cases[] = {
        {LabelFormat::Large, 4, {210, 297}, QStringLiteral("Código Artigo")},
        {LabelFormat::Small, 5, {210, 297}, QStringLiteral("Cód:")},
        {LabelFormat::Roll, 1, {63.67, 22.32}, QStringLiteral("Cód:")},
        {LabelFormat::Perforated, 3, {210, 297}, QStringLiteral("Código:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        // Two blank labels first, then seven labels with barcodes of their own (zbarimg reports a code once).
        QStringList codes;
        // The stems 560123456700 to 560123456706 each get their own check digit, so every label
        // carries a distinct valid EAN-13.
        for (int i = 0; i < 7; ++i) {
            const QString twelve = QStringLiteral("56012345670") + QString::number(i);
            codes << twelve + QString::number(eanCheck(twelve));
        }
        // With two blanks first, the first coded label falls on the third position.
        ReportRows rows = sheetRows({}, 2);
        for (int i = 0; i < 7; ++i)
            rows.addRow({1, QStringLiteral("Loja"), QStringLiteral("12"), QStringLiteral("Artigo 12"),
                         QVariant::fromValue(Money::fromCents(199)), codes[i]});
        ReportDocument doc = LabelSheetReport(c.format, rows, s)->prepare();
        EXPECT_EQ(doc.pageSizeMm, c.page);
        QStringList expected;
        for (const QString& code : codes)
            expected << QStringLiteral("EAN-13:") + code;
        // On a roll every position is a page. Page 0 is a blank, and page 2 is the first coded
        // label, showing only codes[0].
        if (c.format == LabelFormat::Roll) {
            ASSERT_EQ(doc.pageCount(), 9); // one label per page, blanks included
            EXPECT_TRUE(decoded(doc, 0).isEmpty());
            EXPECT_EQ(decoded(doc, 2), expected.mid(0, 1));
            continue;
        }
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(decoded(doc), expected);
        // Nine positions across then down, the first two left blank.
        std::map<int, QList<int>> places = placesOf(doc, c.caption);
        QList<int> counts;
        for (const auto& [top, lefts] : places)
            counts << int(lefts.size());
        QList<int> grid;
        // Rebuilds the expected row sizes: with used positions already taken, the current row has
        // perRow - used % perRow free places. Large (4 across) gives 2, 4, 1; Small (5) gives 3,
        // 4; Perforated (3) gives 1, 3, 3.
        for (int left = 9 - 2, used = 2; left > 0;) {
            const int n = std::min(c.perRow - used % c.perRow, left);
            grid << n;
            left -= n;
            used += n;
        }
        EXPECT_EQ(counts, grid);
        // Sheet labels print the price with the euro sign, unlike the single label's separate Euro
        // caption.
        EXPECT_TRUE(doc.allText().contains(QStringLiteral("1,99 €")));
    }
}

TEST(ShelfLabels, SmallLabelsTakeTheirSymbologyAndMoveThePriceWithoutBars)
{
    LabelSettings s;
    s.Codigo = QStringLiteral("code39");
    s.Validacao = true;
    // Label 1 fits Code 39, label 2 has no barcode, and the lowercase ab of label 3 cannot be held
    // by Code 39 as typed.
    ReportDocument doc =
        LabelSheetReport(LabelFormat::Small, sheetRows({{"1", "TAVIX"}, {"2", ""}, {"3", "ab"}}, 0), s)->prepare();
    // The check digit is part of the bars; a code Code 39 cannot hold as typed goes to Code 128.
    EXPECT_EQ(decoded(doc), (QStringList{QStringLiteral("CODE-128:ab"), QStringLiteral("CODE-39:TAVIXZ")}));
    // Beside the code on a label with bars, in the lower half without.
    QList<double> tops;
    for (const ReportItem& it : doc.pages[0].items)
        if (it.kind == ReportItem::Kind::Text && it.text == u"1,99 €")
            tops << it.rect.top() / ReportDocument::DotsPerMm;
    // Each label prints its price once. The test takes the first two hits as labels 1 and 2: one
    // with bars, one without.
    ASSERT_EQ(tops.size(), 3);
    EXPECT_LT(tops[0], 14 + 8);
    EXPECT_GT(tops[1], 14 + 8);
}

TEST(ShelfLabels, SheetSettingsOverrideMarginsAndHeight)
{
    LabelSettings s;
    s.TopMargin = 30;
    s.LeftMargin = 20;
    s.Height = 40;
    // Five labels on the four-across Large format fill one row and start a second, hence two
    // caption rows.
    ReportDocument doc =
        LabelSheetReport(LabelFormat::Large, sheetRows({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}, 0), s)
            ->prepare();
    const auto rows = placesOf(doc, QStringLiteral("Código Artigo"));
    ASSERT_EQ(rows.size(), 2u);
    // 30 mm + the caption's 4 mm, the next row 40 mm lower, 20 mm + 1 mm from the left.
    EXPECT_NEAR(rows.begin()->first, 34, 1);
    EXPECT_NEAR(std::next(rows.begin())->first - rows.begin()->first, 40, 1);
    EXPECT_EQ(rows.begin()->second.first(), 21);
}

class DirectEntryTest : public MasterDataTest
{
protected:
    // The session the tests' lists and labels belong to. Rows written under session 7 stand for
    // another workstation.
    static constexpr int Sessao = 41;

    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (IsSkipped())
            return;
        // Both lists are emptied and the stored heading cleared, with textoeti 0. Each test
        // therefore starts with no lines and no title, and turns textoeti back on where it needs
        // the reference.
        db().exec(QStringLiteral("DELETE FROM insertprod"));
        db().exec(QStringLiteral("DELETE FROM etiquetas"));
        db().exec(QStringLiteral("UPDATE configuracao SET textoeti = 0, texto = ''"));
        // Product 9 keeps stock with a replenishment level of 20, 10 has none, 11 a level of 2.
        for (const auto& [code, name, ref, bars] :
             {std::tuple{9, "Nove", "REF9", "5601234567892"}, std::tuple{10, "Dez", "REF10", "AB-10"},
              std::tuple{11, "Onze", "REF11", ""}})
            db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, referencia, codbarras, precovenda) "
                                     "VALUES (?, ?, ?, ?, 2)"),
                      {code, QString::fromLatin1(name), QString::fromLatin1(ref), QString::fromLatin1(bars)});
        // Product 10 gets no existencias row, so stock() shows - for it.
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia, stkmin, stkmax) VALUES "
                                 "(9, 3, 1, 20), (11, 1, 0, 2)"));
    }

    // Adds one line to session Sessao as the entry form would, using the description the product
    // lookup returns. The code must name an existing product, because the lookup result is
    // dereferenced.
    static void line(int code, const char* pvp, const char* qtd, int labels)
    {
        DirectEntry::Line l;
        l.codigo = code;
        l.descricao = DirectEntry::findProduct(db(), code)->descricao; // as the entry shows it
        l.pvp = m(pvp);
        l.qtd = m(qtd);
        l.etiquetas = labels;
        DirectEntry::add(db(), Sessao, l);
    }

    // Renders existencia/stkmin/stkmax as whole numbers, or - when there is no stock row, so a
    // single string compares all three.
    static QString stock(int code)
    {
        const QList<QSqlRecord> r =
            db().rows(QStringLiteral("SELECT existencia, stkmin, stkmax FROM existencias WHERE codigo = ?"), {code});
        if (r.isEmpty())
            return QStringLiteral("-");
        return Money::fromSql(r[0].value(0)).toPlain(0) + u'/' + Money::fromSql(r[0].value(1)).toPlain(0) + u'/' +
               Money::fromSql(r[0].value(2)).toPlain(0);
    }
};

TEST_F(DirectEntryTest, ConfirmWritesPricesAndStockThenSheetRowsInCodeOrder)
{
    TAVIX_REQUIRE_DB();
    // Another workstation's list and labels stay as they are.
    db().exec(QStringLiteral("INSERT INTO insertprod (codigo, qtd, etiquetas, pvp, sessao) VALUES (9, 100, 0, 1, 7)"));
    db().exec(QStringLiteral("INSERT INTO etiquetas (codigo, idx, sessao) VALUES ('9', 1, 7)"));
    line(9, "3.1", "5", 2);  // typed price written, its labels show it
    line(10, "9.9", "0", 1); // quantity 0: price and stock untouched
    line(11, "4", "6", 0);   // stock only
    ASSERT_EQ(DirectEntry::lines(db(), Sessao).size(), 3);

    LabelSettings s;
    s.LabelType = 1;
    s.Titulo = QStringLiteral("Promoção");
    // The starting label 3 shows up below as two leading blanks. With LabelType 1 the labels go to
    // a sheet, so single stays empty.
    const DirectEntry::Outcome o = DirectEntry::confirm(db(), Sessao, s, 3, QDate(2026, 3, 2));
    EXPECT_TRUE(o.sheet);
    EXPECT_TRUE(o.single.isEmpty());

    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT precovenda FROM produtos WHERE codigo = 9"))),
              m("3.1"));
    // Product 10's line had quantity 0, so its price stays 2 and its label shows 2 rather than the
    // typed 9,9.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT precovenda FROM produtos WHERE codigo = 10"))), m("2"));
    EXPECT_EQ(stock(9), QStringLiteral("8/1/20")); // the level of 20 is not lowered to the delivery's 5
    EXPECT_EQ(stock(10), QStringLiteral("-"));
    EXPECT_EQ(stock(11), QStringLiteral("7/0/6")); // a level below the delivery is raised

    // Two blanks for the start label, then the codes as text: 10 before 9.
    const ReportRows rows = LabelRows::read(db(), Sessao);
    // Each entry reads codigo:idx:price. Product 9's two labels get idx 1 and 2; product 11, with
    // 0 labels, gets none.
    QStringList got;
    for (int i = 0; i < rows.rowCount(); ++i)
        got << rows.value(i, QStringLiteral("codigo")).toString() + u':' +
                   rows.value(i, QStringLiteral("idx")).toString() + u':' +
                   ReportFormat::plain(rows.value(i, QStringLiteral("preco")));
    EXPECT_EQ(got, (QStringList{QStringLiteral(":0:"), QStringLiteral(":0:"), QStringLiteral("10:1:2"),
                                QStringLiteral("9:1:3,1"), QStringLiteral("9:2:3,1")}));
    EXPECT_EQ(rows.value(3, QStringLiteral("titulo")).toString(), QStringLiteral("Promoção"));
    EXPECT_EQ(rows.value(3, QStringLiteral("barcode")).toString(), QStringLiteral("5601234567892"));
    // The other session's label row is still there after confirm.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM etiquetas WHERE sessao = 7")), 1);

    // start clears this session's list and labels but leaves session 7's list line untouched.
    DirectEntry::start(db(), Sessao);
    EXPECT_TRUE(DirectEntry::lines(db(), Sessao).isEmpty());
    EXPECT_FALSE(LabelRows::any(db(), Sessao));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM insertprod WHERE sessao = 7")), 1);
}

TEST_F(DirectEntryTest, SingleLabelsAreOneJobEachWithTheReferenceWhenAsked)
{
    TAVIX_REQUIRE_DB();
    // With textoeti 1, ReadLabelSettings sets ByReference, so labels print the reference in place
    // of the description.
    db().exec(QStringLiteral("UPDATE configuracao SET textoeti = 1"));
    line(10, "1", "0", 2);
    line(9, "1", "0", 1);
    line(11, "1", "0", 0);
    // A path that cannot exist gives an empty file, so every setting comes from the database or
    // the defaults.
    LabelSettings s = ReadLabelSettings(IniFile(QStringLiteral("/nonexistent/Tavix.ini")), db());
    EXPECT_EQ(s.Titulo, QString()); // no title anywhere: no heading
    EXPECT_TRUE(s.ByReference);
    s.LabelType = 0;
    const DirectEntry::Outcome o = DirectEntry::confirm(db(), Sessao, s, 1, QDate(2026, 3, 2));
    EXPECT_FALSE(o.sheet);
    EXPECT_FALSE(LabelRows::any(db(), Sessao));
    QStringList texts;
    for (const ShelfLabel& l : o.single)
        texts << l.codigo + u' ' + l.descricao;
    // Each line's labels are repeated by its count: two for 10, one for 9 and none for 11.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("10 REF10"), QStringLiteral("10 REF10"), QStringLiteral("9 REF9")}));

    QList<ReportDocument> jobs;
    // The handler replaces real printing and records each job. The previous handler is put back
    // before the assertions, so a failure cannot leave the capture installed.
    auto old = ReportOutput::setPrintHandler([&](const ReportDocument& d, const QString&) {
        jobs << d;
        return true;
    });
    EXPECT_TRUE(DirectEntry::print(db(), Sessao, s, o));
    ReportOutput::setPrintHandler(old);
    ASSERT_EQ(jobs.size(), 3);
    // Each single label is its own job. The first holds AB-10, drawn in Code 128; the third is
    // product 9, with its reference as text.
    EXPECT_EQ(decoded(jobs[0]), QStringList{QStringLiteral("CODE-128:AB-10")});
    EXPECT_EQ(decoded(jobs[2]), QStringList{QStringLiteral("EAN-13:5601234567892")});
    EXPECT_TRUE(jobs[2].allText().contains(QStringLiteral("REF9")));
}

// The heading the owner types in the configuration ("Título", configuracao.texto) is the one every label prints; a
// title in the file's [Etiquetas] serves only where the database has none.
TEST_F(DirectEntryTest, LabelsAreHeadedByTheTitleTheConfigurationStores)
{
    TAVIX_REQUIRE_DB();
    // A stored title wins over the file, and an empty stored title lets the file's title through.
    // A stored blank with no file key gives no heading at all.
    struct Case
    {
        const char* stored;
        const char* file; // [Etiquetas] "Titulo", or no such key
        const char* heading;
    } cases[] = {
        {"Mercearia do Rui", nullptr, "Mercearia do Rui"},
        {"Mercearia do Rui", "Loja antiga", "Mercearia do Rui"},
        {"", "Loja antiga", "Loja antiga"},
        {" ", nullptr, ""},
    };
    QList<ReportDocument> jobs;
    auto old = ReportOutput::setPrintHandler([&](const ReportDocument& d, const QString&) {
        jobs << d;
        return true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + (c.file ? c.file : "-"));
        const QString heading = QString::fromUtf8(c.heading);
        db().exec(QStringLiteral("UPDATE configuracao SET texto = ?"), {QString::fromUtf8(c.stored)});
        QTemporaryDir dir;
        // A fresh file is made on each pass, so a key written for one case never reaches the next.
        IniFile ini(dir.filePath(QStringLiteral("Tavix.ini")));
        if (c.file)
            ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("Titulo"), QString::fromUtf8(c.file));
        LabelSettings s = ReadLabelSettings(ini, db());
        EXPECT_EQ(s.Titulo, heading);

        // Printed one a job and on a sheet: the heading is each label's top line.
        for (const int type : {0, 1}) {
            // start empties the list on each pass, so only the one line for product 9 is
            // confirmed, giving one job for both label types.
            DirectEntry::start(db(), Sessao);
            line(9, "2", "0", 1);
            s.LabelType = type;
            jobs.clear();
            EXPECT_TRUE(
                DirectEntry::print(db(), Sessao, s, DirectEntry::confirm(db(), Sessao, s, 1, QDate(2026, 3, 2))));
            ASSERT_EQ(jobs.size(), 1);
            const QStringList lines = jobs[0].pageTexts(0);
            EXPECT_FALSE(jobs[0].allText().contains(QStringLiteral("Teste")));
            // With no heading there is no expected top line to compare.
            if (!heading.isEmpty()) {
                EXPECT_EQ(lines.value(0), heading) << lines.join(u'|').toStdString();
            }
        }
    }
    ReportOutput::setPrintHandler(old);
}

TEST_F(DirectEntryTest, SettingsComeFromTheEtiquetasSection)
{
    TAVIX_REQUIRE_DB();
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Tavix.ini")));
    ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("Titulo"), QStringLiteral("Mercearia"));
    ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("Margem"), QStringLiteral("2,5"));
    ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("Codigo"), QStringLiteral("code39"));
    ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("Validacao"), QStringLiteral("1"));
    const LabelSettings s = ReadLabelSettings(ini, db());
    EXPECT_EQ(s.Titulo, QStringLiteral("Mercearia"));
    EXPECT_DOUBLE_EQ(s.Margem, 2.5);
    EXPECT_EQ(s.Codigo, QStringLiteral("code39"));
    EXPECT_TRUE(s.Validacao);
    EXPECT_FALSE(s.ByReference);
}

// "Vela" (code 80) on the list; meanwhile removed on another workstation and its code given to "Pão" (1,00, no
// stock): the confirmation is refused as the purchase editor refuses it, and nothing on the list is written. A
// product removed whose code nobody took is passed over as before.
TEST_F(DirectEntryTest, AProductWhoseCodeWentToAnotherIsRefusedAndNothingIsWritten)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda) VALUES (80, 'Vela', 2), "
                             "(81, 'Fósforos', 1)"));
    line(9, "3.1", "5", 0);
    line(80, "3", "5", 1);
    line(81, "2", "4", 0);
    // An empty message means the removal went through.
    ASSERT_EQ(ProductStore::remove(db(), 81), QString());
    ASSERT_EQ(ProductStore::remove(db(), 80), QString());
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda) VALUES (80, 'Pão', 1)"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia, stkmin, stkmax) VALUES (80, 0, 0, 0)"));
    // With movstock cleared, any movement left behind by a refused confirm would show as a nonzero
    // count.
    db().exec(QStringLiteral("DELETE FROM movstock"));

    LabelSettings s;
    s.LabelType = 1;
    QString refusal;
    try {
        DirectEntry::confirm(db(), Sessao, s, 1, QDate(2026, 3, 2));
    } catch (const DbError& e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, "O código 80 já não é Vela: é agora Pão. Nada foi gravado.");
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT precovenda FROM produtos WHERE codigo = 80"))), m("1"));
    // Product 9's price and stock keep their old values: none of the list is written.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT precovenda FROM produtos WHERE codigo = 9"))), m("2"));
    EXPECT_EQ(stock(80), QStringLiteral("0/0/0"));
    EXPECT_EQ(stock(9), QStringLiteral("3/1/20"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM movstock")), 0);
    // No label rows remain either, although Vela's line asked for one.
    EXPECT_FALSE(LabelRows::any(db(), Sessao));

    // Vela taken off the list, the rest is written; Fósforos, gone with its code free, is passed over.
    for (const DirectEntry::Line& l : DirectEntry::lines(db(), Sessao))
        if (l.codigo == 80)
            DirectEntry::remove(db(), Sessao, l.autof);
    // This time confirm goes through, and product 9's 5 units arrive on top of its 3.
    DirectEntry::confirm(db(), Sessao, s, 1, QDate(2026, 3, 2));
    EXPECT_EQ(stock(9), QStringLiteral("8/1/20"));
    EXPECT_EQ(stock(81), QStringLiteral("-"));
}

} // namespace
