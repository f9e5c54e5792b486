/*
 * Checks that master rows written through `saveMasterRow` read back unchanged, and that a modify
 * writes only what the user changed. Each row type supplies `values()` for the write and `read()`
 * to rebuild itself from a stored record. `roundTrip` adds a row and compares it with what is read
 * back. `modify` passes a `ShownRow` built from the opened row. `editedMeanwhile` simulates
 * another workstation's edit: the user's change to another column is saved alongside it, and a
 * change to the same column is refused with nothing written. `SetUp` switches InvoicingLink off
 * and empties every master table these tests use.
 */
#include "app/dbrow.h"
#include "app/settings.h"
#include "app/users.h"
#include "masterdata/characteristics.h"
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
        // A skipped test returns before the settings or tables are touched.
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
        // The add passes code 0 and takes the code that the store assigns from the outcome.
        const SaveOutcome out = saveMasterRow(db(), t, SaveMode::Add, 0, row.values());
        ASSERT_TRUE(out.saved) << out.refusal.toStdString();
        const QList<QSqlRecord> stored =
            db().rows(QStringLiteral("SELECT * FROM %1 WHERE codigo=?").arg(t.table), {out.code});
        ASSERT_EQ(stored.size(), 1);
        // The code the store assigned is copied onto the expected row before the comparison, so
        // only the other columns can differ.
        row.codigo = out.code;
        EXPECT_TRUE(Row::read(DbRow(stored.first())) == row);
    }

    template <class Row> static Row stored(const MasterTable& t, int code)
    {
        // Indexes the first result directly, so the row with that code must exist.
        return Row::read(DbRow(db().rows(QStringLiteral("SELECT * FROM %1 WHERE codigo=?").arg(t.table), {code})[0]));
    }
    // An editor's modify of the row it opened as `opened`, its fields now holding `typed`.
    template <class Row> static SaveOutcome modify(const MasterTable& t, const Row& opened, const Row& typed)
    {
        // The `ShownRow` carries the opened row's name (its `t.name` column), its values twice,
        // and a reader that turns a stored record into the same values map through `Row::read`.
        return saveMasterRow(db(), t, opened.codigo, typed.values(),
                             ShownRow{opened.values().value(t.name).toString(), opened.values(), opened.values(),
                                      [](const QSqlRecord& r) { return Row::read(DbRow(r)).values(); }});
    }

    // The row is open in an editor while another workstation's editor changes a column (`elsewhere`). The user then
    // changes another column or none (`mine`: saved, both changes stand), and, in the same editor, the column changed
    // elsewhere (`same`: refused, naming `caption`, nothing written). Its name stays: a row renamed elsewhere is
    // refused as a code that names another row now.
    template <class Row>
    static void editedMeanwhile(const MasterTable& t, const Row& row, const std::function<void(Row&)>& elsewhere,
                                const std::function<void(Row&)>& mine, const std::function<void(Row&)>& same,
                                const char* caption)
    {
        SCOPED_TRACE(t.table.toStdString());
        const SaveOutcome added = saveMasterRow(db(), t, SaveMode::Add, 0, row.values());
        ASSERT_TRUE(added.saved) << added.refusal.toStdString();
        const Row opened = stored<Row>(t, added.code);

        Row other = opened;
        elsewhere(other);
        // The other workstation's change is itself a modify from the same opened row, so it is
        // saved.
        ASSERT_TRUE(modify(t, opened, other).saved);

        Row typed = opened;
        mine(typed);
        const SaveOutcome saved = modify(t, opened, typed);
        EXPECT_TRUE(saved.saved) << saved.refusal.toStdString();
        // The stored row must now hold both the other workstation's change and the user's.
        Row both = other;
        mine(both);
        EXPECT_TRUE(stored<Row>(t, added.code) == both);

        // The editor still holds the opened values, so changing the column the other workstation
        // changed is a conflict.
        typed = opened;
        same(typed);
        const SaveOutcome refused = modify(t, opened, typed);
        EXPECT_FALSE(refused.saved);
        // The refusal quotes the column's caption in double quotes.
        EXPECT_TRUE(refused.refusal.contains(u'"' + QString::fromUtf8(caption) + u'"'))
            << refused.refusal.toStdString();
        EXPECT_TRUE(refused.refusal.contains(QStringLiteral("Nada foi gravado"))) << refused.refusal.toStdString();
        // After the refusal the stored row is unchanged from the combined row.
        EXPECT_TRUE(stored<Row>(t, added.code) == both);
    }
};

TEST_F(MasterRows, EveryColumnOfEachRowTypeIsWrittenAndReadBack)
{
    TAVIX_REQUIRE_DB();
    // Family 3 exists so the subfamily row can point at it.
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (3, 'Águas')");
    roundTrip(CodeTables::familias(), CodeDescriptionRow{0, "Pastelaria"});
    roundTrip(CodeTables::unidades(), CodeDescriptionRow{0, "CAIXA 25"});
    roundTrip(CodeTables::tamanhos(), CodeDescriptionRow{0, "XL"});
    // The VAT, customer and service-sheet rows are added with a non-zero code; the comparison
    // still uses the code the save returns.
    roundTrip(CodeTables::iva(), VatRow{23, "IVA 23%", 23});
    roundTrip(CodeTables::subfamilias(), SubfamilyRow{0, "Sem Gás", 3});
    // A binary column, checked byte for byte.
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

TEST_F(MasterRows, AModifyWritesTheColumnsTheUserChangedAndRefusesOneChangedElsewhereToo)
{
    TAVIX_REQUIRE_DB();
    // User rows and the `prop` table are emptied too, since this test also saves users.
    clearTables({"utilizadores", "prop"});
    // Families 3, 4 and 5 let the subfamily's family column be changed twice.
    db().exec("INSERT INTO familias (codigo, descricao) VALUES (3, 'Águas'), (4, 'Sumos'), (5, 'Vinhos')");
    editedMeanwhile<SubfamilyRow>(
        CodeTables::subfamilias(), {0, "Sem Gás", 3}, [](auto& r) { r.familia = 4; }, [](auto&) {},
        [](auto& r) { r.familia = 5; }, "Família");
    editedMeanwhile<ColourRow>(
        CodeTables::cores(), {0, "Ocre", 0x2060A0}, [](auto& r) { r.cor = 0x102030; }, [](auto&) {},
        [](auto& r) { r.cor = 0x405060; }, "Cor");
    editedMeanwhile<PaymentTypeRow>(
        CodeTables::tipospagamento(), {0, "Multibanco", "png"}, [](auto& r) { r.foto = "jpg"; }, [](auto&) {},
        [](auto& r) { r.foto = "bmp"; }, "Foto");
    // Elsewhere two columns change at once, so the password conflict is still detected when
    // another column changed with it.
    editedMeanwhile<EmployeeRow>(
        Employees::table(), {0, "Ana", "hash", QDate(2026, 1, 2), false, false, false, false, false, false, "", ""},
        [](auto& r) {
            r.gaveta = true;
            r.password = "outro";
        },
        [](auto& r) { r.obs = "turno da tarde"; }, [](auto& r) { r.password = "meu"; }, "Password");
    // For users the accepted change is the login, while the conflicting one is the question.
    editedMeanwhile<UserRow>(
        Users::table(), {0, "Rui", "RUI", "hash", QDate(2026, 1, 2), "Cão?", "resposta", {}, {}},
        [](auto& r) { r.pergunta = "Gato?"; }, [](auto& r) { r.login = "RSOUSA"; },
        [](auto& r) { r.pergunta = "Peixe?"; }, "Pergunta");
    editedMeanwhile<SupplierRow>(
        Suppliers::table(),
        {0, "Lacticínios", "Rua A", "9500", "322", "Ponta Delgada", "296000000", "", "", "", "", QDate(2026, 1, 2),
         false, "512345678"},
        [](auto& r) { r.telefone = "296999999"; }, [](auto& r) { r.morada = "Rua B"; },
        [](auto& r) { r.telefone = "296111111"; }, "Telefone");
    editedMeanwhile<CustomerRow>(
        Customers::table(),
        {7, "Zé", "Rua B", "9500", "123", "Lagoa", "501", "", "", "", "", "", QDate(2026, 3, 4), "", Money(), Money()},
        [](auto& r) { r.email = "ze@b.pt"; }, [](auto& r) { r.morada = "Rua C"; },
        [](auto& r) { r.email = "jose@b.pt"; }, "Email");
    // A sale on credit at a till while the customer is open: the editor shows the debt and never writes it.
    const CustomerRow customer = stored<CustomerRow>(Customers::table(), 7);
    // The debt is changed behind the open editor.
    db().exec("UPDATE clientes SET valordivida = 12.5 WHERE codigo = 7");
    CustomerRow renamed = customer;
    renamed.nome = "José Silva";
    ASSERT_TRUE(modify(Customers::table(), customer, renamed).saved);
    // Renaming the customer keeps the debt written meanwhile.
    EXPECT_EQ(stored<CustomerRow>(Customers::table(), 7).valordivida, *Money::parse(u"12.5"));
    db().exec("INSERT INTO produtos (codigo, descricao) VALUES (50, 'Lavagem')");
    editedMeanwhile<ServiceSheetRow>(
        ServiceSheets::table(), {50, "Lavagem", QStringLiteral("5601"), true, 4}, [](auto& r) { r.posicao = 2; },
        [](auto& r) { r.mostrapreco = false; }, [](auto& r) { r.posicao = 7; }, "Posição na lista");

    // A characteristic's definition, saved through its own store.
    const int code = Characteristics::save(db(), {0, "Peso", 3, "5", "Kg"}, true);
    const Characteristic opened = *Characteristics::load(db(), code);
    Characteristic other = opened;
    other.etiqueta = "Quilos";
    Characteristics::save(db(), other, false, Characteristics::ShownCharacteristic{opened, opened});
    Characteristic typed = opened;
    typed.digitos = "6";
    // Changing only the digits keeps the label changed elsewhere.
    Characteristics::save(db(), typed, false, Characteristics::ShownCharacteristic{opened, opened});
    EXPECT_EQ(Characteristics::load(db(), code)->etiqueta, "Quilos");
    EXPECT_EQ(Characteristics::load(db(), code)->digitos, "6");
    typed.etiqueta = "g";
    // The label was also changed elsewhere, so this save throws and the other workstation's label
    // stays.
    EXPECT_THROW(Characteristics::save(db(), typed, false, Characteristics::ShownCharacteristic{opened, opened}),
                 DbError);
    EXPECT_EQ(Characteristics::load(db(), code)->etiqueta, "Quilos");
}

} // namespace
