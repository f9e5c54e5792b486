/*
 * Tests the supplier delivery and return notes: ISO week arithmetic, header and line checks that
 * report a message plus the field to focus, and, against the MasterDataTest database, how saving,
 * re-saving and removing notes moves the product balance (existencias) and the per-edition balance
 * (ExistenciasJR). The pure checks need no database. Before each database test, the
 * SupplierNoteTest fixture empties the note tables, resets the GF and DF counters and inserts two
 * suppliers and three products. Its helpers read and seed balances, build a standard header and
 * delivery line, and turn a thrown DbError into its message so a refusal can be compared as text.
 */
#include "masterdata/deliverynotes.h"
#include "masterdata/editions.h"
#include "masterdata/isoweek.h"
#include "masterdata/purchase.h"
#include "masterdata/returnnotes.h"
#include "tests/masterdata/masterdatafixture.h"

#include <QSqlRecord>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The days sit on ISO year boundaries: Monday 29 December 2014 opens week 1 of 2015, while Friday
// 1 January 2016 still falls in week 53 of 2015.
TEST(IsoWeekTest, WeeksBelongToTheirIsoYear)
{
    struct
    {
        QDate day;
        IsoWeek week;
        QDate monday;
    } cases[] = {
        {QDate(2014, 12, 29), {2015, 1}, QDate(2014, 12, 29)},  {QDate(2015, 12, 31), {2015, 53}, QDate(2015, 12, 28)},
        {QDate(2016, 1, 1), {2015, 53}, QDate(2015, 12, 28)},   {QDate(2016, 1, 4), {2016, 1}, QDate(2016, 1, 4)},
        {QDate(2020, 12, 31), {2020, 53}, QDate(2020, 12, 28)}, {QDate(2026, 6, 17), {2026, 25}, QDate(2026, 6, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // Each day must map to its week, and that week must map back to a Monday-to-Sunday period
        // that starts on the expected Monday and passes check with no message.
        const IsoWeek w = IsoWeeks::of(c.day);
        EXPECT_EQ(w, c.week);
        const std::optional<WeekPeriod> p = IsoWeeks::period(w.year, w.week);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->monday, c.monday);
        EXPECT_EQ(p->sunday, c.monday.addDays(6));
        EXPECT_TRUE(IsoWeeks::check(w.year, w.week).isEmpty());
    }
    EXPECT_EQ(IsoWeeks::weeksIn(2014), 52);
    EXPECT_EQ(IsoWeeks::weeksIn(2015), 53);
    // period gives nothing for a week past the year's last one or for week 0, since 2016 has only
    // 52 weeks.
    EXPECT_FALSE(IsoWeeks::period(2016, 53));
    EXPECT_FALSE(IsoWeeks::period(2016, 0));
    // The refusal names the year's own maximum: 52 for 2016 and 53 for 2015.
    EXPECT_EQ(IsoWeeks::check(2016, 53), QStringLiteral("A semana não pode ser superior a 52!"));
    EXPECT_EQ(IsoWeeks::check(2015, 54), QStringLiteral("A semana não pode ser superior a 53!"));
    EXPECT_EQ(IsoWeeks::check(2015, 0), QStringLiteral("Semana incorrecta!"));
}

TEST(SupplierNoteChecks, HeaderFieldsInTheEditorsOrder)
{
    // Every field is filled and valid, so blanking or replacing one field shows which check fires
    // for it alone.
    const SupplierNoteInput full{QStringLiteral("10/03/2026"), QStringLiteral("3"), QStringLiteral("F-1"),
                                 QStringLiteral("09/03/2026"), QStringLiteral("11")};
    struct
    {
        SupplierNoteKind kind;
        // A pointer to member lets each case choose the one field it overwrites in the copy of
        // full.
        QString SupplierNoteInput::*field;
        QString value;
        const char* message; // "" : accepted
        const char* focus;
    } cases[] = {
        {SupplierNoteKind::Delivery, &SupplierNoteInput::data, {}, "Falta introduzir a data do documento!", "data"},
        {SupplierNoteKind::Delivery, &SupplierNoteInput::cliente, {}, "Falta introduzir o fornecedor!", "cliente"},
        {SupplierNoteKind::Delivery, &SupplierNoteInput::numforn, {}, "", ""},
        {SupplierNoteKind::Delivery, &SupplierNoteInput::semana, {}, "", ""},
        {SupplierNoteKind::Delivery,
         &SupplierNoteInput::dataguia,
         {},
         "Falta introduzir a data de emissão do fornecedor!",
         "dataguia"},
        {SupplierNoteKind::Return,
         &SupplierNoteInput::numforn,
         {},
         "Falta introduzir número de documento do fornecedor!",
         "numforn"},
        {SupplierNoteKind::Return, &SupplierNoteInput::semana, {}, "Falta indicar a semana de devolução", "semana"},
        {SupplierNoteKind::Return, &SupplierNoteInput::semana, QStringLiteral("53"),
         "A semana não pode ser superior a 52!", "semana"},
        {SupplierNoteKind::Return, &SupplierNoteInput::dataguia, QStringLiteral("31/02/2026"), "Data incorrecta!",
         "dataguia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SupplierNoteInput in = full;
        in.*c.field = c.value;
        // The year 2025 is the one the week is judged against; 2025 has 52 weeks, so the Return
        // case with week 53 is refused.
        const std::optional<CheckFailure> f = SupplierNotes::checkHeader(c.kind, in, 2025);
        // A case with an empty message expects the header to pass, so there is no field to
        // compare.
        if (*c.message == 0) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, QString::fromUtf8(c.message));
        EXPECT_EQ(f->field, QString::fromLatin1(c.focus));
    }
    SupplierNoteInput week53 = full;
    week53.semana = QStringLiteral("53");
    // The same week 53 passes when the year given is 2015, which has 53 weeks.
    EXPECT_FALSE(SupplierNotes::checkHeader(SupplierNoteKind::Return, week53, 2015)); // 2015 has a week 53
}

// makeLine returns nothing on success and fills the line; otherwise it returns a failure with a
// message and a field.
TEST(SupplierNoteChecks, DeliveryLineTakesItsDefaults)
{
    const QDate work(2026, 3, 10);
    DeliveryLine l;
    DeliveryLineInput in;
    in.codbarras = QStringLiteral("5601");
    in.codigo = QStringLiteral("7");
    in.descricao = QStringLiteral("Jornal");
    in.edicao = QStringLiteral("12");
    in.semana = QStringLiteral("11");
    // With no quantity, price or dates given, the quantity is 1, the price is zero and all three
    // dates take the working date.
    ASSERT_FALSE(DeliveryNotes::makeLine(in, work, &l));
    EXPECT_EQ(l.qtd, 1);
    EXPECT_EQ(l.preco, Money());
    EXPECT_EQ(l.criacao, work);
    EXPECT_EQ(l.iniciodev, work);
    EXPECT_EQ(l.fimdev, work);
    in.iniciodev = QStringLiteral("16/03/2026");
    // The price is read with a decimal comma, so "1,20" becomes 120 cents.
    in.preco = QStringLiteral("1,20");
    ASSERT_FALSE(DeliveryNotes::makeLine(in, work, &l));
    EXPECT_EQ(l.fimdev, QDate(2026, 3, 16)); // the end follows the start
    EXPECT_EQ(l.preco, Money::fromCents(120));
    // What used to stop with a conversion error is told in a message.
    in.semana.clear();
    // An empty week is reported as a failure focused on semana.
    EXPECT_EQ(DeliveryNotes::makeLine(in, work, &l)->field, QStringLiteral("semana"));
    in.semana = QStringLiteral("53");
    // The week is checked against the ISO year of the working date: 2 June 2025 is in 2025, which
    // has 52 weeks, so week 53 is refused.
    EXPECT_EQ(DeliveryNotes::makeLine(in, QDate(2025, 6, 2), &l)->message,
              QStringLiteral("A semana não pode ser superior a 52!"));
    // 1 January 2016 belongs to ISO year 2015, whose 53 weeks make week 53 valid.
    EXPECT_FALSE(DeliveryNotes::makeLine(in, QDate(2016, 1, 1), &l)); // in week 53 of 2015
    in.semana = QStringLiteral("11");
    // A return end date that cannot be a calendar day is refused as an incorrect date.
    in.fimdev = QStringLiteral("40/40/2026");
    EXPECT_EQ(DeliveryNotes::makeLine(in, work, &l)->message, QStringLiteral("Data incorrecta!"));
}

// This fixture gives database tests a known state: no notes, no suppliers but 3 and 4, and
// products 7, 8 and 9.
class SupplierNoteTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // When the base fixture skipped the test, there is no database to prepare.
        if (IsSkipped())
            return;
        for (const char* table : {"guiasforn", "guiasext", "guiasdev", "guiasdevext", "fornecedores"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // With both counters at zero, the first delivery note and the first return each get number
        // 1, which the tests and the expected messages rely on.
        db().exec(QStringLiteral("UPDATE numdoc SET GF=0, DF=0"));
        db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome) VALUES (3, 'Distribuidora Norte'), "
                                 "(4, 'Vasp Sul')"));
        // 7 and 8 from supplier 3, 9 from supplier 4.
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, codbarras, fornecedor, precovenda, "
                                 "precocompra, edicoes) VALUES (7, 'Jornal Diário', '5601', 3, 1.2, 0.9, 1), "
                                 "(8, 'Revista Semanal', '5602', 3, 3.5, 2.6, 1), (9, 'Banda Desenhada', '5603', 4, "
                                 "5, 4, 1)"));
    }

    // A product without a balance row reads as -9999 units, so an assertion that expects a real
    // figure fails instead of matching.
    static Money existencia(int codigo)
    {
        const QVariant v = db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo=?"), {codigo});
        return v.isValid() ? Money::fromSql(v) : Money::fromUnits(-9999);
    }
    // The balance of one edition of a product, as Editions::stock reads it.
    static Money jr(int codigo, int edicao) { return Editions::stock(db(), codigo, edicao); }
    // This sets both balances, inserting or overwriting, from decimal strings passed through m.
    static void setStock(int codigo, int edicao, const char* product, const char* edition)
    {
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?) ON CONFLICT (codigo) DO "
                                 "UPDATE SET existencia=EXCLUDED.existencia"),
                  {codigo, m(product).toVariant()});
        db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (?, ?, ?) ON CONFLICT "
                                 "(codigo, edicao) DO UPDATE SET existencia=EXCLUDED.existencia"),
                  {codigo, edicao, m(edition).toVariant()});
    }
    // The database error the call ends with; empty when it ends well.
    static QString errorOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    }
    // This builds a header dated 10 March 2026 for week 12. The supplier defaults to 3, and its
    // name is set the same whatever supplier is passed.
    static SupplierNoteHeader header(int supplier = 3)
    {
        SupplierNoteHeader h;
        h.data = QDate(2026, 3, 10);
        h.fornecedor = supplier;
        h.nomeforn = QStringLiteral("Distribuidora Norte");
        h.dataguia = QDate(2026, 3, 9);
        h.numforn = QStringLiteral("GR 77");
        h.empid = 2;
        h.semana = 12;
        return h;
    }
    // The return window of 16 to 22 March is ISO week 12 of 2026. The barcode is "560" plus the
    // code, so product 7 gets "5607" rather than its stored "5601".
    static DeliveryLine delivered(int codigo, int edicao, int qtd)
    {
        DeliveryLine l;
        l.codigo = codigo;
        l.edicao = edicao;
        // As the line editor shows it: the product's own description.
        l.descricao =
            db().scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo = ?"), {codigo}).toString();
        l.codbarras = QStringLiteral("560%1").arg(codigo);
        l.preco = m("1.5");
        l.qtd = qtd;
        l.semana = 12;
        l.iniciodev = QDate(2026, 3, 16);
        l.fimdev = QDate(2026, 3, 22);
        l.criacao = QDate(2026, 3, 10);
        return l;
    }
};

TEST_F(SupplierNoteTest, DeliverySaveRaisesStockAndWritesTheEditions)
{
    TAVIX_REQUIRE_DB();
    setStock(7, 5, "2", "1");
    // A note without lines still takes a number, here 1.
    DeliveryNote empty{header(), {}};
    EXPECT_EQ(DeliveryNotes::save(db(), empty), 1); // a note without lines is a note
    DeliveryNote note{header(), {delivered(7, 5, 10), delivered(8, 1, 4), delivered(8, 1, 2)}};
    // save returns the number it gave and also writes it back into the note's header.
    EXPECT_EQ(DeliveryNotes::save(db(), note), 2);
    EXPECT_EQ(note.header.numero, 2);
    // Product 7 went from 2 to 12 and its edition 5 from 1 to 11, each raised by the 10 delivered.
    EXPECT_EQ(existencia(7), m("12"));
    EXPECT_EQ(jr(7, 5), m("11"));
    // First delivery of 8: its balance row is made; two lines of one edition add up.
    EXPECT_EQ(existencia(8), m("6"));
    // The new row's stkmax is 4, the first line's quantity, while the balance takes both lines, 4
    // + 2 = 6.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT stkmax FROM existencias WHERE codigo=8"))), m("4"));
    EXPECT_EQ(jr(8, 1), m("6"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes WHERE codigo=8")), 1);
    // The edition row takes the product's purchase price, 0.9, and not the line's price of 1.5.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT precocompra FROM produtos_edicoes WHERE codigo=7"))),
              m("0.9"));
    // Edition 1 of product 8 is now written, so the next edition number proposed is 2.
    EXPECT_EQ(Editions::nextNumber(db(), 8), 2);

    const DeliveryNote back = DeliveryNotes::load(db(), 2);
    ASSERT_EQ(back.lines.size(), 3);
    // The barcode comes back as the line stored it.
    EXPECT_EQ(back.lines[0].codbarras, QStringLiteral("5607"));
    EXPECT_EQ(back.lines[2].qtd, 2);
    EXPECT_EQ(back.header.numforn, QStringLiteral("GR 77"));

    // Modify 10 -> 8 lowers both balances by 2; a balance row deleted meanwhile comes back with the new
    // quantities only; the number stays.
    DeliveryNote changed = back;
    changed.lines[0].qtd = 8;
    db().exec(QStringLiteral("DELETE FROM existencias WHERE codigo=8"));
    // Re-saving keeps number 2, takes back the old quantities and applies the new ones: product 7
    // goes 12 to 10 and its edition 11 to 9, while product 8's row is rebuilt as 0 + 4 + 2 = 6.
    EXPECT_EQ(DeliveryNotes::save(db(), changed), 2);
    EXPECT_EQ(existencia(7), m("10"));
    EXPECT_EQ(jr(7, 5), m("9"));
    EXPECT_EQ(existencia(8), m("6"));
    // A modify adds no header and does not advance the GF counter.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasforn")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT GF FROM numdoc")), 2);
}

TEST_F(SupplierNoteTest, DeletingANoteGivesBackOnlyExistingBalances)
{
    TAVIX_REQUIRE_DB();
    DeliveryNote note{header(), {delivered(7, 5, 10), delivered(8, 2, 3)}};
    DeliveryNotes::save(db(), note);
    setStock(7, 5, "12", "7");
    db().exec(QStringLiteral("DELETE FROM existencias WHERE codigo=8"));
    // Removing the note subtracts each line from the current balances: 12 - 10 = 2 for product 7
    // and 7 - 10 = -3 for its edition.
    SupplierNotes::remove(db(), SupplierNoteKind::Delivery, note.header.numero);
    EXPECT_EQ(existencia(7), m("2"));
    EXPECT_EQ(jr(7, 5), m("-3"));
    // Product 8's deleted balance row is not recreated by the removal.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM existencias WHERE codigo=8")), 0);
    // Edition 2 of product 8 still has its row, so its 3 are taken off, leaving 0.
    EXPECT_EQ(jr(8, 2), m("0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasforn")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasext")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes")), 2); // the editions stay
    // Loading a removed note throws instead of returning an empty note.
    EXPECT_THROW(DeliveryNotes::load(db(), note.header.numero), DbError);
}

TEST_F(SupplierNoteTest, ReturnSaveModifyAndDelete)
{
    TAVIX_REQUIRE_DB();
    setStock(7, 5, "5", "5");
    ReturnNote note{header(),
                    {ReturnLine{7, 5, QStringLiteral("Jornal Diário"), QStringLiteral("5601"), 5, 3},
                     ReturnLine{8, 1, QStringLiteral("Revista Semanal"), QStringLiteral("5602"), 4, 4}}};
    // Each return line takes its devolver amount (the last field) off both balances: 5 - 3 = 2.
    EXPECT_EQ(ReturnNotes::save(db(), note), 1);
    EXPECT_EQ(existencia(7), m("2"));
    EXPECT_EQ(jr(7, 5), m("2"));
    // No balance rows before: made with stkmin 0, stkmax the stock figure, minus what went back.
    const QList<QSqlRecord> r =
        db().rows(QStringLiteral("SELECT stkmin, stkmax, existencia FROM existencias WHERE codigo=8"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(Money::fromSql(r[0].value(0)), m("0"));
    EXPECT_EQ(Money::fromSql(r[0].value(1)), m("4"));
    EXPECT_EQ(Money::fromSql(r[0].value(2)), m("-4"));
    EXPECT_EQ(jr(8, 1), m("-4"));

    ReturnNote back = ReturnNotes::load(db(), 1);
    EXPECT_EQ(back.header.semana, 12);
    ASSERT_EQ(back.lines.size(), 2);
    EXPECT_EQ(back.lines[0], (ReturnLine{7, 5, QStringLiteral("Jornal Diário"), QStringLiteral("5601"), 5, 3}));
    // Re-saving gives back the old amounts and takes the new ones, so an unchanged note leaves
    // every balance where it was.
    ReturnNotes::save(db(), back); // unchanged: the same balances
    EXPECT_EQ(existencia(7), m("2"));
    EXPECT_EQ(jr(8, 1), m("-4"));
    back.lines[0].devolver = 1;
    // devolver goes from 3 to 1, so the edition gets 2 back: 2 + 2 = 4.
    ReturnNotes::save(db(), back);
    EXPECT_EQ(jr(7, 5), m("4"));
    EXPECT_EQ(count(QStringLiteral("SELECT DF FROM numdoc")), 1);

    // The edition sold out meanwhile: the delete gives back what was returned.
    setStock(7, 5, "0", "0");
    // Removing the return adds back the 1 it took, on top of the current 0.
    SupplierNotes::remove(db(), SupplierNoteKind::Return, 1);
    EXPECT_EQ(jr(7, 5), m("1"));
    EXPECT_EQ(existencia(7), m("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasdevext")), 0);
}

TEST_F(SupplierNoteTest, ABalanceWithoutAQuantityTakesEveryMovement)
{
    TAVIX_REQUIRE_DB();
    const auto setNull = [] {
        // Both balances of product 7, edition 5, are set to NULL before each movement.
        db().exec(QStringLiteral("UPDATE existencias SET existencia = NULL WHERE codigo = 7"));
        db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia = NULL WHERE codigo = 7 AND edicao = 5"));
    };
    setStock(7, 5, "0", "0");
    setNull();
    DeliveryNote delivery{header(), {delivered(7, 5, 10)}};
    // A NULL balance counts as zero, so delivering 10 gives 10.
    DeliveryNotes::save(db(), delivery);
    EXPECT_EQ(existencia(7), m("10"));
    EXPECT_EQ(jr(7, 5), m("10"));
    setNull();
    ReturnNote ret{header(), {ReturnLine{7, 5, QStringLiteral("Jornal Diário"), QStringLiteral("5601"), 5, 3}}};
    // Returning 3 from a NULL balance gives 0 - 3 = -3.
    ReturnNotes::save(db(), ret);
    EXPECT_EQ(existencia(7), m("-3"));
    EXPECT_EQ(jr(7, 5), m("-3"));
    setNull();
    // Starting from NULL, the re-save adds 3 and takes 3, ending at 0.
    ReturnNotes::save(db(), ret); // the re-save gives back 3 and takes 3 again
    EXPECT_EQ(existencia(7), m("0"));
    EXPECT_EQ(jr(7, 5), m("0"));
    setNull();
    // Starting from NULL, removing the delivery takes its 10, giving -10.
    SupplierNotes::remove(db(), SupplierNoteKind::Delivery, delivery.header.numero);
    EXPECT_EQ(existencia(7), m("-10"));
    EXPECT_EQ(jr(7, 5), m("-10"));
}

TEST_F(SupplierNoteTest, ConfirmingANoteRemovedElsewhereIsRefused)
{
    TAVIX_REQUIRE_DB();
    setStock(7, 5, "0", "0");
    DeliveryNote delivery{header(), {delivered(7, 5, 10)}};
    DeliveryNotes::save(db(), delivery);
    ReturnNote ret{header(), {ReturnLine{7, 5, QStringLiteral("Jornal Diário"), QStringLiteral("5601"), 5, 3}}};
    ReturnNotes::save(db(), ret);
    // These copies stand for editors that opened the notes before both were removed.
    DeliveryNote openDelivery = DeliveryNotes::load(db(), delivery.header.numero);
    ReturnNote openReturn = ReturnNotes::load(db(), ret.header.numero);
    SupplierNotes::remove(db(), SupplierNoteKind::Delivery, delivery.header.numero);
    SupplierNotes::remove(db(), SupplierNoteKind::Return, ret.header.numero);
    ASSERT_EQ(existencia(7), m("0"));

    // Both saves are refused with a DbError naming the note, and the checks below show that
    // neither balances nor note rows were written.
    EXPECT_EQ(errorOf([&] { DeliveryNotes::save(db(), openDelivery); }),
              QStringLiteral("A guia 1 já não existe. Não foi gravada."));
    EXPECT_EQ(errorOf([&] { ReturnNotes::save(db(), openReturn); }),
              QStringLiteral("A devolução 1 já não existe. Não foi gravada."));
    EXPECT_EQ(existencia(7), m("0"));
    EXPECT_EQ(jr(7, 5), m("0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasforn")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasdev")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasext")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasdevext")), 0);
}

// A document an editor holds names a product that is removed before it is saved: the save is refused and
// nothing is written under that code, so a product given the code later inherits nothing; nor is anything written
// when a new product took the code meanwhile (its stock and prices would move for a line that is not its own).
TEST_F(SupplierNoteTest, ADocumentNamingAProductRemovedMeanwhileIsRefused)
{
    TAVIX_REQUIRE_DB();
    // The purchase tables are emptied so the final CF count covers only this test.
    clearTables({"CF", "CFExt"});
    add(product(10, QStringLiteral("Caneta")));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (10, 5)"));
    struct
    {
        const char* name;
        int codigo;
        const char* descricao;
        // Called once per round, keyed builds the document while its product still exists and
        // returns the deferred save.
        std::function<std::function<void()>()> keyed; // the editor's lines, keyed before the removal; then its save
    } documents[] = {
        {"delivery note", 9, "Banda Desenhada",
         [] {
             DeliveryNote note{header(4), {delivered(9, 1, 10)}};
             // The closure is mutable because the save writes the note's number back into its own
             // copy.
             return [note]() mutable { DeliveryNotes::save(db(), note); };
         }},
        {"purchase", 10, "Caneta",
         [] {
             Purchase p;
             p.cliente = 4;
             p.data = QDate(2026, 3, 10);
             PurchaseLine l;
             l.codigo = 10;
             l.descricao = QStringLiteral("Caneta");
             l.qtd = m("3");
             p.putLine(l);
             return [p] { Purchases::save(db(), p); };
         }},
    };
    // Each document is tried twice: once with its product simply removed, then with the code
    // reused by a new product, Agrafador.
    for (const bool taken : {false, true}) {
        for (const auto& d : documents) {
            SCOPED_TRACE(std::string(d.name) + (taken ? ", its code taken" : ", removed"));
            const QString shown = QString::fromUtf8(d.descricao);
            // After the first round removed the product, it is added again so the editor can key
            // it.
            if (!db().scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo = ?"), {d.codigo}).isValid())
                add(product(d.codigo, shown));
            const std::function<void()> save = d.keyed();
            // An empty string from remove means the product was removed.
            ASSERT_EQ(ProductStore::remove(db(), d.codigo), QString());
            if (taken)
                add(product(d.codigo, QStringLiteral("Agrafador")));
            const QString expected =
                taken ? QStringLiteral("O código %1 já não é %2: é agora Agrafador. Não foi gravada.")
                            .arg(d.codigo)
                            .arg(shown)
                      : QStringLiteral("O produto %1 já não existe: foi removido entretanto. Não foi gravada.")
                            .arg(d.codigo);
            // The messages are compared as std::string so a mismatch prints readably.
            EXPECT_EQ(errorOf(save).toStdString(), expected.toStdString());
            // No row under the code may appear in any balance, edition or line table.
            for (const char* t : {"existencias", "produtos_edicoes", "ExistenciasJR", "guiasext", "CFExt"})
                EXPECT_EQ(
                    count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo = ?").arg(QLatin1String(t)), {d.codigo}),
                    0)
                    << t;
            if (taken) {
                // Agrafador is removed so that the next round starts with the code free.
                ASSERT_EQ(ProductStore::remove(db(), d.codigo), QString());
            }
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM guiasforn")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CF")), 0);
}

TEST_F(SupplierNoteTest, EditionsToReturnCoverTheWholeWeek)
{
    TAVIX_REQUIRE_DB();
    // Week 12 of 2026 runs from Monday 16 to Sunday 22 March.
    const WeekPeriod week = *IsoWeeks::period(2026, 12); // Monday 16 to Sunday 22 March
    struct
    {
        int codigo, edicao;
        QDate start, end;
        const char* stock;
    } editions[] = {
        {7, 1, QDate(2026, 3, 16), QDate(2026, 3, 22), "4"},  // exactly the week
        {7, 2, QDate(2026, 3, 17), QDate(2026, 3, 29), "4"},  // starts on the Tuesday
        {7, 3, QDate(2026, 3, 9), QDate(2026, 3, 21), "4"},   // ends on the Saturday
        {8, 1, QDate(2026, 3, 1), QDate(2026, 3, 31), "2.5"}, // covers it
        {8, 2, QDate(2026, 3, 1), QDate(2026, 3, 31), "0"},   // nothing to return
        {9, 1, QDate(2026, 3, 1), QDate(2026, 3, 31), "6"},   // another supplier
    };
    for (const auto& e : editions) {
        db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, iniciodevolucao, fimdevolucao) "
                                 "VALUES (?, ?, ?, ?)"),
                  {e.codigo, e.edicao, e.start, e.end});
        db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (?, ?, ?)"),
                  {e.codigo, e.edicao, m(e.stock).toVariant()});
    }
    // For supplier 3, only editions whose return window spans the whole week and that have stock
    // are proposed.
    const QList<ReturnLine> lines = ReturnNotes::toReturn(db(), 3, week);
    // Only 7/1 and 8/1 qualify: 7/2 starts on the Tuesday, 7/3 ends on the Saturday, 8/2 has no
    // stock and 9/1 belongs to supplier 4.
    ASSERT_EQ(lines.size(), 2);
    // The proposed line offers to return all of the stock: 4 of 4.
    EXPECT_EQ(lines[0], (ReturnLine{7, 1, QStringLiteral("Jornal Diário"), QStringLiteral("5601"), 4, 4}));
    EXPECT_EQ(lines[1].codigo, 8);
    // A stock of 2.5 is proposed as its whole part, 2.
    EXPECT_EQ(lines[1].qtd, 2);
    EXPECT_TRUE(ReturnNotes::toReturn(db(), 3, *IsoWeeks::period(2026, 20)).isEmpty());

    // What the line editor shows: the whole part, and nothing proposed below 1.
    db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia=-1 WHERE codigo=7 AND edicao=2"));
    // ReturnStock holds the whole stock and the amount proposed: 2.5 gives {2, 2}, a stock of -1
    // is proposed as 0, and an edition without a balance gives {0, 0}.
    EXPECT_EQ(ReturnNotes::stock(db(), 8, 1), (ReturnStock{2, 2}));
    EXPECT_EQ(ReturnNotes::stock(db(), 7, 2), (ReturnStock{-1, 0}));
    EXPECT_EQ(ReturnNotes::stock(db(), 7, 99), (ReturnStock{0, 0}));
    // lastEdition gives the highest edition with a return window, 3 for product 7, and 0 for a
    // product that has none.
    EXPECT_EQ(ReturnNotes::lastEdition(db(), 7), 3);
    EXPECT_EQ(ReturnNotes::lastEdition(db(), 42), 0);
}

TEST_F(SupplierNoteTest, ListAndBarcodeLookUp)
{
    TAVIX_REQUIRE_DB();
    DeliveryNote a{header(3), {}}, b{header(4), {}}, c{header(3), {}};
    c.header.data = QDate(2026, 4, 2);
    for (DeliveryNote* n : {&a, &b, &c})
        DeliveryNotes::save(db(), *n);
    auto numbers = [](const QList<SupplierNoteHeader>& l) {
        QList<int> out;
        for (const SupplierNoteHeader& h : l)
            out << h.numero;
        return out;
    };
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    // Supplier 0 lists every supplier; the March range leaves out note 3.
    EXPECT_EQ(numbers(SupplierNotes::list(db(), SupplierNoteKind::Delivery, 0, from, to)), (QList<int>{1, 2}));
    // Limited to supplier 3 and extended to 2 April, the list holds notes 1 and 3.
    EXPECT_EQ(numbers(SupplierNotes::list(db(), SupplierNoteKind::Delivery, 3, from, QDate(2026, 4, 2))),
              (QList<int>{1, 3}));
    EXPECT_TRUE(SupplierNotes::list(db(), SupplierNoteKind::Return, 0, from, to).isEmpty());

    QString refusal;
    // An unknown barcode gives no product and sets the refusal.
    EXPECT_FALSE(SupplierNotes::productForNote(db(), QStringLiteral("999"), 3, &refusal));
    EXPECT_EQ(refusal, QStringLiteral("Código de barras desconhecido!"));
    // A product of another supplier is still returned, with the refusal saying why it does not
    // belong.
    EXPECT_TRUE(SupplierNotes::productForNote(db(), QStringLiteral("5603"), 3, &refusal));
    EXPECT_EQ(refusal, QStringLiteral("Este produto não pertence ao fornecedor seleccionado!"));
    const std::optional<SupplierProduct> p = SupplierNotes::productForNote(db(), QStringLiteral("5601"), 3, &refusal);
    ASSERT_TRUE(p);
    // A product of the chosen supplier clears the refusal set by the calls before.
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_EQ(p->codigo, 7);
    EXPECT_EQ(p->precovenda, m("1.2"));
}

TEST_F(SupplierNoteTest, SupplierLookUpAndNotesGoneMeanwhile)
{
    TAVIX_REQUIRE_DB();
    // Only supplier 4 is marked as quoting prices with tax included.
    db().exec(QStringLiteral("UPDATE fornecedores SET ivaincluido = 1 WHERE codigo = 4"));
    const std::optional<DocumentSupplier> north = SupplierNotes::supplier(db(), 3);
    ASSERT_TRUE(north);
    EXPECT_EQ(north->nome, QStringLiteral("Distribuidora Norte"));
    EXPECT_FALSE(north->ivaincluido);
    EXPECT_TRUE(SupplierNotes::supplier(db(), 4)->ivaincluido);
    // An unknown supplier code gives nothing.
    EXPECT_FALSE(SupplierNotes::supplier(db(), 42));

    // Loading a number that was never saved throws with the note's number in the message.
    EXPECT_EQ(errorOf([] { DeliveryNotes::load(db(), 9); }), QStringLiteral("A guia 9 já não existe."));
    EXPECT_EQ(errorOf([] { ReturnNotes::load(db(), 9); }), QStringLiteral("A devolução 9 já não existe."));
}

} // namespace
