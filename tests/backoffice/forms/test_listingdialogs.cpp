/*
 * Drives the back-office listing dialogs through their own widgets and checks what they show,
 * print, export or change in the database. A test types into date, code, month and rate fields,
 * clicks the confirm or print buttons, and reads the results back. It reads messages from
 * ScriptedUi, previewed or printed documents from CapturedOutput, the receipt text file, exported
 * sheets and table contents. The ListingDialogs fixture adds these two recorders to ListingData,
 * so each test starts with empty lists. Each test first calls TAVIX_REQUIRE_DB and then seeds rows
 * with db().exec, document(), line() or product() before it builds a dialog.
 */
#include "app/controls/listingdialog.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/report/reportoutput.h"
#include "app/settings.h"
#include "backoffice/forms/existenciasnadata.h"
#include "backoffice/forms/grafmes.h"
#include "backoffice/forms/listemp.h"
#include "backoffice/forms/listprodfam.h"
#include "backoffice/forms/listresults.h"
#include "backoffice/forms/listtabela.h"
#include "backoffice/forms/recalc.h"
#include "backoffice/forms/resvenpag.h"
#include "backoffice/forms/totvendas.h"
#include "tests/backoffice/listingfixture.h"
#include "tests/support/scriptedui.h"
#include "tests/support/settled.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

// Records what the listings would preview or print.
class CapturedOutput
{
public:
    // Installs recording handlers and keeps what each setter returns, so the destructor can put
    // the earlier handlers back and later tests are not left writing into a destroyed object.
    CapturedOutput()
    {
        // The lambdas capture this, so they are valid only while this object lives; the destructor
        // removes them before it goes away.
        m_preview = ReportOutput::setPreviewHandler([this](const ReportDocument& d) { previews << d; });
        m_print = ReportOutput::setPrintHandler([this](const ReportDocument& d, const QString&) {
            prints << d;
            // Reports every print as successful, so a dialog never takes its failed-print path
            // during these tests.
            return true;
        });
    }
    // Restores the handlers in the same pair that the constructor replaced.
    ~CapturedOutput()
    {
        ReportOutput::setPreviewHandler(m_preview);
        ReportOutput::setPrintHandler(m_print);
    }
    // Tests read these in arrival order; the commission test pops the newest preview with
    // takeLast.
    QList<ReportDocument> previews, prints;

private:
    ReportOutput::PreviewHandler m_preview;
    ReportOutput::PrintHandler m_print;
};

// Each test gets fresh members, so messages and captured documents never leak from one test into
// another.
class ListingDialogs : public ListingData
{
protected:
    ScriptedUi m_ui;
    CapturedOutput m_out;
};

// Focuses the field and then sends an explicit FocusOut with a tab reason, so the field's exit
// handling runs without relying on a second widget taking focus. The processEvents calls let
// queued focus and message work finish before the test reads the text.
void leave(QLineEdit* field)
{
    field->setFocus();
    QApplication::processEvents();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    QApplication::processEvents();
}

// A valid loose date is rewritten zero-padded as dd/MM/yyyy. An impossible date raises one message
// and keeps the typed text, and an empty field raises nothing.
TEST_F(ListingDialogs, DateFieldRewritesOrRefusesOnExit)
{
    TAVIX_REQUIRE_DB();
    Tresvenpag d;
    d.show();
    ListingDateField* from = d.dateField(QStringLiteral("datainicial"));
    from->setText(QStringLiteral("1-2-2024"));
    leave(from);
    EXPECT_EQ(from->text(), QStringLiteral("01/02/2024"));
    // No message may appear for a date that could be rewritten.
    EXPECT_TRUE(m_ui.shown().isEmpty());
    from->setText(QStringLiteral("31-2-2024"));
    leave(from);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Data inválida")});
    EXPECT_EQ(from->text(), QStringLiteral("31-2-2024"));
    from->clear();
    leave(from); // empty: left alone
    // m_ui was not cleared, so the count staying at one shows that leaving the empty field added
    // no message.
    EXPECT_EQ(m_ui.shown().size(), 1);
    // Typed separators become the date separator; letters go nowhere.
    QTest::keyClicks(from, QStringLiteral("3.4x-2024"));
    // '.' and '-' each become '/', and the 'x' is dropped, so "3.4x-2024" reads "3/4/2024".
    EXPECT_EQ(from->text(), QStringLiteral("3/4/2024"));
}

// Every refusal must leave the confirm button enabled and no override cursor set, which shows that
// the checks run before any busy state starts.
TEST_F(ListingDialogs, DatesAreCheckedBeforeAnyWorkAndTheButtonComesBack)
{
    TAVIX_REQUIRE_DB();
    Tconsinternosgeral d(false);
    d.show();
    QPushButton* ok = d.confirmButton();
    // Each case fails one check further along than the one before. The last case has valid dates
    // in order, so it stops at the missing employee code.
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {{"", "01/01/2024", "Tem de inserir a data inicial"},
                 {"01/01/2024", "", "Tem de inserir a data final"},
                 {"30/02/2024", "01/03/2024", "Data inválida"},
                 {"02/02/2024", "01/02/2024", "A data inicial não pode ser superior à data final"},
                 {"01/02/2024", "02/02/2024", "Tem de inserir o empregado inicial"}};
    for (const auto& c : cases) {
        // Clearing here means texts() holds only this case's message.
        m_ui.clear();
        d.dateField(QStringLiteral("datainicial"))->setText(QLatin1String(c.from));
        d.dateField(QStringLiteral("datafinal"))->setText(QLatin1String(c.to));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The streamed dates name the failing case in the test output.
        EXPECT_EQ(m_ui.texts(), QStringList{QString::fromUtf8(c.message)}) << c.from << " " << c.to;
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // 15 March to 2 April, no consumption: the empty-result message and no report.
    m_ui.clear();
    d.dateField(QStringLiteral("datainicial"))->setText(QStringLiteral("15/03/2024"));
    d.dateField(QStringLiteral("datafinal"))->setText(QStringLiteral("02/04/2024"));
    // Codes 0 to 9 get past the employee check, so the only thing left to report is the empty date
    // range.
    d.codeField(QStringLiteral("codigoinicial"))->setText(QStringLiteral("0"));
    d.codeField(QStringLiteral("codigofinal"))->setText(QStringLiteral("9"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não existem dados para processar")});
    EXPECT_TRUE(m_out.previews.isEmpty());
    EXPECT_TRUE(ok->isEnabled());
}

// A known code fills the "nomeinicial" label with the employee's name. An unknown code raises the
// not-found message.
TEST_F(ListingDialogs, UnknownEmployeeCodeKeepsTheField)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (4, 'Marta')"));
    Tconsinternosgeral d(false);
    d.show();
    ListingCodeField* code = d.codeField(QStringLiteral("codigoinicial"));
    code->setText(QStringLiteral("4"));
    leave(code);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("nomeinicial"))->text(), QStringLiteral("Marta"));
    code->setText(QStringLiteral("5"));
    leave(code);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não existe nenhum empregado com o código indicado")});
}

// The family table previews even when empty. The subfamily listing refuses with a message that
// ends in a full stop, unlike the other dialogs' wording.
TEST_F(ListingDialogs, MasterTablesEmptyOrPrinted)
{
    TAVIX_REQUIRE_DB();
    // Gives the settings a company name before any listing is built.
    settings().CompanyName = QStringLiteral("Loja do Teste");
    // An empty family table still prints its frame; the others say so.
    Tlisttabela families(ListedTable::Families);
    QTest::mouseClick(families.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(m_out.previews.size(), 1);
    EXPECT_TRUE(m_ui.shown().isEmpty());
    Tlisttabela sub(ListedTable::SubfamiliesOfFamily);
    QTest::mouseClick(sub.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não existem dados para processar.")});

    db().exec(
        QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (1, 'Bebidas')"));
    db().exec(QStringLiteral("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'Sumos', 1)"));
    Tlisttabela byFamily(ListedTable::SubfamiliesOfFamily);
    QComboBox* list = byFamily.combo(QStringLiteral("familia"));
    EXPECT_EQ(list->count(), 1); // never the placeholder family
    // Choosing "imprimir" routes the output to the print handler instead of the preview handler.
    byFamily.findChild<QRadioButton*>(QStringLiteral("imprimir"))->setChecked(true);
    QTest::mouseClick(byFamily.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(m_out.prints.size(), 1);
    // The single preview is still the one from the empty family listing at the start.
    EXPECT_EQ(m_out.previews.size(), 1);
}

// "Excel" with no product to list says so and writes no empty sheet; with one, it writes the sheet and says nothing.
TEST_F(ListingDialogs, StockOnDateToASpreadsheetSaysWhenNoProductQualifies)
{
    // The first run finds no product that qualifies, even though the product has stock 5. The
    // UPDATE below gives it purchase price 2, and that is what lets the second run export it.
    TAVIX_REQUIRE_DB();
    product(1, QStringLiteral("Caneta"), 1, QStringLiteral("0"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 5)"));
    // The temporary directory and anything written in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventario.xlsx"));
    Texistenciasnadata d;
    d.findChild<QRadioButton*>(QStringLiteral("excel"))->setChecked(true);
    d.setExportPath(path);
    d.findChild<QLineEdit*>(QStringLiteral("edt_data"))->setText(QStringLiteral("31/12/2025"));
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Não existem dados para processar: nenhum produto tinha "
                                                       "existências com preço de compra em 31/12/2025. A folha não "
                                                       "foi exportada.")});
    // A refused export must not leave even an empty workbook at the path.
    EXPECT_FALSE(QFile::exists(path));

    db().exec(QStringLiteral("UPDATE produtos SET precocompra = 2"));
    m_ui.clear();
    // Clicks again on the same dialog, with the same date and path as before.
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(m_ui.shown().isEmpty());
    EXPECT_TRUE(QFile::exists(path));
}

// In grid mode, "btprint" stays disabled until a listing fills the "lista" table. A range with no
// rows, here 11/03/2024, disables it again.
TEST_F(ListingDialogs, DetailGridEnablesPrinting)
{
    TAVIX_REQUIRE_DB();
    document({.numero = 1, .total = QStringLiteral("5")});
    Ttotvendas d(true);
    d.dateField(QStringLiteral("datainicial"))->setText(QStringLiteral("10/03/2024"));
    d.dateField(QStringLiteral("datafinal"))->setText(QStringLiteral("10/03/2024"));
    QPushButton* print = d.findChild<QPushButton*>(QStringLiteral("btprint"));
    EXPECT_FALSE(print->isEnabled());
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(d.findChild<QTableWidget*>(QStringLiteral("lista"))->rowCount(), 1);
    EXPECT_TRUE(print->isEnabled());
    d.dateField(QStringLiteral("datainicial"))->setText(QStringLiteral("11/03/2024"));
    d.dateField(QStringLiteral("datafinal"))->setText(QStringLiteral("11/03/2024"));
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(print->isEnabled());
}

// Month indexes start with January at 0, so 4 then 2 is an inverted range. Indexes 2 to 4 give
// March, April and May, which is three months starting with "Março".
TEST_F(ListingDialogs, MonthlyChartRefusesAnInvertedRange)
{
    TAVIX_REQUIRE_DB();
    Tgrafmes d;
    d.combo(QStringLiteral("mesinicial"))->setCurrentIndex(4);
    d.combo(QStringLiteral("mesfinal"))->setCurrentIndex(2);
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("O mês final não pode ser inferior ao mês inicial!")});
    d.combo(QStringLiteral("mesinicial"))->setCurrentIndex(2);
    d.combo(QStringLiteral("mesfinal"))->setCurrentIndex(4);
    d.findChild<QLineEdit*>(QStringLiteral("ano"))->setText(QStringLiteral("2024"));
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(d.months().size(), 3);
    EXPECT_EQ(d.months()[0].mes, QStringLiteral("Março"));
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("btgraf"))->isEnabled());
}

// Each month's mark on the bars and the lines reads as the grid's amount, "#,##0.00", whole and apart from the
// others; every month's name reads whole beneath.
TEST_F(ListingDialogs, MonthlyChartMarksReadAsTheGridAndWhole)
{
    // One document on the 15th of each month of 2024. The totals cover half-up rounding, four
    // decimals, zero, a negative value and five-digit amounts.
    TAVIX_REQUIRE_DB();
    const char* totals[] = {"34.695",   "1250.5", "12345.6789", "980", "15220.4", "7.1",
                            "23456.78", "18000",  "9999.999",   "0",   "-45.5",   "31234.56"};
    for (int m = 0; m < 12; ++m)
        document({.numero = m + 1, .data = QDate(2024, m + 1, 15), .total = QLatin1String(totals[m])});
    Tgrafmes d;
    d.findChild<QLineEdit*>(QStringLiteral("ano"))->setText(QStringLiteral("2024"));
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    auto* grid = d.findChild<QTableWidget*>(QStringLiteral("DBGrid1"));
    ASSERT_EQ(grid->rowCount(), 12);
    QStringList marks, names;
    for (int r = 0; r < 12; ++r) {
        // chopped(2) drops the trailing space and euro sign, leaving the number as the chart
        // should print it.
        marks << grid->item(r, 1)->text().chopped(2); // without " €"
        names << grid->item(r, 0)->text();
    }
    // 34.695 rounds up to 34,70, and a comma is the decimal separator.
    EXPECT_EQ(marks[0], QStringLiteral("34,70"));
    // Sorting lets the check ignore the order in which the scene returns its items.
    marks.sort();

    Tgrafico chart(d.months());
    chart.show();
    // The chart window must fit a 1024x768 screen, and the height check also leaves 32 pixels
    // spare.
    EXPECT_LE(chart.frameGeometry().width(), 1024);
    EXPECT_LE(chart.frameGeometry().height() + 32, 768);
    for (int kind : {0, 2, 3}) {
        chart.showKind(kind);
        // Waits until the window has settled, so the geometry and scene items read below are
        // final.
        ASSERT_TRUE(windowSettled(&chart));
        // With TAVIX_SHOTS set, an extra 300 ms pass before the screenshot is saved.
        if (qEnvironmentVariableIsSet("TAVIX_SHOTS"))
            QTest::qWait(300);
        saveShot(&chart, QStringLiteral("Tgrafico-%1").arg(kind));
        QChartView* view = chart.visibleChart();
        ASSERT_TRUE(view);
        QStringList shownMarks, shownNames, cut;
        QList<QRectF> markRects;
        // The part of the scene that the viewport actually shows. Any mark must lie wholly inside
        // it.
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        for (QGraphicsItem* item : view->scene()->items()) {
            QString text;
            // Axis labels and value marks may be either kind of text item, so both are read.
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item))
                text = t->toPlainText();
            else if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                text = t->text();
            if (text.isEmpty() || !item->isVisible())
                continue;
            // An ellipsis means a label was elided, which counts as cut.
            if (text.contains(QStringLiteral("...")) || text.contains(u'…'))
                cut << text;
            // Any text with a digit counts as a value mark, and the rest count as names. The month
            // names contain no digits.
            if (text.contains(QRegularExpression(QStringLiteral("\\d")))) {
                shownMarks << text;
                const QRectF r = item->sceneBoundingRect();
                if (!seen.contains(r))
                    cut << text + QStringLiteral(" runs out of the chart");
                // Each mark is checked against every mark already collected, so every overlapping
                // pair is reported once.
                for (const QRectF& other : std::as_const(markRects))
                    if (other.intersects(r))
                        cut << text + QStringLiteral(" covers another mark");
                markRects << r;
            } else {
                shownNames << text;
            }
        }
        // A line never runs through a mark.
        if (auto* line = qobject_cast<QLineSeries*>(view->chart()->series().value(0))) {
            const QList<QPointF> points = line->points();
            // Each pair of neighbouring points is mapped from chart values to scene coordinates to
            // form one drawn segment.
            for (qsizetype i = 0; i + 1 < points.size(); ++i) {
                const QLineF segment(view->chart()->mapToScene(view->chart()->mapToPosition(points[i], line)),
                                     view->chart()->mapToScene(view->chart()->mapToPosition(points[i + 1], line)));
                for (const QRectF& r : std::as_const(markRects)) {
                    const QLineF edges[] = {{r.topLeft(), r.topRight()},
                                            {r.topRight(), r.bottomRight()},
                                            {r.bottomRight(), r.bottomLeft()},
                                            {r.bottomLeft(), r.topLeft()}};
                    // A segment that crosses any of the rectangle's four edges within both
                    // segments' bounds is reported.
                    if (std::any_of(std::begin(edges), std::end(edges), [&](const QLineF& e) {
                            return segment.intersects(e) == QLineF::BoundedIntersection;
                        }))
                        cut << QStringLiteral("the line from month %1 runs through a mark").arg(i + 1);
                }
            }
        }
        shownMarks.sort();
        // Comparing the joined sorted strings shows both which mark is missing or extra and how
        // many there are.
        EXPECT_EQ(shownMarks.join(u' ').toStdString(), marks.join(u' ').toStdString()) << "chart " << kind;
        for (const QString& n : std::as_const(names))
            EXPECT_TRUE(shownNames.contains(n)) << "chart " << kind << ": " << n.toStdString();
        EXPECT_TRUE(cut.isEmpty()) << "chart " << kind << ": " << cut.join(u'\n').toStdString();
    }
}

// The dialogs that work day by day: their own checks first, then the whole range with the bar, which is
// hidden again and "Confirmar" given back.
TEST_F(ListingDialogs, DayByDayDialogsCheckThenWorkThroughTheRange)
{
    TAVIX_REQUIRE_DB();
    // Session 7 is the one whose "resperiodicos" rows are counted at the end.
    run().SessionId = 7;
    document({.numero = 1, .data = QDate(2024, 3, 11)});
    // The seeded line totals 12.30 on 11/03, and the recalculation must carry that total into the
    // document.
    line({.numero = 1, .data = QDate(2024, 3, 11), .total = QStringLiteral("12.30"), .valor = QStringLiteral("10")});
    // After every click, whatever the outcome, the confirm button must be enabled again and the
    // "pb" bar hidden. The lambda returns only the messages raised by this click.
    const auto confirm = [this](DayRangeDialog& d, const char* from, const char* to) {
        m_ui.clear();
        d.findChild<QLineEdit*>(QStringLiteral("datainicial"))->setText(QLatin1String(from));
        d.findChild<QLineEdit*>(QStringLiteral("datafinal"))->setText(QLatin1String(to));
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("confirmar"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(ok->isEnabled()) << from << " " << to;
        EXPECT_TRUE(d.findChild<QProgressBar*>(QStringLiteral("pb"))->isHidden());
        return m_ui.texts();
    };
    Trecalc creditNotes(true);
    creditNotes.show();
    // The credit-note dialog, with its rate field as it opens, refuses on the rate before it
    // processes any day.
    EXPECT_EQ(confirm(creditNotes, "10/03/2024", "12/03/2024"), QStringList{QStringLiteral("Taxa de iva incorrecta!")});
    // Leaving the rate writes it as the number it is.
    auto* rate = creditNotes.findChild<QLineEdit*>(QStringLiteral("nciva"));
    rate->setText(QStringLiteral("07"));
    // Emits the signal directly, so the rate is normalised without a focus change, and "07"
    // becomes "7".
    QMetaObject::invokeMethod(rate, "editingFinished");
    EXPECT_EQ(rate->text(), QStringLiteral("7"));

    Trecalc totals(false);
    totals.show();
    EXPECT_EQ(confirm(totals, "12/03/2024", "10/03/2024"),
              QStringList{QStringLiteral("A data inicial não pode ser superior à data final")});
    EXPECT_EQ(confirm(totals, "10/03/2024", "12/03/2024"),
              QStringList{QStringLiteral("Totais recalculados com sucesso!")});
    // 10/03 to 12/03 inclusive is three days, so the bar's maximum is 3.
    EXPECT_EQ(totals.findChild<QProgressBar*>(QStringLiteral("pb"))->maximum(), 3);
    // The document's total now equals the one line's 12.30.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT total FROM documentos"))), m("12.30"));

    Tlistresults cancelled(Tlistresults::Kind::Cancelled);
    cancelled.show();
    // The Cancelled listing words the inverted-range refusal differently from the recalculation
    // dialog.
    EXPECT_EQ(confirm(cancelled, "12/03/2024", "10/03/2024"),
              QStringList{QStringLiteral("Atenção, a data final não pode ser inferior à data inicial")});
    EXPECT_EQ(confirm(cancelled, "10/03/2024", "12/03/2024"),
              QStringList{QStringLiteral("Não existem dados para processar")});
    EXPECT_TRUE(m_out.previews.isEmpty());

    Tlistresults periodic(Tlistresults::Kind::Periodic);
    periodic.show();
    EXPECT_EQ(confirm(periodic, "", "12/03/2024"),
              QStringList{QStringLiteral("Tem de inserir uma data inicial para a consulta")});
    // The periodic listing raises no message, previews once, and leaves no "resperiodicos" rows
    // for session 7 behind.
    EXPECT_TRUE(confirm(periodic, "10/03/2024", "12/03/2024").isEmpty());
    EXPECT_EQ(m_out.previews.size(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM resperiodicos WHERE sessao = 7")).toInt(), 0);
}

// A commission slip, on the receipt printer or on A4, names only figures computed for the employee, the dates
// and the percentage it prints beside them, whatever was changed after "Calcular".
TEST_F(ListingDialogs, CommissionSlipsPrintTheFiguresOfWhatTheyName)
{
    // The test runs in a temporary working directory, which is restored at the end.
    TAVIX_REQUIRE_DB();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (1, 'Ana'), (2, 'Bruno')"));
    document({.numero = 1});
    // Ana sells 1000 and Bruno 200. At 5 %, Ana's commission is 50, which is what the ASSERT after
    // "Calcular" expects.
    line({.numero = 1, .valor = QStringLiteral("1000"), .empid = 1});
    line({.numero = 1, .valor = QStringLiteral("200"), .empid = 2});
    const auto euro = [](const char* amount) { return m(amount).formatEuro(); };
    // The receipt printer's text writes the euro sign as E.
    const auto ticketEuro = [&](const char* amount) {
        return euro(amount).replace(QStringLiteral("€"), QStringLiteral("E"));
    };
    // Each case changes one input after "Calcular". The slip must then show figures for the new
    // inputs. For Bruno, 200 × 5 % = 10. From 11/03 there are no sales, so 0. At 10 %, 1000 × 10 %
    // = 100.
    struct
    {
        const char* change;
        std::function<void(Tcomissoes&)> apply;
        const char *name, *from, *percent, *sales, *commission;
    } cases[] = {
        {"another employee", [](Tcomissoes& d) { d.combo(QStringLiteral("emplist"))->setCurrentIndex(1); }, "Bruno",
         "10/03/2024", "5", "200", "10"},
        {"another start",
         [](Tcomissoes& d) { d.dateField(QStringLiteral("datai"))->setText(QStringLiteral("11/03/2024")); }, "Ana",
         "11/03/2024", "5", "0", "0"},
        {"another percentage",
         [](Tcomissoes& d) { d.findChild<QLineEdit*>(QStringLiteral("comval"))->setText(QStringLiteral("10")); }, "Ana",
         "10/03/2024", "10", "1000", "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Tcomissoes d;
        d.dateField(QStringLiteral("datai"))->setText(QStringLiteral("10/03/2024"));
        d.dateField(QStringLiteral("dataf"))->setText(QStringLiteral("10/03/2024"));
        d.findChild<QLineEdit*>(QStringLiteral("comval"))->setText(QStringLiteral("5"));
        // Index 0 is Ana and index 1 is Bruno, as the cases expect.
        d.combo(QStringLiteral("emplist"))->setCurrentIndex(0);
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        ASSERT_EQ(d.findChild<QLineEdit*>(QStringLiteral("comissaoval"))->text(), euro("50"));
        c.apply(d);

        // "printatk" writes the receipt text file, which is read back line by line as Latin-1.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("printatk")), Qt::LeftButton);
        QStringList ticket;
        for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
            ticket << QString::fromLatin1(l);
        const QString all = ticket.join(u'\n');
        EXPECT_TRUE(ticket.contains(QStringLiteral("Nome : ") + QLatin1String(c.name))) << all.toStdString();
        EXPECT_TRUE(ticket.contains(QStringLiteral("Data Inicial : ") + QLatin1String(c.from))) << all.toStdString();
        // The percentage is written as the whole text the user typed, followed by " %".
        EXPECT_TRUE(ticket.contains(QStringLiteral("Comissao : %1 %").arg(QLatin1String(c.percent))));
        EXPECT_TRUE(ticket.contains(QStringLiteral("      Total Vendas : ") + ticketEuro(c.sales)))
            << all.toStdString();
        EXPECT_TRUE(ticket.contains(QStringLiteral("Comissao a Receber : ") + ticketEuro(c.commission)));

        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("printa4")), Qt::LeftButton);
        ASSERT_FALSE(m_out.previews.isEmpty());
        // "printa4" goes through the preview handler. Popping the newest preview keeps each case's
        // page apart from the others.
        const QStringList page = m_out.previews.takeLast().pageTexts(0);
        // Each value stands below its caption.
        const auto printed = [&](const QString& caption) {
            // A missing caption gives index 0, so the check compares against the page's first text
            // and fails instead of crashing.
            return page.value(page.indexOf(caption) + 1).toStdString();
        };
        EXPECT_EQ(printed(QStringLiteral("Empregado :")), c.name);
        EXPECT_EQ(printed(QStringLiteral("Data Inicial :")), c.from);
        EXPECT_EQ(printed(QStringLiteral("Total de Vendas (Valor sem Iva) :")), euro(c.sales).toStdString());
        EXPECT_EQ(printed(QStringLiteral("Total de Comissões a Receber :")), euro(c.commission).toStdString());
        // What the dialog shows is what was printed.
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("vendasval"))->text().toStdString(),
                  euro(c.sales).toStdString());
        EXPECT_TRUE(m_ui.shown().isEmpty());
    }
    QDir::setCurrent(previous);
}

// A listing on screen prints with the dates its rows were listed for, whatever the fields say since; printed
// before any listing, it lists the fields' dates first.
TEST_F(ListingDialogs, PrintedListingsNameTheDatesOfTheirRows)
{
    TAVIX_REQUIRE_DB();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The listings below reach this line only with 10/03/2024 in their range, and "Bolacha" marks
    // its row on the page.
    document({.numero = 1});
    line({.numero = 1,
          .total = QStringLiteral("12.30"),
          .valor = QStringLiteral("10"),
          .descricao = QStringLiteral("Bolacha")});
    const auto dates = [](ListingDialog& d, const char* from, const char* to) {
        d.dateField(QStringLiteral("datainicial"))->setText(QLatin1String(from));
        d.dateField(QStringLiteral("datafinal"))->setText(QLatin1String(to));
    };

    Ttotvendas totals(false);
    dates(totals, "10/03/2024", "10/03/2024");
    // The listing is made for 10/03. The fields then change to all of March, but the printed
    // header must still name 10/03.
    QTest::mouseClick(totals.confirmButton(), Qt::LeftButton);
    dates(totals, "01/03/2024", "31/03/2024");
    QTest::mouseClick(totals.findChild<QPushButton*>(QStringLiteral("btprint")), Qt::LeftButton);
    QStringList ticket;
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        ticket << QString::fromLatin1(l);
    EXPECT_TRUE(ticket.contains(QStringLiteral("Data inicial: 10/03/2024"))) << ticket.join(u'\n').toStdString();
    // The extra spaces after "Data final:" line its date up with the line above.
    EXPECT_TRUE(ticket.contains(QStringLiteral("Data final:   10/03/2024")));

    Tprodqtd products;
    dates(products, "10/03/2024", "10/03/2024");
    QPushButton* print = products.findChild<QPushButton*>(QStringLiteral("imprimir"));
    // Printing before any listing first lists the range in the fields, so the preview contains the
    // line.
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(m_out.previews.size(), 1);
    EXPECT_TRUE(m_out.previews[0].allText().contains(QStringLiteral("Bolacha")));
    dates(products, "01/03/2024", "31/03/2024");
    // Printing again after the fields change reuses the rows already listed. The page shows 10/03
    // and never the new 01/03 start.
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(m_out.previews.size(), 2);
    const QString page = m_out.previews[1].allText();
    EXPECT_TRUE(page.contains(QStringLiteral("10/03/2024"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("01/03/2024")));
    // Neither printing path raised a message.
    EXPECT_TRUE(m_ui.shown().isEmpty());
    QDir::setCurrent(previous);
}

} // namespace
