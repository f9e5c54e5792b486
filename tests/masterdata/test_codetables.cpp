/*
 * Tests the code tables (families, subfamilies, units, VAT rates, sizes, colours, payment types)
 * and the supplier and customer tables through saveMasterRow, removalRefusal and removeMasterRow:
 * how a code is proposed and then taken at save time, what a modify may change, what keeps a row
 * from removal, and how Windows colour values convert. With settings().InvoicingLink on, a local
 * change is then copied to the invoicing database reached as cnfact. Any failure there is reported
 * through ScriptedUi and never undoes the local commit. InvoicingMirrorTest opens that connection
 * once per suite, empties its mirrored tables before each test and only then turns the link on.
 */
#include "app/settings.h"
#include "masterdata/codetables.h"
#include "masterdata/customers.h"
#include "masterdata/suppliers.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Empties the code tables and every table that can name a code, so each test seeds exactly the
// users it checks.
class CodeTablesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Local tests run with the link off, so no save reaches an invoicing database;
        // InvoicingMirrorTest turns it on after this setup.
        settings().InvoicingLink = false;
        for (const char* t :
             {"familias", "subfamilias", "unidades", "iva", "produtos", "vendas", "documentos", "cores", "tamanhos",
              "produtos_tamanhos", "produtos_cores", "ExistenciasCT", "CFExtCT", "suspext", "consumo"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    // settings() is shared by all tests, so the link is put back off even after a test that turned
    // it on.
    void TearDown() override { settings().InvoicingLink = false; }

    // Values holding only the description, the one field that families and units need.
    static QVariantMap desc(const QString& d) { return {{QStringLiteral("descricao"), d}}; }
    // code is bound as the query's single parameter.
    QString text(const QString& sql, int code) const { return db().scalar(sql, {code}).toString(); }
    int count(const QString& sql) const { return db().scalar(sql).toInt(); }
    // Its shown() and texts() are read as the messages the code would have put before the user.
    ScriptedUi m_ui;
};

TEST_F(CodeTablesTest, NewCodesAreTheHighestPlusOneAndModifyKeepsTheKey)
{
    const MasterTable& t = CodeTables::familias();
    // No rows at all gives 1.
    EXPECT_EQ(nextMasterCode(db(), t), 1); // empty table
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (7, 'Sete')");
    // Highest code 7 plus one is 8; the placeholder row 0 does not lower it.
    EXPECT_EQ(nextMasterCode(db(), t), 8);
    // The proposal shown is only a proposal: the code is taken inside the save.
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (8, 'Outro posto')");
    // Code 8 was taken after it was proposed, so the add takes 9 inside the save; original 0 is
    // not used on Add.
    SaveOutcome a = saveMasterRow(db(), t, SaveMode::Add, 0, desc("Pastelaria"));
    ASSERT_TRUE(a.saved);
    EXPECT_EQ(a.code, 9);

    // Modify updates the original row only, whatever code travels in the values.
    QVariantMap v = desc("Bolos");
    v.insert("codigo", 7);
    // original 9 picks the row; the codigo 7 in the values is not written.
    SaveOutcome m = saveMasterRow(db(), t, SaveMode::Modify, 9, v);
    ASSERT_TRUE(m.saved);
    EXPECT_EQ(m.code, 9);
    EXPECT_EQ(text("SELECT descricao FROM familias WHERE codigo=?", 9), "Bolos");
    EXPECT_EQ(text("SELECT descricao FROM familias WHERE codigo=?", 7), "Sete");

    // A row removed meanwhile by another workstation is reported, nothing is written.
    SaveOutcome gone = saveMasterRow(db(), t, SaveMode::Modify, 42, desc("Fantasma"));
    EXPECT_FALSE(gone.saved);
    EXPECT_EQ(gone.refusal, VanishedRowMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM familias WHERE codigo=42"), 0);
}

TEST_F(CodeTablesTest, VatCodeIsAlwaysItsFactorAndAFactorIsNeverHeldTwice)
{
    // For VAT rates the code is the factor itself: a rate of 23% is stored under code 23.
    const MasterTable& t = CodeTables::iva();
    const auto rate = [](const char* d, int f) { return QVariantMap{{"descricao", d}, {"factor", f}}; };
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, rate("IVA 23%", 23)).saved);
    ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, rate("IVA 13%", 13)).saved);

    // A second rate with factor 23 would need code 23 again, so it is refused and the form's
    // factor field is named.
    SaveOutcome dup = saveMasterRow(db(), t, SaveMode::Add, 0, rate("Outra", 23));
    EXPECT_FALSE(dup.saved);
    EXPECT_EQ(dup.refusal, "Atenção, já existe um Iva com o mesmo factor.");
    EXPECT_EQ(dup.field, "factor");
    // On modify too: 23 may not take 13's factor.
    SaveOutcome clash = saveMasterRow(db(), t, SaveMode::Modify, 23, rate("IVA 13%", 13));
    EXPECT_FALSE(clash.saved);
    EXPECT_EQ(clash.refusal, dup.refusal);
    // Keeping its own factor is fine; changing it moves the code with it.
    EXPECT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, 13, rate("Intermédia", 13)).saved);
    // Rate 23 becomes 22: the row is stored under code 22 and no row is left under 23, so the
    // table still holds two rows.
    SaveOutcome moved = saveMasterRow(db(), t, SaveMode::Modify, 23, rate("IVA 22%", 22));
    ASSERT_TRUE(moved.saved);
    EXPECT_EQ(moved.code, 22);
    EXPECT_EQ(count("SELECT COUNT(*) FROM iva WHERE codigo <> factor"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM iva"), 2);
    EXPECT_EQ(text("SELECT descricao FROM iva WHERE codigo=?", 22), "IVA 22%");
}

TEST_F(CodeTablesTest, AFactorThatSalesOrProductsNameIsNotChanged)
{
    const MasterTable& t = CodeTables::iva();
    const auto rate = [](const char* d, int f) { return QVariantMap{{"descricao", d}, {"factor", f}}; };
    struct Case
    {
        const char* user;
        const char* refusal;
    };
    // Each case seeds one user of factor 23: a sale line, a product whose ivacompra column is 23,
    // or a product whose iva column is 23. Either product column is enough to refuse.
    const Case cases[] = {
        {"INSERT INTO vendas (doc, numero, codigo, iva) VALUES ('TK', 1, 10, 23)",
         "Atenção, não pode alterar o factor deste iva porque tem vendas agregadas"},
        {"INSERT INTO produtos (codigo, descricao, iva, ivacompra) VALUES (10, 'Água', 6, 23)",
         "Atenção, não pode alterar o factor deste iva porque tem produtos agregados"},
        {"INSERT INTO produtos (codigo, descricao, iva, ivacompra) VALUES (10, 'Água', 23, 6)",
         "Atenção, não pode alterar o factor deste iva porque tem produtos agregados"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Every case starts from empty tables, so only its own user is present.
        for (const char* table : {"iva", "vendas", "produtos"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        ASSERT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, rate("IVA 23%", 23)).saved);
        db().exec(QString::fromUtf8(c.user));
        const SaveOutcome o = saveMasterRow(db(), t, SaveMode::Modify, 23, rate("IVA 22%", 22));
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(o.field, "factor");
        // The refused change leaves code 23 and its old description in place.
        EXPECT_EQ(text("SELECT descricao FROM iva WHERE codigo=?", 23), "IVA 23%");
        // Its description may still change.
        EXPECT_TRUE(saveMasterRow(db(), t, SaveMode::Modify, 23, rate("Normal", 23)).saved);
    }
}

TEST_F(CodeTablesTest, SubfamilyNeedsAnExistingFamily)
{
    const MasterTable& t = CodeTables::subfamilias();
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (3, 'Águas')");
    // No family at all, family 0 (present only as the "# NAO DEFINIDO #" row) and family 99 (no
    // such row) are all refused on the familia field.
    for (const QVariant& family : {QVariant(), QVariant(0), QVariant(99)}) {
        SaveOutcome r = saveMasterRow(db(), t, SaveMode::Add, 0, {{"descricao", "Sem Gás"}, {"familia", family}});
        EXPECT_FALSE(r.saved) << family.toString().toStdString();
        EXPECT_EQ(r.field, "familia");
    }
    EXPECT_TRUE(saveMasterRow(db(), t, SaveMode::Add, 0, {{"descricao", "Sem Gás"}, {"familia", 3}}).saved);
    EXPECT_EQ(count("SELECT COUNT(*) FROM subfamilias"), 1);
}

TEST_F(CodeTablesTest, RemovalGuards)
{
    // The seed gives each refused code below one reason to stay, and leaves family 2, unit 2, VAT
    // 6, subfamily 3, payment type 5, colour 1 and size 6 unused.
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (1, 'Com sub'), (2, 'Livre'), (3, 'Papelaria')");
    db().exec("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'Vendida', 1), (2, 'Parada', 1), "
              "(3, 'Vazia', 1)");
    db().exec("INSERT INTO unidades (codigo, descricao) VALUES (1, 'UN'), (2, 'CX'), (3, 'KG'), (4, 'LT'), (5, 'MT')");
    db().exec("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23), (6, 'Reduzida', 6)");
    db().exec("INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade) VALUES (10, 'Água', 0, 1, 1), "
              "(11, 'Sumo', 0, 2, 1), (12, 'Caneta', 3, 0, 1)");
    // The sold line carries 23% whatever the product's own rate, and the units the product had then.
    db().exec("INSERT INTO vendas (doc, numero, codigo, iva, unidade1, unidade2, tamanho, cor) VALUES "
              "('TK', 1, 10, 23, 1, 3, 3, 0)");
    // The sale's document was paid with payment type 4.
    db().exec("INSERT INTO documentos (doc, numero, pagamento) VALUES ('TK', 1, 4)");
    // A suspended sale names unit 4 and size 4.
    db().exec("INSERT INTO suspext (codigo, unid1, tamanho) VALUES (11, 4, 4)");
    // A sale in progress names unit 5 and size 5.
    db().exec("INSERT INTO consumo (sessao, codigo, unid2, tamanho) VALUES (1, 11, 5, 5)");
    db().exec("INSERT INTO cores (codigo, descricao, cor) VALUES (1, 'Amarelo', 65535), (2, 'Azul', 0), "
              "(3, 'Verde', 0)");
    db().exec("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'S'), (2, 'M'), (3, 'L'), (4, 'XL'), (5, 'XXL'), "
              "(6, 'XS'), (7, '3XL')");
    db().exec("INSERT INTO produtos_tamanhos (codigo, tamanho) VALUES (11, 1)");
    // A supplier purchase names size 2 and colour 3.
    db().exec("INSERT INTO CFExtCT (numero, produto, qtd, tamanho, cor) VALUES (1, 11, 2, 2, 3)");
    // Stock by colour and size names colour 2 and size 7.
    db().exec("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (11, 0, 2, 7)");
    // Colour 3 is also named by this product; its refusal is the product one, not the purchase
    // one.
    db().exec("INSERT INTO produtos_cores (codigo, cor) VALUES (11, 3)");

    struct Case
    {
        const MasterTable& table;
        int code;
        const char* refusal;
    };
    // Subfamily 1's product 10 was sold, so it gets the "already moved" refusal; subfamily 2's
    // product 11 was not, so it gets the plain product refusal.
    const Case cases[] = {
        {CodeTables::familias(), 1,
         "Atenção, esta família não pode ser removida porque existem subfamílias a utilizarem esta família."},
        {CodeTables::unidades(), 1, "Atenção, esta unidade não pode ser removida porque existem produtos agragados"},
        {CodeTables::iva(), 23, "Atenção, não pode remover este iva porque tem vendas agregadas"},
        {CodeTables::subfamilias(), 1, "Atenção, esta subfamília tem produtos associados que já foram movimentados"},
        {CodeTables::tipospagamento(), 4,
         "Atenção, este tipo de pagamento não pode ser removido porque existem vendas agregadas"},
        // Removed, a code named by its products, a sale, a purchase or a balance would go to the next row added.
        {CodeTables::familias(), 3,
         "Atenção, esta família não pode ser removida porque existem produtos agregados a esta família."},
        {CodeTables::subfamilias(), 2, // its product was never sold
         "Atenção, esta subfamília não pode ser removida porque existem produtos agregados a esta subfamília."},
        {CodeTables::unidades(), 3, "Atenção, esta unidade não pode ser removida porque consta de vendas."},
        {CodeTables::unidades(), 4, "Atenção, esta unidade não pode ser removida porque consta de vendas suspensas."},
        {CodeTables::unidades(), 5, "Atenção, esta unidade não pode ser removida porque está numa venda em curso."},
        {CodeTables::tamanhos(), 1,
         "Atenção, este tamanho não pode ser removido porque existem produtos com este tamanho."},
        {CodeTables::tamanhos(), 7,
         "Atenção, este tamanho não pode ser removido porque existem produtos com stock neste tamanho."},
        {CodeTables::tamanhos(), 2,
         "Atenção, este tamanho não pode ser removido porque consta de compras a fornecedores."},
        {CodeTables::tamanhos(), 3, "Atenção, este tamanho não pode ser removido porque consta de vendas."},
        {CodeTables::tamanhos(), 4, "Atenção, este tamanho não pode ser removido porque consta de vendas suspensas."},
        {CodeTables::tamanhos(), 5, "Atenção, este tamanho não pode ser removido porque está numa venda em curso."},
        {CodeTables::cores(), 2,
         "Atenção, esta cor não pode ser removida porque existem produtos com stock nesta cor."},
        {CodeTables::cores(), 3, "Atenção, esta cor não pode ser removida porque existem produtos com esta cor."},
        {CodeTables::familias(), 2, ""},
        {CodeTables::unidades(), 2, ""},
        {CodeTables::iva(), 6, ""},
        {CodeTables::subfamilias(), 3, ""},
        {CodeTables::tipospagamento(), 5, ""},
        {CodeTables::cores(), 1, ""},
        {CodeTables::tamanhos(), 6, ""},
    };
    for (const Case& c : cases) {
        // The trace names the table and code of a failing case.
        SCOPED_TRACE(c.table.table.toStdString() + " " + std::to_string(c.code));
        // The table name varies by case, so the query is built as text rather than bound.
        const QString before = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=%2").arg(c.table.table).arg(c.code);
        ASSERT_EQ(count(before), 1);
        // removalRefusal only reports the reason; removeMasterRow must report the same text and
        // remove the row only when that text is empty.
        EXPECT_EQ(removalRefusal(db(), c.table, c.code), QString::fromUtf8(c.refusal));
        EXPECT_EQ(removeMasterRow(db(), c.table, c.code), QString::fromUtf8(c.refusal));
        // A refusal leaves the row in place (count 1); an empty refusal means the row is gone
        // (count 0).
        EXPECT_EQ(count(before), *c.refusal ? 1 : 0);
    }
}

TEST(WindowsColours, ConvertBothWays)
{
    struct Case
    {
        QColor colour;
        int value;
        const char* text;
    };
    // Windows keeps a colour as 0x00BBGGRR, with red in the low byte: QColor(0x12, 0x34, 0x56)
    // becomes 0x563412, shown as "0x00563412", eight upper-case hex digits.
    const Case cases[] = {
        {Qt::white, 0xFFFFFF, "0x00FFFFFF"},         {Qt::black, 0, "0x00000000"},
        {QColor(255, 0, 0), 0x0000FF, "0x000000FF"}, {QColor(0, 255, 0), 0x00FF00, "0x0000FF00"},
        {QColor(0, 0, 255), 0xFF0000, "0x00FF0000"}, {QColor(0x12, 0x34, 0x56), 0x563412, "0x00563412"},
    };
    for (const Case& c : cases) {
        // Each case checks both directions and the text form, so a swapped red and blue would fail
        // on every coloured case.
        EXPECT_EQ(WindowsColour(c.colour), c.value) << c.text;
        EXPECT_EQ(FromWindowsColour(c.value), c.colour) << c.text;
        EXPECT_EQ(WindowsColourText(c.value), c.text);
    }
}

// The invoicing database: a second database on the same server, reached as cnfact.
class InvoicingMirrorTest : public CodeTablesTest
{
protected:
    // The invoicing database is opened once for the suite; s_fact keeps what openInvoicing
    // returned so that it can be closed and reopened later.
    static void SetUpTestSuite()
    {
        CodeTablesTest::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
    }
    static void TearDownTestSuite()
    {
        // Closed before the base suite ends, in reverse order of opening.
        TestDb::closeInvoicing(s_fact);
        CodeTablesTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        CodeTablesTest::SetUp();
        // Only the mirrored code tables are emptied here; the case loop further down empties
        // suppliers and customers on both sides itself.
        for (const char* t : {"familias", "unidades", "iva"})
            fact().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Turned on after the base setup, which sets it off.
        settings().InvoicingLink = true;
    }
    // A handle to the connection named cnfact.
    static Db fact() { return Db(QStringLiteral("cnfact")); }
    // Every value comes back as text, so whole tables compare against a Rows literal; a zero
    // margin reads "0".
    QList<QStringList> factRows(const QString& sql) const
    {
        QList<QStringList> out;
        for (const QSqlRecord& r : fact().rows(sql)) {
            QStringList row;
            for (int i = 0; i < r.count(); ++i)
                row << r.value(i).toString();
            out << row;
        }
        return out;
    }
    static inline QString s_fact;
};

TEST_F(InvoicingMirrorTest, AddModifyRemoveAreMirroredAfterTheLocalCommit)
{
    using Rows = QList<QStringList>;
    const MasterTable& f = CodeTables::familias();
    ASSERT_TRUE(saveMasterRow(db(), f, SaveMode::Add, 0, desc("Pastelaria")).saved);
    // The margins that the local family lacks are written as 0 on the invoicing side.
    EXPECT_EQ(factRows("SELECT codigo, descricao, margem1, margem2, margem3 FROM familias"),
              Rows({{"1", "Pastelaria", "0", "0", "0"}}));
    ASSERT_TRUE(saveMasterRow(db(), f, SaveMode::Modify, 1, desc("Padaria")).saved);
    EXPECT_EQ(factRows("SELECT codigo, descricao, margem1 FROM familias"), Rows({{"1", "Padaria", "0"}}));
    // An invoicing row missing on modify is added; no other row is touched.
    fact().exec("INSERT INTO familias (codigo, descricao) VALUES (5, 'Deles')");
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (2, 'Só nossa')");
    ASSERT_TRUE(saveMasterRow(db(), f, SaveMode::Modify, 2, desc("Nossa")).saved);
    EXPECT_EQ(factRows("SELECT codigo, descricao FROM familias ORDER BY codigo"),
              Rows({{"1", "Padaria"}, {"2", "Nossa"}, {"5", "Deles"}}));
    // The removal is mirrored as well, leaving 2 and 5.
    EXPECT_EQ(removeMasterRow(db(), f, 1), "");
    EXPECT_EQ(factRows("SELECT codigo FROM familias ORDER BY codigo"), Rows({{"2"}, {"5"}}));

    ASSERT_TRUE(saveMasterRow(db(), CodeTables::unidades(), SaveMode::Add, 0, desc("CAIXA 25")).saved);
    EXPECT_EQ(factRows("SELECT codigo, descricao FROM unidades"), Rows({{"1", "CAIXA 25"}}));

    const MasterTable& v = CodeTables::iva();
    ASSERT_TRUE(saveMasterRow(db(), v, SaveMode::Add, 0, {{"descricao", "IVA 23%"}, {"factor", 23}}).saved);
    ASSERT_TRUE(saveMasterRow(db(), v, SaveMode::Modify, 23, {{"descricao", "IVA 22%"}, {"factor", 22}}).saved);
    // On the invoicing side both factor and factor2 carry the new factor, and the row follows the
    // code from 23 to 22.
    EXPECT_EQ(factRows("SELECT codigo, descricao, factor, factor2 FROM iva"), Rows({{"22", "IVA 22%", "22", "22"}}));
    // Every mirror write above went through, so no message was shown.
    EXPECT_TRUE(m_ui.shown().isEmpty());

    // Tables without a mirror never reach the invoicing database.
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (3, 'Águas')");
    EXPECT_TRUE(
        saveMasterRow(db(), CodeTables::subfamilias(), SaveMode::Add, 0, {{"descricao", "Sem Gás"}, {"familia", 3}})
            .saved);
    // The subfamily has no mirror, so it leads to no message either.
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

// A list showed "Antigo" under code 5; it was removed elsewhere and "Novo" took the code: removing by the code as
// shown removes neither "Novo" nor its invoicing copy. Removing it as "Novo" does, and a row already gone is no error.
TEST_F(InvoicingMirrorTest, ARemovalOfARowWhoseCodeAnotherTookRemovesAndMirrorsNothing)
{
    const MasterTable& f = CodeTables::familias();
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (5, 'Novo')");
    fact().exec("INSERT INTO familias (codigo, descricao) VALUES (5, 'Novo')");
    // The description the list showed is checked against the row's current one; on a mismatch
    // neither side is touched.
    EXPECT_EQ(removeMasterRow(db(), f, 5, QStringLiteral("Antigo")).toStdString(),
              "O código 5 já não é Antigo: é agora Novo. Nada foi removido.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM familias WHERE codigo=5"), 1);
    EXPECT_EQ(factRows("SELECT descricao FROM familias WHERE codigo=5"), QList<QStringList>({{"Novo"}}));

    EXPECT_EQ(removeMasterRow(db(), f, 5, QStringLiteral("Novo")), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM familias WHERE codigo=5"), 0);
    EXPECT_TRUE(factRows("SELECT descricao FROM familias WHERE codigo=5").isEmpty());
    // Removing the same row again finds nothing and still returns no refusal.
    EXPECT_EQ(removeMasterRow(db(), f, 5, QStringLiteral("Novo")), "");
    // The texts are joined into the failure output so that any unexpected message can be read.
    EXPECT_TRUE(m_ui.shown().isEmpty()) << m_ui.texts().join(u'|').toStdString();
}

// The invoicing program may have given a code away since the last import: a record saved here under that code
// leaves the other one there alone and says so; it stays saved here.
TEST_F(InvoicingMirrorTest, ACodeTakenThereByAnotherRecordIsNeitherOverwrittenNorDoubled)
{
    struct Case
    {
        const char* name;
        const MasterTable& table;
        // "SELECT 1" seeds nothing.
        const char* local; // seed of the local table
        const char* there; // the invoicing program's row
        SaveMode mode;
        int original;
        QVariantMap values;
        int code;          // the code the save writes
        const char* check; // what the invoicing table holds afterwards
        const char* expected;
    };
    // Each case makes the save land on a code the invoicing side already uses: family 5 after
    // local 4, unit 2 after local 1, VAT 23 by its factor, VAT 23 moved to 22 on modify, supplier
    // 2 after local 1, and customer 9 given in the values.
    const Case cases[] = {
        {"family", CodeTables::familias(), "INSERT INTO familias VALUES (4, 'Doces')",
         "INSERT INTO familias VALUES (5, 'Bebidas', 7, 7, 7)", SaveMode::Add, 0, desc("Limpeza"), 5,
         "SELECT string_agg(codigo || ':' || descricao || ':' || margem1, ',') FROM familias", "5:Bebidas:7"},
        {"unit", CodeTables::unidades(), "INSERT INTO unidades VALUES (1, 'UN')",
         "INSERT INTO unidades VALUES (2, 'CX')", SaveMode::Add, 0, desc("KG"), 2,
         "SELECT string_agg(codigo || ':' || descricao, ',') FROM unidades", "2:CX"},
        {"VAT rate",
         CodeTables::iva(),
         "SELECT 1",
         "INSERT INTO iva VALUES (23, 'Taxa deles', 23, 22)",
         SaveMode::Add,
         0,
         {{"descricao", "Normal"}, {"factor", 23}},
         23,
         "SELECT string_agg(codigo || ':' || descricao || ':' || factor2, ',') FROM iva",
         "23:Taxa deles:22"},
        {"VAT rate given a factor taken there",
         CodeTables::iva(),
         "INSERT INTO iva VALUES (23, 'Normal', 23)",
         "INSERT INTO iva VALUES (23, 'Normal', 23, 23), (22, 'Deles', 22, 22)",
         SaveMode::Modify,
         23,
         {{"descricao", "Intermédia"}, {"factor", 22}},
         22,
         "SELECT string_agg(codigo || ':' || descricao, ',' ORDER BY codigo) FROM iva",
         "22:Deles,23:Normal"},
        {"supplier",
         Suppliers::table(),
         "INSERT INTO fornecedores (codigo, nome) VALUES (1, 'Velho')",
         "INSERT INTO fornecedores (codigo, designacao, pais) VALUES (2, 'Adega deles', 351)",
         SaveMode::Add,
         0,
         {{"nome", "Lacticínios"}},
         2,
         "SELECT string_agg(codigo || ':' || designacao || ':' || pais, ',') FROM fornecedores",
         "2:Adega deles:351"},
        {"customer",
         Customers::table(),
         "SELECT 1",
         "INSERT INTO clientes (codigo, nome, valordivida) VALUES (9, 'Antigo', 7)",
         SaveMode::Add,
         0,
         {{"codigo", 9}, {"nome", "Zé"}},
         9,
         "SELECT string_agg(codigo || ':' || nome || ':' || valordivida::numeric(9,2), ',') FROM clientes",
         "9:Antigo:7.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are emptied for every case, so no earlier case's rows can take a code.
        for (const char* t : {"familias", "unidades", "iva", "fornecedores", "clientes"}) {
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
            fact().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        db().exec(QString::fromUtf8(c.local));
        fact().exec(QString::fromUtf8(c.there));
        // Cleared so that texts() holds only this case's message.
        m_ui.clear();
        const SaveOutcome out = saveMasterRow(db(), c.table, c.mode, c.original, c.values);
        ASSERT_TRUE(out.saved);
        EXPECT_EQ(out.code, c.code);
        // The local row is saved under the code in spite of the clash.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=%2").arg(c.table.table).arg(c.code)), 1);
        // The check query shows the invoicing row exactly as seeded; for the moved VAT rate its
        // old row 23 stays there too.
        EXPECT_EQ(fact().scalar(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.expected));
        // Exactly one message, naming the code and the mirror's own table name, which can differ
        // from the local table name.
        EXPECT_EQ(m_ui.texts(),
                  QStringList(QStringLiteral("A alteração foi gravada, mas a base de dados da facturação não foi "
                                             "actualizada:\nO código %1 já pertence a outro registo da tabela \"%2\" "
                                             "da facturação, que não foi alterado.")
                                  .arg(c.code)
                                  .arg(c.table.mirror->table)));
    }
}

TEST_F(InvoicingMirrorTest, AMirrorFailureIsReportedAndTheLocalChangeStays)
{
    // With the invoicing table renamed, the mirror write fails after the local commit.
    fact().exec("ALTER TABLE unidades RENAME TO unidades_antigas");
    const SaveOutcome r = saveMasterRow(db(), CodeTables::unidades(), SaveMode::Add, 0, desc("KG"));
    // Renamed back at once, before any expectation can stop the test, so later tests find the
    // table.
    fact().exec("ALTER TABLE unidades_antigas RENAME TO unidades");
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(count("SELECT COUNT(*) FROM unidades WHERE descricao='KG'"), 1);
    // A single warning, titled "Aviso".
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_EQ(m_ui.shown().first().title, "Aviso");
    EXPECT_TRUE(m_ui.texts().first().startsWith("A alteração foi gravada, mas a base de dados da facturação não"));

    // No connection and no "Fanvo.UDL" to open one: the same report, the removal stands.
    m_ui.clear();
    // The connection is dropped, and the current folder becomes an empty temporary one, so no
    // "Fanvo.UDL" can be found to open it again.
    Db::remove(QStringLiteral("cnfact"));
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(removeMasterRow(db(), CodeTables::unidades(), r.code), "");
    // The folder and connection are restored before the checks, so later tests keep both.
    QDir::setCurrent(cwd);
    TestDb::open(s_fact, QStringLiteral("cnfact"));
    // The local removal stands and a single report was shown.
    EXPECT_EQ(count("SELECT COUNT(*) FROM unidades"), 0);
    EXPECT_EQ(m_ui.shown().size(), 1);
}

// The invoicing server restarted since the link's last use: a removal's mirror opens the link again and goes
// through without a word to the user.
TEST_F(InvoicingMirrorTest, ARemovalAfterTheInvoicingServerEndedItsSessionIsMirroredWithoutAWord)
{
    const SaveOutcome r = saveMasterRow(db(), CodeTables::unidades(), SaveMode::Add, 0, desc("KG"));
    ASSERT_TRUE(r.saved);
    // The server process behind the cnfact connection.
    const int pid = fact().scalar("SELECT pg_backend_pid()").toInt();
    // Ended from the local connection, which leaves cnfact holding a dead session.
    db().exec("SELECT pg_terminate_backend(?)", {pid});
    // Waits up to 250 × 20 ms, five seconds, until the server no longer lists the process; an
    // invalid scalar means no row came back.
    for (int i = 0; i < 250 && db().scalar("SELECT 1 FROM pg_stat_activity WHERE pid = ?", {pid}).isValid(); ++i)
        QThread::msleep(20);

    // The removal's mirror must reconnect on its own: no refusal and no message.
    EXPECT_EQ(removeMasterRow(db(), CodeTables::unidades(), r.code), "");
    EXPECT_TRUE(m_ui.shown().isEmpty()) << m_ui.texts().join(u'|').toStdString();
    EXPECT_EQ(fact().scalar("SELECT count(*) FROM unidades").toInt(), 0);
}

} // namespace
