/*
 * Drives the back-office document lists, the document detail and the till closing windows on the
 * SalesDocDirTest fixture, whose addDoc, addLine, setStock, field and stock helpers and Day the
 * tests use. A list window is built from the DocumentListKind matching a form class name, given a
 * date range, then confirmed. ScriptedUi records message texts and supplies the answers. The tests
 * cover the date checks; cancelling and reactivating an invoice; converting a ticket to a cash
 * sale, including the refusals when another workstation converted or recalculated it meanwhile;
 * printouts that fail after the commit; and closing a till session, also when the server ends the
 * link at a step of the wait window.
 */
#include "app/controls/datefield.h"
#include "app/devices/document.h"
#include "app/dm.h"
#include "app/forms/aguarde.h"
#include "app/globals.h"
#include "app/settings.h"
#include "backoffice/forms/documentdetail.h"
#include "backoffice/forms/documentlist.h"
#include "backoffice/forms/fechocaixa.h"
#include "backoffice/recalculation.h"
#include "tests/backoffice/test_salesdocfixture.h"
#include "tests/support/scriptedui.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class DocumentListWindow : public SalesDocDirTest
{
protected:
    void SetUp() override
    {
        SalesDocDirTest::SetUp();
        if (IsSkipped())
            return;
        // Both settings are set to 0 before every test, so printing takes the same path each time.
        settings().PosPrinterType = 0;
        settings().FormatVD = 0;
    }

    // Returns the window unconfirmed, so each test chooses when the dates are checked.
    static std::unique_ptr<TDocumentList> open(const char* className, const QString& from, const QString& to)
    {
        // Dereferences the kind found for the name, so it must be a known list class.
        auto w = std::make_unique<TDocumentList>(*DocumentListKindOf(QString::fromLatin1(className)));
        // The window is owned by the unique_ptr, so closing it must not also delete it.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->findChild<QLineEdit*>(QStringLiteral("datainicial"))->setText(from);
        w->findChild<QLineEdit*>(QStringLiteral("datafinal"))->setText(to);
        return w;
    }

    // The closings' window listing the session of 14/05/2026, still open at till 1, for the manager "Gerente".
    static std::unique_ptr<Tfechocaixa> sessionOpenAtATill()
    {
        // One till row, opened by Ana with 50 and still open (status 1); with ticket 1 of 10 the
        // closing later expects 50 + 10 = 60.
        db().exec(QStringLiteral("DELETE FROM caixa"));
        db().exec(QStringLiteral("INSERT INTO caixa (data, dataopen, opencx, saldoinicial, idcx, caixa, status) "
                                 "VALUES (?, ?, 'Ana', 50, 3, 1, 1)"),
                  {Day, QDateTime(Day, QTime(9, 0))});
        addDoc({"TK", 1, "10"});
        // The user name set here is what the closing records as closecx.
        run().CurrentUserName = QStringLiteral("Gerente");
        auto w = std::make_unique<Tfechocaixa>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->findChild<QLineEdit*>(QStringLiteral("datainicial"))->setText(QStringLiteral("01/05/2026"));
        w->findChild<QLineEdit*>(QStringLiteral("datafinal"))->setText(QStringLiteral("31/05/2026"));
        // Confirming fills the sessions list that the closing tests act on.
        w->btokClick();
        return w;
    }

    // The tickets list holding ticket 8, whose conversion the customer dialog answers with "Ana".
    static std::unique_ptr<TDocumentList> ticketToConvert()
    {
        addDoc({"TK", 8, "12.30"});
        addLine("TK", 8, {1, "Bolo", 23, "1", "12.30", "12.30"});
        // The replacement dialog answers at once with customer 1, Ana, and accepts, so the
        // conversion runs with no modal window. The dialog is shared by the whole class, so each
        // test puts it back with setCustomerDialog({}).
        TDocumentDetail::setCustomerDialog([](QWidget*, const DocumentCustomer&, DocumentCustomer& out) {
            out = DocumentCustomer{1, QStringLiteral("Ana"), QStringLiteral("Rua"), QStringLiteral("123")};
            return true;
        });
        auto w = open("Ttickets", QStringLiteral("14/05/2026"), QStringLiteral("14/05/2026"));
        // Confirming loads ticket 8, so documents().first() is that ticket.
        w->confirmarClick();
        return w;
    }
};

TEST_F(DocumentListWindow, ConfirmChecksTheDatesAndListsTheRange)
{
    TAVIX_REQUIRE_DB();
    addDoc({"VD", 1, "5"});
    addDoc({"VD", 2, "9"});
    const struct
    {
        const char* from;
        const char* to;
        const char* message; // nullptr: listed
    } cases[] = {{"", "14/05/2026", "Tem de inserir a data inicial"},
                 {"14/05/2026", "", "Tem de inserir a data final"},
                 {"15/05/2026", "14/05/2026", "A data inicial não pode ser superior à data final"},
                 {"01/06/2026", "02/06/2026", "Não existem dados para processar"},
                 {"14/05/2026", "14/05/2026", nullptr}};
    // Each case gets its own ScriptedUi and its own window, so messages and state do not carry
    // over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ScriptedUi ui;
        auto w = open("Tvd", QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        w->confirmarClick();
        if (c.message) {
            EXPECT_EQ(ui.texts(), QStringList{QString::fromUtf8(c.message)});
            // After a refused or empty listing the detail button stays disabled.
            EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("detalhe"))->isEnabled());
        } else {
            EXPECT_TRUE(ui.texts().isEmpty());
            EXPECT_EQ(w->findChild<QTableWidget*>(QStringLiteral("lista"))->rowCount(), 2);
            // Of VD 1 and VD 2, the list shows number 2 first.
            EXPECT_EQ(w->documents().first().numero, 2);
            EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("detalhe"))->isEnabled());
        }
    }
}

// The date fields take digits and separators only, rewrite a date when left and name a wrong one in the list's
// own words.
TEST_F(DocumentListWindow, DateFieldsFilterKeysAndCheckWhenLeft)
{
    const struct
    {
        const char* list;
        const char* field;
        const char* message;
    } cases[] = {{"Tvd", "datainicial", "Data Inválida"},
                 {"Tfacturas", "datainicial", "Data Inválida"},
                 {"Ttickets", "datainicial", "Data inválida"},
                 {"Tncredito", "datafinal", "Data inválida"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.field);
        auto w = open(c.list, QString(), QString());
        auto* f = w->findChild<TDateField*>(QString::fromLatin1(c.field));
        ASSERT_TRUE(f);
        // The '-' and '.' come out as '/', and the 'x' is dropped: "1-2.26x" shows as "1/2/26".
        QTest::keyClicks(f, QStringLiteral("1-2.26x"));
        EXPECT_EQ(f->text(), QStringLiteral("1/2/26"));
        ScriptedUi ui;
        // Checking the field rewrites 1/2/26 in full as 01/02/2026.
        EXPECT_TRUE(f->validate());
        EXPECT_EQ(f->text(), QStringLiteral("01/02/2026"));
        f->setText(QStringLiteral("31/02/2026"));
        // 31 February does not exist, so the check fails and shows the list's own message.
        EXPECT_FALSE(f->validate());
        EXPECT_EQ(ui.texts(), QStringList{QString::fromUtf8(c.message)});
    }
}

TEST_F(DocumentListWindow, CancelAsksBothQuestionsThenSwapsTheButtons)
{
    TAVIX_REQUIRE_DB();
    addDoc({"FA", 1, "12.30"});
    addLine("FA", 1, {1, "Bolo", 23, "2", "6.15", "12.30"});
    setStock(1, "10");
    auto w = open("Tfacturas", QStringLiteral("14/05/2026"), QStringLiteral("14/05/2026"));
    w->show();
    w->confirmarClick();
    {
        ScriptedUi ui;
        // Ok confirms the cancellation and Cancel declines putting the products back, so the stock
        // stays at 10.
        ui.answer(Ui::Answer::Ok).answer(Ui::Answer::Cancel);
        w->anularClick();
        EXPECT_EQ(ui.texts(),
                  (QStringList{QStringLiteral("Deseja anular esta factura?"),
                               QStringLiteral("Deseja que os produtos constantes sejam repostos em stock?")}));
    }
    EXPECT_EQ(field("FA", 1, "anulado").toInt(), 1);
    EXPECT_EQ(stock(1), Mo("10"));
    // Once the invoice is cancelled, the activate button replaces the cancel button.
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("activar"))->isVisible());
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("anular"))->isVisible());
    {
        ScriptedUi ui;
        // Ok to both questions reactivates the invoice.
        ui.answer(Ui::Answer::Ok).answer(Ui::Answer::Ok);
        w->activarClick();
    }
    EXPECT_EQ(field("FA", 1, "anulado").toInt(), 0);
    // The cancellation left the 2 out: taking the stock again takes nothing twice.
    EXPECT_EQ(stock(1), Mo("10"));
}

TEST_F(DocumentListWindow, TicketDetailConvertsThroughTheCustomerDialog)
{
    TAVIX_REQUIRE_DB();
    auto w = ticketToConvert();
    {
        // The detail is built from the ticket as the list read it.
        TDocumentDetail d(w->documents().first());
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("convertVD"))->isEnabled());
        d.convertVDClick();
        EXPECT_TRUE(d.converted());
    }
    // The conversion makes VD 1 for Ana and cancels ticket 8.
    EXPECT_EQ(field("VD", 1, "nome").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(field("TK", 8, "anulado").toInt(), 1);
    // Puts the shared customer dialog back for later tests.
    TDocumentDetail::setCustomerDialog({});
}

TEST_F(DocumentListWindow, ATicketConvertedElsewhereMeanwhileShowsTheRefusalAlone)
{
    TAVIX_REQUIRE_DB();
    auto w = ticketToConvert();
    {
        TDocumentDetail d(w->documents().first());
        // This call converts ticket 8 after the detail was opened, so the detail's copy is out of
        // date.
        ConvertTicket(db(), 8, {}, WorkDay, Now); // another workstation
        ScriptedUi ui;
        d.findChild<QPushButton*>(QStringLiteral("convertVD"))->click();
        EXPECT_EQ(ui.texts(),
                  QStringList{QStringLiteral("Este ticket já não pode ser convertido em venda a dinheiro.")});
        EXPECT_FALSE(d.converted());
    }
    // The single cash sale is the one made by the direct call; the click added none.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM documentos WHERE doc = 'VD'")).toInt(), 1);
    TDocumentDetail::setCustomerDialog({});
}

// The list showed the ticket at 12,30; "Recalcular totais" then set it from its line to 10,00. The detail opened from
// that list does not convert it at a total the operator did not see; opened again, it converts at the one that stands.
TEST_F(DocumentListWindow, ATicketWhoseTotalChangedMeanwhileIsNotConverted)
{
    TAVIX_REQUIRE_DB();
    auto w = ticketToConvert();
    // Before the detail opens, the line total changes to 10 while the ticket still shows 12.30.
    db().exec(QStringLiteral("UPDATE vendas SET total = 10 WHERE doc = 'TK' AND numero = 8"));
    {
        TDocumentDetail d(w->documents().first());
        // Recalculating the day sets the ticket total to 10 from its line, after the detail took
        // 12.30.
        RecalculateDayTotals(db(), Day);
        ScriptedUi ui;
        d.findChild<QPushButton*>(QStringLiteral("convertVD"))->click();
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("O total do ticket 8 foi alterado depois de esta janela ter "
                                                         "sido aberta: abra-a de novo. Nada foi convertido.")});
        EXPECT_FALSE(d.converted());
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM documentos WHERE doc = 'VD'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TKConvert")).toInt(), 0);
    // Nothing of the conversion happened: no cash sale, no TKConvert row, and the ticket is still
    // live.
    EXPECT_EQ(field("TK", 8, "anulado").toInt(), 0);

    // Confirming again rereads the list, so the next detail holds the 10 that now stands.
    w->confirmarClick();
    {
        TDocumentDetail d(w->documents().first());
        ScriptedUi ui;
        d.convertVDClick();
        EXPECT_TRUE(d.converted());
    }
    EXPECT_EQ(Money::fromSql(field("VD", 1, "total")), Mo("10"));
    TDocumentDetail::setCustomerDialog({});
}

// The conversion is committed before the new cash sale prints: a printout that fails says the ticket was converted,
// so that nobody tries again.
TEST_F(DocumentListWindow, AConversionWhosePrintoutFailsSaysTheTicketWasConverted)
{
    TAVIX_REQUIRE_DB();
    auto w = ticketToConvert();
    ASSERT_TRUE(QDir().mkdir(DocumentTextFile)); // the document's text file cannot be written
    {
        TDocumentDetail d(w->documents().first());
        ScriptedUi ui;
        d.findChild<QPushButton*>(QStringLiteral("convertVD"))->click();
        // Only the one message about the printout appears; all messages are joined into the
        // failure text.
        ASSERT_EQ(ui.texts().size(), 1) << ui.texts().join(u'\n').toStdString();
        EXPECT_TRUE(ui.texts().first().startsWith(
            QStringLiteral("O ticket foi convertido na venda a dinheiro nº 1, mas esta não foi impressa:\n")))
            << ui.texts().first().toStdString();
        EXPECT_TRUE(d.converted());
    }
    EXPECT_EQ(field("TK", 8, "anulado").toInt(), 1);
    // Removes the blocking folder so the next test can write the document's text file.
    ASSERT_TRUE(QDir().rmdir(DocumentTextFile));
    TDocumentDetail::setCustomerDialog({});
}

TEST_F(DocumentListWindow, ClosingAsksAndWarnsWhileATillHasTheSessionOpen)
{
    TAVIX_REQUIRE_DB();
    const auto window = sessionOpenAtATill();
    Tfechocaixa& w = *window;
    // The session from the fixture is the only one listed.
    ASSERT_EQ(w.sessions().size(), 1);
    {
        ScriptedUi ui;
        // No to the question about the session still open leaves the till open, with status still
        // 1.
        ui.answer(Ui::Answer::No);
        w.fechoClick();
        EXPECT_TRUE(ui.texts().first().contains(QStringLiteral("ainda está aberta")));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM caixa")).toInt(), 1);
    {
        ScriptedUi ui;
        ui.answer(Ui::Answer::Yes);
        w.fechoClick();
        EXPECT_TRUE(ui.saw(QStringLiteral("Caixa fechada com sucesso")));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM caixa")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT closecx FROM caixa")).toString(), QStringLiteral("Gerente"));
    // The closing stores num = 50 opening balance + 10 ticket = 60.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT num FROM caixa"))), Mo("60"));
}

// The server ends the back office's link at a step of the closing's wait window, where the keep-alive ticks on that
// same link. Before the commit, nothing of the closing runs on a link opened again: the session stays as it was, the
// manager hears that nothing was recorded, and no ticket prints. At the last step, after the commit, the server takes
// no new link either (it is stopping), so the row cannot be read back for the ticket: the manager hears that the
// session was closed and that its ticket was not printed, then that the list was not read again, never the server's
// refusal alone.
TEST_F(DocumentListWindow, AClosingWhoseLinkIsLostIsToldAsItWent)
{
    TAVIX_REQUIRE_DB();
    const auto window = sessionOpenAtATill();
    Tfechocaixa& w = *window;
    ASSERT_EQ(w.sessions().size(), 1);
    // The keep-alive is given the test's own link, so its ping meets the link the server ends.
    Tdm keepAlive;
    keepAlive.cn = db();
    const QString cutter = QStringLiteral("cutter");
    // A second link, opened under the name cutter, ends the test link's server process and reads
    // the results, since the test link is gone by then.
    const Db other = TestDb::open(databaseName(), cutter);
    const QString admin = QStringLiteral("admin");
    // A link to the postgres database switches ALLOW_CONNECTIONS on the test database; %1 is
    // filled with the quoted name now, and %2 is left for true or false.
    const Db server = TestDb::open(QStringLiteral("postgres"), admin);
    const QString newLinks =
        QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(other.quoteName(databaseName()));
    const QString nothing = QStringLiteral("Perdeu-se a ligação ao servidor de base de dados. Nada foi gravado.");
    const QString sign = QStringLiteral("Este posto não conseguiu dar sinal de vida");
    const struct
    {
        int step;
        // The first recorded text is the closing question, so the messages checked start at index
        // 1, each by how it begins.
        QStringList told; // after the question, each box as it begins
        int status;
    } cases[] = {
        {1, {sign, nothing}, 1},
        {9, {sign, nothing}, 1}, // the last before the commit
        {10,
         {sign, QStringLiteral("Caixa fechada com sucesso, mas o talão do fecho não foi impresso:\n"),
          QStringLiteral("A caixa foi fechada, mas a lista não foi lida de novo:\n")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Removed first, so the check at the end shows whether this case printed anything.
        QFile::remove(DocumentTextFile);
        // The server process behind the test link, which the watch will end.
        const int pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // Looks at the wait window each time it takes its events.
        bool ended = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const auto* wait = w.findChild<Taguarde*>();
            // Acts once per case, and only when the wait window's progress bar stands at this
            // case's step.
            if (ended || !wait || wait->pb->value() != c.step)
                return;
            ended = true;
            // At the last step new links are refused, so the row cannot be read again after the
            // commit.
            if (c.step == wait->pb->maximum())
                server.exec(newLinks.arg(QStringLiteral("false")));
            // Returns once the server process has ended.
            EXPECT_TRUE(other.scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
            // The ping runs straight after the link ends, so the keep-alive message always comes
            // before any other.
            keepAlive.ttpingTimer();
        });
        // A zero interval fires each time the event loop takes events, including inside the wait
        // window.
        watch.start(0);
        ScriptedUi ui;
        ui.answer(Ui::Answer::Yes);
        Ui::guarded([&] { w.fechoClick(); });
        watch.stop();
        // New links are allowed again before any assertion can stop the test, so a failure does
        // not leave the database refusing links.
        server.exec(newLinks.arg(QStringLiteral("true")));
        ASSERT_TRUE(ended);
        ASSERT_EQ(ui.texts().size(), c.told.size() + 1) << ui.texts().join(u'|').toStdString();
        for (int i = 0; i < c.told.size(); ++i)
            EXPECT_TRUE(ui.texts()[i + 1].startsWith(c.told[i])) << ui.texts()[i + 1].toStdString();
        // Read through the cutter link, since the test link was ended.
        EXPECT_EQ(other.scalar(QStringLiteral("SELECT status FROM caixa")).toInt(), c.status);
        EXPECT_EQ(other.scalar(QStringLiteral("SELECT closecx FROM caixa")).toString(),
                  c.status == 0 ? QStringLiteral("Gerente") : QString());
        // No case prints a closing ticket.
        EXPECT_FALSE(QFile::exists(DocumentTextFile));
    }
    // Drops the two named links opened for this test.
    Db::remove(cutter);
    Db::remove(admin);
}

// Each list shows its own columns and orders; TAVIX_SCREENSHOTS=folder saves how each one looks.
TEST_F(DocumentListWindow, EveryListShowsItsOwnColumns)
{
    TAVIX_REQUIRE_DB();
    // Customer 20 is the customer on every document below.
    addCustomer(20, "0");
    for (const char* doc : {"TK", "VD", "FA", "RC", "NC"}) {
        // Each type gets numbers 1 and 2 on Day; number 2 carries a line with a note.
        addDoc({doc, 1, "12.30", 1, 1, 20});
        addDoc({doc, 2, "7.50", 1, 2, 20, "0", 1});
        addLine(doc, 2, {1, "Bolo de arroz", 23, "2", "3.75", "7.50", "0", "bem cozido"});
    }
    // Links receipt 1 to invoice 1 for 12.30, so the receipt list has a settlement to show.
    db().exec(QStringLiteral("INSERT INTO compensacoes (RC, FA, valor, data) VALUES (1, 1, 12.30, ?)"), {Day});
    const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS");
    for (const DocumentListKind& kind : DocumentListKinds()) {
        SCOPED_TRACE(kind.className.toStdString());
        auto w =
            open(kind.className.toLatin1().constData(), QStringLiteral("01/05/2026"), QStringLiteral("31/05/2026"));
        w->show();
        w->confirmarClick();
        const auto* lista = w->findChild<QTableWidget*>(QStringLiteral("lista"));
        // Each kind's column count, row count and sort choices must match its own description.
        ASSERT_EQ(lista->columnCount(), kind.columns.size());
        EXPECT_EQ(lista->rowCount(), 2);
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("ordenacao"))->count(), kind.sortItems.size());
        if (!shots.isEmpty())
            w->grab().save(shots + u'/' + kind.className + QStringLiteral(".png"));
        // Receipts are left out of the detail screenshots.
        if (!shots.isEmpty() && kind.doc != DocKind::Receipt) {
            TDocumentDetail d(w->documents().first());
            d.show();
            d.grab().save(shots + QStringLiteral("/detalhe_") + kind.doc.code() + QStringLiteral(".png"));
        }
    }
    if (!shots.isEmpty()) {
        db().exec(QStringLiteral("DELETE FROM caixa"));
        // A closed session whose figures add up: movimento 19.8 = VD 12.3 + TK 7.5, and num 69.8 =
        // 50 opening + 19.8.
        db().exec(
            QStringLiteral("INSERT INTO caixa (data, dataopen, opencx, saldoinicial, idcx, caixa, status, VD, TK, "
                           "CC, CI, movimento, num) VALUES (?, ?, 'Ana', 50, 3, 1, 0, 12.3, 7.5, 0, 0, 19.8, 69.8)"),
            {Day, QDateTime(Day, QTime(9, 0))});
        Tfechocaixa f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.findChild<QLineEdit*>(QStringLiteral("datainicial"))->setText(QStringLiteral("01/05/2026"));
        f.findChild<QLineEdit*>(QStringLiteral("datafinal"))->setText(QStringLiteral("31/05/2026"));
        f.show();
        f.btokClick();
        f.grab().save(shots + QStringLiteral("/Tfechocaixa.png"));
        // The detail opens on the first listed session, with the closings window as its parent.
        Tdetfechocaixa d(f.sessions().first(), &f);
        d.show();
        d.grab().save(shots + QStringLiteral("/Tdetfechocaixa.png"));
    }
}

} // namespace
