#include "app/datalink.h"
#include "app/dbrow.h"
#include "app/invoicing.h"
#include "app/money.h"
#include "app/settings.h"
#include "backoffice/invoicingimport.h"
#include "masterdata/customers.h"
#include "masterdata/productmirror.h"
#include "masterdata/suppliers.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QDir>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>

namespace {

class InvoicingImportTest : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
        if (!s_fact.isEmpty())
            fact().exec("ALTER TABLE iva ALTER COLUMN factor TYPE NUMERIC(6,2)");
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        DbTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t :
             {"familias", "subfamilias", "iva", "unidades", "existencias", "fornecedores", "produtos", "clientes"}) {
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
            fact().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        }
        const char* const source[] = {
            "INSERT INTO familias VALUES (3, 'Bebidas')",
            "INSERT INTO subfamilias VALUES (4, 'Vinhos', 3)",
            "INSERT INTO iva (codigo, descricao, factor) VALUES (1, 'Normal', 23.00), (2, 'Intermédia', 13.9)",
            "INSERT INTO unidades VALUES (1, 'UN')",
            "INSERT INTO existencias VALUES (10, 1, 2, 50, 7.5)",
            "INSERT INTO fornecedores (codigo, designacao, codpostal, telefone1, ivaincluido) "
            "VALUES (8, 'Adega', '9500-321', '296', 1)",
            "INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade, ivavenda, precocompra, "
            "precovenda1, precovenda2, precovenda3, retalho, ivacompra, devolucao, balanca) VALUES "
            "(10, 'Tinto', 3, 4, 1, 23, 5, 10, 20, NULL, 1, 23.5, '2026-01-02', 1), "
            "(11, 'Branco', 3, 4, 1, 13.9, 4, 8, NULL, NULL, 0, 13, NULL, 0)",
            "INSERT INTO clientes (codigo, nome, codpostal, telefone1, valordivida, obs) VALUES "
            "(5, 'Ana Nova', '9600-111', '291', 12, 'nota')",
        };
        for (const char* s : source)
            fact().exec(QString::fromUtf8(s));
        // Local rows: a product with the shop's own columns, a supplier with its second postcode part, customers.
        db().exec("INSERT INTO produtos (codigo, descricao, tamcor, edicoes, precovariavel, top, balanca, composto) "
                  "VALUES (10, 'velho', 1, 1, 1, 1, 0, 1), (99, 'só local', 0, 0, 0, 0, 0, 0)");
        db().exec("INSERT INTO fornecedores (codigo, nome, codpostal1) VALUES (8, 'velho', '555')");
        db().exec("INSERT INTO clientes (codigo, nome, codpostal1, valordivida) VALUES (5, 'Ana', '222', 3), "
                  "(6, 'Só cá', '333', 4)");
    }
    static Db fact() { return Db(QStringLiteral("cnfact")); }
    static QString one(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toString(); }
    static inline QString s_fact;
};

TEST_F(InvoicingImportTest, ReplacesTheMasterDataAndKeepsTheShopsOwnColumns)
{
    QList<double> steps;
    InvoicingImport::Run(db(), fact(), false, [&](double step) { steps << step; });
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.last(), InvoicingImport::Steps);

    EXPECT_EQ(one("SELECT string_agg(codigo || ':' || factor || ':' || descricao, ',' ORDER BY codigo) FROM iva"),
              "13:13:Intermédia,23:23:Normal");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM familias"), "0,3");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM subfamilias"), "0,4");
    EXPECT_EQ(one("SELECT existencia FROM existencias WHERE codigo=10").toDouble(), 7.5);
    EXPECT_EQ(one("SELECT nome || '|' || codpostal || '|' || codpostal1 || '|' || telefone || '|' || ivaincluido "
                  "FROM fornecedores"),
              "Adega|9500|555|296|1");

    // 10.00 at 23 % -> 12.30; rates cut to whole numbers.
    const QSqlRecord p =
        db().rows("SELECT precovenda, precovenda2, precovenda3, iva, ivacompra, retalho, devolucao, datadevolucao, "
                  "tamcor, edicoes, precovariavel, top, balanca, composto FROM produtos WHERE codigo=10")
            .first();
    EXPECT_EQ(Money::fromSql(p.value(0)).toDot(2), "12.30");
    EXPECT_EQ(Money::fromSql(p.value(1)).toDot(2), "24.60");
    EXPECT_TRUE(p.value(2).isNull());
    EXPECT_EQ(p.value(3).toInt(), 23);
    EXPECT_EQ(p.value(4).toInt(), 23);
    EXPECT_EQ(p.value(5).toInt(), 1);
    EXPECT_EQ(p.value(6).toInt(), 1); // has a return date
    EXPECT_EQ(p.value(7).toDate(), QDate(2026, 1, 2));
    for (int i = 8; i <= 11; ++i)
        EXPECT_EQ(p.value(i).toInt(), 1) << i; // kept from the local row
    EXPECT_EQ(p.value(12).toInt(), 0);         // the scale flag is the shop's own
    EXPECT_EQ(p.value(13).toInt(), 0);
    EXPECT_EQ(
        one("SELECT precovenda || '/' || iva || '/' || devolucao || '/' || balanca FROM produtos WHERE codigo=11"),
        "9.0400/13/0/0");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM produtos"), "0,10,11");

    EXPECT_EQ(one("SELECT string_agg(concat_ws(':', codigo, nome, coalesce(codpostal, ''), codpostal1, "
                  "valordivida::numeric(9,2), coalesce(obs, '')), ',' ORDER BY codigo) FROM clientes"),
              "5:Ana Nova:9600:222:3.00:nota,6:Só cá::333:4.00:");
}

TEST_F(InvoicingImportTest, PricesThatIncludeVatAreCopied)
{
    InvoicingImport::Run(db(), fact(), true);
    EXPECT_EQ(Money::fromSql(db().scalar("SELECT precovenda FROM produtos WHERE codigo=10")).toDot(2), "10.00");
}

TEST_F(InvoicingImportTest, AFailureHalfWayChangesNothing)
{
    // Two invoicing products with the same code cannot both be inserted.
    fact().exec("ALTER TABLE produtos DROP CONSTRAINT produtos_pkey");
    fact().exec("INSERT INTO produtos (codigo, descricao) VALUES (11, 'outra vez')");
    EXPECT_THROW(InvoicingImport::Run(db(), fact(), false), DbError);
    EXPECT_EQ(one("SELECT COUNT(*) FROM familias"), "0");
    EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM produtos"), "velho,só local");
    EXPECT_EQ(one("SELECT nome FROM fornecedores"), "velho");
    EXPECT_EQ(one("SELECT nome FROM clientes WHERE codigo=5"), "Ana");
    fact().exec("DELETE FROM produtos");
    fact().exec("ALTER TABLE produtos ADD PRIMARY KEY (codigo)");
}

TEST_F(InvoicingImportTest, ABalanceWithoutAQuantityComesInAsZero)
{
    fact().exec("INSERT INTO existencias VALUES (11, 1, 0, 0, NULL)");
    InvoicingImport::Run(db(), fact(), false);
    EXPECT_EQ(one("SELECT COALESCE(existencia::text, 'NULL') FROM existencias WHERE codigo=11"), "0.0000");
}

// A save copies what the import reads back: where the invoicing prices exclude VAT, the net price. A save and a
// start-up then leave both sides as they were, for the three sale prices, and a price the net price cannot give
// back to the cent settles after one round.
TEST_F(InvoicingImportTest, ASaveAndTheNextStartUpLeaveThePricesAsTheyWere)
{
    const auto prices = [](const Db& d, const char* sql) {
        QStringList out;
        const QSqlRecord r = d.rows(QString::fromUtf8(sql)).first();
        for (int i = 0; i < r.count(); ++i)
            out << (r.value(i).isNull() ? QStringLiteral("NULL") : Money::fromSql(r.value(i)).toDot(4));
        return out.join(u' ');
    };
    const auto local = [&] {
        return prices(db(), "SELECT precovenda, precovenda2, precovenda3 FROM produtos WHERE codigo=10");
    };
    const auto there = [&] {
        return prices(fact(), "SELECT precovenda1, precovenda2, precovenda3 FROM produtos WHERE codigo=10");
    };
    const auto saveAndRestart = [&](bool withVat) {
        db().exec("UPDATE produtos SET descricao = descricao || '.' WHERE codigo=10"); // a save of the description
        ProductMirror::write(fact(), db(), 10, {false, false, withVat});
        InvoicingImport::Run(db(), fact(), withVat);
    };
    fact().exec("UPDATE produtos SET precovenda3 = 30 WHERE codigo=10");
    for (const bool withVat : {false, true}) {
        SCOPED_TRACE(withVat);
        InvoicingImport::Run(db(), fact(), withVat);
        const QString shop = local();
        EXPECT_EQ(shop, withVat ? "10.0000 20.0000 30.0000" : "12.3000 24.6000 36.9000");
        for (int round = 0; round < 2; ++round) {
            saveAndRestart(withVat);
            EXPECT_EQ(there(), "10.0000 20.0000 30.0000");
            EXPECT_EQ(local(), shop);
        }
    }
    // 12,35 at 23 % has no net price of four decimals: 10,0407 gives 12,3501, which stays.
    InvoicingImport::Run(db(), fact(), false);
    db().exec("UPDATE produtos SET precovenda = 12.35 WHERE codigo=10");
    saveAndRestart(false);
    EXPECT_EQ(there(), "10.0407 20.0000 30.0000");
    EXPECT_EQ(local(), "12.3501 24.6000 36.9000");
    saveAndRestart(false);
    EXPECT_EQ(there(), "10.0407 20.0000 30.0000");
    EXPECT_EQ(local(), "12.3501 24.6000 36.9000");
}

// The link file is found whatever the case of its name, and it is that file the connection opens.
TEST_F(InvoicingImportTest, TheLinkFileIsOpenedWhateverTheCaseOfItsName)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString init = DataLink::postgresInitString(QStringLiteral("postgres"), s_fact, TestDb::dataSource());
    ASSERT_TRUE(DataLink::write(dir.filePath(QStringLiteral("Fanvo.udl")), init));
    Db::remove(QStringLiteral("cnfact"));
    Db opened;
    try {
        opened = invoicingDb();
    } catch (const DbError& e) {
        ADD_FAILURE() << qPrintable(e.message());
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(opened.isOpen());
    if (!fact().isOpen())
        TestDb::open(s_fact, QStringLiteral("cnfact"));
    EXPECT_EQ(fact().scalar("SELECT current_database()").toString(), s_fact);
}

// The invoicing program is the master of these rows: every text that fits its columns comes over whole, the widest
// of every column the import copies and the customers and suppliers the shop's narrower columns once refused, and an
// editor's save copies them back whole.
TEST_F(InvoicingImportTest, EveryRowThatFitsTheInvoicingColumnsComesOverWholeAndGoesBackWhole)
{
    struct Copied
    {
        const char* source;
        int code;
        const char* target;
        int localCode;
        const char* columns; // "local=source", or one name where both are the same
        bool savedBack;      // an editor copies them back
    };
    const Copied copied[] = {
        {"familias", 3, "familias", 3, "descricao", false},
        {"subfamilias", 4, "subfamilias", 4, "descricao", false},
        {"iva", 1, "iva", 23, "descricao", false},
        {"unidades", 1, "unidades", 1, "descricao", false},
        // The supplier editor never writes the notes.
        {"fornecedores", 8, "fornecedores", 8,
         "nome=designacao morada localidade telefone=telefone1 fax telemovel email web contribuinte", true},
        {"fornecedores", 8, "fornecedores", 8, "obs", false},
        {"produtos", 10, "produtos", 10, "descricao obs codbarras referencia", true},
        {"clientes", 5, "clientes", 5,
         "nome morada localidade telefone=telefone1 fax telemovel email web obs contribuinte", true},
    };
    // The widest text each column takes, in letters the server counts as one character each but writes in two
    // bytes; a column of any length gets a long text of several lines.
    const auto widest = [](int width) {
        const QString letters = QStringLiteral("Ação-Ébano+351 912\\N;\"0");
        QString t;
        for (int i = 0; t.size() < (width > 0 ? width : 3000); ++i)
            t += i % 97 == 96 ? QChar(u'\n') : letters[i % letters.size()];
        t[t.size() - 1] = u'Z';
        return t;
    };
    struct Value
    {
        const Copied* table;
        QString local, source, text;
    };
    QList<Value> values;
    for (const Copied& c : copied) {
        const QHash<QString, int> widths = fact().textWidths(QLatin1String(c.source));
        for (const QString& pair : QString::fromLatin1(c.columns).split(u' ')) {
            const QStringList names = pair.split(u'=');
            const Value v{&c, names.first(), names.last(), widest(widths.value(names.last()))};
            fact().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE codigo = ?").arg(QLatin1String(c.source), v.source),
                        {v.text, c.code});
            values << v;
        }
    }
    // Rows as a shop keys them in the invoicing program.
    fact().exec("INSERT INTO clientes (codigo, nome, localidade, telemovel, contribuinte) VALUES "
                "(7, 'Hans', 'Vila Franca do Campo, São Miguel', '+351 912 345 678', 'NL123456789B01')");
    fact().exec("INSERT INTO fornecedores (codigo, designacao, telefone1, contribuinte) VALUES "
                "(9, 'Lacticínios', '+351 296 123 45', 'ESX1234567800001')");

    InvoicingImport::Run(db(), fact(), false);
    const auto local = [](const Value& v) {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE codigo = ?").arg(v.local, QLatin1String(v.table->target)),
                    {v.table->localCode})
            .toString();
    };
    for (const Value& v : values)
        EXPECT_EQ(local(v), v.text) << v.table->target << "." << qPrintable(v.local);
    EXPECT_EQ(one("SELECT concat_ws('|', localidade, telemovel, contribuinte) FROM clientes WHERE codigo = 7"),
              "Vila Franca do Campo, São Miguel|+351 912 345 678|NL123456789B01");
    EXPECT_EQ(one("SELECT concat_ws('|', nome, telefone, contribuinte) FROM fornecedores WHERE codigo = 9"),
              "Lacticínios|+351 296 123 45|ESX1234567800001");

    // Back: the invoicing texts emptied, then each row saved as the editors save it (and the product as its editor).
    for (const Value& v : values)
        fact().exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(QLatin1String(v.table->source), v.source));
    settings().InvoicingLink = true;
    const auto saveAgain = [](const MasterTable& t, int code, const QVariantMap& row) {
        const SaveOutcome saved = saveMasterRow(db(), t, SaveMode::Modify, code, row);
        EXPECT_TRUE(saved.saved) << code;
    };
    const auto localRow = [](const char* table, int code) {
        return DbRow(
            db().rows(QStringLiteral("SELECT * FROM %1 WHERE codigo = ?").arg(QLatin1String(table)), {code}).first());
    };
    saveAgain(Customers::table(), 5, CustomerRow::read(localRow("clientes", 5)).values());
    saveAgain(Suppliers::table(), 8, SupplierRow::read(localRow("fornecedores", 8)).values());
    ProductMirror::write(fact(), db(), 10, {false, false, false});
    settings().InvoicingLink = false;
    for (const Value& v : values) {
        if (!v.table->savedBack)
            continue;
        EXPECT_EQ(
            fact()
                .scalar(
                    QStringLiteral("SELECT %1 FROM %2 WHERE codigo = ?").arg(v.source, QLatin1String(v.table->source)),
                    {v.table->code})
                .toString(),
            v.text)
            << v.table->source << "." << qPrintable(v.source);
    }
}

// A source the import cannot read whole, or a row the shop cannot take as it is, refuses the whole import with the
// reason, naming the row and what to do, and nothing local changes.
TEST_F(InvoicingImportTest, ASourceItCannotHoldIsRefusedAndChangesNothing)
{
    const QString fix =
        QStringLiteral("\nCorrija essa linha no programa de facturação: a sincronização é feita de novo "
                       "no próximo arranque do programa.");
    struct Case
    {
        std::vector<const char*> change;
        std::vector<const char*> undo;
        QString reason;
    };
    const Case cases[] = {
        {{"ALTER TABLE produtos DROP COLUMN precovenda1"},
         {"ALTER TABLE produtos ADD COLUMN precovenda1 NUMERIC(19,4)"},
         "A tabela \"produtos\" da facturação não tem a coluna \"precovenda1\"."},
        {{"ALTER TABLE clientes DROP COLUMN valordivida"},
         {"ALTER TABLE clientes ADD COLUMN valordivida NUMERIC(19,4)"},
         "A tabela \"Clientes\" da facturação não tem a coluna \"valordivida\"."},
        {{"UPDATE produtos SET precovenda1 = 950000000000000 WHERE codigo = 11"},
         {},
         "A facturação tem em \"produtos\", código 11, coluna \"precovenda1\", o valor 950000000000000.0000, que "
         "este programa não consegue guardar." +
             fix},
        // Fits alone, not once the VAT is added.
        {{"UPDATE produtos SET precovenda2 = 800000000000000 WHERE codigo = 10"},
         {},
         "A facturação tem em \"produtos\", código 10, coluna \"precovenda2\", o valor 800000000000000.0000, que "
         "com o IVA este programa não consegue guardar." +
             fix},
        {{"UPDATE existencias SET existencia = 950000000000000"},
         {},
         "A facturação tem em \"existencias\", código 10, coluna \"existencia\", o valor 950000000000000.0000, "
         "que este programa não consegue guardar." +
             fix},
        {{"UPDATE clientes SET valordivida = -950000000000000"},
         {},
         "A facturação tem em \"Clientes\", código 5, coluna \"valordivida\", o valor -950000000000000.0000, "
         "que este programa não consegue guardar." +
             fix},
        // A text wider than the invoicing program's column as it is known here (a later version of it).
        {{"ALTER TABLE fornecedores ALTER COLUMN telemovel TYPE VARCHAR(20)",
          "UPDATE fornecedores SET telemovel = '+351 912 345 678 90'"},
         {"UPDATE fornecedores SET telemovel = NULL",
          "ALTER TABLE fornecedores ALTER COLUMN telemovel TYPE VARCHAR(16)"},
         "A facturação tem em \"fornecedores\", código 8, na coluna \"telemovel\", um texto de 19 caracteres, "
         "\"+351 912 345 678 90\", e a loja guarda no máximo 16 nessa coluna." +
             fix},
        {{"ALTER TABLE clientes DROP CONSTRAINT clientes_pkey",
          "ALTER TABLE clientes ALTER COLUMN codigo DROP NOT NULL", "INSERT INTO clientes (codigo) VALUES (NULL)"},
         {"DELETE FROM clientes WHERE codigo IS NULL", "ALTER TABLE clientes ADD PRIMARY KEY (codigo)"},
         "A facturação tem em \"Clientes\" uma linha sem código (coluna \"codigo\")." + fix},
        {{"ALTER TABLE produtos DROP CONSTRAINT produtos_pkey",
          "INSERT INTO produtos (codigo, descricao) VALUES (11, 'outra vez')"},
         {"DELETE FROM produtos WHERE descricao = 'outra vez'", "ALTER TABLE produtos ADD PRIMARY KEY (codigo)"},
         "A facturação tem em \"produtos\" mais do que uma linha com o código 11." + fix},
        // Here a rate is its whole percentage: 13,9 and 13 would be one.
        {{"INSERT INTO iva (codigo, descricao, factor) VALUES (3, 'Outra', 13)"},
         {},
         "A facturação tem em \"iva\", código 3, na coluna \"factor\", o valor 13.00, que dá o mesmo código que outra "
         "linha dessa tabela." +
             fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.front());
        for (const char* sql : c.change)
            fact().exec(QString::fromUtf8(sql));
        try {
            InvoicingImport::Run(db(), fact(), false);
            ADD_FAILURE() << "imported";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::ValueRefused);
            EXPECT_EQ(e.message(), c.reason);
        }
        EXPECT_EQ(one("SELECT COUNT(*) FROM familias"), "0");
        EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM produtos"), "velho,só local");
        EXPECT_EQ(one("SELECT nome || valordivida::numeric(9,2) FROM clientes WHERE codigo=5"), "Ana3.00");
        for (const char* sql : c.undo)
            fact().exec(QString::fromUtf8(sql));
        SetUp();
    }
}

// The stock writers move balances by relative updates: one the source lacks arrives as 0.
TEST_F(InvoicingImportTest, AMissingStockBalanceArrivesAsZero)
{
    fact().exec("UPDATE existencias SET existencia = NULL");
    InvoicingImport::Run(db(), fact(), false);
    EXPECT_EQ(one("SELECT existencia::numeric(9,2) FROM existencias WHERE codigo=10"), "0.00");
}

// A customer's balances are the shop's own once it is here: the sales and payments recorded here never reach
// the invoicing program. A customer new to the shop takes the invoicing program's.
TEST_F(InvoicingImportTest, ACustomersBalancesStayTheShopsOwn)
{
    db().exec("UPDATE clientes SET valormov = 30 WHERE codigo = 5");
    fact().exec("UPDATE clientes SET valormov = 50");
    fact().exec("INSERT INTO clientes (codigo, nome, valormov, valordivida) VALUES (7, 'Novo', 20, 8)");
    InvoicingImport::Run(db(), fact(), false);
    EXPECT_EQ(one("SELECT string_agg(concat_ws(':', codigo, nome, valormov::numeric(9,2), valordivida::numeric(9,2)), "
                  "',' ORDER BY codigo) FROM clientes"),
              "5:Ana Nova:30.00:3.00,6:Só cá:0.00:4.00,7:Novo:20.00:8.00");
}

// A session ended by the server (an idle time-out, a dropped link) just as the import is to be kept. The invoicing
// one, once the last table is read: its read ends first, so nothing is kept and the failure says so. The shop's own,
// in the middle of its commit: nobody can know whether the server kept the import, and the failure does not say
// that nothing changed.
TEST_F(InvoicingImportTest, ASessionEndedAsTheImportIsKeptIsToldAsItStands)
{
    struct Case
    {
        const char* name;
        bool invoicing; // whose session ends
        const char* said;
    };
    const Case cases[] = {
        {"the invoicing session", true, "A sincronização com a facturação falhou e nada foi alterado:\n"},
        {"the shop's session", false,
         "não se sabe se as famílias, os produtos e as restantes tabelas foram substituídos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pid = fact().scalar("SELECT pg_backend_pid()").toInt();
        bool ended = false;
        const auto atTheEnd = [&](double step) {
            if (c.invoicing && step >= InvoicingImport::Steps && !ended)
                ended = db().scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool();
        };
        // The shop's session ends itself as its commit runs the deferred checks.
        if (!c.invoicing) {
            db().exec("CREATE FUNCTION sync_end() RETURNS trigger LANGUAGE plpgsql AS "
                      "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$");
            db().exec("CREATE CONSTRAINT TRIGGER sync_end AFTER INSERT ON familias DEFERRABLE INITIALLY DEFERRED "
                      "FOR EACH ROW EXECUTE FUNCTION sync_end()");
        }
        try {
            InvoicingImport::Run(db(), fact(), false, atTheEnd);
            ADD_FAILURE() << "imported";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
            const QString told = InvoicingImport::failureMessage(e);
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.said))) << told.toStdString();
            EXPECT_EQ(told.contains(QStringLiteral("nada foi alterado")), c.invoicing) << told.toStdString();
        }
        EXPECT_EQ(ended, c.invoicing);
        if (!c.invoicing) {
            db().exec("DROP TRIGGER sync_end ON familias");
            db().exec("DROP FUNCTION sync_end()");
        }
        EXPECT_EQ(one("SELECT COUNT(*) FROM familias"), "0");
        EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM produtos"), "velho,só local");
        EXPECT_EQ(one("SELECT nome FROM clientes WHERE codigo=5"), "Ana");
    }
    // Both links open again for the next start.
    InvoicingImport::Run(db(), fact(), false);
    EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM familias"), "# NAO DEFINIDO #,Bebidas");
}

} // namespace
