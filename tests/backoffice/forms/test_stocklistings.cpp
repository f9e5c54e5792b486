/*
 * Drives the back office's stock and sales listings from the main window's menu actions and checks
 * what their previews print. The fixture resets run state and settings, sets a company name and
 * tax number, points the global dm at a data module over the test connection and fixes the clock.
 * It also replaces the preview handler with one that writes each previewed document to a PDF in a
 * temporary folder and keeps its folded text lines. TearDown restores the handler, releases the
 * clock and clears dm. One test walks a table of menu items that must each preview once; the other
 * scripts the inventory sheet's dialog through ModalSteps.
 */
#include "app/clock.h"
#include "app/controls/listingdialog.h"
#include "app/dm.h"
#include "app/forms/main.h"
#include "app/globals.h"
#include "app/report/reportoutput.h"
#include "app/settings.h"
#include "backoffice/forms/installforms.h"
#include "tests/app/report/reporttest.h"
#include "tests/backoffice/listingfixture.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The main window with the back office's forms and reports, over the listings' data; previews are read back
// from PDF.
class StockListings : public ListingData
{
protected:
    void SetUp() override
    {
        ListingData::SetUp();
        if (IsSkipped())
            return;
        // Run state is reset before SessionId is set, so no value from an earlier test carries
        // over.
        run() = RunState{};
        run().SessionId = 5;
        settings() = Settings{};
        settings().CompanyName = QStringLiteral("Loja do Bairro, Lda");
        settings().CompanyTaxNo = QStringLiteral("501234567");
        m_dm.cn = db();
        // The listings reach the database through the global dm, so it must point at a data module
        // sharing the test connection until TearDown clears it.
        dm = &m_dm;
        // The fixed clock makes 15/03/2026 the inventory dialog's default date, which the second
        // test expects.
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        m_previous = ReportOutput::setPreviewHandler([this](const ReportDocument& d) {
            // Each preview gets its own file, numbered by how many previews came before it, so no
            // file is overwritten within a test.
            const QString pdf = m_dir.filePath(QStringLiteral("p%1.pdf").arg(m_previews.size()));
            EXPECT_TRUE(d.writePdf(pdf));
            QStringList lines;
            for (const QString& page : pdfPages(pdf))
                lines << foldedLines(page);
            m_previews << lines;
        });
        InstallBackofficeForms();
    }
    void TearDown() override
    {
        ReportOutput::setPreviewHandler(m_previous);
        Clock::set(std::nullopt);
        dm = nullptr;
    }

    ScriptedUi m_ui;
    QList<QStringList> m_previews;

private:
    Tdm m_dm;
    QTemporaryDir m_dir;
    ReportOutput::PreviewHandler m_previous;
};

TEST_F(StockListings, EachMenuListingPrintsItsRowsUnderItsTitleWithTheCompany)
{
    TAVIX_REQUIRE_DB();
    product(1, QStringLiteral("Caneta"), 1, QStringLiteral("1.5"));
    product(2, QStringLiteral("Lápis"), 1);
    product(3, QStringLiteral("Borracha"), 1, QStringLiteral("0.25"));
    // All three products have a minimum of 2 and a maximum of 10: product 1 (3) is within the
    // limits, product 2 (-4) is negative and below the minimum, and product 3 (11) is above the
    // maximum.
    db().exec("INSERT INTO existencias (codigo, stkmin, stkmax, existencia) VALUES (1, 2, 10, 3), (2, 2, 10, -4), "
              "(3, 2, 10, 11)");
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (1, 'Marta')");
    // One unpaid invoice for customer 3, with the default employee 1, feeds the customer account
    // listing and the sales by employee.
    document({.doc = QStringLiteral("FA"),
              .numero = 4,
              .total = QStringLiteral("1234.5"),
              .pagamento = 5,
              .cliente = 3,
              .pago = 0,
              .nome = QStringLiteral("Ana Sousa")});

    struct Case
    {
        const char* item;
        const char* title;
        QStringList lines; // printed, in this order
        // Text that must appear nowhere in that listing.
        QStringList absent;
    };
    // Item names are the main window's action names and are used as they stand. In the total
    // listing each line is stock times cost: 3 * 1.50 = 4.50, -4 * 1.00 = -4.00 (Lápis keeps the
    // default cost of 1) and 11 * 0.25 = 2.75, totalling 3.25.
    const Case cases[] = {
        {"ProdutosemStock1",
         "Listagem Geral de Produtos em Stock",
         {"1 Caneta 2 10 3", "3 Borracha 2 10 11"},
         {"Lápis"}},
        {"ProdutoscomStockNegativo1", "Listagem de Produtos com Stock Negativo", {"2 Lápis 2 10 -4"}, {"Caneta"}},
        {"ProdutoscomStockdentrodosLimites1",
         "Listagem de Stocks dentros dos Limites",
         {"1 Caneta 2 10 3"},
         {"Lápis", "Borracha"}},
        {"ProdutoscomStock1",
         "Listagem de Produtos com Stock abaixo do limite mínimo",
         {"2 Lápis 2 10 -4"},
         {"Caneta", "Borracha"}},
        {"ProdutoscomStockacimadolimitemximo1",
         "Listagem de Produtos com Stock acima do limite máximo",
         {"3 Borracha 2 10 11"},
         {"Caneta", "Lápis"}},
        {"otaldeProdutosemStock1",
         "Listagem do Total de Produtos em Stock",
         {"CÓDIGO DESCRIÇÃO Stock Mínimo Stock Máximo Existência PREÇO CUSTO TOTAL S/ IVA",
          "1 Caneta 2 10 3 1,50 € 4,50 €", "2 Lápis 2 10 -4 1,00 € -4,00 €", "3 Borracha 2 10 11 0,25 € 2,75 €",
          "TOTAIS 3,25€"},
         {}},
        {"PorDescrio1", "Listagem Geral de Produtos", {"3 Borracha 23 2,00 € 0,25 €", "1 Caneta", "2 Lápis"}, {}},
        {"PorCdigo1", "Listagem Geral de Produtos por Código", {"1 Caneta", "2 Lápis", "3 Borracha"}, {}},
        {"Geral2",
         "Listagem Geral com Conta Corrente de Clientes",
         {"3 Ana Sousa", "TIPO DOCUMENTO NÚMERO TOTAL DATA / HORA", "FA 4 1234,50 10/03/2024 10:30:00"},
         {}},
        {"otaisGerais1", "Listagem de Vendas Totais por Empregado", {"Marta 1 1.234,50 €", "TOTAIS 1.234,50 €"}, {}},
    };
    Tmain main;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        m_previews.clear();
        // The action is looked up by its object name in the main window's menus.
        QAction* item = main.item(QString::fromLatin1(c.item));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        // When a listing does not preview exactly once, the messages the scripted UI captured are
        // printed to show why.
        ASSERT_EQ(m_previews.size(), 1) << m_ui.texts().join('|').toStdString();
        const QStringList& lines = m_previews[0];
        const QString all = lines.join('\n');
        // The first line is the page header; the second ends with the listing's title.
        EXPECT_TRUE(lines.value(0).startsWith("Orvane Tavix Página")) << all.toStdString();
        EXPECT_TRUE(lines.value(1).endsWith(QString::fromUtf8(c.title))) << all.toStdString();
        // at is not reset between expected lines, so each must be found at or after the line where
        // the one before it was found, which also checks their order.
        int at = 0;
        for (const QString& l : c.lines) {
            while (at < lines.size() && !lines[at].contains(l))
                ++at;
            // at reaching the end means the line was missing or came out of order.
            EXPECT_LT(at, lines.size()) << l.toStdString() << "\n" << all.toStdString();
        }
        for (const QString& a : c.absent)
            EXPECT_FALSE(all.contains(a)) << a.toStdString();
        EXPECT_TRUE(lines.contains("Loja do Bairro, Lda"));
        EXPECT_TRUE(lines.contains("Contribuinte Nº : 501234567"));
    }
    // No listing brought up a message.
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(StockListings, InventorySheetHeadsEachRunOfAFamilyAndLeavesOutProductsWithoutStock)
{
    TAVIX_REQUIRE_DB();
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (1, 'Bebidas'), "
              "(2, 'Papelaria'), (3, 'Vazia')");
    product(1, QStringLiteral("Caneta"), 2);
    product(2, QStringLiteral("Água"), 1);
    product(3, QStringLiteral("Lápis"), 2);
    product(4, QStringLiteral("Diverso"), 0);
    product(5, QStringLiteral("Sumo"), 1);    // no balance row
    product(6, QStringLiteral("Perdido"), 9); // a family that does not exist
    // Product 4 has zero stock yet still prints, while 5 has no balance row and 6 points at a
    // missing family; both are left out.
    db().exec("INSERT INTO existencias (codigo, existencia) VALUES (1, 12), (2, 6), (3, 2.5), (4, 0), (6, 1)");

    Tmain main;
    QAction* item = main.item("FolhadeInventrio1");
    ASSERT_TRUE(item->isEnabled());
    QStringList dates;
    // The one step runs while the dialog is open. It confirms four times with different choices
    // and then rejects the dialog, which lets trigger return.
    ModalSteps steps({[&](QWidget* w) {
        auto* d = qobject_cast<ListingDialog*>(w);
        ASSERT_NE(d, nullptr);
        QLineEdit* data = d->dateField("data");
        QComboBox* familia = d->combo("familia");
        dates << data->text();
        EXPECT_EQ(familia->itemText(0), "TODAS");
        EXPECT_EQ(familia->count(), 5);
        // Every family: the first preview.
        d->confirmButton()->click(); // every family
        familia->setCurrentIndex(familia->findText("Bebidas"));
        // Only Bebidas: the second preview.
        d->confirmButton()->click();
        familia->setCurrentIndex(familia->findText("Vazia"));
        // Vazia has no products, so this confirm brings up the no-data message instead of a
        // preview.
        d->confirmButton()->click();
        data->clear();
        // An empty date is refused with a message and prints nothing.
        d->confirmButton()->click();
        d->reject();
    }});
    item->trigger();
    ASSERT_TRUE(steps.done());
    // The date was read once, before any change, and held the fixed clock's day.
    EXPECT_EQ(dates, QStringList{"15/03/2026"});
    EXPECT_EQ(m_ui.texts(),
              (QStringList{"Não existem dados para processar", "Tem de inserir uma data para o inventário"}));
    // Only the every-family and Bebidas confirms previewed.
    ASSERT_EQ(m_previews.size(), 2);

    const QStringList families{"# NAO DEFINIDO #", "Bebidas", "Papelaria"};
    // Keeps only the lines that are exactly a family description, which are the family headings.
    auto headings = [&](const QStringList& lines) {
        QStringList out;
        for (const QString& l : lines)
            if (families.contains(l))
                out << l;
        return out;
    };
    const QStringList& all = m_previews[0];
    // Papelaria heads twice because the sheet heads each run of one family. In code order the
    // products run 1 Papelaria, 2 Bebidas, 3 Papelaria, 4 family 0.
    EXPECT_EQ(headings(all), (QStringList{"Papelaria", "Bebidas", "Papelaria", "# NAO DEFINIDO #"}));
    EXPECT_EQ(all.value(1), "Folha de Inventário");
    EXPECT_TRUE(all.contains("Data de Inventário : 15/03/2026"));
    EXPECT_TRUE(all.contains(QString::fromUtf8("CÓDIGO DESCRIÇÃO QTD + ADICIONAL = TOTAL")));
    // Fractional stock prints with a decimal comma, and the adicional and total columns are left
    // blank.
    EXPECT_TRUE(all.contains("3 Lápis 2,5 + ="));
    EXPECT_TRUE(all.contains("4 Diverso 0 + ="));
    EXPECT_FALSE(all.join('\n').contains("Sumo"));
    EXPECT_FALSE(all.join('\n').contains("Perdido"));
    EXPECT_TRUE(all.contains("Contribuinte Nº : 501234567"));
    EXPECT_EQ(headings(m_previews[1]), QStringList{"Bebidas"});
    EXPECT_TRUE(m_previews[1].contains("2 Água 6 + ="));
}

} // namespace
