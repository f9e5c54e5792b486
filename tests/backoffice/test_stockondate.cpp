#include "app/clock.h"
#include "app/globals.h"
#include "backoffice/accountpayment.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/product.h"
#include "masterdata/purchase.h"
#include "masterdata/stockadjustment.h"
#include "masterdata/suppliernotes.h"
#include "tests/backoffice/stockdayauditor.h"
#include "tests/backoffice/stockdayworkload.h"
#include "tests/backoffice/stockshop.h"
#include "tests/support/testdb.h"
#include "till/documentcustomer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// "Inventário na Data" against the stock a shop held at the start of a day, the shop's documents written as the
// program writes them.
class StockOnDate : public StockShop
{
protected:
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

// The stock-day rule held by its auditor against an event log, the workload playing every path that writes a balance or
// a movement.
class StockDayRule : public StockOnDate
{
protected:
    // One random sequence of `steps` actions from `seed`, every product's figure of every day and the listing checked
    // against the log after each; the first that reads otherwise fails the test with the seed, the step and the story
    // so far.
    void play(unsigned seed, int steps, const StockDayWorkload::Spread& spread = StockDayWorkload::usual())
    {
        SetUp();
        openSizes();
        StockDayAuditor log;
        StockDayWorkload workload(seed, spread, log);
        for (int step = 0; step < steps; ++step) {
            if (!workload.step(step))
                continue;
            if (HasFatalFailure())
                return;
            // Every day from before the first to the day after the last the log names, and the stock on hand.
            const QDate first = workload.firstDay();
            const QDate last = workload.lastDay();
            const std::string wrong = log.wrong(readDays(first, last), first, last, workload.products(),
                                                [&workload](int p) { return workload.kept(p); });
            if (!wrong.empty()) {
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << wrong << "\nstory:\n" << log.story();
                return;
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