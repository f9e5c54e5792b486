#include "app/dbrow.h"
#include "app/settings.h"
#include "masterdata/codetables.h"
#include "masterdata/customers.h"
#include "masterdata/employees.h"
#include "masterdata/servicesheets.h"
#include "masterdata/suppliers.h"
#include "tests/support/testdb.h"

namespace {

class MasterRows : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        settings().InvoicingLink = false;
        clearTables({"familias", "unidades", "tamanhos", "iva", "subfamilias", "tipospagamento", "cores", "empregados",
                     "fornecedores", "clientes", "folhaservicos"});
    }

    // Adds the row the way its editor does and reads it back as its editor does: a column a row type writes or
    // reads under a wrong name, or leaves out, comes back changed.
    template <class Row> static void roundTrip(const MasterTable& t, Row row)
    {
        SCOPED_TRACE(t.table.toStdString());
        const SaveOutcome out = saveMasterRow(db(), t, SaveMode::Add, 0, row.values());
        ASSERT_TRUE(out.saved) << out.refusal.toStdString();
        const QList<QSqlRecord> stored =
            db().rows(QStringLiteral("SELECT * FROM %1 WHERE codigo=?").arg(t.table), {out.code});
        ASSERT_EQ(stored.size(), 1);
        row.codigo = out.code;
        EXPECT_TRUE(Row::read(DbRow(stored.first())) == row);
    }
};

TEST_F(MasterRows, EveryColumnOfEachRowTypeIsWrittenAndReadBack)
{
    TAVIX_REQUIRE_DB();
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (3, 'Águas')");
    roundTrip(CodeTables::familias(), CodeDescriptionRow{0, "Pastelaria"});
    roundTrip(CodeTables::unidades(), CodeDescriptionRow{0, "CAIXA 25"});
    roundTrip(CodeTables::tamanhos(), CodeDescriptionRow{0, "XL"});
    roundTrip(CodeTables::iva(), VatRow{23, "IVA 23%", 23});
    roundTrip(CodeTables::subfamilias(), SubfamilyRow{0, "Sem Gás", 3});
    roundTrip(CodeTables::tipospagamento(), PaymentTypeRow{0, "Multibanco", QByteArray("\x89PNG", 4)});
    roundTrip(CodeTables::cores(), ColourRow{0, "Ocre", 0x2060A0});
    roundTrip(Employees::table(),
              EmployeeRow{0, "Ana", "hash", QDate(2026, 1, 2), true, true, true, true, true, true, "foto", "turno"});
    roundTrip(Suppliers::table(),
              SupplierRow{0, "Lacticínios", "Rua A", "9500", "322", "Ponta Delgada", "296000000", "296000001",
                          "912345678", "a@b.pt", "b.pt", QDate(2026, 1, 2), true, "512345678"});
    roundTrip(Customers::table(), CustomerRow{7, "Zé", "Rua B", "9500", "123", "Lagoa", "501", "296", "297", "91",
                                              "z@b.pt", "z.pt", QDate(2026, 3, 4), "paga ao mês", Money(), Money()});
    roundTrip(ServiceSheets::table(), ServiceSheetRow{50, "Lavagem", QStringLiteral("5601"), true, 4});
}

} // namespace
