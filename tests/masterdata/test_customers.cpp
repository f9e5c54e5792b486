/*
 * Tests the customer file through Customers and the shared master-table save and removal: codes 0
 * and 1 are reserved, a customer's code stays fixed once documents or vehicles name it, a modify
 * never writes the debt columns, and removal is refused while the customer has a debt or has been
 * sold to. CustomerMirror then checks the copy kept in the invoicing database's clientes table,
 * which is opened once per suite and linked before each test. values() builds a full editor row
 * that the invoicing postcode is added to, and each test saves it under the code it needs.
 */
#include "app/settings.h"
#include "masterdata/customers.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QSqlRecord>

namespace {

class CustomerFile : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped base setup leaves the tables alone.
        if (IsSkipped())
            return;
        clearTables({"clientes", "documentos"});
        // Local tests never write to the invoicing side.
        settings().InvoicingLink = false;
    }
    static QVariantMap values(int code, const char* nome)
    {
        // Fields as the customer editor sends them; codpostal and codpostal1 are the two parts of
        // the postcode.
        QVariantMap v{{"codigo", code},
                      {"nome", QString::fromUtf8(nome)},
                      {"morada", "Rua Nova 1"},
                      {"codpostal", "9500"},
                      {"codpostal1", "123"},
                      {"localidade", "Ponta Delgada"},
                      {"contribuinte", "501"},
                      {"telefone", "296"},
                      {"fax", ""},
                      {"telemovel", "91"},
                      {"email", "a@b.pt"},
                      {"web", ""},
                      {"datacriacao", QDate(2026, 3, 4)},
                      {"obs", "paga ao mês"}};
        // In the mirror test these two parts reach the invoicing side as "9500-123".
        Customers::AddInvoicingPostcode(v);
        return v;
    }
    ScriptedUi m_ui;
};

TEST_F(CustomerFile, NextCodeSkipsTheReservedCodes)
{
    // Codes 0 and 1 are never proposed: an empty file and a file holding only 0 and 1 both give 2,
    // while a highest code of 40 gives 41.
    EXPECT_EQ(Customers::NextCode(db()), 2); // empty file
    db().exec("INSERT INTO clientes (codigo, nome) VALUES (0, 'x'), (1, 'y')");
    EXPECT_EQ(Customers::NextCode(db()), 2);
    db().exec("INSERT INTO clientes (codigo, nome) VALUES (40, 'z')");
    EXPECT_EQ(Customers::NextCode(db()), 41);
}

TEST_F(CustomerFile, SaveRules)
{
    const MasterTable& t = Customers::table();
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(7, "Ana")).saved);
    struct Case
    {
        SaveMode mode;
        int original;
        int code;
        bool saved;
        const char* refusal;
    };
    // The cases run in order on one table: once 8 is added, moving 8 onto 7 or 1 is refused, 9 was
    // never added and is reported as removed, and 8 may then move to the free code 12.
    const Case cases[] = {
        {SaveMode::Add, 0, 0, false, "Os códigos 0 e 1 estão reservados: escolha um código a partir de 2."},
        {SaveMode::Add, 0, 1, false, "Os códigos 0 e 1 estão reservados: escolha um código a partir de 2."},
        {SaveMode::Add, 0, 7, false, "Atenção, já existe um cliente com o mesmo código."},
        {SaveMode::Add, 0, 8, true, ""},
        {SaveMode::Modify, 8, 7, false, "Atenção, já existe um cliente com o mesmo código."},
        {SaveMode::Modify, 8, 1, false, "Os códigos 0 e 1 estão reservados: escolha um código a partir de 2."},
        {SaveMode::Modify, 9, 9, false, "Atenção, este registo já não existe: foi removido entretanto noutro posto."},
        {SaveMode::Modify, 8, 12, true, ""}, // the code may change to a free one
    };
    for (const Case& c : cases) {
        const SaveOutcome o = saveMasterRow(db(), t, c.mode, c.original, values(c.code, "Bruno"));
        EXPECT_EQ(o.saved, c.saved) << c.code;
        EXPECT_EQ(o.refusal, QString::fromUtf8(c.refusal)) << c.code;
    }
    // Only Ana's 7 and the moved 12 remain.
    EXPECT_EQ(db().scalar("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM clientes").toString(), "7,12");
}

TEST_F(CustomerFile, ACodeInUseStaysWithWhatUsesIt)
{
    const MasterTable& t = Customers::table();
    struct Case
    {
        const char* user;
        const char* refusal;
    };
    // Either a document or a vehicle naming customer 7 fixes its code.
    const Case cases[] = {
        {"INSERT INTO documentos (data, numero, doc, cliente, total, pago, deve) VALUES ('2026-05-02', 1, 'FA', 7, 10, "
         "0, 10)",
         "Atenção, não se pode alterar o código de um cliente ao qual já foram feitos documentos."},
        {"INSERT INTO viaturas (cliente, viatura) VALUES (7, '12-AB-34')",
         "Atenção, não se pode alterar o código de um cliente com viaturas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // viaturas is cleared here and again at the end, since the fixture's setup does not clear
        // it.
        clearTables({"clientes", "documentos", "viaturas"});
        ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(7, "Ana")).saved);
        db().exec(QString::fromUtf8(c.user));
        const SaveOutcome o = saveMasterRow(db(), t, SaveMode::Modify, 7, values(15, "Ana Maria"));
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(o.field, "codigo");
        // The refused change leaves the customer under 7 with its old name.
        EXPECT_EQ(db().scalar("SELECT string_agg(codigo || ' ' || nome, ',') FROM clientes").toString(), "7 Ana");
        // The rest of the customer may still change.
        EXPECT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, 7, values(7, "Ana Maria")).saved);
    }
    // No vehicle is left behind for later tests.
    clearTables({"viaturas"});
}

TEST_F(CustomerFile, ModifyNeverWritesTheDebtBack)
{
    const MasterTable& t = Customers::table();
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(5, "Ana")).saved);
    EXPECT_EQ(db().scalar("SELECT valordivida FROM clientes WHERE codigo=5").toDouble(), 0.0);
    // A till raises the debt while the editor is open.
    db().exec("UPDATE clientes SET valordivida = 12.5, valormov = 3 WHERE codigo=5");
    QVariantMap v = values(5, "Ana Sousa");
    // The editor's stale zero is ignored; the till's 12.5 and 3 stay.
    v.insert("valordivida", 0);
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, 5, v).saved);
    const QSqlRecord r = db().rows("SELECT nome, valordivida, valormov FROM clientes WHERE codigo=5").first();
    EXPECT_EQ(r.value(0).toString(), "Ana Sousa");
    EXPECT_EQ(r.value(1).toDouble(), 12.5);
    EXPECT_EQ(r.value(2).toDouble(), 3.0);
}

TEST_F(CustomerFile, RemovalRules)
{
    db().exec("INSERT INTO clientes (codigo, nome, valordivida) VALUES (2, 'livre', 0), (3, 'deve', 4), "
              "(4, 'credito', -1), (5, 'anulado', 0), (6, 'fatura', 0)");
    db().exec("INSERT INTO documentos (numero, doc, cliente, anulado) VALUES (1, 'TK', 5, 1), (1, 'FA', 6, 0)");
    const QString debt = "Atenção, este cliente tem dívidas. Não se podem remover clientes com dívidas.";
    const QString sold = "Atenção, não se podem remover clientes ao qual já foram feitas vendas";
    // Any debt other than zero is refused, a credit of -1 included; a cancelled ticket still
    // counts as a sale, as does an invoice. Only customer 2 goes, leaving 4 of the 5.
    const QList<QPair<int, QString>> cases{{2, ""}, {3, debt}, {4, debt}, {5, sold}, {6, sold}};
    for (const auto& [code, refusal] : cases)
        EXPECT_EQ(removeMasterRow(db(), Customers::table(), code), refusal) << code;
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clientes").toInt(), 4);
}

class CustomerMirror : public CustomerFile
{
protected:
    static void SetUpTestSuite()
    {
        CustomerFile::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        CustomerFile::TearDownTestSuite();
    }
    void SetUp() override
    {
        CustomerFile::SetUp();
        // A skipped base setup also skips the invoicing side.
        if (IsSkipped())
            return;
        // Only clientes is mirrored here, so only it is emptied.
        fact().exec("DELETE FROM clientes");
        settings().InvoicingLink = true;
    }
    void TearDown() override { settings().InvoicingLink = false; }
    static Db fact() { return Db(QStringLiteral("cnfact")); }
    static inline QString s_fact;
};

TEST_F(CustomerMirror, WrittenAndRemovedOnTheInvoicingSide)
{
    const MasterTable& t = Customers::table();
    // A code the invoicing side already holds belongs to another customer there: it is left alone, and said.
    fact().exec("INSERT INTO clientes (codigo, nome, pais, valordivida) VALUES (9, 'Antigo', 351, 7)");
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(9, "Zé")).saved);
    EXPECT_EQ(fact().scalar("SELECT nome || valordivida::numeric(9,2) FROM clientes WHERE codigo=9").toString(),
              "Antigo7.00");
    // Exactly one message tells of the clash.
    ASSERT_EQ(m_ui.texts().size(), 1);
    EXPECT_TRUE(m_ui.texts().first().contains("O código 9 já pertence a outro registo"));
    m_ui.clear();

    // A free code is written there with the local fields: telefone goes into telefone1, the two
    // postcode parts are joined, and the debt starts at 0.
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(10, "Rui")).saved);
    const QSqlRecord r =
        fact()
            .rows("SELECT nome, codpostal, telefone1, valordivida, datacriacao::date, obs FROM clientes "
                  "WHERE codigo=10")
            .first();
    EXPECT_EQ(r.value(0).toString(), "Rui");
    EXPECT_EQ(r.value(1).toString(), "9500-123");
    EXPECT_EQ(r.value(2).toString(), "296");
    EXPECT_EQ(r.value(3).toDouble(), 0.0);
    EXPECT_EQ(r.value(4).toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(r.value(5).toString(), "paga ao mês");

    // A modify writes its own row, and only the columns the mirror names.
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, 9, values(9, "Zé")).saved);
    EXPECT_EQ(fact().scalar("SELECT nome || pais || valordivida::numeric(9,2) FROM clientes WHERE codigo=9").toString(),
              "Zé3517.00");

    EXPECT_EQ(removeMasterRow(db(), t, 10), "");
    // Removing 10 leaves only row 9 there, with no message.
    EXPECT_EQ(fact().scalar("SELECT COUNT(*) FROM clientes").toInt(), 1);
    EXPECT_TRUE(m_ui.shown().isEmpty());

    // A failing mirror is reported; the local row stays.
    fact().exec("ALTER TABLE clientes RENAME TO clientes_x");
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, values(11, "Eva")).saved);
    fact().exec("ALTER TABLE clientes_x RENAME TO clientes");
    EXPECT_EQ(m_ui.shown().size(), 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clientes WHERE codigo=11").toInt(), 1);
}

} // namespace
