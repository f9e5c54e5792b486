#include "app/devices/printer.h"
#include "app/devices/report.h"
#include "tests/app/devices/devicetest.h"
#include "tests/app/devices/hostiletext.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Printer = DeviceTest;

const QByteArray Kick("\x1b\x70\x00\xc8\xc8", 5);
const QByteArray Cut5 = QByteArray("\r\n").repeated(5) + "\x1b\x69\x0a\x0a";

// A till receipt with every marker.
void writeReceipt()
{
    writeSampleReceipt(QStringLiteral("1 Pão de Ló           3.50"));
}

const QByteArray ReceiptBytes = Kick + "\x1b\x21\x10" + "Loja da Esquina\r\n" + "\x1b\x40" + QByteArray(40, '-') +
                                "\r\n" + "1 Pao de Lo           3.50\r\n" + "\r\n" + "\r\n" + Cut5;

TEST_F(Printer, TextModeSendsTheEscPosStreamToADevice)
{
    settings().PosPrinterName = captureFile();
    writeReceipt();
    EXPECT_EQ(readAll(settings().PosPrinterName), ReceiptBytes);
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Printer, TextModeSendsTheEscPosStreamToANetworkPrinter)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    settings().PosPrinterName = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    writeReceipt();
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QTcpSocket* peer = server.nextPendingConnection();
    QByteArray received;
    while (peer->state() == QAbstractSocket::ConnectedState && peer->waitForReadyRead(2000))
        received += peer->readAll();
    received += peer->readAll();
    EXPECT_EQ(received, ReceiptBytes);
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Printer, StreamFollowsPrintAndCutSettings)
{
    const QList<QByteArray> lines = {"#OPENDRAWER", "#SETBOLD", "abc", "#UNSETBOLD", "#CUT"};
    // Nothing goes to paper, but the drawer opens.
    EXPECT_EQ(EscPosTicketStream(lines, false, 5, true), QList<QByteArray>{Kick});

    struct Case
    {
        int feeds;
        bool cut;
        QByteArray write;
    };
    const Case cases[] = {
        {5, true, Cut5},
        {5, false, QByteArray("\r\n").repeated(5)},
        {0, true, "\x1b\x69\x0a\x0a"},
        {0, false, QByteArray()},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> writes = EscPosTicketStream({"#CUT"}, true, c.feeds, c.cut);
        ASSERT_EQ(writes.size(), 1) << c.feeds << c.cut; // one write, also when it is empty
        EXPECT_EQ(writes[0], c.write) << c.feeds << c.cut;
    }
}

TEST_F(Printer, PrintingOffSendsOnlyTheDrawerKick)
{
    settings().PosPrinterName = captureFile();
    settings().PrintEnabled = false;
    writeReceipt();
    EXPECT_EQ(readAll(settings().PosPrinterName), Kick);

    // In graphic mode the drawer opens in a job of its own per drawer line.
    settings().PosPrinterType = 2;
    DocBegin();
    DocOpenDrawer();
    DocLine(QStringLiteral("x"));
    DocOpenDrawer();
    DocPrint();
    EXPECT_EQ(readAll(settings().PosPrinterName), Kick + Kick + Kick);
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Printer, ReprintSendsOneDrawerKickAndOneCut)
{
    settings().PosPrinterName = captureFile();
    doc().KeepTicketCopy = true;
    writeReceipt();
    DocReprintLast(true);
    EXPECT_EQ(readAll(settings().PosPrinterName), ReceiptBytes + ReceiptBytes);
}

// Only the program writes printer commands: a text that reads like a marker line or carries command bytes,
// written as a line or as one line of a header, prints as that text in every mode and in its reprint.
TEST_F(Printer, TextPrintsAsTextWhateverItReads)
{
    struct Path
    {
        const char* name;
        bool paper; // the text goes to paper
        std::function<void(const QString&)> write;
    };
    const Path paths[] = {
        {"linha", true, [](const QString& t) { writeSampleReceipt(t); }},
        {"cabecalho", true,
         [](const QString& t) {
             DocBegin();
             DocOpenDrawer();
             DocText(QStringLiteral("Loja da Esquina\r\n") + t + QStringLiteral("\nPonta Delgada"));
             DocCut();
             DocPrint();
         }},
        {"reimpressao", true,
         [this](const QString& t) {
             doc().KeepTicketCopy = true;
             writeSampleReceipt(t);
             captureFile();
             DocReprintLast(true);
         }},
        {"modo grafico sem papel", false,
         [](const QString& t) {
             settings().PosPrinterType = 2;
             settings().PrintEnabled = false;
             writeSampleReceipt(t);
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        ExpectPrintedAsText(
            [&](const QString& text) {
                settings().PosPrinterType = 1;
                settings().PrintEnabled = true;
                settings().PosPrinterName = captureFile();
                p.write(text);
                return readAll(settings().PosPrinterName);
            },
            p.paper);
    }
    EXPECT_TRUE(m_ui.shown().isEmpty());

    // The graphic page reads the same file: no drawer glyph, no cut, the text on its band.
    for (const HostileText& h : HostileTexts()) {
        settings().PosPrinterType = 0;
        DocBegin();
        DocLine(h.text);
        DocPrint();
        const TicketPageLayout page = TicketReportPage(ReadDocumentLines(DocumentTextFile));
        EXPECT_FALSE(page.drawer) << h.shown.toStdString();
        EXPECT_FALSE(page.cut) << h.shown.toStdString();
        ASSERT_EQ(page.bands.size(), 1u) << h.shown.toStdString();
        EXPECT_FALSE(page.bands[0].bold || page.bands[0].barcode) << h.shown.toStdString();
        EXPECT_EQ(page.bands[0].text.trimmed().toLatin1(), h.shown);
    }
}

// A copy is paper, not a payment: reprinted without the right to open the drawer, it prints without the kick.
TEST_F(Printer, ReprintKicksTheDrawerOnlyWhenAllowed)
{
    settings().PosPrinterName = captureFile();
    doc().KeepTicketCopy = true;
    writeReceipt();
    DocReprintLast(false);
    EXPECT_EQ(readAll(settings().PosPrinterName), ReceiptBytes + ReceiptBytes.mid(Kick.size()));

    // Paper off, or in graphic mode, the reprint opens nothing either.
    for (int type : {1, 2}) {
        settings().PosPrinterType = type;
        settings().PrintEnabled = false;
        settings().PosPrinterName = captureFile();
        DocReprintLast(false);
        EXPECT_EQ(readAll(settings().PosPrinterName), QByteArray()) << type;
        DocReprintLast(true);
        EXPECT_EQ(readAll(settings().PosPrinterName), Kick) << type;
    }
}

TEST_F(Printer, EmptyDocumentOpensNoJob)
{
    settings().PosPrinterName = path(QStringLiteral("missing-device")); // a job would fail loudly
    DocBegin();
    DocPrint();
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Printer, LongLinesAreWrittenWhole)
{
    settings().PosPrinterName = captureFile();
    const QString line(3000, u'z');
    DocBegin();
    DocLine(line);
    DocPrint();
    EXPECT_EQ(readAll(settings().PosPrinterName), QByteArray(3000, 'z') + "\r\n");
}

TEST_F(Printer, CashDrawerOpensWhateverTheSettings)
{
    settings().PosPrinterName = captureFile();
    settings().PosPrinterType = 0;
    settings().DrawerEnabled = false;
    OpenCashDrawer();
    EXPECT_EQ(readAll(settings().PosPrinterName), Kick);
}

TEST_F(Printer, EveryPrinterErrorIsShownAndTheDocumentStays)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusingPort = closed.serverPort();
    closed.close();

    const QString names[] = {
        path(QStringLiteral("no/such/device")),           // device missing
        QStringLiteral("127.0.0.1:%1").arg(refusingPort), // network printer refusing
        QStringLiteral("Fila_Que_Nao_Existe"),            // unknown queue
        QString(),                                        // none configured
    };
    for (const QString& name : names) {
        m_ui.clear();
        settings().PosPrinterName = name;
        DocBegin();
        DocLine(QStringLiteral("Venda a Dinheiro"));
        DocPrint();
        ASSERT_EQ(m_ui.shown().size(), 1) << name.toStdString();
        EXPECT_EQ(m_ui.shown()[0].title, QStringLiteral("Aviso"));
        EXPECT_EQ(m_ui.shown()[0].icon, Ui::Icon::Error);
        EXPECT_EQ(readAll(DocumentTextFile), QByteArray("Venda a Dinheiro\r\n"));

        m_ui.clear();
        OpenCashDrawer();
        EXPECT_EQ(m_ui.shown().size(), 1) << name.toStdString();
    }
}

TEST_F(Printer, RefusedWriteIsShownOnce)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    settings().PosPrinterName = QStringLiteral("/dev/full");
    writeReceipt();
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_TRUE(m_ui.shown()[0].text.contains(QStringLiteral("/dev/full")));
}

// A device that stops taking bytes (out of paper) fails the job within the time-out instead of holding the
// till: here a pipe whose reader never reads.
TEST_F(Printer, StalledDeviceFailsWithinItsTimeOut)
{
    const QString fifo = path(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto sink = MakeRawSink(fifo, 300);
    QString error;
    ASSERT_TRUE(sink->open(error)) << error.toStdString();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(sink->write(QByteArray(1 << 20, 'x'), error)); // more than the pipe holds
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(error.contains(QStringLiteral("não aceitou"))) << error.toStdString();
    sink->abort();
    ::close(reader);
}

} // namespace
