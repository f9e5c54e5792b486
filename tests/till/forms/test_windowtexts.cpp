// Every window of the till, filled as a shop fills it, on the two screens the till runs on: no text cut
// short, none drawn in a font the program does not name, and no window larger than the screen. With TAVIX_SHOTS set to
// a folder, each window is saved there as it stands on each screen, to be looked at.
#include "app/forms/aguarde.h"
#include "app/passwordhash.h"
#include "tests/support/settled.h"
#include "tests/support/textfit.h"
#include "tests/support/workfolder.h"
#include "tests/till/forms/touchtest.h"
#include "tests/till/tillfixture.h"
#include "till/forms/alphapad.h"
#include "till/forms/atribuirvenda.h"
#include "till/forms/cleanconfirm.h"
#include "till/forms/consultacaixa.h"
#include "till/forms/controleponto.h"
#include "till/forms/ctfo.h"
#include "till/forms/dadoscliente.h"
#include "till/forms/deleteconfirm.h"
#include "till/forms/descontolinha.h"
#include "till/forms/emptouch.h"
#include "till/forms/frontoffice.h"
#include "till/forms/inserttk.h"
#include "till/forms/memopad.h"
#include "till/forms/modificarpvp.h"
#include "till/forms/modificarqtd2.h"
#include "till/forms/modificarqtd3.h"
#include "till/forms/mudaprecos.h"
#include "till/forms/obscliente.h"
#include "till/forms/pagcheque.h"
#include "till/forms/pagci.h"
#include "till/forms/pagcredito.h"
#include "till/forms/pagdebito.h"
#include "till/forms/pagdesdobrado.h"
#include "till/forms/pagfa.h"
#include "till/forms/pagncr.h"
#include "till/forms/pagncrparcial.h"
#include "till/forms/pagnum.h"
#include "till/forms/pagnum2.h"
#include "till/forms/percentagemnc.h"
#include "till/forms/precoform.h"
#include "till/forms/saidacaixa.h"
#include "till/forms/saldoinicial.h"
#include "till/forms/salesgrid.h"
#include "till/forms/selectedicao.h"
#include "till/forms/selviat.h"
#include "till/forms/spot.h"
#include "till/forms/srxclitouch.h"
#include "till/forms/valornc.h"
#include "till/forms/vdsusp.h"

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <memory>

namespace {

using tillfx::money;

// The screens the till is sold with.
const QSize TillScreens[] = {{1024, 768}, {1920, 1080}};
// Room the window manager takes above a dialog for its title.
constexpr int TitleBarHeight = 32;

// These names are longer than most shop data and are used both to seed the database and in the
// dialog makers below, so each window is tried with the same long text.
const char* const LongProduct = "Queijo da Ilha de São Jorge DOP curado 12 meses";
const char* const LongCustomer = "Maria da Conceição Albuquerque Vasconcelos Pereira";

// The texts a shown till window cuts besides those of cutTexts: product buttons whose caption and picture do
// not fit, grid headers narrower than their titles and grid amounts that do not fit their cells.
QStringList cutTillTexts(QWidget* w)
{
    // Starts from the shared checks of cutTexts and adds those below; each entry names the widget
    // and what it cuts.
    QStringList cut = cutTexts(w);
    // A key or label that sticks out of the panel holding it loses its edge and maybe part of its text.
    for (const QWidget* c : w->findChildren<QWidget*>()) {
        // Only visible buttons and labels count. One whose parent sits directly inside a scroll
        // area, such as its viewport, is skipped, since the scroll area scrolls over it. For the
        // rest, geometry and the parent's rect() are both in the parent's coordinates, so any
        // pixel outside the parent is reported.
        if ((qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLabel*>(c)) && c->isVisibleTo(w) &&
            !qobject_cast<const QAbstractScrollArea*>(c->parentWidget()->parentWidget()) &&
            !c->parentWidget()->rect().contains(c->geometry()))
            cut << c->objectName() + QStringLiteral(" sticks out of ") + c->parentWidget()->objectName();
    }
    // A tool button with text is cut when its size hint, which covers caption and picture, is
    // wider or taller than the button itself.
    for (const QToolButton* b : w->findChildren<QToolButton*>()) {
        if (!b->isVisibleTo(w) || b->text().isEmpty())
            continue;
        if (b->sizeHint().width() > b->width() || b->sizeHint().height() > b->height())
            cut << b->objectName() + QStringLiteral(": ") + b->text();
    }
    // A field scrolls a text longer than itself out of sight; a list gives it a scroll bar.
    for (const QLineEdit* e : w->findChildren<QLineEdit*>()) {
        // Eight pixels of the contents rectangle are left for the field's own margins: in a field
        // with 200 pixels of contents, text wider than 192 pixels is reported.
        if (e->isVisibleTo(w) && e->fontMetrics().horizontalAdvance(e->text()) > e->contentsRect().width() - 8)
            cut << e->objectName() + QStringLiteral(": ") + e->text();
    }
    for (const QListWidget* l : w->findChildren<QListWidget*>()) {
        // The visibility test sits in the loop condition, so a hidden list is never looked at.
        for (int i = 0; l->isVisibleTo(w) && i < l->count(); ++i)
            if (l->fontMetrics().horizontalAdvance(l->item(i)->text()) > l->viewport()->width() - 8)
                cut << l->objectName() + QStringLiteral(": ") + l->item(i)->text();
    }
    for (const QTableWidget* t : w->findChildren<QTableWidget*>()) {
        // Skips a table that is hidden itself or sits under a hidden ancestor.
        if (!t->isVisibleTo(w) || t->isHidden())
            continue;
        // Header text is measured in the header's font, which may differ from the cells' font.
        const QFontMetrics header(t->horizontalHeader()->font());
        for (int c = 0; c < t->columnCount(); ++c) {
            if (t->isColumnHidden(c))
                continue;
            const QString name = t->objectName() + QStringLiteral(" column %1").arg(c);
            // The column's right edge, in viewport coordinates, may reach one pixel past the
            // viewport: with a viewport 600 wide, a column at 450 of width 152 ends at 602 and is
            // reported.
            if (t->columnViewportPosition(c) + t->columnWidth(c) > t->viewport()->width() + 1)
                cut << name + QStringLiteral(" runs past the list's edge");
            // A header title gets the column width less eight pixels; a hidden header is not
            // checked.
            const int room = t->columnWidth(c) - 8;
            if (const QTableWidgetItem* h = t->horizontalHeaderItem(c);
                h && !t->horizontalHeader()->isHidden() && header.horizontalAdvance(h->text()) > room)
                cut << name + QStringLiteral(" header: ") + h->text();
            // The sales grid's description column, stretched over the room the others leave, ends a long
            // description in an ellipsis: the customer display and the receipt show it whole.
            if (qobject_cast<const TSalesGrid*>(t) &&
                t->horizontalHeader()->sectionResizeMode(c) == QHeaderView::Stretch)
                continue;
            for (int r = 0; r < t->rowCount(); ++r) {
                const QTableWidgetItem* i = t->item(r, c);
                // Each cell is measured in its own font when it sets one, otherwise in the table's
                // font; an 80-pixel column takes text up to 74 pixels wide.
                const QFont font = i && i->data(Qt::FontRole).isValid() ? i->font() : t->font();
                // The cell's own margins are those of the style: three pixels a side.
                if (i && QFontMetrics(font).horizontalAdvance(i->text()) > t->columnWidth(c) - 6)
                    cut << name + QStringLiteral(" cell: ") + i->text();
            }
        }
    }
    return cut;
}

// Till windows are checked against the seeded database; each test runs inside a work folder
// entered in SetUp.
class TillWindowTexts : public tillfx::TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        // When the base class skipped the test, nothing else is set up, so no table is touched.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.enter());
        // These tables are emptied first, so the rows inserted into them below meet no earlier
        // ones.
        clearTables({"clientes", "documentos", "suspenso", "suspext", "viaturas", "familias", "subfamilias", "cores",
                     "produtos_cores", "tamanhos", "produtos_tamanhos", "srxclientes", "unidades"});
        // The family and subfamily names are long enough to test the family keys and the subfamily
        // panel.
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Charcutaria e Queijaria "
                                 "Regional'), (2, 'Bebidas Alcoólicas e Espirituosas'), (3, 'Mercearia'), "
                                 "(4, 'Frutas e Legumes Frescos da Época'), (5, 'Padaria e Pastelaria')"));
        db().exec(QStringLiteral("INSERT INTO subfamilias (codigo, descricao, familia) VALUES "
                                 "(1, 'Queijos de Pasta Semi-Dura Curados', 1), (2, 'Enchidos Tradicionais', 1)"));
        const std::pair<const char*, const char*> products[] = {
            {LongProduct, "1234.56"},
            {"Vinho Tinto Alentejano Reserva Garrafeira 2015 75", "89.90"},
            {"Azeite Virgem Extra Biológico Trás-os-Montes 750ml", "12.49"},
            {"Chouriço de Carne Fumado Tradicional de Barroso", "7.35"},
            {"Água Mineral Natural das Furnas Garrafa Vidro 1,5L", "0.89"}};
        // Codes run from 1, and each barcode is 56012345678 followed by the two-digit code: code 3
        // gives 5601234567803, one of the barcodes the sales screen test types.
        int code = 1;
        for (const auto& [name, price] : products) {
            addProduct(
                {code, name, price, 23, qPrintable(QStringLiteral("56012345678%1").arg(code, 2, 10, QChar(u'0')))});
            // All five products go into family 1 and subfamily 1.
            db().exec(QStringLiteral("UPDATE produtos SET familia = 1, subfamilia = 1 WHERE codigo = ?"), {code});
            ++code;
        }
        // Customer 20 carries the long name, a long address and a debt; customers 1 and 21 are
        // short.
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, contribuinte, morada, codpostal, localidade, "
                                 "obs, valordivida) VALUES (1, 'Manual', '', '', '', '', '', 0), "
                                 "(20, ?, '501234567', 'Rua Engenheiro Abel Ferin Coutinho, 1234, 3º Esq.', "
                                 "'9500', 'Ponta Delgada', 'Paga ao fim do mês por transferência', 4567.89), "
                                 "(21, 'Mário Reis', '502345678', '', '', '', '', 0)"),
                  {QString::fromUtf8(LongCustomer)});
        // Three unpaid documents for customer 20, each owing its whole total: two FA and one NC.
        for (const auto& [n, doc, owed] :
             {std::tuple{1, "FA", "3456.78"}, std::tuple{2, "FA", "1111.11"}, std::tuple{3, "NC", "1234.56"}})
            db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, pago, anulado, deve) "
                                     "VALUES ('2026-05-02', ?, ?, 20, ?, 0, 0, ?)"),
                      {n, QString::fromLatin1(doc), money(owed).toVariant(), money(owed).toVariant()});
        // Two employees with hashed passwords, one of them with a long name.
        db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome, password, bloqueado) VALUES "
                                 "(3, 'Rui', ?, 0), (4, 'Ana Margarida Gonçalves Figueiredo Sousa', ?, 0)"),
                  {PasswordHash::make(QStringLiteral("1")), PasswordHash::make(QStringLiteral("2"))});
        // Two parked sales for employee 3, with large amounts.
        db().exec(QStringLiteral("INSERT INTO suspenso (empid, datahora, valor, dcomercial) VALUES "
                                 "(3, '2026-05-14 10:15:00', 12345.67, 0), (3, '2026-05-14 11:20:00', 987.65, 5)"));
        // Two plates for customer 20, listed by the selviat window built below.
        db().exec(QStringLiteral("INSERT INTO viaturas (cliente, viatura) VALUES (20, '12-AB-34'), (20, '56-CD-78')"));
        db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Unidade'), (2, 'Embalagem "
                                 "Familiar'), (3, 'Quilograma')"));
        // Three long colour names and three sizes for product 1, each size with the same three
        // four-figure prices, for the ctfo window.
        for (int i = 1; i <= 3; ++i) {
            db().exec(QStringLiteral("INSERT INTO cores (codigo, descricao, cor) VALUES (?, ?, ?)"),
                      {i, QStringLiteral("Azul Marinho Escuro %1").arg(i), 0x800000});
            db().exec(QStringLiteral("INSERT INTO produtos_cores (codigo, cor) VALUES (1, ?)"), {i});
            db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (?, ?)"),
                      {i, QStringLiteral("XXL %1").arg(i)});
            db().exec(QStringLiteral("INSERT INTO produtos_tamanhos (codigo, tamanho, precovenda1, precovenda2, "
                                     "precovenda3) VALUES (1, ?, 1234.56, 2345.67, 3456.78)"),
                      {i});
        }
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (1, 'Taxa Normal 23%', 23), "
                                 "(2, 'Taxa Intermédia Regiões Autónomas 9%', 9), (3, 'Taxa Reduzida 4%', 4)"));
        // The session, the sale's customer and a credit-note value are set before any window is
        // built.
        run().SessionId = 5;
        sale().DocCustomerCode = 20;
        sale().DocCustomerName = QString::fromUtf8(LongCustomer);
        sale().NewCreditNoteValue = money("1234.56");
        settings().VideosEnabled = false;
    }
    void TearDown() override
    {
        // The base teardown runs before the work folder is left.
        TillDbTest::TearDown();
        m_dir.leave();
    }

    // The cut texts of the shown window, and the screens it does not fit; its pictures saved when asked to.
    static QStringList look(QWidget* w, const QString& name)
    {
        // Some makers show and click a window first, so it is only shown here if it is still
        // hidden.
        if (!w->isVisible())
            w->show();
        EXPECT_TRUE(windowSettled(w)) << name.toStdString();
        // With TAVIX_SHOTS set, 300 ms pass before the checks and the capture.
        if (qEnvironmentVariableIsSet("TAVIX_SHOTS"))
            QTest::qWait(300);
        QStringList cut;
        // Every finding is prefixed with the window's name, so the joined list says where each cut
        // lies.
        for (const QString& t : cutTillTexts(w) + foreignFonts(w))
            cut << name + QStringLiteral(" ") + t;
        // A window smaller than its layout's minimum squeezes its keys below their size.
        if (const QLayout* l = w->layout(); l && w->size() != w->size().expandedTo(l->totalMinimumSize()))
            cut << name + QStringLiteral(" is squeezed below its least size");
        // Framed windows need TitleBarHeight more height: a framed 1000 by 740 dialog needs 772
        // and does not fit the 1024 by 768 screen, while a frameless one counts at its own size.
        const bool framed = !(w->windowFlags() & Qt::FramelessWindowHint);
        const QSize need = w->size() + QSize(0, framed ? TitleBarHeight : 0);
        // Each screen is checked on its own, so a window too large for both is listed twice.
        for (const QSize screen : TillScreens)
            if (need.width() > screen.width() || need.height() > screen.height())
                cut << QStringLiteral("%1 is larger than the %2x%3 screen")
                           .arg(name)
                           .arg(screen.width())
                           .arg(screen.height());
        saveShot(w, name);
        return cut;
    }

    WorkFolder m_dir;
};

// Tfrontoffice is filled by scanning all five barcodes, is left with a partial barcode typed and
// has fam2 pressed, then is looked at in each of its panel states.
TEST_F(TillWindowTexts, TheSalesScreenReadsWhole)
{
    TAVIX_REQUIRE_DB();
    QStringList cut;
    Tfrontoffice screen;
    // dialogRunner is replaced by a function that always answers true before the screen is shown.
    screen.dialogRunner = [] { return true; };
    screen.show();
    for (int code = 1; code <= 5; ++code) {
        // Each barcode is sent as keystrokes followed by Return.
        QTest::keyClicks(&screen, QStringLiteral("56012345678%1").arg(code, 2, 10, QChar(u'0')));
        QTest::keyClick(&screen, Qt::Key_Return);
    }
    QTest::keyClicks(&screen, QStringLiteral("5601234"));
    click(&screen, "fam2");
    cut << look(&screen, QStringLiteral("frontoffice"));

    // btconta is pressed twice, once before the look and once after it, so later looks start from
    // the state before.
    click(&screen, "btconta");
    cut << look(&screen, QStringLiteral("frontoffice-pagamento"));
    click(&screen, "btconta");

    // toggleQuantityPanel is likewise called in pairs.
    screen.toggleQuantityPanel();
    cut << look(&screen, QStringLiteral("frontoffice-quantidades"));
    screen.toggleQuantityPanel();

    // TillSubfamilies is switched on before fam2 is pressed again, and sfclose closes what that
    // opens.
    settings().TillSubfamilies = true;
    click(&screen, "fam2");
    cut << look(&screen, QStringLiteral("frontoffice-subfamilias"));
    click(&screen, "sfclose");

    // A weight and the unknown-product notice are shown together, then the weight is cleared with
    // an empty value.
    screen.showWeight(QStringLiteral("1234.567"), true);
    screen.showUnknownProduct();
    cut << look(&screen, QStringLiteral("frontoffice-peso"));
    screen.showWeight(QString(), false);

    screen.dialogRunner = [] { return true; };
    screen.close();
    // All the findings across the looks are reported in one failure, one per line.
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

TEST_F(TillWindowTexts, TheTillsDialogsReadWhole)
{
    TAVIX_REQUIRE_DB();
    const QString product = QString::fromUtf8(LongProduct);
    const QString customer = QString::fromUtf8(LongCustomer);
    using Make = std::function<QWidget*()>;
    // Each entry names a window and makes it afresh on the heap; the makers that capture by
    // reference use product and customer, which outlive the loop.
    const std::pair<const char*, Make> windows[] = {
        // Payment
        {"pagnum", [] { return new Tpagnum(money("12345.67")); }},
        {"pagnum2", [] { return new Tpagnum2(money("12345.67")); }},
        {"pagcheque", [] { return new Tpagcheque(money("12345.67")); }},
        {"pagdebito", [] { return new Tpagdebito(money("12345.67")); }},
        {"pagcredito", [] { return new Tpagcredito(money("12345.67")); }},
        {"pagci", [] { return new TpagCI(money("12345.67")); }},
        {"pagncr",
         [] {
             // Filled first: btc, bt3 and btadd are pressed after showing, so the look sees the
             // result.
             auto* d = new Tpagncr(money("12345.67"));
             d->show();
             clicks(d, "btc bt3 btadd");
             return d;
         }},
        {"pagncrparcial", [] { return new Tpagncrparcial(money("12345.67")); }},
        {"pagdesdobrado", [] { return new Tpagdesdobrado(money("12345.67")); }},
        // The settlement's, whose notes are listed for its receipt.
        {"pagdesdobrado-recibo",
         [] {
             auto* d = new Tpagdesdobrado(money("12345.67"), NotesFor::Settlement);
             d->setInvoiceAllowed(false);
             return d;
         }},
        {"pagncrparcial-recibo", [] { return new Tpagncrparcial(money("12345.67"), NotesFor::Settlement); }},
        {"valornc", [] { return new TvalorNC(money("1234.56")); }},
        {"percentagemnc", [] { return new TpercentagemNC(money("10")); }},
        {"pagfa",
         [] {
             // Built for customer 20, whose three unpaid documents are seeded; btadd is pressed
             // once after showing.
             auto* d = new Tpagfa(20);
             d->show();
             click(d, "btadd");
             return d;
         }},
        // Line editing and the touch pads
        {"modificarpvp", [&] { return new TmodificarPVP(product, money("1234.567")); }},
        {"modificarqtd3", [&] { return new TmodificarQTD3(product, money("1234.5")); }},
        {"modificarqtd2",
         [&] {
             // Unit 2 is Embalagem Familiar, the longest unit name seeded.
             return new TmodificarQTD2(product, {money("1234.5"), 2});
         }},
        {"descontolinha", [] { return new Tdescontolinha(money("1234.56"), money("12.5")); }},
        {"selectedicao", [&] { return new TselectEdicao(product, 1234); }},
        {"inserttk", [] { return new TinsertTK; }},
        {"precoform", [] { return new Tprecoform; }},
        {"precoform-percentagem",
         [] {
             // The same dialog is also looked at on its percentage and total pages, switched with
             // showPage before it is shown.
             auto* d = new Tprecoform;
             d->showPage(Tprecoform::PercentPage);
             return d;
         }},
        {"precoform-total",
         [] {
             auto* d = new Tprecoform;
             d->showPage(Tprecoform::TotalPage);
             return d;
         }},
        {"mudaprecos",
         [] {
             return new Tmudaprecos(1, SalePrices{money("1234.56"), money("2345.67"), money("3456.78")});
         }},
        {"ctfo", [] { return new Tctfo(1); }},
        {"cleanconfirm", [] { return new Tcleanconfirm(QStringLiteral("DESEJA REALMENTE LIMPAR TODO O CONSUMO?")); }},
        {"cleanconfirm-suspender",
         [] { return new Tcleanconfirm(QStringLiteral("DESEJA REALMENTE SUSPENDER A VENDA?")); }},
        {"deleteconfirm", [&] { return new Tdeleteconfirm(product); }},
        {"alphapad",
         [&] {
             auto* d = new Talphapad(customer);
             d->setWindowTitle(QStringLiteral("Procura de produtos por descrição"));
             return d;
         }},
        {"memopad",
         [] {
             auto* d = new Tmemopad(QStringLiteral("Entregar na loja de Ponta Delgada\nLigar antes"));
             d->setWindowTitle(QStringLiteral("Observações"));
             return d;
         }},
        // Customers, vehicles, employees, parked sales
        {"srxclitouch",
         [] {
             auto* d = new Tsrxclitouch;
             // The keyboard is replaced by a callback that fills in "ma" and returns true.
             d->setKeyboard([](QString& text) {
                 text = QStringLiteral("ma");
                 return true;
             });
             return d;
         }},
        {"dadoscliente",
         [] {
             auto* d = new Tdadoscliente;
             child<QLineEdit>(d, "contrib")->setText(QStringLiteral("501234567"));
             // contribExit is called directly after contrib is filled in, so its result is part of
             // the look.
             d->contribExit();
             return d;
         }},
        {"obscliente",
         [] {
             auto* d = new Tobscliente;
             d->memo()->setPlainText(QStringLiteral("Paga ao fim do mês por transferência"));
             return d;
         }},
        {"selviat", [] { return new Tselviat(20); }},
        {"atribuirvenda", [] { return new Tatribuirvenda; }},
        {"vdsusp", [] { return new Tvdsusp; }},
        // Cash session, operators, time clock, waiting
        {"saldoinicial", [] { return new Tsaldoinicial; }},
        {"saidacaixa", [] { return new Tsaidacaixa; }},
        {"consultacaixa", [] { return new Tconsultacaixa; }},
        {"emptouch", [] { return new Temptouch; }},
        {"controleponto", [] { return new Tcontroleponto; }},
        {"aguarde", [] { return new Taguarde; }},
        {"spot", [] { return new Tspot; }},
    };
    QStringList cut;
    for (const auto& [name, make] : windows) {
        // Each window is owned by a unique_ptr and deleted at the end of its pass, before the next
        // one is made.
        std::unique_ptr<QWidget> w(make());
        cut << look(w.get(), QString::fromLatin1(name));
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace
