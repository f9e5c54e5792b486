#include "tests/app/devices/devicetest.h"

#include "app/notice.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

using Document = DeviceTest;

// What each byte becomes, written from the folding table: ranges of bytes and their plain letter.
QByteArray expectedFolding()
{
    QByteArray out(256, 0);
    for (int b = 0; b < 256; ++b)
        out[b] = char(b);
    const struct
    {
        int from, to;
        char letter;
    } table[] = {
        {0x80, 0x80, 'E'}, {0xAA, 0xAA, 'a'}, {0xBA, 0xBA, 'o'}, {0xC0, 0xC4, 'A'}, {0xC7, 0xC7, 'C'},
        {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD2, 0xD6, 'O'}, {0xD9, 0xDC, 'U'}, {0xE0, 0xE4, 'a'},
        {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'}, {0xEC, 0xEF, 'i'}, {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'},
    };
    for (const auto& r : table)
        for (int b = r.from; b <= r.to; ++b)
            out[b] = r.letter;
    return out;
}

TEST_F(Document, FoldsEveryByteByItsTable)
{
    QByteArray all(256, 0);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QByteArray folded = FoldDocumentLine(all);
    const QByteArray expected = expectedFolding();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(quint8(folded[b]), quint8(expected[b])) << "byte " << std::hex << b;
    EXPECT_EQ(FoldDocumentLine(folded), folded); // a reprint folds again without change
}

TEST_F(Document, WritesFoldedLinesAndMarkers)
{
    DocBegin();
    DocLine(QStringLiteral("Café Ícone nº ção 5€ Ñandú ñ"));
    DocLine(QString());
    DocLine(QString(45, u'x'));
    DocBoldOn();
    DocBoldOff();
    DocSeparator();
    DocOpenDrawer();
    DocBarcode();
    DocCut();
    settings().PosPrinterType = 0; // the document is written, nothing is printed
    DocPrint();
    const QByteArray expected = "Cafe Icone no cao 5E \xd1"
                                "andu \xf1\r\n"
                                "\r\n" +
                                QByteArray(45, 'x') + "\r\n#SETBOLD\r\n#UNSETBOLD\r\n" + QByteArray(40, '-') +
                                "\r\n#OPENDRAWER\r\n#SETBARCODE\r\n\r\n#UNSETBARCODE\r\n#CUT\r\n";
    EXPECT_EQ(readAll(DocumentTextFile), expected);
    EXPECT_FALSE(QFile::exists(TicketCopyFile));
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

// Customer names, addresses, notes and line comments reach the receipt: none may start a marker line or
// carry printer commands. Header and footers keep their lines.
TEST_F(Document, HostileTextStaysOnItsOwnLine)
{
    DocBegin();
    DocLine(QStringLiteral("Ana\r\n#OPENDRAWER"));
    DocLine(QStringLiteral("Rua\n#CUT\rFim"));
    // ESC p NUL: the drawer kick; then bell, tab, delete and a C1 control.
    DocLine(QStringLiteral("A") + QChar(0x1b) + u'p' + QChar(0) + u'B' + QChar(7) + u'\t' + u'C' + QChar(0x7f) +
            QChar(0x85) + u'D');
    DocText(QStringLiteral("Loja da Esquina\r\nRua Direita 1\nPonta Delgada"));
    DocText(QString());
    settings().PosPrinterType = 0;
    DocPrint();
    EXPECT_EQ(readAll(DocumentTextFile), QByteArray("Ana #OPENDRAWER\r\n"
                                                    "Rua #CUT Fim\r\n"
                                                    "ApBCD\r\n"
                                                    "Loja da Esquina\r\nRua Direita 1\r\nPonta Delgada\r\n"
                                                    "\r\n"));
}

TEST_F(Document, DrawerAndCutFollowTheirSettings)
{
    struct Case
    {
        int printerType;
        bool drawer;
        const char* expected;
    };
    const Case cases[] = {
        {0, true, ""},
        {1, false, "#CUT\r\n"},
        {2, false, "#CUT\r\n"},
        {2, true, "#OPENDRAWER\r\n#CUT\r\n"},
    };
    for (const auto& c : cases) {
        settings().PosPrinterType = c.printerType;
        settings().DrawerEnabled = c.drawer;
        DocBegin();
        DocOpenDrawer();
        DocCut();
        settings().PosPrinterType = 0;
        DocPrint();
        EXPECT_EQ(readAll(DocumentTextFile), QByteArray(c.expected)) << c.printerType << c.drawer;
    }
}

void writeTicket(const QString& number)
{
    doc().KeepTicketCopy = true;
    DocBegin();
    DocOpenDrawer();
    DocLine(QStringLiteral("Talão ") + number);
    doc().DocBarcodeText = number;
    DocBarcode();
    DocLine(QString());
    DocCut();
    DocPrint();
}

TEST_F(Document, ReprintRepeatsTheLastDocument)
{
    settings().PosPrinterType = 3; // markers are written, nothing is printed
    writeTicket(QStringLiteral("TK 1/7"));
    const QByteArray first = readAll(DocumentTextFile);
    EXPECT_EQ(readAll(TicketCopyFile), first);
    EXPECT_EQ(first.count("#OPENDRAWER"), 1);
    EXPECT_EQ(first.count("#CUT"), 1);
    EXPECT_EQ(first.count("#SETBARCODE"), 1);

    DocReprintLast(true);
    EXPECT_FALSE(doc().KeepTicketCopy);
    EXPECT_EQ(readAll(DocumentTextFile), first);
    DocReprintLast(true);
    EXPECT_EQ(readAll(DocumentTextFile), first);
    EXPECT_EQ(readAll(TicketCopyFile), first);

    // A document that does not ask for a copy leaves the last copy alone.
    DocBegin();
    DocLine(QStringLiteral("Fecho de caixa"));
    DocPrint();
    EXPECT_EQ(readAll(TicketCopyFile), first);
    EXPECT_EQ(readAll(DocumentTextFile), QByteArray("Fecho de caixa\r\n"));

    // Without a copy there is nothing to reprint, and the last document stays.
    QFile::remove(TicketCopyFile);
    DocReprintLast(true);
    EXPECT_EQ(readAll(DocumentTextFile), QByteArray("Fecho de caixa\r\n"));
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Document, FileErrorsEndTheWriterAndTheNextDocumentRecovers)
{
    ASSERT_TRUE(QDir().mkdir(DocumentTextFile)); // a folder where the file should be
    EXPECT_THROW(DocBegin(), DocFileError);
    EXPECT_THROW(DocLine(QStringLiteral("perdida")), DocFileError);
    // A window's handler that ends so says why, as it stands: nothing unexpected happened.
    const std::optional<Notice> told = failureOf([] { DocBegin(); });
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->text.startsWith(QStringLiteral("Não foi possível criar o ficheiro \"rpt.txt\".\n")))
        << told->text.toStdString();
    ASSERT_TRUE(QDir().rmdir(DocumentTextFile));

    settings().PosPrinterType = 0;
    DocBegin();
    DocLine(QStringLiteral("ok"));
    DocPrint();
    EXPECT_EQ(readAll(DocumentTextFile), QByteArray("ok\r\n"));

    // The printing step reads the file again: gone by then, it is an error too.
    settings().PosPrinterType = 1;
    DocBegin();
    DocLine(QStringLiteral("x"));
    QFile::remove(DocumentTextFile);
    EXPECT_THROW(DocPrint(), DocFileError);
}

TEST_F(Document, WaitMsKeepsEventsRunning)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    WaitMs(300);
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_GE(ticks, 5);

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    WaitMs(0);
    EXPECT_TRUE(ran);
}

} // namespace
