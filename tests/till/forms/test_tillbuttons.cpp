/*
 * Drives the sales screen's buttons, and the dialogs they open, against a test database: invoice
 * selection and settlement, parking and recovering a sale, the back office's document lists, the
 * time clock, and the waiting counter. TillButtons sends the receipt printer to a file in a work
 * folder, empties the tables these tests write to, resets the rc counter, and seeds customer 20
 * with two unpaid FA invoices and one scannable product. Modal dialogs are answered either through
 * runners and hooks set on the screen, or by a timer. The timer polls every 20 ms for the active
 * modal widget and clicks or reads it once the expected one is up.
 */
#include "app/passwordhash.h"
#include "backoffice/forms/documentlist.h"
#include "backoffice/forms/installforms.h"
#include "tests/support/workfolder.h"
#include "tests/till/forms/touchtest.h"
#include "tests/till/scriptedsettlement.h"
#include "tests/till/tillfixture.h"
#include "till/forms/controleponto.h"
#include "till/forms/frontoffice.h"
#include "till/forms/pagfa.h"
#include "till/forms/salesscreenbuttons.h"
#include "till/forms/spot.h"
#include "till/forms/vdsusp.h"
#include "till/waitcounter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using tillfx::money;

class TillButtons : public tillfx::TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.enter());
        settings().PosPrinterType = 1;
        settings().PosPrinterName = m_dir.filePath(QStringLiteral("printer.out"));
        // Opening for writing creates the printer file empty, so each test's output starts from
        // nothing.
        QFile(settings().PosPrinterName).open(QIODevice::WriteOnly);
        clearTables({"documentos", "clientes", "compensacoes", "docpag", "FAorigTemp", "FAdestTemp", "suspenso",
                     "suspext", "marcacoes"});
        db().exec(QStringLiteral("UPDATE numdoc SET rc = 0"));
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (20, 'Maria', 42.5)"));
        // The invoices owe 30 and 12.50, 42.50 together, which is the customer's valordivida.
        for (const auto& [n, deve] : {std::pair{1, "30"}, std::pair{2, "12.5"}})
            db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, pago, anulado, deve) "
                                     "VALUES ('2026-05-02', ?, 'FA', 20, ?, 0, 0, ?)"),
                      {n, money(deve).toVariant(), money(deve).toVariant()});
        addProduct({101, "Água das Furnas", "1.5", 23, "5601234567890"});
    }
    // The base is torn down first, and only then is the work folder left.
    void TearDown() override
    {
        TillDbTest::TearDown();
        m_dir.leave();
    }

    WorkFolder m_dir;
};

TEST_F(TillButtons, InvoiceSelectionDialogMovesInvoicesAndShowsWhatTheyOwe)
{
    // Customer 20's two invoices start in the source list. btadd moves the 30.00 one, and btaddall
    // moves the rest, for 42.50 in all.
    Tpagfa d(20);
    d.show();
    EXPECT_EQ(d.listaorigem()->rowCount(), 2);
    click(&d, "btadd");
    EXPECT_EQ(d.listadestino()->rowCount(), 1);
    EXPECT_EQ(text(&d, "lcdtotal").trimmed(), QStringLiteral("30.00"));
    clicks(&d, "btaddall");
    EXPECT_EQ(text(&d, "lcdtotal").trimmed(), QStringLiteral("42.50"));
    click(&d, "btok");
    EXPECT_TRUE(d.answer());
    // OK empties FAorigTemp and leaves both chosen invoices in FAdestTemp for session 5.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FAorigTemp")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FAdestTemp WHERE sessao = 5")).toInt(), 2);
}

// A settlement leaves the sale on the screen as it was, kind included.
TEST_F(TillButtons, SettlingInvoicesFromTheSalesScreenKeepsTheSale)
{
    Tfrontoffice screen;
    screen.dialogRunner = [] { return true; };
    screen.show();
    QTest::keyClicks(&screen, QStringLiteral("5601234567890"));
    QTest::keyClick(&screen, Qt::Key_Return);
    ASSERT_EQ(lines().size(), 1);
    const DocKind kind = sale().CurrentDocType;
    // The scripted settlement picks customer 20, selects all their invoices for session 5, and
    // pays the whole due in cash.
    ScriptedSettlement dialogs;
    screen.buttons().settlementDialogs = &dialogs;
    dialogs.customer = [] { return DocumentCustomer{20}; };
    dialogs.invoices = [](int customer) {
        InvoiceSelection s(db(), 5);
        s.load(customer);
        s.addAll();
        return true;
    };
    dialogs.split = [](Money due) {
        Payment paid;
        paid.SplitCash = due;
        return paid;
    };
    click(&screen, "btpagfa");
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
    // The receipt totals the two invoices: 30 + 12.5 = 42.5.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT total FROM documentos WHERE doc = 'RC'")).toString().toDouble(), 42.5);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_EQ(sale().CurrentDocType, kind);
    // The chosen invoices are cleared once the settlement is done.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FAdestTemp")).toInt(), 0);

    // A customer typed by hand is refused.
    dialogs.customer = [] { return DocumentCustomer{1}; };
    // Customer 1 is not one the settlement accepts, so only the message is shown.
    click(&screen, "btpagfa");
    EXPECT_TRUE(ui.saw(QStringLiteral("Por favor seleccione um cliente válido!")));
    screen.close();
}

TEST_F(TillButtons, ParkAndRecoverThroughTheScreen)
{
    Tfrontoffice screen;
    screen.dialogRunner = [] { return true; };
    screen.show();
    QTest::keyClicks(&screen, QStringLiteral("5601234567890"));
    QTest::keyClick(&screen, Qt::Key_Return);
    // The discount is parked with the sale and comes back as the bttotal caption.
    sale().CommercialDiscount = money("5");
    click(&screen, "btsus");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM suspext")).toInt(), 1);

    // The poll is started before btrec because the recovery dialog is modal. It clicks OK on
    // vdsusp and then deletes itself.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("vdsusp"))
            return;
        poll->stop();
        poll->deleteLater();
        click(w, "btok");
    });
    poll->start();
    click(&screen, "btrec");
    EXPECT_EQ(lines().size(), 1);
    EXPECT_EQ(child<QPushButton>(&screen, "bttotal")->text(), QStringLiteral("5 %"));
    screen.close();
}

// The list buttons open the back office's windows: no number, the working day's list already loaded; a number,
// that document's detail; a number without a document, the message.
TEST_F(TillButtons, TheDocumentListsOpenFromTheSalesScreen)
{
    InstallBackofficeForms();
    const struct
    {
        const char* doc;
        int numero;
        QDate day;
    } docs[] = {{"TK", 3, Day}, {"TK", 4, Day}, {"TK", 5, Day.addDays(-1)}, {"VD", 2, Day}};
    for (const auto& d : docs)
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, pago, anulado, pagamento) "
                                 "VALUES (?, ?, ?, 4.5, 1, 0, 1)"),
                  {d.day, d.numero, QString::fromLatin1(d.doc)});
    QStringList details;
    // Records each detail as its doc code and number, and returns false.
    TDocumentList::setDetailOpener([&details](const SalesDocument& d, QWidget*) {
        details << d.doc.code() + QString::number(d.numero);
        return false;
    });

    Tfrontoffice screen;
    screen.dialogRunner = [] { return true; };
    screen.show();
    ASSERT_TRUE(child<QPushButton>(&screen, "btconvert")->isEnabled());
    if (const QString shots = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !shots.isEmpty()) {
        child(&screen, "pagpanel")->show();
        screen.grab().save(shots + QStringLiteral("/frontoffice_pagpanel.png"));
        child(&screen, "pagpanel")->hide();
    }
    int typed = 0;
    bool accept = true;
    QStringList asked;
    // Records each title and label asked for, and returns the typed number, or nothing when accept
    // is false.
    screen.buttons().numberRunner = [&](const QString& title, const QString& label) -> std::optional<int> {
        asked << title + u'|' + label;
        if (!accept)
            return std::nullopt;
        return typed;
    };
    // A list shows modally: what it holds is read, then it is closed.
    QString listed;
    // Each call arms a new timer, so it is made before every click that opens a list. It waits for
    // a modal window with a lista table, notes its name, start date and row count, and closes it.
    auto readList = [&listed] {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, &listed] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->findChild<QTableWidget*>(QStringLiteral("lista")))
                return;
            poll->stop();
            poll->deleteLater();
            listed = w->objectName() + u' ' + w->findChild<QLineEdit*>(QStringLiteral("datainicial"))->text() + u' ' +
                     QString::number(w->findChild<QTableWidget*>(QStringLiteral("lista"))->rowCount());
            w->close();
        });
        poll->start();
    };

    readList();
    click(&screen, "btconvert");
    // Typed number 0 opens the day's ticket list, where only TK3 and TK4 fall on Day.
    EXPECT_EQ(listed, QStringLiteral("Ttickets ") + Day.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 2"));
    readList();
    click(&screen, "btconvertVD");
    EXPECT_EQ(listed, QStringLiteral("Tvd ") + Day.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 1"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Selecção do ticket|NÚMERO DO TICKET:"),
                                  QStringLiteral("Selecção do documento|NÚMERO DA VENDA A DINHEIRO:")}));

    typed = 5; // another day's ticket is found by its number
    click(&screen, "btconvert");
    typed = 2;
    click(&screen, "btconvertVD");
    EXPECT_EQ(details, (QStringList{QStringLiteral("TK5"), QStringLiteral("VD2")}));
    // Number 9 is neither a ticket nor a VD, so each button shows its message.
    typed = 9;
    click(&screen, "btconvert");
    click(&screen, "btconvertVD");
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("Este ticket ainda não foi criado"),
                                       QStringLiteral("Esta V. Dinheiro ainda não foi criada")}));
    accept = false; // the number dialog cancelled: nothing opens
    typed = 5;
    click(&screen, "btconvert");
    EXPECT_EQ(details.size(), 2);
    // The opener is static and captures the local details list, so it is reset before the test
    // ends.
    TDocumentList::setDetailOpener({});
    screen.close();
}

TEST_F(TillButtons, TheTimeClockRefusesAWrongPin)
{
    // Employee 7's password is stored hashed from 42.
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome, password, bloqueado) VALUES (7, 'Ana', ?, 0)"),
              {PasswordHash::make(QStringLiteral("42"))});
    Tcontroleponto clock;
    clock.show();
    EXPECT_FALSE(child<QPushButton>(&clock, "btentrada")->isVisible());
    // Right highlights the first employee, and only then is the entry button visible.
    QTest::keyClick(&clock, Qt::Key_Right);
    EXPECT_EQ(clock.highlighted(), 1);
    EXPECT_TRUE(child<QPushButton>(&clock, "btentrada")->isVisible());
    // 43 is refused and no time mark is written. 42 writes one for Ana, and the highlight and
    // buttons go back to their start.
    clicks(&clock, "b4 b3 btentrada");
    EXPECT_TRUE(ui.saw(QStringLiteral("Password incorrecta.")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM marcacoes")).toInt(), 0);
    clicks(&clock, "b4 b2 btentrada");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT empname FROM marcacoes")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(clock.highlighted(), 0);
    EXPECT_FALSE(child<QPushButton>(&clock, "btsaida")->isVisible());
}

TEST(WaitCounter, WrapsAtBothEnds)
{
    // Each case is the current number, its next and its previous: 999 wraps up to 000, and 000
    // wraps down to 999.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"999", "000", "998"}, {"000", "001", "999"}, {"007", "008", "006"}, {"041", "042", "040"}};
    for (const auto& [now, next, previous] : cases) {
        EXPECT_EQ(WaitCounter::Next(QLatin1String(now)), QLatin1String(next));
        EXPECT_EQ(WaitCounter::Previous(QLatin1String(now)), QLatin1String(previous));
    }
}

TEST_F(TillButtons, TheCounterActsOnlyWhileTheWaitingWindowShows)
{
    Tspot& spot = Tspot::instance();
    // While the waiting window is hidden, plus leaves the number at 000.
    SpotNumberPlus();
    EXPECT_EQ(spot.number(), QStringLiteral("000"));
    settings().VideosEnabled = false;
    spot.FormShow();
    EXPECT_TRUE(run().SpotShowing);
    // Shown, minus from 000 wraps to 999, and two pluses make 001.
    SpotNumberMinus();
    EXPECT_EQ(spot.number(), QStringLiteral("999"));
    SpotNumberPlus();
    SpotNumberPlus();
    EXPECT_EQ(spot.number(), QStringLiteral("001"));
    spot.FormClose();
    EXPECT_FALSE(run().SpotShowing);
    // Reset does nothing while the window is hidden and clears the number to 000 once it is shown.
    SpotNumberReset();
    EXPECT_EQ(spot.number(), QStringLiteral("001")); // kept while hidden
    spot.FormShow();
    SpotNumberReset();
    EXPECT_EQ(spot.number(), QStringLiteral("000"));
    spot.FormClose();
}

} // namespace
