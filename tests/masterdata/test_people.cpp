/*
 * Covers employees and suppliers. The employee tests check removal guards, PIN hashing, and the
 * consumption account: listing, then paying, only the employee's own pending tickets, and refusing
 * when a total changed after listing. They also check the payment receipt's layout and that stored
 * text prints as text. The supplier tests check postcode joining and splitting, search by name or
 * code, and mirroring to the invoicing database. `PeopleTest::SetUp` empties the tables it uses
 * and switches InvoicingLink off, and `ticket` inserts one document row. `SupplierMirrorTest`
 * opens the invoicing database once per suite and switches InvoicingLink on for each of its tests.
 */
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/passwordhash.h"
#include "app/settings.h"
#include "masterdata/employees.h"
#include "masterdata/suppliers.h"
#include "tests/app/devices/hostiletext.h"
#include "tests/support/golden.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class PeopleTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings().InvoicingLink = false;
        for (const char* t : {"empregados", "documentos", "fornecedores", "produtos", "guiasforn"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    // InvoicingLink is switched off again so that `SupplierMirrorTest`'s setting does not reach
    // later tests.
    void TearDown() override { settings().InvoicingLink = false; }
    int count(const QString& sql) const { return db().scalar(sql).toInt(); }
    // Inserts a document of tipo 1 whose payment day in March 2026 is `numero % 9 + 1`: numero 1
    // gives 2 March and numero 3 gives 4 March.
    void ticket(const char* doc, int numero, int emp, int pagamento, int pago, int anulado, const char* total)
    {
        db().exec("INSERT INTO documentos (doc, numero, emp, pagamento, pago, anulado, total, datapag, tipo) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
                  {doc, numero, emp, pagamento, pago, anulado, total, QDate(2026, 3, numero % 9 + 1)});
    }
    // Scripted user interface; the mirror test expects nothing to have been shown on it.
    ScriptedUi m_ui;
};

TEST_F(PeopleTest, RemovalGuards)
{
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (1, 'Ana')");
    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (1, 'Lacticínios'), (2, 'Só guias')");
    db().exec("INSERT INTO produtos (codigo, descricao, fornecedor) VALUES (10, 'Leite', 1)");
    db().exec("INSERT INTO guiasforn (numero, fornecedor, nomeforn) VALUES (1, 2, 'Só guias')");
    const MasterTable& emp = Employees::table();
    const MasterTable& sup = Suppliers::table();
    struct Case
    {
        const char* setup;
        const MasterTable& table;
        int code;
        const char* refusal;
    };
    // The cases run in order and their setups accumulate, so later cases see the rows that earlier
    // ones added.
    const Case cases[] = {
        // The only employee stays, with or without sales.
        {"", emp, 1, "Pelo menos um empregado tem de constar no programa"},
        {"INSERT INTO empregados (codigo, nome) VALUES (2, 'Rui'), (3, 'Eva')", emp, 2, ""},
        {"INSERT INTO documentos (doc, numero, emp) VALUES ('TK', 7, 3)", emp, 3,
         "Este empregado não pode ser eliminado, porque tem vendas agregadas"},
        {"", sup, 1,
         "Atenção, este fornecedor não pode ser removido porque existem produtos agregados a este mesmo fornecedor"},
        {"", sup, 2, ""}, // named only by a delivery note
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.table.toStdString() + " " + std::to_string(c.code));
        if (*c.setup)
            db().exec(QString::fromUtf8(c.setup));
        const QString exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=%2").arg(c.table.table).arg(c.code);
        // Both the check and the removal return the same refusal text, and an empty text means the
        // row is gone.
        EXPECT_EQ(removalRefusal(db(), c.table, c.code), QString::fromUtf8(c.refusal));
        EXPECT_EQ(removeMasterRow(db(), c.table, c.code), QString::fromUtf8(c.refusal));
        // The row must remain exactly when a refusal was expected.
        EXPECT_EQ(count(exists), *c.refusal ? 1 : 0);
    }
}

TEST_F(PeopleTest, PinIsStoredHashedAndAModifyWithoutItKeepsIt)
{
    const MasterTable& t = Employees::table();
    // The PIN is hashed before it is handed to the save.
    QVariantMap v{{"nome", "Ana"}, {"password", PasswordHash::forStorage("4321")}, {"gaveta", 1}};
    const SaveOutcome a = saveMasterRow(db(), t, SaveMode::Add, 0, v);
    ASSERT_TRUE(a.saved);
    const QString stored = db().scalar("SELECT password FROM empregados WHERE codigo=?", {a.code}).toString();
    // The stored value is not the plain PIN, yet it checks against it.
    EXPECT_NE(stored, "4321");
    EXPECT_TRUE(PasswordHash::check("4321", stored));

    // The editor leaves the PIN out when its fields stay empty: the hash stays, the rest is written.
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, a.code, {{"nome", "Ana Maria"}, {"gaveta", 0}}).saved);
    const QSqlRecord r = db().rows("SELECT nome, password, gaveta FROM empregados").first();
    EXPECT_EQ(r.value(0).toString(), "Ana Maria");
    EXPECT_EQ(r.value(1).toString(), stored);
    EXPECT_EQ(r.value(2).toInt(), 0);
}

TEST_F(PeopleTest, ConsumptionAccountListsAndPaysOnlyTheEmployeesOwnTickets)
{
    // Payment type 6 with pago and anulado both 0 marks a pending consumption ticket.
    ticket("TK", 3, 1, 6, 0, 0, "2.50");
    ticket("TK", 1, 1, 6, 0, 0, "1234.10");
    ticket("TK", 2, 1, 6, 1, 0, "9"); // paid
    ticket("TK", 4, 1, 6, 0, 1, "9"); // cancelled
    ticket("TK", 5, 1, 1, 0, 0, "9"); // paid in cash
    ticket("TK", 6, 2, 6, 0, 0, "7"); // another employee's
    ticket("FA", 1, 2, 6, 0, 0, "8"); // same number, other document, other employee
    // Only tickets 1 and 3 qualify, listed in ascending number order.
    const QList<ConsumptionLine> lines = PendingConsumption(db(), 1);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].numero, 1);
    EXPECT_EQ(lines[1].numero, 3);
    // The list line right-aligns the number and shows the total with a thousands point and a
    // decimal comma.
    EXPECT_EQ(ConsumptionListText(lines[0]), "        1  02/03/2026          1.234,10");

    // A line that is not this employee's pending ticket undoes the whole payment.
    const QList<ConsumptionLine> forged{lines[0], ConsumptionLine{6, {}, Money::fromUnits(7)}};
    EXPECT_FALSE(PayConsumption(db(), 1, forged, QDate(2026, 5, 20)).isEmpty());
    // Ticket 1 stays unpaid, and only the already-paid ticket 2 has pago=1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE pago=1"), 1);

    EXPECT_EQ(PayConsumption(db(), 1, {lines[0]}, QDate(2026, 5, 20)), "");
    // Paying sets pago=1 and tipo=0 on the TK ticket alone; the FA document with the same number
    // is untouched.
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE doc='TK' AND numero=1 AND pago=1 AND tipo=0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE doc='FA' AND numero=1 AND pago=0 AND tipo=1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE numero=6 AND pago=0"), 1);
    // Paid meanwhile on another workstation: refused, nothing else paid with it.
    EXPECT_FALSE(PayConsumption(db(), 1, lines, QDate(2026, 5, 20)).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE doc='TK' AND numero=3 AND pago=0"), 1);
}

// A total recalculated after the window listed it refuses the payment, nothing paid; listed again, it is paid at the
// total that stands, which its receipt and its day both count.
TEST_F(PeopleTest, AConsumptionWhoseTotalChangedSinceItWasListedIsNotPaid)
{
    // The payment records table starts empty, so the counts below see only this test's rows.
    db().exec("DELETE FROM pagtickets");
    ticket("TK", 1, 1, 6, 0, 0, "4");
    ticket("TK", 2, 1, 6, 0, 0, "10");
    const QList<ConsumptionLine> listed = PendingConsumption(db(), 1);
    db().exec("UPDATE documentos SET total = 6 WHERE numero = 2"); // "Recalcular totais" on another workstation
    EXPECT_EQ(PayConsumption(db(), 1, listed, QDate(2026, 5, 20)),
              "Atenção, o valor do documento 2 foi alterado depois de esta janela ter sido aberta: feche-a e abra-a de "
              "novo. Nada foi pago.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE pago=1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pagtickets"), 0);

    const QList<ConsumptionLine> again = PendingConsumption(db(), 1);
    EXPECT_EQ(PayConsumption(db(), 1, again, QDate(2026, 5, 20)), "");
    // One payment record per ticket, with the total that now stands (6 for ticket 2, not the
    // listed 10), payment type 6 and type 1.
    EXPECT_EQ(db().scalar("SELECT string_agg(TK || ':' || valor || ':' || tkpagamento || ':' || tktipo, ',' ORDER BY "
                          "TK) FROM pagtickets")
                  .toString(),
              "1:4.0000:6:1,2:6.0000:6:1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM documentos WHERE pago=1 AND tipo=0"), 2);
}

TEST_F(PeopleTest, PaymentReceiptListsTheTickedLinesAndTheirTotal)
{
    // The current directory is moved to a temporary one for the print and restored after the
    // receipt's lines are read back from `DocumentTextFile`.
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Settings& s = settings();
    s.PosPrinterType = 0;
    s.DocTitle = "MERCEARIA";
    s.DocHeader = "Rua Direita 1";
    s.DocFooter = "Obrigado";
    // The work date is the date printed in the receipt's heading.
    run().WorkDate = QDate(2026, 3, 9);
    PrintConsumptionPayment(
        "Ana", {{1, QDate(2026, 3, 2), Money::fromCents(123410)}, {3, QDate(2026, 3, 4), Money::fromCents(250)}});
    const QList<QByteArray> lines = ReadDocumentLines(DocumentTextFile);
    QDir::setCurrent(cwd);
    QStringList text;
    for (const QByteArray& l : lines)
        text << QString::fromLatin1(l);
    const auto at = [&](const QString& line) { return text.indexOf(line); };
    EXPECT_GE(at("09/03/2026 PAGAMENTO DE CONSUMO INTERNO"), 0);
    const int head = at("DOCUMENTO       DATA               VALOR");
    ASSERT_GE(head, 0);
    // Receipt amounts have a decimal comma and no thousands point, unlike the list lines.
    EXPECT_EQ(text[head + 1], "        1     02/03/2026         1234,10");
    EXPECT_EQ(text[head + 2], "        3     04/03/2026            2,50");
    // 1234,10 plus 2,50 gives the total 1236,60, printed after the heading.
    EXPECT_GE(at("  TOTAL DO PAGAMENTO:     1236,60"), head);
    EXPECT_GE(at("Tavix - Orvane"), head);
}

// The employee's name and the shop's texts print as text on the payment receipt, whatever they read.
TEST_F(PeopleTest, PaymentReceiptPrintsStoredTextAsText)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The settings are copied so they can be restored after the printer settings below are
    // changed.
    const Settings kept = settings();
    Settings& s = settings();
    // Printer type 1 with printing and the drawer enabled writes to the file named as the printer.
    s.PosPrinterType = 1;
    s.PrintEnabled = true;
    s.DrawerEnabled = true;
    s.PosPrinterName = dir.filePath(QStringLiteral("printer.out"));
    // Puts the same text into the title, the header's second line, the footer and the employee
    // name, empties the printer file, prints one line and returns the printed bytes.
    auto printed = [&](const QString& t) {
        s.DocTitle = t;
        s.DocHeader = QStringLiteral("Loja\r\n") + t;
        s.DocFooter = t;
        QFile(s.PosPrinterName).open(QIODevice::WriteOnly);
        PrintConsumptionPayment(t, {{1, QDate(2026, 3, 2), Money::fromCents(250)}});
        return readFile(s.PosPrinterName);
    };
    ExpectPrintedAsText(printed);
    settings() = kept;
    QDir::setCurrent(cwd);
}

TEST(SupplierPostcode, JoinedForTheInvoicingCopyAndSplitBack)
{
    // The two postcode parts are joined with a hyphen for the invoicing copy.
    EXPECT_EQ(Suppliers::JoinPostcode("4000", "322"), "4000-322");
    const QList<QPair<QString, QPair<QString, QString>>> cases{
        {"4000-322", {"4000", "322"}}, {"9500", {"9500", ""}}, {"", {"", ""}}, {" 1000 - 001 ", {"1000", "001"}}};
    for (const auto& [joined, parts] : cases)
        EXPECT_EQ(Suppliers::SplitPostcode(joined), parts) << joined.toStdString();
}

TEST_F(PeopleTest, SupplierSearchMatchesNameOrCodeIgnoringCaseAndAccents)
{
    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (12, 'Alfa'), (112, 'Beta'), (120, 'Gama'), "
              "(7, 'Lote 12'), (3, 'CAFÉ SÃO JOÃO'), (1, 'Outro 12'), (121, 'Lote 121')");
    using F = Suppliers::Found;
    struct Case
    {
        const char* pattern;
        QList<F> found;
    };
    // "12" matches codes whose digits contain 12 as well as names containing it; results are in
    // code order.
    const Case cases[] = {
        {"12", {F{1, "Outro 12"}, F{7, "Lote 12"}, F{12, "Alfa"}, F{112, "Beta"}, F{120, "Gama"}, F{121, "Lote 121"}}},
        {"sao", {F{3, "CAFÉ SÃO JOÃO"}}},
        {"cafe", {F{3, "CAFÉ SÃO JOÃO"}}},
        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Suppliers::Search(db(), c.pattern), c.found) << c.pattern;
}

class SupplierMirrorTest : public PeopleTest
{
protected:
    static void SetUpTestSuite()
    {
        PeopleTest::SetUpTestSuite();
        // The invoicing database is opened once for the suite; the returned name is kept to close
        // it in `TearDownTestSuite`.
        s_fact = TestDb::openInvoicing();
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        PeopleTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        PeopleTest::SetUp();
        // Each test starts with no suppliers in the invoicing copy.
        Db(QStringLiteral("cnfact")).exec("DELETE FROM fornecedores");
        settings().InvoicingLink = true;
    }
    static inline QString s_fact;
};

TEST_F(SupplierMirrorTest, TheInvoicingCopyGetsItsColumnsAndTheJoinedPostcode)
{
    const Db fact(QStringLiteral("cnfact"));
    // The copy's row 1 has columns the shop does not keep (country, contact, notes).
    fact.exec("INSERT INTO fornecedores (codigo, designacao, pais, contacto, obs) VALUES (1, 'Velho', 351, 'Sr. Rui', "
              "'deles')");
    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (1, 'Velho')");
    QVariantMap v{{"nome", "Lacticínios Açores"},
                  {"morada", "Rua A"},
                  {"codpostal", "9500"},
                  {"codpostal1", "322"},
                  {"localidade", "Ponta Delgada"},
                  {"telefone", "296000000"},
                  {"fax", "296000001"},
                  {"telemovel", "912345678"},
                  {"email", "a@b.pt"},
                  {"web", "b.pt"},
                  {"datacriacao", QDate(2026, 1, 2)},
                  {"ivaincluido", 1},
                  {"contribuinte", "512345678"},
                  {Suppliers::JoinedPostcodeKey, Suppliers::JoinPostcode("9500", "322")}};
    const SaveOutcome a = saveMasterRow(db(), Suppliers::table(), SaveMode::Add, 0, v);
    ASSERT_TRUE(a.saved);
    // Code 1 is already taken in the shop's table, so the add gets code 2.
    EXPECT_EQ(a.code, 2);
    // The shop's own table keeps the postcode split into two columns.
    EXPECT_EQ(db().rows("SELECT codpostal, codpostal1 FROM fornecedores WHERE codigo=2").first().value(1).toString(),
              "322");
    const QSqlRecord r =
        fact.rows("SELECT codigo, designacao, morada, codpostal, localidade, telefone1, fax, "
                  "telemovel, email, web, datacriacao::date, ivaincluido, contribuinte FROM fornecedores "
                  "WHERE codigo=2")
            .first();
    QStringList got;
    for (int i = 0; i < r.count(); ++i)
        got << r.value(i).toString();
    // The copy's columns have their own names (designacao for the name, telefone1 for the phone)
    // and get the joined postcode.
    EXPECT_EQ(got, QStringList({"2", "Lacticínios Açores", "Rua A", "9500-322", "Ponta Delgada", "296000000",
                                "296000001", "912345678", "a@b.pt", "b.pt", "2026-01-02", "1", "512345678"}));

    // Modify writes the copy's own row only and leaves the columns the shop does not keep.
    v["nome"] = "Renomeado";
    ASSERT_TRUE(saveMasterRow(db(), Suppliers::table(), SaveMode::Modify, 1, v).saved);
    const QSqlRecord old = fact.rows("SELECT designacao, pais, contacto, obs FROM fornecedores WHERE codigo=1").first();
    EXPECT_EQ(old.value(0).toString(), "Renomeado");
    // The modify keeps the copy's country, contact and notes as they were.
    EXPECT_EQ(old.value(1).toInt(), 351);
    EXPECT_EQ(old.value(2).toString(), "Sr. Rui");
    EXPECT_EQ(old.value(3).toString(), "deles");

    EXPECT_EQ(removeMasterRow(db(), Suppliers::table(), 2), "");
    // Removing supplier 2 also removed its row from the invoicing copy, leaving only row 1.
    EXPECT_EQ(fact.scalar("SELECT COUNT(*) FROM fornecedores").toInt(), 1);
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

} // namespace
