#include "app/clock.h"
#include "app/dbrow.h"
#include "app/globals.h"
#include "app/report/reportformat.h"
#include "app/report/reportrows.h"
#include "backoffice/accountpayment.h"
#include "backoffice/invoicingimport.h"
#include "backoffice/productlistings.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/directentry.h"
#include "masterdata/product.h"
#include "masterdata/purchase.h"
#include "masterdata/returnnotes.h"
#include "masterdata/stockadjustment.h"
#include "masterdata/suppliernotes.h"
#include "tests/support/testdb.h"
#include "till/documentcustomer.h"
#include "till/recording.h"

#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

Money Q(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A fixed time zone about `east` seconds ahead of UTC, as the server takes it: in whole minutes, POSIX counting
// westward, up to 167 hours.
QString zoneAhead(const char* name, qint64 east)
{
    const qint64 minutes = std::abs(east) / 60;
    return QStringLiteral("<%1>%2%3:%4")
        .arg(QLatin1String(name), east > 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The server's clock now, as seconds since the epoch.
qint64 serverSeconds(const Db& db)
{
    return db.scalar(QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)")).toLongLong();
}

// A session's time zone, as a workstation sets its own.
void setSessionZone(const Db& db, const QString& zone)
{
    db.exec(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {zone});
}

// "Inventário na Data" against the stock a shop held at the start of a day, with every document written the way
// the program writes it: the till records the sales, the back office cancels, reactivates and converts them, the
// purchase, note and adjustment windows' logic does the rest.
class StockOnDate : public ProductDbTest
{
protected:
    static inline const QDate Day = QDate(2026, 3, 10);
    static constexpr int Session = 5;
    static constexpr int Customer = 20;
    static constexpr int Supplier = 3;

    static void SetUpTestSuite()
    {
        ProductDbTest::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        ProductDbTest::TearDownTestSuite();
    }
    static inline QString s_fact;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"consumo",
                     "documentos",
                     "vendas",
                     "incidtemp",
                     "docpag",
                     "ncpag",
                     "ncpagdoc",
                     "compensacoes",
                     "TKConvert",
                     "pagtickets",
                     "existencias",
                     "ExistenciasCT",
                     "ExistenciasJR",
                     "produtos",
                     "produtos_edicoes",
                     "clientes",
                     "fornecedores",
                     "iva",
                     "CF",
                     "CFExt",
                     "CFExtCT",
                     "CF Anuladas",
                     "CFExt Anuladas",
                     "guiasforn",
                     "guiasext",
                     "guiasdev",
                     "guiasdevext",
                     "acertostk",
                     "movstock",
                     "insertprod"});
        db().exec(QStringLiteral("UPDATE numdoc SET VD = 0, TK = 0, FA = 0, CF = 0, NC = 0, RC = 0, GF = 0, DF = 0"));
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (?, 'Ana', 0)"), {Customer});
        db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome) VALUES (?, 'Distribuidora')"), {Supplier});
        run().SessionId = Session;
        on(Day);
    }
    void TearDown() override { Clock::set(std::nullopt); }

    static void on(const QDate& day)
    {
        run().WorkDate = day;
        Clock::set(QDateTime(day, QTime(9, 0)));
    }

    // A product with its purchase price; a balance row when `stock` is given.
    static void product(int codigo, const char* precocompra, const char* stock = nullptr, bool editions = false)
    {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, iva, precocompra, precovenda, edicoes) "
                                 "VALUES (?, ?, 23, ?, 1, ?)"),
                  {codigo, QStringLiteral("Artigo %1").arg(codigo), Q(precocompra).toVariant(), editions ? 1 : 0});
        if (stock)
            db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?)"),
                      {codigo, Q(stock).toVariant()});
    }

    struct Item
    {
        int codigo;
        const char* qtd;
        int edicao = 0;           // a copy of this edition
        int cor = 0, tamanho = 0; // in this colour and size
    };
    // Keyed at the till at 1,00 a unit and recorded on the working day; returns the document's number.
    static int sell(DocKind doc, const QList<Item>& items, PaymentKind payment = PaymentKind::Cash, int customer = 0,
                    const SaleRecorder::RestockQuestion& restock = {})
    {
        clearTables({"consumo"});
        for (const Item& i : items)
            db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, preco2, valor, iva, "
                                     "desconto, dcomercial, unid1, empid, edicoes, edicao, tamcor, cor, tamanho) "
                                     "VALUES (?, ?, 'Artigo', ?, 1, 1, ?, 23, 0, 0, 1, 2, ?, ?, ?, ?, ?)"),
                      {Session, i.codigo, Q(i.qtd).toVariant(), Q(i.qtd).toVariant(), i.edicao ? 1 : 0, i.edicao,
                       i.cor || i.tamanho ? 1 : 0, i.cor, i.tamanho});
        // Under the till's session of the day, open.
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) SELECT ?, 3, 1, 1 WHERE NOT EXISTS "
                                 "(SELECT 1 FROM caixa WHERE idcx = 3 AND data = ?)"),
                  {run().WorkDate, run().WorkDate});
        SaleInput in;
        in.CurrentDocType = doc;
        in.SessionId = Session;
        in.WorkDate = run().WorkDate;
        in.CashSessionId = 3;
        in.DocCustomerCode = customer;
        in.PaymentCode = doc == DocKind::CreditNote ? PaymentKind::CreditNoteIssued : payment;
        in.DocPending = doc == DocKind::CreditNote || payment == PaymentKind::CustomerAccount ? 1 : 0;
        if (payment == PaymentKind::InternalConsumption)
            in.Prices = LinePrices::AtCost;
        return SaleRecorder(db()).record(in, restock).number;
    }
    static const SaleRecorder::RestockQuestion& keepOut()
    {
        static const SaleRecorder::RestockQuestion no = [](const SaleLine&) { return false; };
        return no;
    }

    static int purchase(int codigo, const char* qtd)
    {
        Purchase p;
        p.cliente = Supplier;
        p.nome = QStringLiteral("Distribuidora");
        p.data = run().WorkDate;
        PurchaseLine l;
        l.codigo = codigo;
        l.descricao = QStringLiteral("Artigo %1").arg(codigo); // as the line editor shows it
        l.qtd = Q(qtd);
        l.preco =
            Money::fromSql(db().scalar(QStringLiteral("SELECT precocompra FROM produtos WHERE codigo = ?"), {codigo}));
        l.pvp1 = Q("1");
        p.putLine(l);
        return Purchases::save(db(), p);
    }
    static void resavePurchase(int numero, const char* qtd)
    {
        Purchase p = *Purchases::load(db(), numero);
        PurchaseLine l = p.lines().first();
        l.qtd = Q(qtd);
        p.putLine(l);
        Purchases::save(db(), p);
    }

    static SupplierNoteHeader noteHeader()
    {
        SupplierNoteHeader h;
        h.data = run().WorkDate;
        h.dataguia = run().WorkDate;
        h.fornecedor = Supplier;
        h.nomeforn = QStringLiteral("Distribuidora");
        h.numforn = QStringLiteral("G-1");
        return h;
    }
    static int deliver(int codigo, int edicao, int qtd)
    {
        DeliveryNote note{noteHeader(), {}};
        DeliveryLine l;
        l.codigo = codigo;
        l.edicao = edicao;
        l.descricao = QStringLiteral("Artigo %1").arg(codigo);
        l.qtd = qtd;
        l.iniciodev = l.fimdev = l.criacao = run().WorkDate;
        note.lines << l;
        return DeliveryNotes::save(db(), note);
    }
    static int sendBack(int codigo, int edicao, int qtd)
    {
        ReturnNote note{noteHeader(), {}};
        note.lines << ReturnLine{codigo, edicao, QStringLiteral("Artigo %1").arg(codigo), {}, qtd, qtd};
        return ReturnNotes::save(db(), note);
    }

    // The balance typed in the product editor.
    static void typeBalance(int codigo, const char* existencia)
    {
        ProductData shown = *ProductStore::load(db(), codigo);
        ProductData typed = shown;
        typed.stock->existencia = Q(existencia);
        ProductStore::save(db(), typed, ProductSaveRequest{false, codigo, false, shown});
    }
    // Goods received by direct entry.
    static void enterDirectly(int codigo, const char* qtd)
    {
        DirectEntry::start(db(), Session);
        DirectEntry::add(db(), Session,
                         DirectEntry::Line{0, codigo, QStringLiteral("Artigo %1").arg(codigo), Q("1"), 0, Q(qtd)});
        DirectEntry::confirm(db(), Session, LabelSettings{}, 1, run().WorkDate);
    }

    // "Faz Gestão de Existências" in the product editor: cleared, or ticked with a balance typed.
    static void manageStock(int codigo, const char* existencia)
    {
        ProductData shown = *ProductStore::load(db(), codigo);
        ProductData typed = shown;
        typed.stock.reset();
        if (existencia)
            typed.stock = ProductStock{Money(), Money(), Q(existencia)};
        ProductStore::save(db(), typed, ProductSaveRequest{false, codigo, false, shown});
    }
    // The start-up import, the invoicing program holding the products as this shop has them, each with the balance
    // given or none, beside the shop's VAT rate and supplier.
    static void importFromInvoicing(const std::vector<std::pair<int, std::optional<Money>>>& held)
    {
        const Db fact(QStringLiteral("cnfact"));
        for (const char* t : {"familias", "subfamilias", "iva", "unidades", "existencias", "fornecedores", "produtos"})
            fact.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        fact.exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
        fact.exec(QStringLiteral("INSERT INTO fornecedores (codigo, designacao) VALUES (?, 'Distribuidora')"),
                  {Supplier});
        for (const auto& [codigo, existencia] : held) {
            const QSqlRecord p =
                db().rows(QStringLiteral("SELECT descricao, precocompra FROM produtos WHERE codigo = ?"), {codigo})
                    .first();
            fact.exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, ivavenda, precocompra, precovenda1, "
                                     "retalho, ivacompra, balanca) VALUES (?, ?, 23, ?, 1, 1, 23, 0)"),
                      {codigo, p.value(0), p.value(1)});
            if (existencia)
                fact.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) "
                                         "VALUES (?, 0, 0, 0, ?)"),
                          {codigo, existencia->toVariant()});
        }
        InvoicingImport::Run(db(), fact, true);
    }

    static void cancel(DocKind doc, int numero, bool restock)
    {
        CancelDocument(db(), doc, numero, restock, run().WorkDate);
    }

    // What the listing shows for the day, one product a line: "code: quantity value".
    static std::string listed(const QDate& day)
    {
        const ReportRows rows = stockOnDate(db(), day, false, false);
        std::string out;
        for (int i = 0; i < rows.rowCount(); ++i) {
            const auto money = [&](const char* column) {
                return ReportFormat::toMoney(rows.value(i, QLatin1String(column))).value_or(Money::fromRaw(-1));
            };
            out += line(rows.value(i, QStringLiteral("codigo")).toInt(), money("qty"), money("valorizacao"));
        }
        return out;
    }
    // The stock on hand now, as that listing shows a day's: the positive balances of products with a purchase
    // price, valued at it.
    static std::string onHand()
    {
        std::string out;
        for (const QSqlRecord& r : db().rows(QStringLiteral(
                 "SELECT e.codigo, e.existencia, e.existencia * p.precocompra FROM existencias e JOIN produtos p "
                 "ON p.codigo = e.codigo WHERE e.existencia > 0 AND p.precocompra > 0 ORDER BY e.codigo")))
            out += line(r.value(0).toInt(), Money::fromSql(r.value(1)), Money::fromSql(r.value(2)));
        return out;
    }
    static std::string line(int codigo, Money qty, Money value)
    {
        return QStringLiteral("%1: %2 %3\n").arg(codigo).arg(qty.toPlain(4), value.toPlain(2)).toStdString();
    }
    // The listings of the days from `first` to `last`, one after the other.
    static std::string listedDays(const QDate& first, const QDate& last)
    {
        std::string out;
        for (QDate d = first; d <= last; d = d.addDays(1))
            out += d.toString(Qt::ISODate).toStdString() + ":\n" + listed(d);
        return out;
    }

    // Every change of a balance as it stands that no document records.
    struct BalanceChange
    {
        const char* name;
        std::function<void()> change;
    };
    static const QList<BalanceChange>& balanceChanges()
    {
        static const QList<BalanceChange> cases = {
            {"the start-up import brings 7,50 from the invoicing program",
             [] {
                 importFromInvoicing({{1, Q("7.5")}});
             }},
            {"the start-up import, where the invoicing program keeps no stock of it",
             [] {
                 importFromInvoicing({{1, std::nullopt}});
             }},
            {"a balance of 13 typed in the product editor", [] { typeBalance(1, "13"); }},
            {"stock management switched off in the product editor", [] { manageStock(1, nullptr); }},
            {"stock management switched off, then on again with 5",
             [] {
                 manageStock(1, nullptr);
                 manageStock(1, "5");
             }},
        };
        return cases;
    }

    using Undo = std::function<void()>;
    struct UndoCase
    {
        const char* name;
        std::function<Undo()> done; // on the document's day; returns its undo, run on the working day of then
    };
    // Every way the back office undoes a document's stock: a cancel, a reactivation, a save again, a removal.
    static const QList<UndoCase>& undos();

    // 10 on hand, the document made on `doneOn`, `meanwhile` done the day after it, the undo under the working date
    // `undoneOn` on the day `really` (the same when not given): every day up to the latest of them reads as before the
    // undo, and the day after that the stock on hand.
    void expectPastDaysKept(const std::function<Undo()>& done, const QDate& doneOn, const QDate& undoneOn,
                            const std::function<void()>& meanwhile = {}, const QDate& really = {})
    {
        SetUp();
        product(1, "2", "10");
        on(doneOn);
        const Undo undo = done();
        if (meanwhile) {
            on(doneOn.addDays(1));
            meanwhile();
        }
        on(undoneOn);
        if (really.isValid())
            Clock::set(QDateTime(really, QTime(9, 0)));
        const QDate last = std::max({doneOn, undoneOn, really});
        const std::string before = listedDays(Day, last);
        undo();
        EXPECT_EQ(listedDays(Day, last), before);
        EXPECT_EQ(listed(last.addDays(1)), onHand());
    }
};

const QList<StockOnDate::UndoCase>& StockOnDate::undos()
{
    static const QList<UndoCase> cases = {
        {"a cash sale of 3 cancelled with its stock put back",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             return Undo([vd] { cancel(DocKind::CashSale, vd, true); });
         }},
        {"a ticket of 3 cancelled with its stock put back",
         [] {
             const int tk = sell(DocKind::Ticket, {{1, "3"}});
             return Undo([tk] { cancel(DocKind::Ticket, tk, true); });
         }},
        {"an invoice of 3 on account cancelled with its stock put back",
         [] {
             const int fa = sell(DocKind::Invoice, {{1, "3"}}, PaymentKind::CustomerAccount, Customer);
             return Undo([fa] { cancel(DocKind::Invoice, fa, true); });
         }},
        {"a sale cancelled the same day, reactivated",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             cancel(DocKind::CashSale, vd, true);
             return Undo([vd] { ReactivateDocument(db(), DocKind::CashSale, vd, true); });
         }},
        {"a sale cancelled leaving its stock out, reactivated taking it out",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             return Undo([vd] {
                 cancel(DocKind::CashSale, vd, false);
                 ReactivateDocument(db(), DocKind::CashSale, vd, true);
             });
         }},
        {"a ticket of 4 converted, its cash sale cancelled with the stock put back",
         [] {
             const int tk = sell(DocKind::Ticket, {{1, "4"}});
             return Undo([tk] {
                 cancel(DocKind::CashSale, ConvertTicket(db(), tk, DocumentCustomer{0}, run().WorkDate, Clock::now()),
                        true);
             });
         }},
        {"a credit note of 2 cancelled",
         [] {
             const int nc = sell(DocKind::CreditNote, {{1, "2"}});
             return Undo([nc] { cancel(DocKind::CreditNote, nc, true); });
         }},
        {"a purchase of 5 cancelled",
         [] {
             const int n = purchase(1, "5");
             return Undo([n] { Purchases::cancel(db(), n, run().WorkDate, 1); });
         }},
        {"a purchase of 5 saved again with 2",
         [] {
             const int n = purchase(1, "5");
             return Undo([n] { resavePurchase(n, "2"); });
         }},
        {"a delivery note of 5 removed",
         [] {
             const int n = deliver(1, 7, 5);
             return Undo([n] { SupplierNotes::remove(db(), SupplierNoteKind::Delivery, n); });
         }},
        {"a delivery note of 5 saved again with 3",
         [] {
             const int n = deliver(1, 7, 5);
             return Undo([n] {
                 DeliveryNote note = DeliveryNotes::load(db(), n);
                 note.lines[0].qtd = 3;
                 DeliveryNotes::save(db(), note);
             });
         }},
        {"a return note of 2 removed",
         [] {
             const int n = sendBack(1, 7, 2);
             return Undo([n] { SupplierNotes::remove(db(), SupplierNoteKind::Return, n); });
         }},
    };
    return cases;
}

} // namespace

namespace {

// Each document's whole life on the day, against 10 on hand at its start: the day's listing shows those 10 and
// their value, and the balance holds what the documents that stand moved.
TEST_F(StockOnDate, EachLifeLeavesTheDayWhatWasOnHandAtItsStart)
{
    TAVIX_REQUIRE_DB();
    using AccountPayment::Option;
    struct Case
    {
        const char* name;
        std::function<void()> life;
        const char* now; // the balance afterwards
    };
    const Case cases[] = {
        {"a cash sale of 3 cancelled with its stock put back",
         [] {
             cancel(DocKind::CashSale, sell(DocKind::CashSale, {{1, "3"}}), true);
         },
         "10"},
        {"a ticket on account of 4 that the account payment made a cash sale",
         [] {
             sell(DocKind::Ticket, {{1, "4"}}, PaymentKind::CustomerAccount, Customer);
             AccountPayment::Pay(db(), Customer, QStringLiteral("Ana"), AccountPayment::Pending(db(), Customer),
                                 PaymentKind::Cash, Option::CashSale, Day);
         },
         "6"},
        {"a paid ticket of 4 converted into a cash sale",
         [] {
             ConvertTicket(db(), sell(DocKind::Ticket, {{1, "4"}}), DocumentCustomer{0}, Day, Clock::now());
         },
         "6"},
        {"the cash sale a ticket of 4 became, cancelled with its stock put back",
         [] {
             const int vd =
                 ConvertTicket(db(), sell(DocKind::Ticket, {{1, "4"}}), DocumentCustomer{0}, Day, Clock::now());
             cancel(DocKind::CashSale, vd, true);
         },
         "10"},
        {"a credit note of 2 whose goods stayed out of stock",
         [] {
             sell(DocKind::CreditNote, {{1, "2"}}, PaymentKind::Cash, 0, keepOut());
         },
         "10"},
        {"a sale cancelled with its stock put back, reactivated leaving it in, cancelled putting it back",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             cancel(DocKind::CashSale, vd, true);
             ReactivateDocument(db(), DocKind::CashSale, vd, false);
             cancel(DocKind::CashSale, vd, true);
         },
         "10"},
        {"a sale cancelled leaving its stock out, reactivated taking it out",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             cancel(DocKind::CashSale, vd, false);
             ReactivateDocument(db(), DocKind::CashSale, vd, true);
         },
         "7"},
        {"a sale made before the product kept stock, cancelled putting its stock back",
         [] {
             db().exec(QStringLiteral("DELETE FROM existencias"));
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 10)"));
             cancel(DocKind::CashSale, vd, true);
         },
         "10"},
        {"a purchase of 5 of a product sold by editions",
         [] {
             db().exec(QStringLiteral("UPDATE produtos SET edicoes = 1"));
             purchase(1, "5");
         },
         "10"},
        {"a delivery note of 5", [] { deliver(1, 7, 5); }, "15"},
        {"a return note of 2", [] { sendBack(1, 7, 2); }, "8"},
        {"a stock adjustment of 4", [] { StockAdjustment::apply(db(), Day, 1, QStringLiteral("Artigo 1"), Q("4")); },
         "14"},
        {"a balance of 13 typed in the product editor", [] { typeBalance(1, "13"); }, "13"},
        {"goods received by direct entry", [] { enterDirectly(1, "5"); }, "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        product(1, "2", "10");
        const std::string taken = onHand();
        ASSERT_EQ(taken, "1: 10,0000 20,00\n");
        c.life();
        EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = 1"))),
                  Q(c.now));
        EXPECT_EQ(listed(Day), taken);
    }
}

// A balance changed where no document records it is kept as a movement all the same: the stock a past day began
// with stays as it was, whatever comes later, and a day after the change shows the stock on hand.
TEST_F(StockOnDate, ABalanceNoDocumentChangesLeavesEveryPastDayAsItWas)
{
    TAVIX_REQUIRE_DB();
    for (const BalanceChange& c : balanceChanges()) {
        SCOPED_TRACE(c.name);
        SetUp();
        product(1, "2", "10");
        const std::string startOfDay = onHand();
        on(Day.addDays(1));
        sell(DocKind::Ticket, {{1, "1"}});
        on(Day.addDays(2));
        const std::string beforeTheChange = onHand();
        c.change();
        EXPECT_EQ(listed(Day), startOfDay);
        EXPECT_EQ(listed(Day.addDays(2)), beforeTheChange);
        EXPECT_EQ(listed(Day.addDays(3)), onHand());
    }
}

// The same under a working date set back: 10 on hand, a sale on the 11th, the balance changed on the 13th with the
// working date on the 10th. What changes is the balance that stands on the 13th, so no day already begun moves; the
// day after it reads the stock on hand.
TEST_F(StockOnDate, ABalanceChangedUnderAWorkingDateSetBackMovesNoDayAlreadyBegun)
{
    TAVIX_REQUIRE_DB();
    const QDate really = Day.addDays(3);
    for (const BalanceChange& c : balanceChanges()) {
        SCOPED_TRACE(c.name);
        SetUp();
        product(1, "2", "10");
        on(Day.addDays(1));
        sell(DocKind::Ticket, {{1, "1"}});
        on(Day);
        Clock::set(QDateTime(really, QTime(9, 0)));
        const std::string before = listedDays(Day, really);
        c.change();
        EXPECT_EQ(listedDays(Day, really), before);
        EXPECT_EQ(listed(really.addDays(1)), onHand());
    }
}

// Take the stock at the start of a day, run a day of every document's whole life, and the day's listing is the
// stock taken; the same for the next day, whatever happened before either.
TEST_F(StockOnDate, ADayOfEveryDocumentsWholeLifeLeavesTheStockTakenAtItsStart)
{
    TAVIX_REQUIRE_DB();
    product(1, "2", "10");
    product(2, "1.5", "6", true); // sold by editions
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (2, 40, 6)"));
    product(3, "3", "0");
    product(4, "0.5", "4");
    product(5, "0", "8"); // no purchase price: never listed
    product(6, "1");      // keeps no stock
    product(7, "1");      // keeps stock from the day on

    on(Day.addDays(-1));
    purchase(1, "5");
    sell(DocKind::Ticket, {{1, "2"}, {4, "1"}});
    deliver(2, 40, 3);
    const std::string startOfDay = onHand();

    on(Day);
    sell(DocKind::Ticket, {{1, "2"}, {4, "1"}, {6, "1"}});
    cancel(DocKind::Ticket, sell(DocKind::Ticket, {{1, "3"}}), true);
    const int kept = sell(DocKind::Ticket, {{1, "1"}});
    cancel(DocKind::Ticket, kept, false);
    ReactivateDocument(db(), DocKind::Ticket, kept, true);
    const int back = sell(DocKind::CashSale, {{4, "1"}});
    cancel(DocKind::CashSale, back, true);
    ReactivateDocument(db(), DocKind::CashSale, back, true);
    purchase(3, "6");
    sell(DocKind::Invoice, {{3, "1"}}, PaymentKind::CustomerAccount, Customer);
    sell(DocKind::Ticket, {{1, "2"}, {3, "1"}}, PaymentKind::CustomerAccount, Customer);
    AccountPayment::Pay(db(), Customer, QStringLiteral("Ana"), AccountPayment::Pending(db(), Customer),
                        PaymentKind::Cash, AccountPayment::Option::CashSale, Day);
    const int converted = sell(DocKind::Ticket, {{4, "1"}});
    cancel(DocKind::CashSale, ConvertTicket(db(), converted, DocumentCustomer{0}, Day, Clock::now()), true);
    ConvertTicket(db(), sell(DocKind::Ticket, {{3, "2"}}), DocumentCustomer{0}, Day, Clock::now());
    const int nc = sell(DocKind::CreditNote, {{1, "2"}, {4, "1"}}, PaymentKind::Cash, 0,
                        [](const SaleLine& l) { return l.codigo == 1; });
    cancel(DocKind::CreditNote, nc, true);
    sell(DocKind::Ticket, {{1, "1"}}, PaymentKind::InternalConsumption);
    deliver(2, 41, 10);
    sell(DocKind::Ticket, {{2, "3", 41}});
    sendBack(2, 40, 4);
    SupplierNotes::remove(db(), SupplierNoteKind::Delivery, deliver(2, 42, 5));
    purchase(2, "5");
    resavePurchase(purchase(1, "4"), "2");
    Purchases::cancel(db(), purchase(4, "3"), Day, 1);
    StockAdjustment::apply(db(), Day, 4, QStringLiteral("Artigo 4"), Q("-1"));
    typeBalance(1, "20");
    const std::optional<ProductData> unmanaged = ProductStore::load(db(), 7);
    ProductData managed = *unmanaged;
    managed.stock = ProductStock{Money(), Money(), Q("5")};
    ProductStore::save(db(), managed, ProductSaveRequest{false, 7, false, unmanaged});
    enterDirectly(4, "2");
    enterDirectly(3, "1");
    sell(DocKind::Ticket, {{5, "2"}});
    const std::string startOfNextDay = onHand();

    on(Day.addDays(1));
    sell(DocKind::Ticket, {{1, "1"}});
    purchase(3, "2");
    deliver(2, 41, 2);

    EXPECT_EQ(listed(Day), startOfDay);
    EXPECT_EQ(listed(Day.addDays(1)), startOfNextDay);
}

} // namespace

namespace {

// Lines written before each line kept what it moved count as the till moved them, except where the documents
// tell otherwise: a cash sale made from tickets moved nothing (its tickets did), a cancellation put its goods
// back, a credit note took its goods back into stock.
TEST_F(StockOnDate, LinesRecordedBeforeTheirMovementWasKeptCountAsTheTillMovedThem)
{
    TAVIX_REQUIRE_DB();
    product(1, "2", "10");
    const auto document = [](const char* doc, int numero, int anulado, const char* qtd) {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, anulado, pago) VALUES (?, ?, ?, ?, 1)"),
                  {Day, numero, QString::fromLatin1(doc), anulado});
        db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, qtd) VALUES (?, ?, ?, 1, ?)"),
                  {Day, numero, QString::fromLatin1(doc), Q(qtd).toVariant()});
    };
    document("VD", 1, 0, "2");  // -2
    document("VD", 2, 1, "3");  // put back
    document("TK", 3, 1, "1");  // -1, carried by the cash sale 4
    document("VD", 4, 0, "1");  // its ticket's
    document("TK", 5, 1, "1");  // carried by the cash sale 6, which was cancelled
    document("VD", 6, 1, "1");  // put back
    document("NC", 7, 0, "-2"); // +2
    db().exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (3, 4, ?), (5, 6, ?)"), {Day, Day});
    EXPECT_EQ(listed(Day), "1: 11,0000 22,00\n");
}

} // namespace

namespace {

// An undo done on a later day is a movement of that day: 10 on hand, a document of the 11th undone on the 12th; the
// stock every day began with reads the same before and after the undo, and the day after it the stock on hand.
TEST_F(StockOnDate, AnUndoOnALaterDayLeavesEveryPastDayAsItWas)
{
    TAVIX_REQUIRE_DB();
    for (const UndoCase& c : undos()) {
        SCOPED_TRACE(c.name);
        expectPastDaysKept(c.done, Day.addDays(1), Day.addDays(2));
    }
}

// The working date moved back: 10 on hand, a document of the 12th undone with the working date on the 11th. The undo
// takes the document's own movement back, as if done on its day: no day up to the document's reads otherwise than
// before it (never more than the 10 on hand), and the day after it reads the stock on hand.
TEST_F(StockOnDate, AnUndoDatedBeforeItsDocumentMovesNoEarlierDay)
{
    TAVIX_REQUIRE_DB();
    for (const UndoCase& c : undos()) {
        SCOPED_TRACE(c.name);
        expectPastDaysKept(c.done, Day.addDays(2), Day.addDays(1));
    }
}

// The working date set back to key in earlier documents: 10 on hand, a document of the 12th undone on the 15th with
// the working date on the 11th. The undo is a movement of the 15th: no day already begun reads otherwise than before
// it, and the day after it reads the stock on hand.
TEST_F(StockOnDate, AnUndoUnderAWorkingDateSetBackMovesNoDayAlreadyBegun)
{
    TAVIX_REQUIRE_DB();
    for (const UndoCase& c : undos()) {
        SCOPED_TRACE(c.name);
        expectPastDaysKept(c.done, Day.addDays(2), Day.addDays(1), {}, Day.addDays(5));
    }
}

// A document of the 12th undone on the 14th, then undone again on the 16th with the working date on the 11th: the
// second undo moves neither the 14th's figures nor any day since.
TEST_F(StockOnDate, ASecondUndoUnderAWorkingDateSetBackMovesNoDayAlreadyBegun)
{
    TAVIX_REQUIRE_DB();
    const QDate first = Day.addDays(4);
    const struct
    {
        const char* name;
        std::function<Undo()> done;
    } cases[] = {
        {"a sale of 3 cancelled putting its stock back, reactivated",
         [first] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             on(first);
             cancel(DocKind::CashSale, vd, true);
             return Undo([vd] { ReactivateDocument(db(), DocKind::CashSale, vd, true); });
         }},
        {"a purchase of 5 saved again with 2, then with 4",
         [first] {
             const int n = purchase(1, "5");
             on(first);
             resavePurchase(n, "2");
             return Undo([n] { resavePurchase(n, "4"); });
         }},
        {"a delivery note of 5 saved again with 3, then removed",
         [first] {
             const int n = deliver(1, 7, 5);
             on(first);
             DeliveryNote note = DeliveryNotes::load(db(), n);
             note.lines[0].qtd = 3;
             DeliveryNotes::save(db(), note);
             return Undo([n] { SupplierNotes::remove(db(), SupplierNoteKind::Delivery, n); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPastDaysKept(c.done, Day.addDays(2), Day.addDays(1), {}, Day.addDays(6));
    }
}

// A change to a recorded document is dated the day it is really made, whatever the working date, and so is a balance
// changed now: 10 on hand, a document of the 12th, its last change made on a real day under a working date set back
// or forward. That change leaves every day up to its real day reading as before it, and every day of the week after
// reads the stock on hand.
TEST_F(StockOnDate, AChangeIsDatedTheDayItIsReallyMadeWhateverTheWorkingDate)
{
    TAVIX_REQUIRE_DB();
    const auto day = [](int d) { return QDate(2026, 3, d); };
    // Under the working date `work` on the real day `real`.
    const auto at = [&](int work, int real) {
        run().WorkDate = day(work);
        Clock::set(QDateTime(day(real), QTime(9, 0)));
    };
    const auto redate = [](int numero, const QDate& to) {
        Purchase p = *Purchases::load(db(), numero);
        p.data = to;
        Purchases::save(db(), p);
    };
    const struct
    {
        const char* name;
        std::function<std::function<void()>()> before; // what comes first; returns the last change
        int real;                                      // the last change's real day
    } cases[] = {
        {"a sale cancelled on the 14th, reactivated on the 16th under the 13th",
         [&] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             at(14, 14);
             cancel(DocKind::CashSale, vd, true);
             return [&, vd] {
                 at(13, 16);
                 ReactivateDocument(db(), DocKind::CashSale, vd, true);
             };
         },
         16},
        {"a sale cancelled on the 15th under the 14th, reactivated the same day under the 13th",
         [&] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             at(14, 15);
             cancel(DocKind::CashSale, vd, true);
             return [&, vd] {
                 at(13, 15);
                 ReactivateDocument(db(), DocKind::CashSale, vd, true);
             };
         },
         15},
        {"a sale cancelled on the 12th under the 20th, reactivated on the 14th",
         [&] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             at(20, 12);
             cancel(DocKind::CashSale, vd, true);
             return [&, vd] {
                 at(14, 14);
                 ReactivateDocument(db(), DocKind::CashSale, vd, true);
             };
         },
         14},
        {"a purchase of 5 saved again with 2 on the 15th under the 11th, then with 4 under the 14th",
         [&] {
             const int n = purchase(1, "5");
             at(11, 15);
             resavePurchase(n, "2");
             return [&, n] {
                 at(14, 15);
                 resavePurchase(n, "4");
             };
         },
         15},
        {"a purchase of 5 of the 12th dated the 14th on the 15th under the 13th",
         [&] {
             const int n = purchase(1, "5");
             return [&, n] {
                 at(13, 15);
                 redate(n, day(14));
             };
         },
         15},
        {"a purchase of 5 of the 12th dated the 14th on the 15th under the 14th",
         [&] {
             const int n = purchase(1, "5");
             return [&, n] {
                 at(14, 15);
                 redate(n, day(14));
             };
         },
         15},
        {"a balance of 13 typed on the 15th under the 20th",
         [&] {
             sell(DocKind::CashSale, {{1, "3"}});
             return [&] {
                 at(20, 15);
                 typeBalance(1, "13");
             };
         },
         15},
        {"stock keeping switched off on the 15th under the 20th",
         [&] {
             sell(DocKind::CashSale, {{1, "3"}});
             return [&] {
                 at(20, 15);
                 manageStock(1, nullptr);
             };
         },
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        product(1, "2", "10");
        at(12, 12);
        const std::function<void()> last = c.before();
        const std::string before = listedDays(day(11), day(c.real));
        last();
        EXPECT_EQ(listedDays(day(11), day(c.real)), before);
        std::string onHandAfter;
        for (int d = c.real + 1; d <= c.real + 7; ++d)
            onHandAfter += day(d).toString(Qt::ISODate).toStdString() + ":\n" + onHand();
        EXPECT_EQ(listedDays(day(c.real + 1), day(c.real + 7)), onHandAfter);
    }
}

// The product stops keeping stock after its document (its balance row goes with what it held), and the document is
// undone then, the same day or a later one: nothing takes back what the document moved, so it stays moved. Every
// past day reads as before the undo; what the cancel gave back (nothing) is what a reactivation takes again, once
// the product keeps stock anew.
TEST_F(StockOnDate, AnUndoThatGivesNothingBackLeavesEveryPastDayAsItWas)
{
    TAVIX_REQUIRE_DB();
    const struct
    {
        const char* name;
        std::function<Undo()> done;
        const char* balance; // afterwards; nullptr: no balance row
    } cases[] = {
        {"a sale of 3 cancelled with its stock put back",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             return Undo([vd] { cancel(DocKind::CashSale, vd, true); });
         },
         nullptr},
        {"a sale of 3 recorded before lines kept what they moved, cancelled with its stock put back",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             db().exec(QStringLiteral("UPDATE vendas SET qtdstock = NULL"));
             return Undo([vd] { cancel(DocKind::CashSale, vd, true); });
         },
         nullptr},
        {"a sale of 3 cancelled with its stock put back, reactivated once the product keeps 20",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             return Undo([vd] {
                 cancel(DocKind::CashSale, vd, true);
                 manageStock(1, "20");
                 ReactivateDocument(db(), DocKind::CashSale, vd, true);
             });
         },
         "20"},
        {"a purchase of 5 cancelled",
         [] {
             const int n = purchase(1, "5");
             return Undo([n] { Purchases::cancel(db(), n, run().WorkDate, 1); });
         },
         nullptr},
        {"a purchase of 5 saved again with 2",
         [] {
             const int n = purchase(1, "5");
             return Undo([n] { resavePurchase(n, "2"); });
         },
         nullptr},
        {"a delivery note of 5 removed",
         [] {
             const int n = deliver(1, 7, 5);
             return Undo([n] { SupplierNotes::remove(db(), SupplierNoteKind::Delivery, n); });
         },
         nullptr},
        {"a return note of 2 removed",
         [] {
             const int n = sendBack(1, 7, 2);
             return Undo([n] { SupplierNotes::remove(db(), SupplierNoteKind::Return, n); });
         },
         nullptr},
    };
    const QDate done = Day.addDays(2);
    for (const auto& c : cases)
        for (const QDate& undone : {done.addDays(1), done.addDays(2)}) {
            SCOPED_TRACE(std::string(c.name) + " on " + undone.toString(Qt::ISODate).toStdString());
            expectPastDaysKept(c.done, done, undone, [] { manageStock(1, nullptr); });
            const QVariant balance = db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = 1"));
            if (c.balance)
                EXPECT_EQ(Money::fromSql(balance), Q(c.balance));
            else
                EXPECT_FALSE(balance.isValid());
        }
}

// A product listed on a day it held stock stays listed there whatever its stock keeping became later, even where what
// took its balance away moved nothing (it had sold out) or its last sale was keyed for a day ahead: the days from the
// 9th to the 15th, with the product's price of 2.
TEST_F(StockOnDate, AProductStaysListedOnTheDaysItHeldStockWhateverItsKeepingBecame)
{
    TAVIX_REQUIRE_DB();
    const struct
    {
        const char* name;
        const char* stock; // on hand at the start
        std::function<void()> life;
        std::array<const char*, 7> days; // what each day reads; nullptr: not listed
    } cases[] = {
        {"5 sold on the 10th, stock keeping switched off on the 12th",
         "5",
         [] {
             sell(DocKind::CashSale, {{1, "5"}});
             on(Day.addDays(2));
             manageStock(1, nullptr);
         },
         {"5", "5", nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"3 sold on the 10th under a working date of the 14th, stock keeping switched off on the 11th",
         "10",
         [] {
             run().WorkDate = Day.addDays(4);
             sell(DocKind::CashSale, {{1, "3"}});
             on(Day.addDays(1));
             manageStock(1, nullptr);
         },
         {"10", "10", "10", "3", "3", "3", nullptr}},
        {"5 sold on the 10th, on the 12th the start-up import where the invoicing program keeps no stock of it",
         "5",
         [] {
             sell(DocKind::CashSale, {{1, "5"}});
             on(Day.addDays(2));
             importFromInvoicing({{1, std::nullopt}});
         },
         {"5", "5", nullptr, nullptr, nullptr, nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        product(1, "2", c.stock);
        c.life();
        std::string expected;
        for (size_t i = 0; i < c.days.size(); ++i) {
            expected += Day.addDays(qsizetype(i) - 1).toString(Qt::ISODate).toStdString() + ":\n";
            if (c.days[i])
                expected += line(1, Q(c.days[i]), Money::mul(Q(c.days[i]), Q("2")));
        }
        EXPECT_EQ(listedDays(Day.addDays(-1), Day.addDays(5)), expected);
    }
}

// One clock dates a change for every workstation: the server's. A back-office workstation whose clock is two days
// behind the server's (a flat clock battery), its working date the day its clock proposes, changes what a document of
// five days before moved, or a balance: the server's yesterday and today read as before the change, and its tomorrow
// the stock on hand.
TEST_F(StockOnDate, AChangeIsDatedByTheServersClockWhateverTheWorkstationsSays)
{
    TAVIX_REQUIRE_DB();
    const struct
    {
        const char* name;
        std::function<std::function<void()>()> before; // five days before; returns the change
    } cases[] = {
        {"a cash sale of 3 cancelled putting its stock back",
         [] {
             const int vd = sell(DocKind::CashSale, {{1, "3"}});
             return [vd] { cancel(DocKind::CashSale, vd, true); };
         }},
        {"a purchase of 5 saved again with 2",
         [] {
             const int n = purchase(1, "5");
             return [n] { resavePurchase(n, "2"); };
         }},
        {"a delivery note of 5 removed",
         [] {
             const int n = deliver(1, 7, 5);
             return [n] { SupplierNotes::remove(db(), SupplierNoteKind::Delivery, n); };
         }},
        {"a balance of 13 typed in the product editor",
         [] {
             sell(DocKind::CashSale, {{1, "3"}});
             return [] { typeBalance(1, "13"); };
         }},
        {"stock keeping switched off",
         [] {
             sell(DocKind::CashSale, {{1, "3"}});
             return [] { manageStock(1, nullptr); };
         }},
        {"the start-up import bringing 4",
         [] {
             sell(DocKind::CashSale, {{1, "3"}});
             return [] { importFromInvoicing({{1, Q("4")}}); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's own clock; a case that crosses its midnight runs again on the new day.
        bool checked = false;
        for (int attempt = 0; attempt < 2 && !checked; ++attempt) {
            SetUp();
            Clock::set(std::nullopt);
            const QDate today = Clock::serverToday(db());
            product(1, "2", "10");
            on(today.addDays(-5));
            const std::function<void()> change = c.before();
            Clock::set(QDateTime(today.addDays(-2), QTime(9, 0)));
            Clock::setServer(std::nullopt);
            run().WorkDate = Clock::today();
            const std::string before = listedDays(today.addDays(-1), today);
            change();
            if (Clock::serverToday(db()) != today)
                continue;
            EXPECT_EQ(listedDays(today.addDays(-1), today), before);
            EXPECT_EQ(listed(today.addDays(1)), onHand());
            checked = true;
        }
        EXPECT_TRUE(checked);
    }
}

// The shop has one date whatever a workstation's time zone. Two workstations an hour apart (the Azores beside the
// mainland), the server's clock in the hour between their midnights: each cancels a sale of five days before at the
// same moment, 3 and 2 back into stock. Both are recorded on the shop's day, in its zone as kept or else the server's
// own: every day up to it reads as before, the day after it the stock on hand.
TEST_F(StockOnDate, TwoWorkstationsEitherSideOfMidnightRecordOneMomentOnTheShopsDay)
{
    TAVIX_REQUIRE_DB();
    const QString zone = db().scalar(QStringLiteral("SHOW TimeZone")).toString();
    const QString otherName = QStringLiteral("mainland");
    struct Back
    {
        QString zone, other;
        ~Back()
        {
            setSessionZone(db(), zone);
            db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = NULL"));
            Db::remove(other);
        }
    } back{zone, otherName};
    const Db other = TestDb::open(databaseName(), otherName);
    const struct
    {
        const char* name;
        int shop; // the shop's zone: -1 none kept, 0 the first workstation's, 1 the second's
    } cases[] = {{"the shop in the first workstation's zone", 0},
                 {"the shop in the second workstation's zone", 1},
                 {"no zone kept: the server's own", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that crosses the server's own midnight runs again on the new day.
        bool checked = false;
        for (int attempt = 0; attempt < 2 && !checked; ++attempt) {
            SetUp();
            // 23:30 at the first workstation, 00:30 of the next day at the second.
            const qint64 now = serverSeconds(db());
            const qint64 east = 23 * 3600 + 1800 - now % 86400;
            const QString first = zoneAhead("AZO", east), second = zoneAhead("CON", east + 3600);
            const QDate eve = QDateTime::fromSecsSinceEpoch(now + east, Qt::UTC).date();
            setSessionZone(db(), first);
            setSessionZone(other, second);
            QDate today = eve.addDays(c.shop == 1 ? 1 : 0);
            const auto serversOwn = [] {
                return db()
                    .scalar(QStringLiteral("SELECT CAST(now() AT TIME ZONE current_setting('log_timezone') AS DATE)"))
                    .toDate();
            };
            db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = ?"),
                      {c.shop < 0    ? QVariant(QMetaType(QMetaType::QString))
                       : c.shop == 0 ? first
                                     : second});
            if (c.shop < 0)
                today = serversOwn();
            product(1, "2", "10");
            on(today.addDays(-5));
            const int three = sell(DocKind::CashSale, {{1, "3"}});
            const int two = sell(DocKind::CashSale, {{1, "2"}});
            Clock::set(std::nullopt);
            const std::string days = listedDays(today.addDays(-6), today);
            CancelDocument(db(), DocKind::CashSale, three, true, eve);
            CancelDocument(other, DocKind::CashSale, two, true, eve.addDays(1));
            if (c.shop < 0 && serversOwn() != today)
                continue;
            EXPECT_EQ(listedDays(today.addDays(-6), today), days);
            EXPECT_EQ(listed(today.addDays(1)), onHand());
            checked = true;
        }
        EXPECT_TRUE(checked);
    }
}

} // namespace

namespace {

// The day a change to the stock is recorded on, held against an event log. The rule: a new document moves the stock on
// its own date, and so do goods received by direct entry and a stock adjustment; any later change to what a recorded
// document moved (a cancel, a reactivation, a save again with other quantities, products or date, a removal) moves it
// on the day it is really made by the server's clock, or on the line's own day when that is later; a balance that no
// document records (typed in the product editor, a new product's, stock keeping switched off or on, replaced by the
// start-up import) moves on the day it is really made by the server's clock. That day is the server's clock read in the
// shop's one time zone. Neither the working date nor the workstation's own clock or time zone dates a change.
// "Inventário na Data" must reckon, for every product and day, the stock held at the start of that day as that log
// says, whatever its sign, and list exactly the products that held some.
class StockDayModel
{
public:
    enum class Kind { NewDocument, Change, Balance };
    struct Event
    {
        QDate real;    // the server's day it was made on
        QDate docDate; // the document's or the line's own day
        int product;
        Money qty;
        Kind kind;
        QDate recordedOn() const
        {
            switch (kind) {
            case Kind::NewDocument:
                return docDate;
            case Kind::Change:
                return std::max(real, docDate);
            case Kind::Balance:
                break;
            }
            return real;
        }
    };

    // A step of the play, told in the story.
    void step(const std::string& what) { m_story += what + '\n'; }
    void log(const Event& e)
    {
        if (e.qty.isZero())
            return;
        m_events.push_back(e);
        m_story += QStringLiteral("    product %1 %2 on %3\n")
                       .arg(e.product)
                       .arg(e.qty.toPlain(0), e.recordedOn().toString(QStringLiteral("dd")))
                       .toStdString();
    }
    Money startOf(int product, const QDate& day) const
    {
        Money sum;
        for (const Event& e : m_events)
            if (e.product == product && e.recordedOn() < day)
                sum += e.qty;
        return sum;
    }
    Money onHand(int product) const
    {
        Money sum;
        for (const Event& e : m_events)
            if (e.product == product)
                sum += e.qty;
        return sum;
    }
    QDate lastDay() const
    {
        QDate last;
        for (const Event& e : m_events)
            last = std::max({last, e.real, e.recordedOn()});
        return last;
    }
    const std::string& story() const { return m_story; }

private:
    std::vector<Event> m_events;
    std::string m_story;
};

class StockDayRule : public StockOnDate
{
protected:
    static constexpr int MostProducts = 4;
    // How many days either side of its own the server's clock is read on: a zone is at most 167 hours from UTC.
    static constexpr int Reach = 5;

    void TearDown() override
    {
        if (!m_zone.isEmpty()) {
            setSessionZone(db(), m_zone);
            db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = NULL"));
        }
        StockOnDate::TearDown();
    }
    QString m_zone; // the session's own, put back at the end

    // A product: whether it keeps stock, and whether it is sold in sizes and colours.
    struct Goods
    {
        bool kept;
        bool sized;
    };
    // The sizes and colours (cor, tamanho) a sized product is sold in; the first two have a balance of their own.
    static constexpr std::pair<int, int> Shades[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};

    // A sale line, with what the till moves for it and what it has moved and not given back.
    struct Line
    {
        int product;
        QDate day;
        Money full, out;
    };
    struct Sale
    {
        DocKind kind;
        int numero;
        std::vector<size_t> lines; // whose stock it answers for: its own, or a converted cash sale's ticket's
        bool onAccount = false;    // a ticket on the customer's account
        bool paidTicket = false;   // a ticket paid at the till, which may be converted into a cash sale
        bool cancelled = false;
        std::optional<size_t> takenBy = {}; // a ticket converted or paid by an account payment: that cash sale
        std::vector<size_t> tickets = {};   // an account payment's cash sale: the tickets it paid
        std::string name() const { return kind.code().toStdString() + ' ' + std::to_string(numero); }
    };
    // A line of a purchase or a supplier's note, and what it moved in its product's balance.
    struct DocLine
    {
        int product;
        int qty;
        Money moved = {};
    };
    struct SupplierDoc
    {
        int numero;
        QDate day;  // the document's date
        QDate guia; // a note's date at the supplier
        std::vector<DocLine> lines;
    };

    // Every product's figure of every day from `first` to `last` as "Inventário na Data" reckons it, whatever its sign,
    // and what the listing shows of it (its quantity and value), each in one statement.
    struct Days
    {
        std::map<std::pair<QDate, int>, Money> figures;
        std::map<std::pair<QDate, int>, std::pair<Money, Money>> listed;
        std::string twice; // a product reckoned or listed twice on a day
    };
    static Days readDays(const QDate& first, const QDate& last)
    {
        Days out;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // The day's figures and its listing, in one statement.
            QVariantList params;
            const QString figures = stockOnDateFigures(d, params);
            const ReportQuery listing = stockOnDateQuery(db(), d, false, false);
            params << listing.params;
            for (const QSqlRecord& r :
                 db().rows(QStringLiteral("SELECT FALSE AS listed, codigo, qty, NULL AS valorizacao FROM (%1) f UNION "
                                          "ALL SELECT TRUE, codigo, qty, valorizacao FROM (%2) l")
                               .arg(figures, listing.sql),
                           asText(params))) {
                const DbRow row(r);
                const std::pair key(d, row.toInt(QStringLiteral("codigo")));
                const Money qty = row.toMoney(QStringLiteral("qty"));
                if (!row.toBool(QStringLiteral("listed"))) {
                    if (!out.figures.emplace(key, qty).second)
                        out.twice = "reckoned twice: product " + std::to_string(key.second);
                } else if (!out.listed.emplace(key, std::pair(qty, row.toMoney(QStringLiteral("valorizacao"))))
                                .second) {
                    out.twice = "listed twice: product " + std::to_string(key.second);
                }
            }
        }
        return out;
    }
    // The days as text: a statement given a date is planned anew for its values each time it runs, as a listing
    // should be; given text, each is prepared once and its plan kept for the thousands of days the model reads.
    static QVariantList asText(QVariantList params)
    {
        for (QVariant& v : params)
            if (v.userType() == QMetaType::QDate)
                v = v.toDate().toString(Qt::ISODate);
        return params;
    }

    static QString article(int product) { return QStringLiteral("Artigo %1").arg(product); }
    // The document as the editor leaves it: every line as `d` has it, a sized product's quantity split over its sizes
    // and colours; a new one when `d` has no number yet.
    static int savePurchase(const SupplierDoc& d, const std::vector<Goods>& goods)
    {
        Purchase p;
        if (d.numero != 0) {
            p = *Purchases::load(db(), d.numero);
            for (const PurchaseLine& l : QList<PurchaseLine>(p.lines()))
                p.removeLine(l.key);
            for (const PurchaseSplitRow& s : QList<PurchaseSplitRow>(p.allSplit()))
                p.removeSplitRow(s.key);
        }
        p.cliente = Supplier;
        p.nome = QStringLiteral("Distribuidora");
        p.data = d.day;
        for (const DocLine& dl : d.lines) {
            PurchaseLine l;
            l.codigo = dl.product;
            l.descricao = article(dl.product);
            l.qtd = Money::fromUnits(dl.qty);
            l.preco = Q("2");
            l.pvp1 = Q("1");
            p.putLine(l);
            if (goods[size_t(dl.product)].sized)
                for (int i = 0, left = dl.qty; left > 0; ++i) {
                    const int part = i == 0 && left > 1 ? left - 1 : left;
                    p.putSplitRow({0,
                                   dl.product,
                                   Shades[i % 4].second,
                                   Shades[i % 4].first,
                                   Money::fromUnits(part),
                                   Q("2"),
                                   Q("1"),
                                   {},
                                   {}});
                    left -= part;
                }
        }
        return Purchases::save(db(), p);
    }
    static SupplierNoteHeader dated(const SupplierDoc& d, SupplierNoteHeader h)
    {
        h.data = d.day;
        h.dataguia = d.guia;
        return h;
    }
    static int saveDelivery(const SupplierDoc& d, const std::vector<Goods>&)
    {
        DeliveryNote note = d.numero != 0 ? DeliveryNotes::load(db(), d.numero) : DeliveryNote{noteHeader(), {}};
        note.header = dated(d, note.header);
        note.lines.clear();
        for (const DocLine& dl : d.lines) {
            DeliveryLine l;
            l.codigo = dl.product;
            l.edicao = 7;
            l.descricao = article(dl.product);
            l.qtd = dl.qty;
            l.iniciodev = l.fimdev = l.criacao = d.day;
            note.lines << l;
        }
        return DeliveryNotes::save(db(), note);
    }
    static int saveReturn(const SupplierDoc& d, const std::vector<Goods>&)
    {
        ReturnNote note = d.numero != 0 ? ReturnNotes::load(db(), d.numero) : ReturnNote{noteHeader(), {}};
        note.header = dated(d, note.header);
        note.lines.clear();
        for (const DocLine& dl : d.lines)
            note.lines << ReturnLine{dl.product, 7, article(dl.product), {}, dl.qty, dl.qty};
        return ReturnNotes::save(db(), note);
    }

    // A purchase, a delivery note or a return note: made, saved again with a line, its product or quantity, its dates
    // changed, or undone.
    struct SupplierKind
    {
        std::string name;
        int sign;        // what a unit of its line moves
        bool keepsStock; // its line gives a product that keeps no stock a balance (a note's does)
        std::function<int(const SupplierDoc&, const std::vector<Goods>&)> save;
        std::function<void(int numero, const QDate& work)> undo;
        std::vector<SupplierDoc> docs = {};
    };
    static std::vector<SupplierKind> supplierKinds()
    {
        return {
            {"purchase", 1, false, savePurchase,
             [](int numero, const QDate& work) { Purchases::cancel(db(), numero, work, 1); }},
            {"delivery note", 1, true, saveDelivery,
             [](int numero, const QDate&) { SupplierNotes::remove(db(), SupplierNoteKind::Delivery, numero); }},
            {"return note", -1, true, saveReturn,
             [](int numero, const QDate&) { SupplierNotes::remove(db(), SupplierNoteKind::Return, numero); }},
        };
    }

    // How far apart the clocks and dates of a play may be.
    struct Spread
    {
        std::vector<int> work;  // the working date, days from the server's
        std::vector<int> clock; // the workstation's clock, days from the server's
        int chosen;             // a document's date typed, days either side of the working date
    };
    static const Spread& usual()
    {
        static const Spread s{{-4, -2, -1, 0, 0, 0, 1, 2, 3}, {-3, -1, 0, 0, 0, 0, 2}, 2};
        return s;
    }

    // One random sequence of `steps` actions from `seed`, every product's figure of every day and the listing checked
    // against the model after each; the first that reads otherwise fails the test with the seed, the step and the
    // story so far.
    void play(unsigned seed, int steps, const Spread& spread = usual())
    {
        SetUp();
        clearTables({"produtos_tamanhos", "produtos_cores", "tamanhos", "cores"});
        db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'P'), (2, 'M')"));
        db().exec(
            QStringLiteral("INSERT INTO cores (codigo, descricao, cor) VALUES (1, 'Preto', 0), (2, 'Branco', 15)"));
        if (m_zone.isEmpty())
            m_zone = db().scalar(QStringLiteral("SHOW TimeZone")).toString();
        std::mt19937 rng(seed);
        const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
        const auto among = [&pick](const std::vector<int>& v) { return v[size_t(pick(int(v.size())))]; };
        // A document to change: as often the latest as any, so that chains of changes (a sale keyed ahead cancelled
        // before its day, a ticket converted and its cash sale cancelled) come up within a few steps.
        const auto choose = [&pick](const std::vector<size_t>& v) {
            return pick(2) == 0 ? v.back() : v[size_t(pick(int(v.size())))];
        };
        StockDayModel model;
        // The server's own day, and the days either side of it its clock is read on in the shop's zone.
        const QDate today = QDateTime::fromSecsSinceEpoch(serverSeconds(db()), Qt::UTC).date();
        const QDate start = today.addDays(-Reach);
        QDate real = start;
        std::vector<Goods> goods(1);
        const auto products = [&goods] { return int(goods.size()) - 1; };
        const auto isKept = [&goods](int p) -> bool& { return goods[size_t(p)].kept; };
        for (int p = 1; p <= 2; ++p) {
            goods.push_back({pick(3) != 0, pick(3) == 0});
            const int stock = pick(7);
            product(p, "2", isKept(p) ? QByteArray::number(stock).constData() : nullptr);
            if (goods[size_t(p)].sized)
                db().exec(QStringLiteral("UPDATE produtos SET tamcor = 1 WHERE codigo = ?"), {p});
            if (isKept(p))
                model.log({start, start.addDays(-30), p, Money::fromUnits(stock), StockDayModel::Kind::NewDocument});
        }
        // A sized product's first sizes and colours have a balance; the others none, which a sale takes nothing from.
        const auto shadesOf = [&](int p) {
            for (int i = 0; i < 2; ++i)
                db().exec(
                    QStringLiteral("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (?, ?, ?, "
                                   "?) ON CONFLICT DO NOTHING"),
                    {p, 5, Shades[i].first, Shades[i].second});
        };
        for (int p = 1; p <= products(); ++p)
            if (goods[size_t(p)].sized)
                shadesOf(p);
        std::vector<Line> lines;
        std::vector<Sale> sales;
        std::vector<SupplierKind> supplier = supplierKinds();
        // The sales of which `holds` is true, in the order they were made.
        const auto salesWhere = [&sales](const auto& holds) {
            std::vector<size_t> out;
            for (size_t i = 0; i < sales.size(); ++i)
                if (holds(sales[i]))
                    out.push_back(i);
            return out;
        };

        // Every path that writes a balance or a movement, each as often as its weight says.
        enum class Act {
            Sell,
            Cancel,
            Reactivate,
            Convert,
            PayAccount,
            Supply,
            ChangeSupply,
            Adjust,
            Balance,
            NewProduct,
            DirectEntry,
            Import
        };
        static const std::pair<Act, int> weights[] = {
            {Act::Sell, 4},       {Act::Cancel, 4},     {Act::Reactivate, 2},   {Act::Convert, 3},
            {Act::PayAccount, 1}, {Act::Supply, 3},     {Act::ChangeSupply, 4}, {Act::Adjust, 1},
            {Act::Balance, 2},    {Act::NewProduct, 1}, {Act::DirectEntry, 1},  {Act::Import, 1}};
        const auto next = [&pick] {
            int total = 0;
            for (const auto& [act, weight] : weights)
                total += weight;
            int at = pick(total);
            for (const auto& [act, weight] : weights)
                if ((at -= weight) < 0)
                    return act;
            return Act::Sell;
        };
        static const char* const Units[] = {"0", "1", "2", "3", "4", "5", "6"};
        for (int step = 0; step < steps; ++step) {
            if (pick(8) == 0 && real < today.addDays(Reach))
                real = real.addDays(1);
            // The server's clock, as the shop's zone reads it, on the model's day: mid-morning, or half an hour either
            // side of its midnight, where a workstation an hour away from the shop's zone (the Azores beside the
            // mainland) is on the other day. Moved by the zone, the clock itself being the server's.
            static const int times[] = {9 * 3600, 9 * 3600, 23 * 3600 + 1800, 1800};
            const int at = times[pick(4)];
            const int apart = pick(3) - 1;
            const qint64 east = QDateTime(real, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + at - serverSeconds(db());
            const QString shop = zoneAhead("LOJ", east);
            db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = ?"), {shop});
            setSessionZone(db(), apart == 0 ? shop : zoneAhead("WS", east + apart * 3600));
            const QDate clock = real.addDays(among(spread.clock));
            const QDate work = real.addDays(among(spread.work));
            run().WorkDate = work;
            Clock::set(QDateTime(clock, QTime(9, 0)));
            Clock::setServer(std::nullopt);
            const auto tell = [&](const std::string& what) {
                model.step(QStringLiteral("step %1, server %2 %3 (workstation's zone %4 h), clock %5, work %6: ")
                               .arg(step)
                               .arg(real.toString(QStringLiteral("dd")),
                                    QTime(0, 0).addSecs(at).toString(QStringLiteral("HH:mm")))
                               .arg(apart)
                               .arg(clock.toString(QStringLiteral("dd")), work.toString(QStringLiteral("dd")))
                               .toStdString() +
                           what);
            };
            const auto made = [&](const QDate& day, int p, Money q) {
                model.log({real, day, p, q, StockDayModel::Kind::NewDocument});
            };
            const auto changed = [&](const QDate& lineDay, int p, Money q) {
                model.log({real, lineDay, p, q, StockDayModel::Kind::Change});
            };
            const auto balance = [&](int p, Money q) { model.log({real, real, p, q, StockDayModel::Kind::Balance}); };
            const int p = 1 + pick(products());
            const int q = 1 + pick(4);
            const QByteArray qText = QByteArray::number(q);
            const std::string of = " of " + std::to_string(q) + " of product " + std::to_string(p);
            // A document's date other than the working date, as the editors let it be chosen.
            const QDate chosen = pick(3) == 0 ? work.addDays(pick(2 * spread.chosen + 1) - spread.chosen) : work;
            // What the till moves for each line of the sales it answers for, where the product keeps stock now.
            const auto restate = [&](const Sale& s, bool takeAgain) {
                if (s.kind == DocKind::CreditNote)
                    return; // a credit note's goods stay where it put them
                for (const size_t i : s.lines) {
                    Line& l = lines[i];
                    if (!isKept(l.product))
                        continue; // what it moved stays moved
                    const Money becomes = takeAgain ? l.full : Money();
                    changed(l.day, l.product, becomes - l.out);
                    l.out = becomes;
                }
            };
            // One or two lines: of one product, two, or one product twice.
            const auto someLines = [&](bool oncePerSized) {
                std::vector<DocLine> out{{p, q}};
                const int other = 1 + pick(products());
                if (pick(3) == 0 && !(oncePerSized && other == p && goods[size_t(p)].sized))
                    out.push_back({other, 1 + pick(4)});
                return out;
            };
            const auto linesTold = [](const std::vector<DocLine>& ls) {
                std::string out;
                for (const DocLine& l : ls)
                    out += (out.empty() ? " of " : " and ") + std::to_string(l.qty) + " of product " +
                           std::to_string(l.product);
                return out;
            };

            switch (next()) {
            case Act::Sell: {
                static const struct
                {
                    DocKind kind;
                    PaymentKind payment;
                    bool goodsLeftOut;
                    const char* name;
                } kinds[] = {
                    {DocKind::Ticket, PaymentKind::Cash, false, "a ticket"},
                    {DocKind::Ticket, PaymentKind::Cash, false, "a ticket"},
                    {DocKind::Ticket, PaymentKind::CustomerAccount, false, "a ticket on account"},
                    {DocKind::Ticket, PaymentKind::CustomerAccount, false, "a ticket on account"},
                    {DocKind::CashSale, PaymentKind::Cash, false, "a cash sale"},
                    {DocKind::Invoice, PaymentKind::CustomerAccount, false, "an invoice on account"},
                    {DocKind::CreditNote, PaymentKind::Cash, false, "a credit note"},
                    {DocKind::CreditNote, PaymentKind::Cash, true, "a credit note leaving its goods out"},
                };
                const auto& k = kinds[pick(int(std::size(kinds)))];
                const bool account = k.payment == PaymentKind::CustomerAccount;
                const std::vector<DocLine> keyed = someLines(false);
                QList<Item> items;
                for (const DocLine& l : keyed) {
                    // A sized product in one of its sizes and colours, with a balance of its own or none.
                    const std::pair<int, int> shade = Shades[pick(4)];
                    items << (goods[size_t(l.product)].sized
                                  ? Item{l.product, Units[l.qty], 0, shade.first, shade.second}
                                  : Item{l.product, Units[l.qty]});
                }
                const int numero = sell(k.kind, items, k.payment, account ? Customer : 0,
                                        k.goodsLeftOut ? keepOut() : SaleRecorder::RestockQuestion{});
                sales.push_back(
                    {k.kind, numero, {}, k.kind == DocKind::Ticket && account, k.kind == DocKind::Ticket && !account});
                tell(std::string(k.name) + linesTold(keyed) + ": " + sales.back().name());
                for (const DocLine& l : keyed) {
                    const Money full = Money::fromUnits(k.kind == DocKind::CreditNote ? l.qty : -l.qty);
                    const Money out = isKept(l.product) && !k.goodsLeftOut ? full : Money();
                    lines.push_back({l.product, work, full, out});
                    sales.back().lines.push_back(lines.size() - 1);
                    made(work, l.product, out);
                }
                break;
            }
            case Act::Cancel: {
                const std::vector<size_t> standing =
                    salesWhere([](const Sale& s) { return !s.cancelled && !s.takenBy; });
                if (standing.empty())
                    continue;
                Sale& s = sales[choose(standing)];
                const bool restock = pick(3) != 0;
                tell("cancel " + s.name() + (restock ? " putting its stock back" : " leaving its stock out"));
                CancelDocument(db(), s.kind, s.numero, restock, work);
                s.cancelled = true;
                for (const size_t t : s.tickets)
                    sales[t].takenBy.reset(); // owed on the account again
                if (restock)
                    restate(s, false);
                break;
            }
            case Act::Reactivate: {
                const std::vector<size_t> cancelled = salesWhere([](const Sale& s) { return s.cancelled; });
                if (cancelled.empty())
                    continue;
                const size_t i = choose(cancelled);
                Sale& s = sales[i];
                const bool unstock = pick(3) != 0;
                tell("reactivate " + s.name() + (unstock ? " taking its stock out" : " leaving its stock in"));
                // An account payment's cash sale pays its tickets again only while each is still owed.
                const bool owed = std::all_of(s.tickets.begin(), s.tickets.end(),
                                              [&](size_t t) { return !sales[t].cancelled && !sales[t].takenBy; });
                if (!owed) {
                    EXPECT_THROW(ReactivateDocument(db(), s.kind, s.numero, unstock), DocumentRefused);
                    break;
                }
                ReactivateDocument(db(), s.kind, s.numero, unstock);
                s.cancelled = false;
                for (const size_t t : s.tickets)
                    sales[t].takenBy = i;
                if (unstock)
                    restate(s, true);
                break;
            }
            case Act::Convert: {
                const std::vector<size_t> paid =
                    salesWhere([](const Sale& s) { return s.paidTicket && !s.cancelled && !s.takenBy; });
                if (paid.empty())
                    continue;
                const size_t t = choose(paid);
                // Converted from its detail: the cash sale answers for the ticket's stock from now on.
                const int vd = ConvertTicket(db(), sales[t].numero, DocumentCustomer{0}, work, Clock::now());
                sales.push_back({DocKind::CashSale, vd, sales[t].lines});
                sales[t].takenBy = sales.size() - 1;
                tell("convert " + sales[t].name() + " into " + sales.back().name());
                break;
            }
            case Act::PayAccount: {
                const std::vector<size_t> owed =
                    salesWhere([](const Sale& s) { return s.onAccount && !s.cancelled && !s.takenBy; });
                if (owed.empty())
                    continue;
                const QList<AccountPayment::Ticket> pending = AccountPayment::Pending(db(), Customer);
                ASSERT_EQ(size_t(pending.size()), owed.size()) << "seed " << seed << ", step " << step;
                const int vd = AccountPayment::Pay(db(), Customer, QStringLiteral("Ana"), pending, PaymentKind::Cash,
                                                   AccountPayment::Option::CashSale, work)
                                   .cashSale;
                sales.push_back({DocKind::CashSale, vd, {}});
                sales.back().tickets = owed;
                for (const size_t t : owed)
                    sales[t].takenBy = sales.size() - 1;
                tell("the account payment's " + sales.back().name() + " pays " + std::to_string(owed.size()) +
                     " ticket(s)");
                break;
            }
            case Act::Supply: {
                SupplierKind& k = supplier[size_t(pick(int(supplier.size())))];
                // A note's date at the supplier: mostly days before it is entered, at times the same day or later.
                SupplierDoc d{0, chosen, chosen.addDays(pick(5) - 3), someLines(k.sign > 0 && !k.keepsStock)};
                for (DocLine& l : d.lines) {
                    if (k.keepsStock)
                        isKept(l.product) = true;
                    l.moved = isKept(l.product) ? Money::fromUnits(k.sign * l.qty) : Money();
                }
                run().WorkDate = chosen; // the document's date, as typed
                d.numero = k.save(d, goods);
                run().WorkDate = work;
                k.docs.push_back(d);
                tell("a " + k.name + linesTold(d.lines) + " dated " +
                     chosen.toString(QStringLiteral("dd")).toStdString() +
                     (k.keepsStock ? ", the supplier's " + d.guia.toString(QStringLiteral("dd")).toStdString() : "") +
                     ": number " + std::to_string(d.numero));
                for (const DocLine& l : d.lines)
                    made(chosen, l.product, l.moved);
                break;
            }
            case Act::ChangeSupply: {
                SupplierKind& k = supplier[size_t(pick(int(supplier.size())))];
                if (k.docs.empty())
                    continue;
                const size_t i = pick(2) == 0 ? k.docs.size() - 1 : size_t(pick(int(k.docs.size())));
                SupplierDoc& d = k.docs[i];
                // What its lines moved is given back where the product keeps stock now; else it stays moved.
                const auto giveBack = [&] {
                    for (const DocLine& l : d.lines)
                        if (isKept(l.product))
                            changed(d.day, l.product, -l.moved);
                };
                if (pick(3) == 0) {
                    tell(k.name + " " + std::to_string(d.numero) + " undone");
                    k.undo(d.numero, work);
                    giveBack();
                    k.docs.erase(k.docs.begin() + std::ptrdiff_t(i));
                    break;
                }
                // Saved again with a line's quantity or product, a line more or fewer, or its dates changed.
                SupplierDoc again = d;
                DocLine& one = again.lines[size_t(pick(int(again.lines.size())))];
                const bool split = k.sign > 0 && !k.keepsStock; // a sized product on one line only
                const auto onAnotherLine = [&](int product) {
                    return std::count_if(again.lines.begin(), again.lines.end(),
                                         [&](const DocLine& l) { return l.product == product && &l != &one; }) > 0;
                };
                switch (pick(6)) {
                case 0:
                    one.qty = q;
                    break;
                case 1:
                    if (!(split && goods[size_t(p)].sized && onAnotherLine(p)))
                        one.product = p;
                    break;
                case 2:
                    if (again.lines.size() > 1)
                        again.lines.erase(again.lines.begin() + (&one - again.lines.data()));
                    else
                        one.qty = q;
                    break;
                case 3: {
                    const bool taken = std::any_of(again.lines.begin(), again.lines.end(),
                                                   [&](const DocLine& l) { return l.product == p; });
                    if (!(split && goods[size_t(p)].sized && taken))
                        again.lines.push_back({p, q});
                    break;
                }
                case 4:
                    again.day = chosen;
                    break;
                default:
                    again.guia = again.guia.addDays(pick(2) == 0 ? -2 : 2);
                    break;
                }
                tell(k.name + " " + std::to_string(d.numero) + " saved again" + linesTold(again.lines) + " dated " +
                     again.day.toString(QStringLiteral("dd")).toStdString() +
                     (k.keepsStock ? ", the supplier's " + again.guia.toString(QStringLiteral("dd")).toStdString()
                                   : ""));
                k.save(again, goods);
                giveBack();
                for (DocLine& l : again.lines) {
                    if (k.keepsStock)
                        isKept(l.product) = true;
                    l.moved = isKept(l.product) ? Money::fromUnits(k.sign * l.qty) : Money();
                    changed(again.day, l.product, l.moved);
                }
                d = again;
                break;
            }
            case Act::Adjust: {
                if (!isKept(p) && pick(2) == 0) {
                    // Stock keeping started from the adjustment window: a balance of none.
                    tell("stock keeping of product " + std::to_string(p) + " started by an adjustment");
                    StockAdjustment::enableStock(db(), p, article(p));
                    isKept(p) = true;
                    break;
                }
                const Money a = Money::fromUnits(pick(2) == 0 ? q : -q);
                tell("a stock adjustment of " + a.toPlain(0).toStdString() + " of product " + std::to_string(p) +
                     " dated " + chosen.toString(QStringLiteral("dd")).toStdString());
                const std::optional<StockAdjustment::Result> r = StockAdjustment::apply(db(), chosen, p, article(p), a);
                ASSERT_EQ(r.has_value(), isKept(p)) << "seed " << seed << ", step " << step;
                if (r)
                    made(chosen, p, a);
                break;
            }
            case Act::Balance: {
                const int typed = pick(7);
                if (isKept(p) && pick(2) == 0) {
                    tell("a balance of " + std::to_string(typed) + " typed for product " + std::to_string(p));
                    balance(p, Money::fromUnits(typed) - model.onHand(p));
                    typeBalance(p, Units[typed]);
                } else if (isKept(p)) {
                    tell("stock keeping of product " + std::to_string(p) + " switched off");
                    balance(p, -model.onHand(p));
                    manageStock(p, nullptr);
                    isKept(p) = false;
                } else {
                    tell("stock keeping of product " + std::to_string(p) + " switched on with " +
                         std::to_string(typed));
                    balance(p, Money::fromUnits(typed));
                    manageStock(p, Units[typed]);
                    isKept(p) = true;
                }
                break;
            }
            case Act::NewProduct: {
                if (products() >= MostProducts)
                    continue;
                // Made in the product editor, with a balance typed or none, in sizes and colours or not.
                const int code = products() + 1;
                ProductData data;
                data.rec.codigo = code;
                data.rec.descricao = article(code);
                data.rec.iva = 23;
                data.rec.precocompra = Q("2");
                data.rec.precovenda = Q("1");
                const bool sized = pick(2) == 0;
                if (sized) {
                    data.sizes = {ProductSize{1, QStringLiteral("P")}, ProductSize{2, QStringLiteral("M")}};
                    data.colours = {1, 2};
                }
                const int typed = pick(7);
                if (pick(3) != 0)
                    data.stock = ProductStock{Money(), Money(), Money::fromUnits(typed)};
                tell("product " + std::to_string(code) + (sized ? " in sizes and colours" : "") + " made" +
                     (data.stock ? " with a balance of " + std::to_string(typed) : " keeping no stock"));
                ASSERT_EQ(ProductStore::save(db(), data, ProductSaveRequest{}), ProductSaveResult::Saved)
                    << "seed " << seed << ", step " << step;
                goods.push_back({data.stock.has_value(), sized});
                if (sized)
                    shadesOf(code);
                if (data.stock)
                    balance(code, Money::fromUnits(typed));
                break;
            }
            case Act::DirectEntry: {
                tell("direct entry" + of);
                enterDirectly(p, qText.constData());
                isKept(p) = true;
                made(work, p, Money::fromUnits(q));
                break;
            }
            case Act::Import: {
                // The start-up import: the invoicing program holds every product, with a balance or none.
                std::vector<std::pair<int, std::optional<Money>>> held;
                std::string what = "the start-up import:";
                for (int product = 1; product <= products(); ++product) {
                    std::optional<Money> b;
                    if (pick(4) != 0)
                        b = Money::fromUnits(pick(7));
                    held.emplace_back(product, b);
                    what += " " + std::to_string(product) + (b ? "=" + b->toPlain(0).toStdString() : ":none");
                }
                tell(what);
                importFromInvoicing(held);
                for (const auto& [product, b] : held) {
                    balance(product, b.value_or(Money()) - model.onHand(product));
                    isKept(product) = b.has_value();
                }
                break;
            }
            }
            if (HasFatalFailure())
                return;

            // Every day from before the first to the day after the last the log names, and the stock on hand.
            const QDate first = start.addDays(-1);
            const QDate last = std::max({model.lastDay(), real, work}).addDays(1);
            const Days read = readDays(first, last);
            const auto fail = [&](const std::string& what) {
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << what << "\nstory:\n" << model.story();
            };
            if (!read.twice.empty())
                return fail(read.twice);
            for (QDate d = first; d <= last; d = d.addDays(1))
                for (int product = 1; product <= products(); ++product) {
                    const std::string at =
                        "product " + std::to_string(product) + " on " + d.toString(Qt::ISODate).toStdString();
                    const Money held = model.startOf(product, d);
                    const auto figure = read.figures.find({d, product});
                    const Money reckoned = figure == read.figures.end() ? Money() : figure->second;
                    if (reckoned != held)
                        return fail(at + " reckons " +
                                    (figure == read.figures.end() ? "nothing" : reckoned.toPlain(0).toStdString()) +
                                    ", the model " + held.toPlain(0).toStdString());
                    const auto listed = read.listed.find({d, product});
                    if ((listed != read.listed.end()) != (held > Money()))
                        return fail(at + (held > Money() ? " is not listed" : " is listed") + ", the model " +
                                    held.toPlain(0).toStdString());
                    if (listed != read.listed.end() &&
                        listed->second != std::pair(held, Money::mul(held, Money::fromUnits(2))))
                        return fail(at + " is listed as " + listed->second.first.toPlain(0).toStdString() + " worth " +
                                    listed->second.second.toPlain(2).toStdString() + ", the model " +
                                    held.toPlain(0).toStdString());
                }
            for (int product = 1; product <= products(); ++product) {
                const QVariant stored =
                    db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {product});
                const std::string of = "product " + std::to_string(product);
                if (stored.isValid() != isKept(product))
                    return fail(of + (isKept(product) ? " keeps no stock" : " keeps stock") + ", the model " +
                                (isKept(product) ? "keeps it" : "none"));
                if (Money::fromSql(stored) != model.onHand(product))
                    return fail("the stock on hand of " + of + " is " +
                                Money::fromSql(stored).toPlain(0).toStdString() + ", the model " +
                                model.onHand(product).toPlain(0).toStdString());
            }
        }
    }
};

// Random sequences over every path that writes a balance or a stock movement: the till's sales of one line or two,
// in sizes and colours or not, credit notes that take their goods back or leave them out, tickets on account and
// their account payment's cash sale, tickets converted from their detail, every cancel and reactivation of them;
// purchases (a sized product's split over its sizes and colours), delivery and return notes dated apart from the
// supplier's own date, of one line or several, saved again or undone; stock adjustments, stock keeping started from
// the adjustment window, goods received by direct entry, products made in the editor with a balance or none, balances
// typed in the product editor, stock keeping switched off and on, the start-up import. The server's clock is the
// server's own, read in the shop's zone on days either side of today and half an hour either side of its midnight,
// by workstations in the shop's zone or an hour from it, under a working date and a workstation's clock before, on or
// after the server's day: after every step, every day reckons and lists what the event log says.
TEST_F(StockDayRule, EveryDayReadsWhatTheEventLogSays)
{
    TAVIX_REQUIRE_DB();
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        play(seed, 80);
        if (HasFailure())
            return;
    }
}

} // namespace
