// One offscreen flow through the till's windows: sign in, scan two products, change a quantity,
// delete a line, close.
#include "tests/support/settled.h"
#include "tests/support/workfolder.h"
#include "tests/till/tillfixture.h"

#include "app/passwordhash.h"
#include "app/report/reportoutput.h"
#include "till/forms/emptouch.h"
#include "till/forms/frontoffice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using namespace tillfx;

// Acts on the next modal dialog as soon as it is open.
void onNextDialog(QWidget* under, std::function<void(QWidget*)> act)
{
    // The timer polls every 10 ms, so the action runs once the modal dialog opened by the next
    // step is up; it then stops and deletes itself.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, under, act] {
        QWidget* w = QApplication::activeModalWidget();
        // While there is no dialog yet, or only the screen itself, polling goes on.
        if (!w || w == under)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

class TillWindows : public TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        // Entering the temporary folder first makes files the program writes, such as Tavix.ini,
        // land there.
        ASSERT_TRUE(m_dir.enter());
        addProduct({42, "Pão de forma", "2.40", 6, "5601234567890"});
        addProduct({7, "Leite meio-gordo", "0.89", 6, "5600000000007"});
        // Rui's PIN is 1234 with apagarprod 1; Ana's PIN is 9 with apagarprod 0.
        db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome, password, apagarprod) VALUES "
                                 "(3, 'Rui', ?, 1), (4, 'Ana', ?, 0)"),
                  {PasswordHash::make(QStringLiteral("1234")), PasswordHash::make(QStringLiteral("9"))});
        // Resetting the operator state keeps a sign-in from an earlier test from carrying over.
        op() = OperatorState();
    }
    void TearDown() override
    {
        // The previous folder is restored before the suite-level teardown.
        m_dir.leave();
        TillDbTest::TearDown();
    }

    WorkFolder m_dir;
};

TEST_F(TillWindows, SignInScanEditDeleteAndClose)
{
    // Sign-in: panels in name order, so "Ana" is first; pick "Rui" and type the PIN.
    {
        Temptouch signIn;
        signIn.show();
        // "l2" is the second panel, which holds Rui because Ana comes first.
        auto* ruiName = signIn.findChild<QLabel*>(QStringLiteral("l2"));
        ASSERT_EQ(ruiName->text(), QStringLiteral("Rui"));
        QTest::mouseClick(ruiName, Qt::LeftButton);
        // 1235 is a wrong PIN: the message is recorded, and the four digits stay masked.
        for (const char* b : {"b1", "b2", "b3", "b5"})
            signIn.findChild<QPushButton*>(QLatin1String(b))->click();
        signIn.findChild<QPushButton*>(QStringLiteral("confirmar"))->click();
        EXPECT_TRUE(ui.saw(QStringLiteral("Password incorrecta.")));
        EXPECT_EQ(signIn.findChild<QLabel*>(QStringLiteral("ppreview"))->text(), QStringLiteral("****"));
        // Backspace drops the 5, and pressing 4 makes 1234, which Return accepts.
        QTest::keyClick(&signIn, Qt::Key_Backspace);
        signIn.findChild<QPushButton*>(QStringLiteral("b4"))->click();
        QTest::keyClick(&signIn, Qt::Key_Return);
        EXPECT_EQ(signIn.result(), QDialog::Accepted);
    }
    ASSERT_EQ(op().CurrentOperatorId, 3);
    // The panel that was picked, 2, is remembered.
    EXPECT_EQ(OperatorSignIn::LastOperatorPanel(), 2);

    Tfrontoffice screen;
    screen.show();
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("back"))->text(), QStringLiteral("LOGIN ACTIVO: Rui"));
    // In the fixture, Rui's apagarprod of 1 is the only right given to him, and among these two
    // buttons only btdel is expected to be enabled.
    EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("btpreco"))->isEnabled());
    EXPECT_TRUE(screen.findChild<QPushButton*>(QStringLiteral("btdel"))->isEnabled());
    // Rui may neither manage the cash nor open the drawer.
    for (const char* name : {"btabrir", "btfechar", "btsaida", "btgaveta"})
        EXPECT_FALSE(screen.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;

    // Insert switches the kind of document.
    auto* kind = screen.findChild<QLabel*>(QStringLiteral("tipoconta"));
    const QString before = kind->text();
    // Two presses must bring back the starting label.
    QTest::keyClick(&screen, Qt::Key_Insert);
    EXPECT_NE(kind->text(), before);
    QTest::keyClick(&screen, Qt::Key_Insert);
    EXPECT_EQ(kind->text(), before);

    // Each barcode typed at the screen and ended by Return adds one line: 2.40 + 0.89 gives 3.29,
    // and the barcode field is emptied.
    QTest::keyClicks(&screen, QStringLiteral("5601234567890"));
    QTest::keyClick(&screen, Qt::Key_Return);
    QTest::keyClicks(&screen, QStringLiteral("5600000000007"));
    QTest::keyClick(&screen, Qt::Key_Return);
    auto* grid = screen.findChild<QTableWidget*>(QStringLiteral("lista"));
    auto* total = screen.findChild<QLabel*>(QStringLiteral("lbtotal"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(total->text(), QStringLiteral("     3.29"));
    EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("codbarras"))->text().isEmpty());

    // F10 on the first line: quantity 3 typed on the dialog's keypad.
    grid->setCurrentCell(0, 2);
    // The keypad action is set up before F10, because the dialog opens modally inside the key
    // handler.
    onNextDialog(&screen, [](QWidget* d) {
        QTest::keyClick(d, Qt::Key_3);
        QTest::keyClick(d, Qt::Key_Return);
    });
    QTest::keyClick(&screen, Qt::Key_F10);
    // 3 × 2.40 + 0.89 = 8.09.
    EXPECT_EQ(col(lines()[0], "qtd"), money("3"));
    EXPECT_EQ(total->text(), QStringLiteral("     8.09"));

    // "Apagar" on the second line, confirmed.
    grid->setCurrentCell(1, 2);
    // Return confirms the delete question.
    onNextDialog(&screen, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
    screen.findChild<QPushButton*>(QStringLiteral("btdel"))->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Pão de forma"));
    // Only the 3 × 2.40 line remains, giving 7.20.
    EXPECT_EQ(total->text(), QStringLiteral("     7.20"));

    // Closing with a line left asks first; the answer "Cancelar" keeps the sale.
    onNextDialog(&screen, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape cancels the close question, so the window stays shown; the second close is confirmed
    // with Return and empties the sale lines.
    screen.close();
    EXPECT_TRUE(screen.isVisible());
    onNextDialog(&screen, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
    screen.close();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(lines().isEmpty());
    // The settings file has been written into the work folder by the time the screen closes.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Tavix.ini"))));
}

// The cash buttons of the screen open the real cash dialogs: the fixture's open session gets a new float.
TEST_F(TillWindows, OpenSessionButtonTakesTheFloat)
{
    // The operator is set directly instead of through sign-in, with the cash rights that enable
    // the cash buttons.
    op().CurrentOperatorId = 3;
    op().CurrentOperatorName = QStringLiteral("Rui");
    op().RightManageCash = true;
    op().RightOpenDrawer = true;
    Tfrontoffice screen;
    screen.show();
    auto* btabrir = screen.findChild<QPushButton*>(QStringLiteral("btabrir"));
    ASSERT_TRUE(btabrir->isEnabled());
    // 2500 typed as cents gives a float of 25.00.
    onNextDialog(&screen, [](QWidget* d) {
        QTest::keyClicks(d, QStringLiteral("2500"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    // The answer is queued before the click because the question comes up inside it; a question
    // with no queued answer would fail the test.
    ui.answer(Ui::Answer::Ok); // "A sessão já foi aberta!": modify it
    btabrir->click();
    EXPECT_TRUE(ui.saw(QStringLiteral("A sessão foi aberta, já pode iniciar o movimento")));
    // The float is read back from the cash table by the sale's session id.
    const QVariant openingFloat =
        db().scalar(QStringLiteral("SELECT saldoinicial FROM caixa WHERE idcx = ?"), {sale().CashSessionId});
    EXPECT_EQ(Money::fromSql(openingFloat), Money::fromUnits(25));
    EXPECT_NE(sale().CashSessionId, 0);
    // With a session open, closing, cash movements and the drawer become available.
    for (const char* name : {"btfechar", "btsaida", "btgaveta"})
        EXPECT_TRUE(screen.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(TillWindows, ALargeTotalIsShownWhole)
{
    op().CurrentOperatorId = 3;
    Tfrontoffice screen;
    screen.show();
    auto* total = screen.findChild<QLabel*>(QStringLiteral("lbtotal"));
    // From a small total up to 14 integer digits with cents, each text must fit the label's
    // contents width in its current font.
    for (const char* text : {"     3.29", "4999999995.00", "99999999999999.99"}) {
        screen.showTotal(QString::fromLatin1(text));
        EXPECT_EQ(total->text(), QString::fromLatin1(text));
        EXPECT_LE(QFontMetrics(total->font()).horizontalAdvance(total->text()), total->contentsRect().width()) << text;
    }
    // Settling before the grab lets the layout and deferred events run, so the picture matches
    // what is shown.
    ASSERT_TRUE(windowSettled(&screen));
    screen.grab().save(m_dir.filePath(QStringLiteral("lbtotal.png")));
    if (qEnvironmentVariableIsSet("TAVIX_SCREENSHOT_DIR"))
        screen.grab().save(qEnvironmentVariable("TAVIX_SCREENSHOT_DIR") + QStringLiteral("/frontoffice_total.png"));
}

// The database goes away under the sales screen: every button and key shows what failed, once, and the
// screen stays; nothing escapes to the event loop.
TEST_F(TillWindows, EveryButtonSurvivesALostDatabase)
{
    op().CurrentOperatorId = 3;
    op().CurrentOperatorName = QStringLiteral("Rui");
    // Every right is granted, so no button is disabled for lack of one and all of them get
    // pressed.
    op().RightManageCash = op().RightOpenDrawer = op().RightChangePrice = true;
    op().RightGiveDiscount = op().RightDeleteProducts = true;
    settings().TillSubfamilies = true;
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Padaria'), (2, 'Lacticínios')"));
    // All products are put in family 1, so the family page has buttons.
    db().exec(QStringLiteral("UPDATE produtos SET familia = 1"));
    Tfrontoffice screen;
    screen.dialogRunner = [] { return false; };
    // The sign-in hook puts operator 3 back at once.
    screen.signInRunner = [] { op().CurrentOperatorId = 3; };
    screen.show();
    QTest::keyClicks(&screen, QStringLiteral("5601234567890"));
    QTest::keyClick(&screen, Qt::Key_Return);
    screen.findChild<QPushButton*>(QStringLiteral("fam1"))->click();
    ASSERT_EQ(lines().size(), 1);

    // Any window the buttons open is closed at once.
    QTimer closer;
    // Any modal window other than the screen is closed every 20 ms, so no button waits on one.
    QObject::connect(&closer, &QTimer::timeout, [&screen] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w != &screen)
            w->close();
    });
    closer.start(20);

    // Closing the connection and pointing it at a socket folder that does not exist makes every
    // later query fail until the host is restored.
    QSqlDatabase cn = db().database();
    const QString host = cn.hostName();
    cn.close();
    cn.setHostName(QStringLiteral("/nonexistent/tavix"));
    ui.clear();
    for (QAbstractButton* b : screen.findChildren<QAbstractButton*>()) {
        if (!b->isEnabled())
            continue;
        // Clearing before each press means the count covers that one button or key alone.
        ui.clear();
        EXPECT_NO_THROW(b->click()) << b->objectName().toStdString();
        EXPECT_LE(ui.shown().size(), 1) << b->objectName().toStdString() << ": " << ui.texts().join(u'|').toStdString();
    }
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8,
                    Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12, Qt::Key_Insert}) {
        ui.clear();
        EXPECT_NO_THROW(QTest::keyClick(&screen, Qt::Key(key))) << key;
        EXPECT_LE(ui.shown().size(), 1) << key;
    }
    ui.clear();
    // Typing code 42 and Return needs a product lookup, so exactly one failure message is
    // expected.
    QTest::keyClicks(&screen, QStringLiteral("42"));
    EXPECT_NO_THROW(QTest::keyClick(&screen, Qt::Key_Return));
    EXPECT_EQ(ui.shown().size(), 1);

    // The saved host is put back and the connection reopened before checking that the sale
    // survived.
    cn.setHostName(host);
    ASSERT_TRUE(cn.open());
    closer.stop();
    EXPECT_TRUE(screen.isVisible());
    // Back again, the sale is where it was.
    EXPECT_EQ(lines().size(), 1);
    screen.dialogRunner = [] { return true; };
    screen.close();
}

TEST_F(TillWindows, ServiceSheetButtonOnlyWithASheetPrintsOnA4WhenSetSo)
{
    // With no service sheet rows, the button is hidden within the payment panel, checked on a
    // screen that is not even shown.
    db().exec(QStringLiteral("DELETE FROM folhaservicos"));
    addProduct({50, "Lavagem", "7.5"});
    {
        Tfrontoffice screen;
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("btprintfserv"))
                         ->isVisibleTo(screen.findChild<QFrame*>(QStringLiteral("pagpanel"))));
    }
    db().exec(QStringLiteral("INSERT INTO folhaservicos (codigo, descricao, codbarras, mostrapreco, posicao) "
                             "VALUES (50, 'Lavagem a seco', '', 1, 1)"));
    // With FormatFS set to 1 and a print handler that only records titles, the click should give
    // one job titled "Ticket" and print nothing.
    settings().FormatFS = 1;
    QStringList jobs;
    auto old = ReportOutput::setPrintHandler([&](const ReportDocument& d, const QString&) {
        jobs << d.title;
        return true;
    });
    Tfrontoffice screen;
    screen.show();
    auto* panel = screen.findChild<QFrame*>(QStringLiteral("pagpanel"));
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("btprintfserv"));
    EXPECT_TRUE(button->isVisibleTo(panel));
    // The whole button lies inside the panel.
    EXPECT_TRUE(panel->rect().contains(button->geometry()));
    panel->show();
    if (const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !shots.isEmpty())
        screen.grab().save(shots + QStringLiteral("/frontoffice_servicesheet.png"));
    button->click();
    // The previous print handler goes back before the checks.
    ReportOutput::setPrintHandler(old);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(jobs, QStringList{QStringLiteral("Ticket")});
}

// "Procurar" on the sales screen: the typed text, the pages of what it finds, and a product button on a later
// page selling the product it shows.
TEST_F(TillWindows, SearchPagesAndAButtonSellsWhatItShows)
{
    // Twenty products, "Pão 01" to "Pão 20", with codes 101 to 120; the zero padding makes them
    // sort in number order.
    for (int i = 1; i <= 20; ++i)
        addProduct(
            {100 + i, QStringLiteral("Pão %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), "1.10", 6, ""});
    op().CurrentOperatorId = 3;
    op().CurrentOperatorName = QStringLiteral("Rui");
    Tfrontoffice screen;
    screen.show();
    // "pao" typed without the accent still finds them.
    onNextDialog(&screen, [](QWidget* d) {
        QTest::keyClicks(d, QStringLiteral("pao"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    screen.findChild<QPushButton*>(QStringLiteral("btsrx"))->click();
    auto* first = screen.findChild<QAbstractButton*>(QStringLiteral("p1"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("Pão 01")));
    // Pages hold 16 buttons: p16 is shown, and the next page begins at "Pão 17".
    EXPECT_TRUE(screen.findChild<QAbstractButton*>(QStringLiteral("p16"))->isVisible());
    // "Pão de forma" (42) sorts after "Pão 20": the second page holds 17 to 20 and it.
    screen.findChild<QPushButton*>(QStringLiteral("proddw"))->click();
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("Pão 17")));
    // 17 to 20 plus "Pão de forma" fill p1 to p5, so p6 stays hidden.
    EXPECT_TRUE(screen.findChild<QAbstractButton*>(QStringLiteral("p5"))->isVisible());
    EXPECT_FALSE(screen.findChild<QAbstractButton*>(QStringLiteral("p6"))->isVisible());
    if (const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !shots.isEmpty())
        screen.grab().save(shots + QStringLiteral("/frontoffice_search.png"));
    // p2 on that page is "Pão 18", whose code is 100 + 18 = 118, at 1.10.
    screen.findChild<QAbstractButton*>(QStringLiteral("p2"))->click();
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].value("codigo").toInt(), 118);
    EXPECT_EQ(col(lines()[0], "preco"), money("1.10"));
}

// A product renamed and repriced in the back office while its button is on show, from a family or from a search: the
// press is refused once, the page is shown again as the products stand, and the next press sells the product as it is
// now.
TEST_F(TillWindows, AButtonWhoseProductChangedShowsItAsItIsNow)
{
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (4, 'Mercearia')"));
    op().CurrentOperatorId = 3;
    op().CurrentOperatorName = QStringLiteral("Rui");
    struct Case
    {
        const char* name;
        std::function<void(Tfrontoffice&)> showPage;
    };
    // Both ways of reaching the button are run with the same product and the same edit.
    const Case cases[] = {
        {"family", [](Tfrontoffice& s) { s.findChild<QPushButton*>(QStringLiteral("fam1"))->click(); }},
        {"search",
         [](Tfrontoffice& s) {
             onNextDialog(&s, [](QWidget* d) {
                 QTest::keyClicks(d, QStringLiteral("arroz"));
                 QTest::keyClick(d, Qt::Key_Return);
             });
             s.findChild<QPushButton*>(QStringLiteral("btsrx"))->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from product 1 in family 4, with consumo and prodtemp emptied.
        clearTables({"consumo", "prodtemp"});
        db().exec(QStringLiteral("DELETE FROM produtos WHERE codigo = 1"));
        addProduct({1, "Arroz Agulha 1kg", "1.10", 6, ""});
        db().exec(QStringLiteral("UPDATE produtos SET familia = 4 WHERE codigo = 1"));
        Tfrontoffice screen;
        screen.show();
        c.showPage(screen);
        auto* button = screen.findChild<QAbstractButton*>(QStringLiteral("p1"));
        ASSERT_TRUE(button->isVisible());
        ASSERT_EQ(button->toolTip(), QStringLiteral("Arroz Agulha 1kg"));

        // The product changes in the database after its page was drawn, as an edit in the back
        // office would.
        db().exec(
            QStringLiteral("UPDATE produtos SET descricao = 'Arroz Carolino 1kg', precovenda = 1.35 WHERE codigo = 1"));
        ui.clear();
        // The first press names the change, sells nothing, and redraws the button with the new
        // name and the price 1,35.
        button->click();
        EXPECT_EQ(ui.texts(), QStringList({"O código 1 já não é Arroz Agulha 1kg: é agora Arroz Carolino 1kg."}));
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Arroz Carolino 1kg"));
        EXPECT_TRUE(button->text().contains(QStringLiteral("1,35"))) << button->text().toStdString();

        ui.clear();
        // The second press finds the button up to date and sells at 1.35 without any message.
        button->click();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'\n').toStdString();
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(lines()[0].value("descricao").toString(), QStringLiteral("Arroz Carolino 1kg"));
        EXPECT_EQ(col(lines()[0], "preco"), money("1.35"));
    }
}

} // namespace
