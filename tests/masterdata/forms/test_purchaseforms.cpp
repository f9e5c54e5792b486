/*
 * Exercises the purchase screens against a test database: the line dialog (TeditPRF), its size and
 * colour split (Tcomprastemp), the purchase editor (TeditCF), the purchase list (TCompras), the
 * purchase detail windows, the printed statement and list, and the supplier search. The
 * PurchaseForms fixture reseeds products, stock, sizes, colours and suppliers before each test and
 * resets purchase numbering. The tests then drive each form through its public slots and widgets.
 * Modal windows are answered through ModalSteps, and messages are recorded and answered by the
 * ScriptedUi member. Static editor hooks let a test script the dialogs an editor or list opens,
 * and are cleared before and after each test.
 */
#include "app/controls/euroedit.h"
#include "app/controls/listingfields.h"
#include "app/globals.h"
#include "app/report/reportoutput.h"
#include "masterdata/forms/compras.h"
#include "masterdata/forms/comprastemp.h"
#include "masterdata/forms/detcompras.h"
#include "masterdata/forms/editcf.h"
#include "masterdata/forms/editprf.h"
#include "masterdata/forms/procfornecedores.h"
#include "masterdata/forms/rptcompras.h"
#include "tests/app/report/reporttest.h"
#include "tests/support/linkrelay.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Turns a decimal literal with a dot, such as "25.65", into Money, so expected amounts can be
// written plainly in the assertions.
Money m(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// Fixture shared by every purchase form test below; it depends on DbTest for the connection and
// skipping.
class PurchaseForms : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Without a database DbTest marks the test skipped, and none of the seeding below can run.
        if (IsSkipped())
            return;
        // Empties every table the purchase forms read or write, cancelled purchases included, so
        // counts and stock start from the seed alone. The quoted names contain a space.
        for (const char* t :
             {"produtos", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores", "tamanhos", "cores",
              "CF", "CFExt", "CFExtCT", "\"CF Anuladas\"", "\"CFExt Anuladas\"", "fornecedores"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // With the counter at zero, the first purchase saved in a test gets number 1, which
        // several tests assert.
        db().exec(QStringLiteral("UPDATE numdoc SET CF = 0"));
        // Products 1 and 2 have barcodes and plain stock. Product 3 has tamcor = 1, the case where
        // quantities come from the size and colour split. All three have 23% VAT.
        db().exec(QStringLiteral(
            "INSERT INTO produtos (codigo, descricao, referencia, codbarras, precocompra, precovenda, precovenda2, "
            "precovenda3, ivacompra, iva, tamcor) VALUES "
            "(1, 'Caderno', 'CAD', '5601111111111', 2, 3, 3.5, 4, 23, 23, 0), "
            "(2, 'Lápis', 'LAP', '5602222222222', 0.5, 1, 1, 1, 23, 23, 0), "
            "(3, 'T-shirt', 'TSH', '', 5, 10, 10, 10, 23, 23, 1)"));
        // Product 1 starts at 10 units, which the stock assertions build on: 10 + 4 = 14, or 10 +
        // 3×5 = 25.
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 10), (2, 0)"));
        db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'M'), (2, 'L')"));
        db().exec(QStringLiteral("INSERT INTO cores (codigo, descricao) VALUES (1, 'Azul')"));
        db().exec(QStringLiteral("INSERT INTO produtos_tamanhos (codigo, tamanho) VALUES (3, 1), (3, 2)"));
        db().exec(QStringLiteral("INSERT INTO produtos_cores (codigo, cor) VALUES (3, 1)"));
        // Suppliers 4 and 5 share a name but differ in whether their prices include VAT. This lets
        // the editor's VAT mode and the statement's grouping by name be checked.
        db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome, ivaincluido) VALUES "
                                 "(4, 'Papelaria Atlântico', 0), (5, 'Papelaria Atlântico', 1), (6, 'Zeta Lda', 0)"));
        // The working date decides the editor's default date and which purchases the list shows; a
        // purchase dated the 11th is left out.
        run().WorkDate = QDate(2024, 3, 10);
        // The hooks are static, so one set by an earlier test would otherwise script this test's
        // dialogs.
        TeditCF::LineDialogHook = nullptr;
        TCompras::EditorHook = nullptr;
    }
    // Clears the static hooks again, because a test may set them inside another hook and they
    // outlive the fixture.
    void TearDown() override
    {
        TeditCF::LineDialogHook = nullptr;
        TCompras::EditorHook = nullptr;
    }
    // Finds a form's grid by object name, "lista" unless another is given.
    static QTableWidget* grid(const QWidget* w, const char* name = "lista")
    {
        return w->findChild<QTableWidget*>(QLatin1String(name));
    }
    // Current stock of a product code, read straight from the database rather than through any
    // form.
    static Money stock(int code)
    {
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {code}));
    }
    // Records every message the forms show and supplies the answers a test queues.
    ScriptedUi m_ui;
};

// Product 1's price 2 comes from the catalogue. The typed price 10 survives the code change and is
// used for product 2: 3 × 10 = 30. Less 5% gives 28.5, less the supplier's 10% gives 25.65, and
// with 23% VAT, 31.5495.
TEST_F(PurchaseForms, LineDialogRefillsOnlyWhenTheCodeChangesAndKeepsTypedPrices)
{
    TAVIX_REQUIRE_DB();
    Purchase p;
    // The true argument opens the dialog in add mode, so each confirmed line is appended to p and
    // the fields are cleared for the next.
    TeditPRF d(db(), p, true, nullptr);
    d.VatIncluded = false;
    d.SupplierDiscount = m("10");
    int added = 0;
    d.OnLineAdded = [&added](int) { ++added; };

    // A barcode is replaced by the product's code when the field is left.
    d.codigo->setText(QStringLiteral("5601111111111")); // a barcode
    ASSERT_TRUE(d.codigoExit());
    EXPECT_EQ(d.codigo->text(), QStringLiteral("1"));
    EXPECT_EQ(d.preco->text(), QStringLiteral("2,00"));
    EXPECT_EQ(d.refprod->text(), QStringLiteral("CAD"));
    EXPECT_EQ(d.iva->text(), QStringLiteral("23"));
    d.preco->setText(QStringLiteral("10,00"));
    d.pvp1->clear();
    // Leaving the field with the same code must not overwrite what the user typed or cleared.
    ASSERT_TRUE(d.codigoExit()); // unchanged: the typed price and the emptied one stay
    EXPECT_EQ(d.preco->text(), QStringLiteral("10,00"));
    EXPECT_TRUE(d.pvp1->text().isEmpty());

    d.codigo->setText(QStringLiteral("5602222222222")); // another product: only empty prices are filled
    ASSERT_TRUE(d.codigoExit());
    EXPECT_EQ(d.codigo->text(), QStringLiteral("2"));
    EXPECT_EQ(d.preco->text(), QStringLiteral("10,00"));
    EXPECT_EQ(d.pvp1->text(), QStringLiteral("1,00"));

    d.qtd->setText(QStringLiteral("3"));
    d.dpercent->setText(QStringLiteral("5"));
    // Confirming appends the line and fires OnLineAdded once.
    ASSERT_TRUE(d.btokClick());
    EXPECT_EQ(added, 1);
    ASSERT_EQ(p.lines().size(), 1);
    const PurchaseLine& l = p.lines().first();
    EXPECT_EQ(l.codigo, 2);
    EXPECT_EQ(l.dextenso, m("30"));
    EXPECT_EQ(l.valor, m("25.65"));
    EXPECT_EQ(l.total, m("31.5495"));
    EXPECT_EQ(l.referencia, QStringLiteral("LAP"));
    // Add mode: ready for the next line, the quantity kept.
    EXPECT_TRUE(d.codigo->text().isEmpty());
    EXPECT_TRUE(d.preco->text().isEmpty());
    EXPECT_EQ(d.qtd->text(), QStringLiteral("3"));
    EXPECT_EQ(d.dpercent->text(), QStringLiteral("0"));

    // Refused codes and an empty confirmation.
    struct Case
    {
        const char* code;
        const char* message;
    };
    // An unknown short code and an unknown 13-digit barcode are both refused with the same
    // message.
    for (const Case& c : {Case{"99", "Código desconhecido!"}, Case{"1234567890123", "Código desconhecido!"}}) {
        d.codigo->setText(QLatin1String(c.code));
        EXPECT_FALSE(d.codigoExit());
        EXPECT_EQ(m_ui.texts().last(), QString::fromUtf8(c.message));
    }
    d.codigo->clear();
    // An empty code cannot be confirmed, and no line is added.
    EXPECT_FALSE(d.btokClick());
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Por favor introduza o produto!"));
    EXPECT_EQ(p.lines().size(), 1);
}

// Product 3 is split by size and colour. Rows of 2 at 5,00 and 3 at 6,00 give the line quantity 5.
// Each price takes the highest across rows: cost 6,00, first sale price 9,00, second 12,00.
TEST_F(PurchaseForms, SizeAndColourSplitGivesTheLineItsQuantityAndHighestPrice)
{
    TAVIX_REQUIRE_DB();
    Purchase p;
    TeditPRF d(db(), p, true, nullptr);
    d.codigo->setText(QStringLiteral("3"));
    ASSERT_TRUE(d.codigoExit());
    // For a split product the split button is shown and the quantity becomes read-only, since it
    // can only come from the split.
    EXPECT_FALSE(d.btct->isHidden());
    EXPECT_TRUE(d.qtd->isReadOnly());
    EXPECT_TRUE(d.preco->text().isEmpty());

    // The split dialog is modal, so its steps run from inside btctClick.
    ModalSteps steps({[](QWidget* w) {
        auto* s = qobject_cast<Tcomprastemp*>(w);
        ASSERT_TRUE(s);
        // The sizes come from produtos_tamanhos, listed L then M.
        EXPECT_EQ(s->tamdesc->count(), 2); // L, M
        // Adding with no quantity only shows the "Falta definir a quantidade!" message checked
        // below, and adds no row.
        s->btaddClick();                   // nothing typed
        s->qtd->setText(QStringLiteral("2"));
        s->preco->setText(QStringLiteral("5,00"));
        s->pvp1->setText(QStringLiteral("9,00"));
        s->btaddClick();
        s->qtd->setText(QStringLiteral("3"));
        s->tamdesc->setCurrentIndex(1);
        s->preco->setText(QStringLiteral("6,00"));
        s->pvp1->setText(QStringLiteral("8,00"));
        s->pvp2->setText(QStringLiteral("12,00"));
        s->btaddClick();
        EXPECT_EQ(s->lista->rowCount(), 2);
        s->accept();
    }});
    d.btctClick();
    ASSERT_TRUE(steps.done());
    EXPECT_TRUE(m_ui.saw(QStringLiteral("Falta definir a quantidade!")));
    EXPECT_EQ(d.qtd->text(), QStringLiteral("5"));
    EXPECT_EQ(d.preco->text(), QStringLiteral("6,00"));
    EXPECT_EQ(d.pvp1->text(), QStringLiteral("9,00"));
    EXPECT_EQ(d.pvp2->text(), QStringLiteral("12,00"));
    // A row left without its second and third sale prices takes the first in both.
    const QList<PurchaseSplitRow> rows = p.split(3);
    // Empty later prices are filled from earlier ones. The first row, given only pvp1 9, gets 9 as
    // both pvp2 and pvp3. The second row's pvp3 takes its pvp2 of 12.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].pvp2, m("9"));
    EXPECT_EQ(rows[0].pvp3, m("9"));
    EXPECT_EQ(rows[1].pvp3, m("12"));
    ASSERT_TRUE(d.btokClick());
    EXPECT_EQ(p.lines().first().qtd, m("5"));
    // The split is the product's, on that line: keying the product again would count it twice.
    d.codigo->setText(QStringLiteral("3"));
    // Once its line exists, keying the same split product again is refused, and the document keeps
    // one line.
    EXPECT_FALSE(d.codigoExit());
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("O produto 3 já está noutra linha deste documento: as cores e "
                                                  "tamanhos de um produto ficam numa só linha. Modifique essa linha."));
    EXPECT_EQ(p.lines().size(), 1);
}

// Supplier 5 includes VAT, but the editor is switched to prices without VAT. Lines of 4 × 2,00 and
// 4 × 0,50 give 10 net and 2,30 VAT at 23%, under one VAT rate. Only product 1's line is saved, so
// its stock becomes 10 + 4 = 14.
TEST_F(PurchaseForms, EditorKeysLinesAndSavesThePurchase)
{
    TAVIX_REQUIRE_DB();
    Purchase p;
    p.data = run().WorkDate;
    TeditCF e(db(), p, nullptr);
    // An unsaved purchase shows "#" in place of a number.
    EXPECT_EQ(e.numero->text(), QStringLiteral("#"));
    EXPECT_EQ(e.data->text(), QStringLiteral("10/03/2024"));
    // Lines cannot be added before a supplier is chosen.
    e.btaddClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Por favor seleccione o fornecedor"));

    e.cliente->setText(QStringLiteral("5"));
    e.clienteExit();
    EXPECT_EQ(e.nome->text(), QStringLiteral("Papelaria Atlântico"));
    EXPECT_EQ(e.modoiva->currentIndex(), 1); // the supplier's prices include VAT
    e.modoiva->setCurrentIndex(0);
    e.modoivaClick();
    // The line dialog opened by btaddClick is handed to this hook, which keys two lines of 4
    // units.
    TeditCF::LineDialogHook = [](TeditPRF& d) {
        for (const char* code : {"1", "2"}) {
            d.codigo->setText(QLatin1String(code));
            ASSERT_TRUE(d.codigoExit());
            d.qtd->setText(QStringLiteral("4"));
            ASSERT_TRUE(d.btokClick());
        }
    };
    e.btaddClick();
    ASSERT_EQ(e.lista->rowCount(), 2);
    EXPECT_EQ(e.iliquido->text(), m("10").formatEuro()); // 4 x 2.00 + 4 x 0.50
    EXPECT_EQ(e.iva->text(), m("2.3").formatEuro());
    EXPECT_EQ(e.LIncid->rowCount(), 1);

    // Removing the last line leaves the cursor on the new last line.
    e.lista->setCurrentCell(1, 0);
    // The removal asks for confirmation; the queued Ok answers it.
    m_ui.answer(Ui::Answer::Ok);
    e.btdelClick();
    EXPECT_EQ(e.lista->rowCount(), 1);
    EXPECT_EQ(e.lista->currentRow(), 0);

    e.data->clear();
    // A document without a date is not saved, and DocumentSaved stays false.
    e.btokClick();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Falta introduzir a data do documento!"));
    EXPECT_FALSE(e.DocumentSaved);
    e.data->setText(QStringLiteral("10/03/2024"));
    e.btokClick();
    EXPECT_TRUE(e.DocumentSaved);
    // Numbering was reset in SetUp, so this first saved purchase is number 1.
    EXPECT_EQ(e.CurrentDocNumber, 1);
    EXPECT_EQ(stock(1), m("14"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cliente FROM CF WHERE numero = 1")).toInt(), 5);
}

// The link goes with the first save's COMMIT: the answer is lost after the server got it, or the COMMIT before. The
// editor is told nobody knows and stays open on its "#"; saved again, the purchase is recorded once.
TEST_F(PurchaseForms, ASaveAgainAfterALostCommitRecordsThePurchaseOnce)
{
    TAVIX_REQUIRE_DB();
    // The editor uses a second connection through the relay, and db() stays direct for the checks.
    // This way the relay can drop the link at the first COMMIT without affecting the queries that
    // verify the result.
    LinkRelay relay;
    const QString name = QStringLiteral("compra");
    const Db link = Db::open(relay.params(databaseName()), name);
    TeditCF::LineDialogHook = [](TeditPRF& d) {
        d.codigo->setText(QStringLiteral("1"));
        ASSERT_TRUE(d.codigoExit());
        d.qtd->setText(QStringLiteral("4"));
        ASSERT_TRUE(d.btokClick());
    };
    const struct
    {
        LinkRelay::Fault fault;
        int recordedFirst; // purchases the first save left
    } cases[] = {{LinkRelay::Fault::LostAfter, 1}, {LinkRelay::Fault::LostBefore, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        // Each case starts from no purchases, counter zero and 10 units of product 1.
        for (const char* t : {"CF", "CFExt"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        db().exec(QStringLiteral("UPDATE numdoc SET CF = 0"));
        db().exec(QStringLiteral("UPDATE existencias SET existencia = 10 WHERE codigo = 1"));
        m_ui.clear();
        Purchase p;
        p.data = run().WorkDate;
        TeditCF e(link, p, nullptr);
        e.cliente->setText(QStringLiteral("4"));
        e.clienteExit();
        e.btaddClick();

        // Arms one fault, counted on COMMITs, so only the first save's COMMIT is hit.
        relay.arm(c.fault, 1, LinkRelay::Counting::Commits);
        e.btok->click();
        // disarm returning true shows the fault did fire.
        EXPECT_TRUE(relay.disarm());
        // Only the first line of the single message is compared, with its text fixed.
        ASSERT_EQ(m_ui.texts().size(), 1);
        EXPECT_EQ(m_ui.texts().first().section(u'\n', 0, 0).toStdString(),
                  "Perdeu-se a ligação ao servidor de base de dados ao gravar a operação. Confirme se ficou gravada "
                  "antes de a repetir.");
        EXPECT_EQ(e.numero->text(), QStringLiteral("#"));
        EXPECT_FALSE(e.DocumentSaved);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CF")).toInt(), c.recordedFirst);

        // The second save adds no message, and in both cases ends with exactly one purchase
        // numbered 1, one line of 4 units, stock 14 and the counter at 1.
        e.btok->click();
        EXPECT_EQ(m_ui.texts().size(), 1) << m_ui.texts().join(u'|').toStdString();
        EXPECT_TRUE(e.DocumentSaved);
        EXPECT_EQ(e.CurrentDocNumber, 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(numero || ':' || cliente, ',') FROM CF")).toString(),
                  QStringLiteral("1:4"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(numero || ':' || codigo || ':' || qtd::numeric(9, 2), "
                                             "',') FROM CFExt"))
                      .toString(),
                  QStringLiteral("1:1:4.00"));
        EXPECT_EQ(stock(1), m("14"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CF FROM numdoc")).toInt(), 1);
    }
    // Removes the named connection opened through the relay.
    Db::remove(name);
}

// Three purchases of 5 units raise stock to 25. The list shows those three, but not the one dated
// after the working date. Changing document 2 from 5 to 3 gives 23. Cancelling the last, document
// 3, takes 5 more, to 18, and adds one row to "CF Anuladas".
TEST_F(PurchaseForms, ListModifiesViewsAndCancelsTheSelectedPurchase)
{
    TAVIX_REQUIRE_DB();
    for (int i = 0; i < 3; ++i) {
        Purchase p;
        // The third purchase goes to supplier 6, so the supplier filter has one match.
        p.cliente = i == 2 ? 6 : 4;
        p.nome = i == 2 ? QStringLiteral("Zeta Lda") : QStringLiteral("Papelaria Atlântico");
        p.data = QDate(2024, 3, 1 + i);
        PurchaseLine l;
        l.codigo = 1;
        l.descricao = QStringLiteral("Caderno");
        l.qtd = m("5");
        l.valor = m("10");
        p.putLine(l);
        Purchases::save(db(), p);
    }
    Purchase later;
    later.cliente = 4;
    later.data = QDate(2024, 3, 11); // after the working date: not listed
    Purchases::save(db(), later);
    ASSERT_EQ(stock(1), m("25"));

    auto* list = new TCompras(nullptr);
    list->show();
    ASSERT_EQ(list->DBGrid1->rowCount(), 3);
    // The list opens on its last row.
    EXPECT_EQ(list->DBGrid1->currentRow(), 2);
    // TAVIX_SCREENSHOTS=folder saves how the list looks.
    if (const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !shots.isEmpty())
        list->grab().save(shots + QStringLiteral("/TCompras.png"));

    // Modify 5 -> 3 through the editor: the stock drops by 2 and the list stays on the document.
    list->DBGrid1->setCurrentCell(1, 0);
    // The list's modify button opens the editor; this hook drives it. The hook sets the line
    // dialog hook in turn, to change the quantity and confirm.
    TCompras::EditorHook = [](TeditCF& e) {
        EXPECT_EQ(e.numero->text(), QStringLiteral("2"));
        TeditCF::LineDialogHook = [](TeditPRF& d) {
            EXPECT_EQ(d.qtd->text(), QStringLiteral("5"));
            d.qtd->setText(QStringLiteral("3"));
            ASSERT_TRUE(d.btokClick());
        };
        e.btmodClick();
        e.btokClick();
    };
    list->btaltClick();
    EXPECT_EQ(stock(1), m("23"));
    // After the modification the list remains on document 2.
    EXPECT_EQ(list->currentNumber(), 2);

    std::optional<ReportDocument> shown;
    // Captures the preview instead of showing it, then puts back the previous handler.
    const auto previous = ReportOutput::setPreviewHandler([&shown](const ReportDocument& d) { shown = d; });
    list->btpreviewClick();
    ReportOutput::setPreviewHandler(previous);
    EXPECT_TRUE(shown);

    // The supplier filter lists at once.
    list->clnome->setCurrentIndex(list->clnome->findText(QStringLiteral("Zeta Lda")));
    list->btlistClick();
    ASSERT_EQ(list->DBGrid1->rowCount(), 1);
    list->clnome->setCurrentIndex(0);
    list->btlistClick();

    // Cancelling the last row selects the new last row.
    list->DBGrid1->setCurrentCell(2, 0);
    m_ui.answer(Ui::Answer::Ok);
    // After cancelling the last of three rows, two remain and the current row is the new last one.
    list->btdelClick();
    EXPECT_EQ(list->DBGrid1->rowCount(), 2);
    EXPECT_EQ(list->DBGrid1->currentRow(), 1);
    EXPECT_EQ(stock(1), m("18"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"CF Anuladas\"")).toInt(), 1);
    list->close();
}

// A long list reads its rows a page at a time: all of them when its last purchase is to be current, only the first
// page when the first one is, the next as the grid scrolls to its end; a cancel far down reads on to its row.
TEST_F(PurchaseForms, LongListReadsAPageAtATime)
{
    // 450 purchases of supplier 4, numbered 1 to 450, read a page at a time.
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO CF (Numero, Cliente, Nome, Data, Liquido, Total, Anulado) SELECT g, 4, "
                             "'Papelaria Atlântico', '2024-03-01', 1, 1, 0 FROM generate_series(1, 450) g"));
    auto* list = new TCompras(nullptr);
    list->show();
    // Opening on the last purchase reads every row.
    EXPECT_EQ(list->DBGrid1->rowCount(), 450);
    EXPECT_EQ(list->currentNumber(), 450);

    list->DBGrid1->setCurrentCell(0, 0);
    list->btlistClick();
    // With the first row current, listing again reads only the first page of 200.
    EXPECT_EQ(list->DBGrid1->rowCount(), 200);
    EXPECT_EQ(list->currentNumber(), 1);
    list->DBGrid1->scrollToBottom();
    // Scrolling to the end reads the next page, to 400.
    EXPECT_EQ(list->DBGrid1->rowCount(), 400);
    // Moving onto row 399, the last one read, reads the remaining 50.
    list->DBGrid1->setCurrentCell(399, 0); // the keys reach the last row read
    EXPECT_EQ(list->DBGrid1->rowCount(), 450);
    EXPECT_EQ(list->DBGrid1->item(449, 0)->text(), QStringLiteral("450"));

    list->DBGrid1->setCurrentCell(0, 0);
    list->btlistClick();
    list->DBGrid1->setCurrentCell(199, 0);
    ASSERT_EQ(list->DBGrid1->rowCount(), 400);
    // Row 300 lies beyond the first page, so cancelling it must read on to that row. Afterwards
    // the current number is 302, the row that moved up into position 300.
    list->DBGrid1->setCurrentCell(300, 0);
    m_ui.answer(Ui::Answer::Ok);
    list->btdelClick();
    EXPECT_EQ(list->currentNumber(), 302); // the row that took the cancelled one's place
    list->close();
}

TEST_F(PurchaseForms, PurchaseDetailListsOnlyPurchasesNotCancelledAndChecksTheDates)
{
    TAVIX_REQUIRE_DB();
    // Purchase 10 is active and 11 cancelled. Both are dated 1 February, inside the range used
    // below, and each has one line of 2,5 units.
    for (int anulado : {0, 1}) {
        db().exec(QStringLiteral("INSERT INTO CF (Numero, Cliente, Nome, Data, Liquido, Total, Anulado, descontos) "
                                 "VALUES (?, 4, 'Papelaria Atlântico', '2024-02-01', 10, 12.3, ?, 1)"),
                  {10 + anulado, anulado});
        db().exec(QStringLiteral("INSERT INTO CFExt (numero, codigo, descricao, qtd, total) VALUES (?, 1, 'Caderno', "
                                 "2.5, 12.3)"),
                  {10 + anulado});
    }
    Tdetcompras d;
    d.acceptFilter({.suppliers = SupplierList{{QStringLiteral("Papelaria Atlântico"), QStringLiteral("Zeta")},
                                              {QStringLiteral("4"), QStringLiteral("6")}}});
    d.show();
    d.dateField(QStringLiteral("datainicial"))->setText(QStringLiteral("02/03/2024"));
    // An initial date after the final one is refused with a message.
    d.dateField(QStringLiteral("datafinal"))->setText(QStringLiteral("15/01/2024"));
    d.confirmButton()->click();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("A data inicial não pode ser superior à data final"));
    d.dateField(QStringLiteral("datainicial"))->setText(QStringLiteral("15/01/2024"));
    d.dateField(QStringLiteral("datafinal"))->setText(QStringLiteral("02/03/2024"));
    d.combo(QStringLiteral("fornecedor"))->setCurrentIndex(1);
    d.confirmButton()->click();
    // Only number 10, the purchase not cancelled, is listed for the supplier at combo index 1.
    ASSERT_EQ(d.lista->rowCount(), 1);
    EXPECT_EQ(d.lista->item(0, 1)->text(), QStringLiteral("10"));
    d.combo(QStringLiteral("fornecedor"))->setCurrentIndex(2);
    d.confirmButton()->click();
    // The supplier at index 2 has no purchases, so the grid empties.
    EXPECT_EQ(d.lista->rowCount(), 0);

    // Opens the detail of purchase 10 directly. Its quantity shows with a decimal comma, and its
    // total as "12,30€".
    Tdetcomprasext ext(10, m("12.3"), m("1"), nullptr);
    ASSERT_EQ(ext.lista->rowCount(), 1);
    EXPECT_EQ(ext.lista->item(0, 4)->text(), QStringLiteral("2,5"));
    EXPECT_EQ(ext.findChild<QLineEdit*>(QStringLiteral("total"))->text(), QStringLiteral("12,30€"));
}

// Purchases from suppliers 4 and 5, which share a name, print under one header. Supplier 6's
// cancelled purchase is printed too, so the total is 3 × 12,30 = 36,90€.
TEST_F(PurchaseForms, StatementGroupsAdjacentSuppliersOfOneNameUnderOneHeader)
{
    TAVIX_REQUIRE_DB();
    int n = 1;
    for (int supplier : {4, 5, 6})
        db().exec(QStringLiteral("INSERT INTO CF (Numero, Cliente, Nome, Data, Liquido, Total, Anulado, descontos) "
                                 "SELECT ?, codigo, nome, '2024-02-01', 10, 12.3, ?, 1 FROM fornecedores "
                                 "WHERE codigo = ?"),
                  {n++, supplier == 6 ? 1 : 0, supplier});
    // Statement for all of 2024 over the widest supplier code range.
    const auto s = PurchaseListings::statement(QDate(2024, 1, 1), QDate(2024, 12, 31), 0, 999);
    auto r = PurchaseStatementReport(ReportRows::fromQuery(db(), s.sql, s.params), QStringLiteral("01/01/2024"),
                                     QStringLiteral("31/12/2024"), QStringLiteral("A"), QStringLiteral("Z"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
    // The report is checked through the text of its exported PDF pages.
    ASSERT_TRUE(r->exportPdf(pdf));
    const QString text = pdfPages(pdf).join(QString());
    EXPECT_EQ(text.count(QStringLiteral("Papelaria Atlântico")), 1);
    EXPECT_EQ(text.count(QStringLiteral("Zeta Lda")), 1); // cancelled ones are in the statement too
    EXPECT_TRUE(text.contains(QStringLiteral("36,90€")));

    // The purchase list prints the rows it shows, with their total.
    ReportRows shown(
        {QStringLiteral("numero"), QStringLiteral("nome"), QStringLiteral("data"), QStringLiteral("total")});
    // The list report prints only the rows given, here 12,30 and 1.000,00, totalling 1.012,30€.
    shown.addRow({7, QStringLiteral("Zeta Lda"), QDate(2024, 2, 1), QVariant::fromValue(m("12.3"))});
    shown.addRow({8, QStringLiteral("Zeta Lda"), QDate(2024, 2, 2), QVariant::fromValue(m("1000"))});
    const QString listPdf = dir.filePath(QStringLiteral("l.pdf"));
    ASSERT_TRUE(PurchaseListReport(std::move(shown), QStringLiteral("01/01/2000"), QStringLiteral("10/03/2024"),
                                   QStringLiteral("Zeta Lda"))
                    ->exportPdf(listPdf));
    // The PDF text is folded into lines so whole printed rows can be matched.
    const QStringList list = foldedLines(pdfPages(listPdf).join(QString()));
    EXPECT_TRUE(list.contains(QStringLiteral("Listagem de Compras a Fornecedores")));
    EXPECT_TRUE(list.join(u'\n').contains(QStringLiteral("01/01/2000 a 10/03/2024")));
    EXPECT_TRUE(list.contains(QStringLiteral("02/02/2024 8 Zeta Lda 1.000,00 €")));
    EXPECT_TRUE(list.join(u'\n').contains(QStringLiteral("1.012,30€")));
}

// Searching "Zeta" picks supplier 6, whose prices exclude VAT. Searching "5" picks supplier 5,
// whose prices include VAT. Each fills in the code, name and VAT mode, and no message is shown.
TEST_F(PurchaseForms, SupplierPickedInTheSearchBringsItsNameAndVatMode)
{
    TAVIX_REQUIRE_DB();
    Purchase p;
    p.data = run().WorkDate;
    TeditCF e(db(), p, nullptr);
    e.show();
    for (const auto& [typed, code, name, vatIncluded] :
         {std::tuple{"Zeta", "6", "Zeta Lda", 0}, std::tuple{"5", "5", "Papelaria Atlântico", 1}}) {
        // The search window is modal, so its steps run from inside the getcliente click.
        ModalSteps search({[typed = typed](QWidget* w) {
            auto* s = qobject_cast<TSupplierSearch*>(w);
            ASSERT_NE(s, nullptr);
            s->palavra->setText(QString::fromUtf8(typed));
            s->procurar->click(); // a single match is chosen at once
        }});
        e.getcliente->click();
        ASSERT_TRUE(search.done());
        EXPECT_EQ(e.cliente->text(), QString::fromUtf8(code));
        EXPECT_EQ(e.nome->text(), QString::fromUtf8(name));
        EXPECT_EQ(e.modoiva->currentIndex(), vatIncluded);
    }
    EXPECT_TRUE(m_ui.texts().isEmpty());
}

} // namespace
