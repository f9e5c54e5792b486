/*
 * Checks what a till receipt prints, against stored golden copies. Each test puts lines into the
 * session and records them with SaleRecorder. It then prints them with PrintTillReceipt and
 * compares either the document text file or the raw bytes written to the till printer. The fixture
 * sets the header, footer and credit-note footer texts, adds customer 20 and points the printer at
 * a file that SetUp empties. Each test therefore reads only the bytes its own prints wrote.
 * Because recording empties the session's lines, a test that prints again must add its lines again
 * first.
 */
#include "app/devices/printer.h"
#include "app/settings.h"
#include "tests/app/devices/hostiletext.h"
#include "tests/support/golden.h"
#include "tests/support/sourcedir.h"
#include "tests/till/test_recordingfixture.h"
#include "till/receipt.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace recfx;

namespace {

// Keeps this file's golden copies in their own "till" group and hands back what the test compares
// the printed bytes against.
QByteArray golden(const QString& name, const QByteArray& actual)
{
    return ::golden(QStringLiteral("till"), name, actual);
}

class Receipt : public RecordingDbTest
{
protected:
    // The base fixture's SetUp runs first, and a skipped base leaves the rest unset, so every
    // later step assumes a working database.
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        Settings& s = settings();
        s.DocHeader = QStringLiteral("MERCEARIA DO RUI\r\nRua do Mercado 12 - Ponta Delgada");
        s.DocFooter = QStringLiteral("Obrigado pela sua visita");
        s.CreditNoteFooter = QStringLiteral("Nota de crédito válida por 6 meses");
        // The printer is a file, so the document keeps its drawer and cut markers.
        s.PosPrinterType = 1;
        s.PosPrinterName = path(QStringLiteral("printer.out"));
        // Opening for writing creates or truncates the printer file, so each test starts from an
        // empty printer.
        QFile(s.PosPrinterName).open(QIODevice::WriteOnly);
        // Customer 20 is the one the invoice, account and credit-note cases attach to their
        // documents.
        addCustomer(20, "Maria da Conceição", "0", "Paga ao fim do mês");
    }

    // Records the session's lines and prints them; the text of "rpt.txt".
    QByteArray print(const SaleInput& in)
    {
        // Recording must come first: the printed document takes its number and lines from the
        // RecordedSale, not from the session.
        const RecordedSale r = SaleRecorder(db()).record(in);
        PrintTillReceipt(in, r, db());
        return readFile(path(DocumentTextFile));
    }
};

TEST_F(Receipt, EveryDocumentTypeAndPaymentAsPrinted)
{
    // One row per golden document: its document type, payment code and a setup that adjusts
    // settings and input before printing.
    struct Case
    {
        const char* golden;
        const char* doc;
        int code;
        std::function<void(SaleInput&)> setup;
    };
    // Payment codes 1 to 9 each appear once, except 9, which is printed both as a cash sale and as
    // an invoice.
    const Case cases[] = {
        {"tk_cash.txt", "TK", 1,
         [](SaleInput& in) {
             settings().CheckChange = 1;
             settings().PrintSeller = 1;
             settings().DocTitle = QStringLiteral("TALÃO DE VENDA");
             in.AmountTendered = m("50");
             in.ChangeDue = m("3.2");
         }},
        {"vd_cheque.txt", "VD", 2,
         [](SaleInput& in) {
             settings().TransportGuides = true;
             settings().LoadingPlace = QStringLiteral("Armazém Central");
             in.DocCustomerName = QStringLiteral("João Pereira");
             in.DocCustomerAddress = QStringLiteral("Rua Nova 3");
             in.DocCustomerTaxNo = QStringLiteral("212345678");
             in.SaleVehicle = QStringLiteral("12-AB-34");
         }},
        {"vd_debit_net.txt", "VD", 3, [](SaleInput&) { settings().NetPricesOnTicket = true; }},
        {"tk_credit_card.txt", "TK", 4, [](SaleInput& in) { in.AmountTendered = m("50"); }},
        {"fa_account.txt", "FA", 5,
         [](SaleInput& in) {
             settings().ShowDocNotes = 1;
             in.DocCustomerCode = 20;
         }},
        {"tk_consumption.txt", "TK", 6, [](SaleInput& in) { in.DocCustomerName = QStringLiteral("Rui"); }},
        {"nc_issued.txt", "NC", 7,
         [](SaleInput& in) {
             settings().PrintSeller = 1;
             settings().ShowDocNotes = 2;
             in.DocCustomerCode = 20;
         }},
        {"tk_creditnotes.txt", "TK", 8,
         [](SaleInput&) {
             // Credit notes 7 and 12 must both exist and be listed in the session before code 8
             // can pay with them.
             addCreditNote(7, "30");
             addCreditNote(12, "20");
             listCreditNote(7, "30");
             listCreditNote(12, "20");
         }},
        {"vd_split.txt", "VD", 9,
         [](SaleInput& in) {
             addCreditNote(7, "15");
             listCreditNote(7, "15");
             // The three parts add up to 46.80, the total of the five lines (5.40 + 12.30 + 3.00 +
             // 0 + 26.10).
             in.SplitCash = m("10");
             in.SplitCreditCard = m("21.8");
             in.SplitCreditNotes = m("15");
         }},
        {"fa_split.txt", "FA", 9,
         [](SaleInput& in) {
             in.DocCustomerCode = 20;
             in.DocPending = 1;
             // Here the parts again make 46.80, and 26.80 is tendered: the cash and debit-card
             // parts, with 20.00 left on the invoice.
             in.SplitCash = m("20");
             in.SplitDebitCard = m("6.8");
             in.SplitInvoice = m("20");
             in.AmountTendered = m("26.8");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The setups write to the shared settings, so a copy is restored after each case to keep
        // one case from changing the next.
        const Settings kept = settings();
        // Clears session lines, listed credit notes and documents, and zeroes every counter in
        // numdoc. Each case is then document number 1 whatever ran before it.
        for (const char* table : {"consumo", "ncpag", "documentos"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        db().exec(QStringLiteral("UPDATE numdoc SET vd = 0, tk = 0, fa = 0, nc = 0, rc = 0"));
        addLine({10, "Queijo da Ilha", "3", "2", "5.4", 23, "10"}); // unknown unit: " Un x "
        addLine({11, "Vinho Verde", "1", "12.3", "12.3", 23, "0", "0", 0, 0, 0, 0, 0, 1, "Garrafa fresca"});
        addLine({12, "Fruta", "1.25", "2.4", "3", 6, "0", "0", 0, 0, 0, 0, 0, 2});
        addLine({13, "Pão", "0", "1", "0", 6}); // quantity 0 prints nothing
        addLine({14, "Azeite", "2", "13.5", "26.1", 13, "0", "3.3333"});
        // Codes 5 to 7 are recorded as pending. The invoice split sets DocPending itself in its
        // setup.
        SaleInput in = input(c.doc, c.code, c.code >= 5 && c.code <= 7 ? 1 : 0);
        in.CommercialDiscount = m("3.3333");
        c.setup(in);
        const QByteArray text = print(in);
        // The golden copy covers the whole text, so any change in layout, rounding or wording
        // shows up here.
        EXPECT_EQ(text, golden(QString::fromLatin1(c.golden), text));
        settings() = kept;
    }
}

TEST_F(Receipt, TheTicketsBytesOnThePrinterInItsCopies)
{
    Settings& s = settings();
    const QString printer = s.PosPrinterName;
    s.DrawerEnabled = true;
    s.PaperCutEnabled = true;
    s.CutLineFeeds = 3;
    s.BarcodeOnTicket = true;
    s.SeriesIndex = 1;
    s.SeriesLetter = QStringLiteral("A");
    s.CopiesTK = 2;
    op().RightOpenDrawer = true;
    // With the ticket counter at 56 the next ticket is 57, which prints with series letter A.
    db().exec(QStringLiteral("UPDATE numdoc SET tk = 56"));
    addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
    SaleInput in = input("TK", 2);
    const QByteArray text = print(in);
    EXPECT_TRUE(text.contains("            TICKET N:      A57\r\n"));
    EXPECT_EQ(doc().DocBarcodeText, "57"); // the number alone, without its series

    const QByteArray bytes = readFile(printer);
    // Two copies of the same job make an even number of bytes. A failure here means the copies
    // differ before the halves are compared.
    ASSERT_EQ(bytes.size() % 2, 0);
    const QByteArray one = bytes.left(bytes.size() / 2);
    EXPECT_EQ(bytes.mid(one.size()), one); // the copy is the same job again
    EXPECT_TRUE(one.startsWith(EscPos::DrawerKick));
    EXPECT_TRUE(one.endsWith(EscPos::Cut(3, true)));
    EXPECT_EQ(one, golden(QStringLiteral("tk_cheque.escpos"), one));
    // No message was shown to the user during either print.
    EXPECT_TRUE(m_ui.shown().isEmpty());

    // The copy is paper: for an operator who may not open the drawer it comes without the kick.
    op().RightOpenDrawer = false;
    // Truncates the printer so the second run's bytes stand alone.
    QFile(printer).open(QIODevice::WriteOnly);
    // The first sale took the session's lines, so the product is keyed again.
    addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
    print(in);
    const QByteArray withoutRight = readFile(printer);
    // Only the first job carries the kick. With a copy of N bytes and a kick of K, the file holds
    // 2N + K, and (2N + K + K) / 2 = N + K is the length of the first job.
    const QByteArray first = withoutRight.left((withoutRight.size() + EscPos::DrawerKick.size()) / 2);
    EXPECT_TRUE(first.startsWith(EscPos::DrawerKick)); // the sale itself opens it
    EXPECT_EQ(withoutRight.mid(first.size()), first.mid(EscPos::DrawerKick.size()));
}

// Every text a user or the data puts on a till receipt prints as that text, whatever it reads: the printer gets
// the commands of the same receipt with a plain word in its place, in the first print and in the reprint.
TEST_F(Receipt, TypedAndStoredTextNeverDrivesThePrinter)
{
    const QString printer = settings().PosPrinterName;
    settings().DrawerEnabled = true;
    settings().PaperCutEnabled = true;
    settings().BarcodeOnTicket = true;
    op().RightOpenDrawer = true;
    using Sale = std::function<SaleInput(const QString&)>;
    // Each path places the same text in one spot a receipt prints from: a line comment, the
    // document's name and address, the customer record, the shop's texts, or the credit-note
    // footer.
    const std::pair<const char*, Sale> paths[] = {
        {"comentario",
         [](const QString& t) {
             db().exec(QStringLiteral("UPDATE consumo SET comentario = ?"), {t});
             return input("TK", 1);
         }},
        {"nome e morada",
         [](const QString& t) {
             SaleInput in = input("VD", 1);
             in.DocCustomerName = t;
             in.DocCustomerAddress = t;
             return in;
         }},
        {"ficha e notas do cliente",
         [](const QString& t) {
             db().exec(QStringLiteral("UPDATE clientes SET nome = ?, morada = ?, localidade = ?, obs = ? "
                                      "WHERE codigo = 20"),
                       {t, t, t, t});
             settings().ShowDocNotes = 1;
             SaleInput in = input("FA", 5, 1);
             in.DocCustomerCode = 20;
             return in;
         }},
        {"titulo, cabecalho e rodape",
         [](const QString& t) {
             settings().DocTitle = t;
             settings().DocHeader = QStringLiteral("MERCEARIA DO RUI\r\n") + t + QStringLiteral("\nPonta Delgada");
             settings().DocFooter = t;
             return input("TK", 1);
         }},
        {"rodape da nota de credito",
         [](const QString& t) {
             settings().CreditNoteFooter = t;
             return input("NC", 7, 1);
         }},
    };
    for (const auto& [name, sale] : paths) {
        // The init-capture copies the path's function into the closure. Each call starts from
        // empty tables and counters, prints, and reprints the last document. It returns everything
        // the printer received.
        auto printed = [&, sale = sale](const QString& text) {
            const Settings kept = settings();
            for (const char* table : {"consumo", "ncpag", "documentos"})
                db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            db().exec(QStringLiteral("UPDATE numdoc SET vd = 0, tk = 0, fa = 0, nc = 0, rc = 0"));
            addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
            QFile(printer).open(QIODevice::WriteOnly);
            print(sale(text));
            // The reprint appends to the same printer file, so the bytes checked include both the
            // first print and the reprint.
            DocReprintLast(true);
            // Settings are restored before reading, so the next call and the next path begin from
            // the fixture's texts.
            settings() = kept;
            return readFile(printer);
        };
        SCOPED_TRACE(name);
        ExpectPrintedAsText(printed);
    }
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

// A new shop sets its name and NIF as the README says, in the section of that name; after a restart its next
// ticket names the seller and its NIF at the head, above the ticket's number.
TEST_F(Receipt, ANewShopFollowingTheReadmeHeadsItsTicketsWithItsNameAndNif)
{
    // The README's own instructions are run, so this test fails if the section's heading or
    // command changes.
    QFile readme(sourcePath(QStringLiteral("README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Takes the text after the section's heading, up to the next second-level heading.
    const QString section =
        text.section(QStringLiteral("\n## The shop's name and NIF\n"), 1).section(QStringLiteral("\n## "), 0, 0);
    // Captures the quoted argument of the first -c in the section.
    const QRegularExpressionMatch command = QRegularExpression(QStringLiteral("-c \"([^\"]+)\"")).match(section);
    ASSERT_TRUE(command.hasMatch()) << section.toStdString();
    // psql sends the statements of -c together; here they go one by one (none holds a semicolon of its own).
    for (const QString& statement : command.captured(1).split(u';', Qt::SkipEmptyParts))
        db().exec(statement.trimmed());

    // Clearing the title means the head shows the texts loaded from the database, and the
    // assertion expects LoadSharedTexts to return false.
    settings().DocTitle.clear();
    ASSERT_FALSE(LoadSharedTexts(db()));
    addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
    const QByteArray ticket = print(input("TK", 1));
    // Only the part above the ticket's number is searched, so the name and NIF must appear in the
    // head.
    const QByteArray head = ticket.left(ticket.indexOf("TICKET N:"));
    EXPECT_TRUE(head.contains("Mercearia do Rui, Lda\r\n")) << ticket.toStdString();
    EXPECT_TRUE(head.contains("512345678\r\n")) << ticket.toStdString();
}

TEST_F(Receipt, PaperOffKeepsTheDrawerKickOnly)
{
    const QString printer = settings().PosPrinterName;
    settings().PrintEnabled = false;
    addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
    print(input("TK", 1));
    // With printing off, the printer file must hold exactly the drawer kick and nothing of the
    // document.
    EXPECT_EQ(readFile(printer), EscPos::DrawerKick);
}

TEST_F(Receipt, ACreditNoteOfABareValue)
{
    // Recorded from no line at all, the document prints the value it was issued for.
    sale().NewCreditNoteValue = m("12");
    // No line is added, so the only amount is the credit note's value of 12.
    SaleInput in = input("NC", 7, 1);
    const QByteArray text = print(in);
    EXPECT_TRUE(text.contains("#SETBOLD\r\n  TOTAL DO DOCUMENTO:       12,00\r\n#UNSETBOLD\r\n"));
    // With no lines there is no VAT summary to print.
    EXPECT_FALSE(text.contains("INCIDENCIAS"));
}

TEST_F(Receipt, ADocumentTypeOnA4GoesToTheA4Printer)
{
    int printed = 0;
    // The A4 handler is called instead of the receipt printer. It checks that it receives the cash
    // sale recorded as number 1 and counts its calls.
    SetTillDocumentA4Printer([&](const SaleInput& in, const RecordedSale& r) {
        EXPECT_EQ(in.CurrentDocType, DocKind::CashSale);
        EXPECT_EQ(r.number, 1);
        ++printed;
    });
    // FormatVD = 1 sends cash sales to the A4 printer.
    settings().FormatVD = 1;
    addLine({11, "Vinho Verde", "1", "12.3", "12.3"});
    print(input("VD", 1));
    // Reset so that no later test routes through this callback.
    SetTillDocumentA4Printer(nullptr);
    EXPECT_EQ(printed, 1);
    // The A4 route writes no receipt text file at all.
    EXPECT_FALSE(QFile::exists(path(DocumentTextFile)));
}

TEST_F(Receipt, TheServiceSheet)
{
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda) VALUES (50, 'Lavagem', 7.5), "
                             "(51, 'Engomar', 3)"));
    db().exec(QStringLiteral("DELETE FROM folhaservicos"));
    // The sheet's own descriptions replace the products' descriptions. Rows print in position
    // order, so 50 comes before 51. With mostrapreco 0, the price column stays blank.
    db().exec(QStringLiteral("INSERT INTO folhaservicos (codigo, descricao, codbarras, mostrapreco, posicao) VALUES "
                             "(51, 'Engomar camisa', '', 0, 2), (50, 'Lavagem a seco', '', 1, 1)"));
    PrintServiceSheet(db());
    const QByteArray text = readFile(path(DocumentTextFile));
    // 7.5 prints with a decimal comma, as 7,50. The sheet ends with line feeds and the cut marker
    // because the printer is a file.
    EXPECT_EQ(text, QByteArray("#SETBOLD\r\nFOLHA DE SERVICOS\r\n#UNSETBOLD\r\nData: 14/05/2026 10:20:30\r\n") +
                        QByteArray(40, '-') +
                        "\r\n#SETBOLD\r\nLISTA DE SERVICOS DISPONIVEIS\r\n#UNSETBOLD\r\n\r\n"
                        "Lavagem a seco                7,50 [___]\r\n"
                        "Engomar camisa                     [___]\r\n" +
                        QByteArray(40, '-') + "\r\nTavix - Orvane\r\n\r\n\r\n\r\n\r\n#CUT\r\n");
}

} // namespace
