#include "tests/till/tillmodel.h"

#include "app/backup.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>

using namespace tillmodel;

namespace {

const Told Recorded = Told::Recorded;
const Told Nothing = Told::Nothing;
const Told Unknown = Told::Unknown;

Op key(int till, int product, int times = 1)
{
    Op op;
    op.till = till;
    op.product = product;
    op.amount = Money::fromUnits(times); // how many times it is keyed
    return op;
}
Op pay(int till, Way way, std::vector<int> notes = {}, int customer = 0)
{
    Op op;
    op.kind = Op::Pay;
    op.till = till;
    op.way = way;
    op.notes = std::move(notes);
    op.customer = customer;
    return op;
}
Op note(int till, Op::Kind kind, const char* value, int customer)
{
    Op op;
    op.kind = kind;
    op.till = till;
    op.amount = recfx::m(value);
    op.customer = customer;
    return op;
}
Op settle(int till, int customer, std::vector<int> notes = {})
{
    Op op;
    op.kind = Op::Settle;
    op.till = till;
    op.customer = customer;
    op.notes = std::move(notes);
    return op;
}
Op empty(int till)
{
    Op op;
    op.kind = Op::Empty;
    op.till = till;
    return op;
}
Op with(Op op, Fault fault, const char* table, std::vector<Told> expect, int at = 1)
{
    op.fault = {fault, at, QString::fromLatin1(table)};
    op.expect = std::move(expect);
    return op;
}
Op expecting(Op op, std::vector<Told> expect)
{
    op.expect = std::move(expect);
    return op;
}

class TillMoneyRows : public TillMoney
{
protected:
    // Plays the rows on a shop as it starts: 50,00 of wine is four bottles of product 11.
    void rows(const std::vector<Op>& ops, const std::function<void()>& before = {})
    {
        if (before)
            before();
        m_story.clear();
        m_step = 0;
        for (const Op& op : ops) {
            const int times = op.kind == Op::Key ? int(op.amount.raw() / Money::Scale) : 1;
            for (int i = 0; i < times; ++i)
                if (!step(op))
                    return;
        }
    }
    void fresh()
    {
        TearDown();
        SetUp();
    }
};

// Maria hands over note 1 of 50,00 for her 50,00, alone or as the notes part of a split payment; a full disk
// refuses the sale. Emptied or not, the note stays hers: José's settlement of FA 1 in cash at the same till takes no
// note, and is recorded even when her note was used meanwhile at the other till.
TEST_F(TillMoneyRows, ANoteListedForARefusedSaleIsTakenByNoOtherDocument)
{
    TAVIX_REQUIRE_DB();
    const Op refusedAlone = with(pay(0, Way::Notes, {1}, 20), Fault::DiskFull, "documentos", {Nothing});
    const Op refusedSplit = with(pay(0, Way::Split, {3}), Fault::DiskFull, "documentos", {Nothing});
    const struct
    {
        const char* name;
        std::vector<Op> ops;
    } cases[] = {
        {"the note alone, the sale emptied", {key(0, 11, 4), refusedAlone, empty(0), settle(0, 30)}},
        {"the notes part of a split payment, the sale emptied", {key(0, 11, 4), refusedSplit, empty(0), settle(0, 30)}},
        {"the sale still on the screen", {key(0, 11, 4), refusedAlone, settle(0, 30)}},
        {"the note used meanwhile at the other till",
         {key(0, 11, 4), refusedAlone, empty(0), key(1, 11, 4), pay(1, Way::Notes, {1}, 20), settle(0, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        rows(c.ops);
    }
}

// José's settlement at till 1 lists note 3 of 20,00; while its dialog is open, till 2 takes the note for a sale, so
// the settlement is refused, and the server refuses its clean-up of the note listed too. José's next settlement there,
// in cash, is recorded: what the one given up left listed is none of it.
TEST_F(TillMoneyRows, ASettlementGivenUpLeavesNoNoteListedToTheNext)
{
    TAVIX_REQUIRE_DB();
    Op meanwhile = settle(0, 30, {3});
    meanwhile.race = {key(1, 11), pay(1, Way::Notes, {3}, 20)};
    rows({with(meanwhile, Fault::DiskFull, "ncpag", {Nothing}, 2), expecting(settle(0, 30), {Recorded})});
}

// "Nota de crédito" of 10,00 for Maria on an empty sale: the server commits its line as the link is lost, and the
// till never hears of it. Done again, the note records its own line only, one note of 10,00: the line the screen never
// showed belongs to no sale, and goes with the note's commit.
TEST_F(TillMoneyRows, ACreditNoteRecordsTheValueKeyedNotTheLinesReadBack)
{
    TAVIX_REQUIRE_DB();
    rows({with(note(0, Op::Bare, "10", 20), Fault::LostAfter, "consumo", {Nothing}),
          expecting(note(0, Op::Bare, "10", 20), {Recorded})});
    EXPECT_EQ(m_relay->cuts(), 1);
}

// Maria's note of 15,00 with no sale behind it is refused by a full disk, its line left on the screen; José's bottle
// returned is keyed below it. A credit note for José is refused: the value is Maria's. Issued for Maria, it holds her
// value and the goods beside it.
TEST_F(TillMoneyRows, ACreditNoteValueStaysItsCustomers)
{
    TAVIX_REQUIRE_DB();
    rows({with(note(0, Op::Bare, "15", 20), Fault::DiskFull, "documentos", {Nothing}), key(0, 11),
          expecting(note(0, Op::Return, "0", 30), {Nothing}), note(0, Op::Return, "0", 20)});
}

// The link lost inside the COMMIT after the server wrote it: a cash ticket of 50,00, and the note of the excess of a
// ticket paid with a note of 60,00, are told as not known, never as not recorded.
TEST_F(TillMoneyRows, ACommitWhoseAnswerWasLostIsToldAsNotKnown)
{
    TAVIX_REQUIRE_DB();
    rows({key(0, 11, 4), with(pay(0, Way::Cash), Fault::LostAfter, "documentos", {Unknown}), key(0, 11, 4),
          with(pay(0, Way::Notes, {2}, 20), Fault::LostAfter, "ncemitida", {Recorded, Unknown})});
    EXPECT_EQ(m_relay->cuts(), 2);
}

// Maria's ticket of 50,00 paid with her note of 60,00 is recorded; the answer to the line of the note of her excess
// is lost (the sale took its own four lines before it): the operator hears that the note was not issued, and the
// note she is owed is on the screen at once, though the till never heard of the line it keyed.
TEST_F(TillMoneyRows, ANoteWhoseLineWasNeverHeardOfIsOnTheScreenAtOnce)
{
    TAVIX_REQUIRE_DB();
    rows({key(0, 11, 4), with(pay(0, Way::Notes, {2}, 20), Fault::LostAfter, "consumo", {Recorded, Nothing}, 5)});
    EXPECT_EQ(m_relay->cuts(), 1);
}

// The keep-alive ticks while a dialog is open (a settlement's, a cash movement's), and the server's disk is full: the
// tick's own sign of life is none of the operation, which says that nothing was recorded. So does an opening of a
// cash session refused after its number was handed out.
TEST_F(TillMoneyRows, TheKeepAliveAndANumberHandedOutRecordNothingOfAnOperation)
{
    TAVIX_REQUIRE_DB();
    Op settlement = with(settle(0, 30), Fault::DiskFull, "documentos", {Nothing});
    settlement.tick = true;
    Op movement;
    movement.kind = Op::Move;
    movement.amount = recfx::m("20");
    movement.tick = true;
    movement = with(movement, Fault::DiskFull, "entradascaixa", {Nothing});
    Op opening;
    opening.kind = Op::Open;
    opening.till = 1;
    opening.amount = recfx::m("100");
    rows({settlement, settle(0, 30), movement, with(opening, Fault::DiskFull, "caixa", {Nothing}),
          expecting(opening, {Recorded})},
         [] { db().exec(QStringLiteral("DELETE FROM caixa WHERE idcx = 101")); });
}

// The tick itself meets the full disk, inside the dialog of a cash movement of 20,00 that is then recorded: its box
// says that the sign of life failed, never that nothing was recorded.
TEST_F(TillMoneyRows, AKeepAliveThatFailsInsideADialogSaysNothingOfTheOperation)
{
    TAVIX_REQUIRE_DB();
    Op movement;
    movement.kind = Op::Move;
    movement.amount = recfx::m("20");
    movement.tick = true;
    movement.fault = {Fault::DiskFull, 1, QString(), true};
    rows({expecting(movement, {Recorded})});
}

// The back office's backup reads the shop on till 1's link, one table at a time, the keep-alive ticking between them.
// As it is about to read the sale lines, till 2 sells a bottle, and the server ends the backup's link (a restart) just
// before a tick. The backup is the shop of one moment, or no file is written and the link's loss is told: never the new
// sale's lines without its document.
TEST_F(TillMoneyRows, ABackupWhoseLinkIsEndedInsideItsReadIsOneMomentOrNothing)
{
    TAVIX_REQUIRE_DB();
    bool cut = false;
    Backup::Observer obs;
    obs.progress = [&](const QString& table, int, int) {
        if (!cut && table.compare(QStringLiteral("vendas"), Qt::CaseInsensitive) == 0) {
            cut = true;
            EXPECT_TRUE(step(key(1, 11)) && step(expecting(pay(1, Way::Cash), {Recorded})));
            endLink(0);
        }
        use(m_tills[0]);
        m_tills[0].tdm->ttpingTimer();
    };
    const QTemporaryDir shop;
    std::optional<Backup::BackupResult> written;
    QString told;
    try {
        written = Backup::runBackup(m_tills[0].db, shop.path(), obs);
        told = written->failed.join(u'\n');
    } catch (const DbError& e) {
        told = e.message();
    }
    ASSERT_TRUE(cut);
    if (written && written->ok()) {
        {
            const Db file = Backup::openFile(written->snapshot, QStringLiteral("copia"));
            EXPECT_EQ(file.scalar(QStringLiteral("SELECT COUNT(*) FROM \"_vendas\" v WHERE NOT EXISTS (SELECT 1 "
                                                 "FROM \"_documentos\" d WHERE d.doc = v.doc AND d.numero = v.numero)"))
                          .toInt(),
                      0);
        }
        Db::remove(QStringLiteral("copia"));
    } else {
        // Told as it is: the link went, and nothing was written.
        EXPECT_TRUE(told.contains(QStringLiteral("Perdeu-se a ligação"))) << str(told);
        EXPECT_TRUE(QDir(shop.filePath(QStringLiteral("db"))).entryList({QStringLiteral("BAK_*")}).isEmpty());
        EXPECT_FALSE(QFile::exists(shop.filePath(Backup::FullFile)));
    }
}

class TillMoneyFaults : public TillMoney
{
protected:
    // Plays each operation of the till's money with faults at every statement, or (`atCommits`) what a sale owes its
    // customer through the lives of the sale and of the tills, and two tills racing, with each fault at each COMMIT.
    void sweepCases(bool atCommits);
};

void TillMoneyFaults::sweepCases(bool atCommits)
{
    const auto every = qEnvironmentVariableIsSet("TAVIX_TILL_MODEL_SWEEP") ? Sweep::Every : Sweep::Statements;
    int fresh = 0; // the note handed over, issued before each turn
    const auto issue = [&](const char* value) { return [this, &fresh, value] { fresh = seedNote(recfx::m(value)); }; };
    // One invoice of customer 30 owing at each turn, whatever the turns before left: a settlement's statements stay as
    // many from turn to turn.
    const auto oneOwing = [this](const char* value) {
        if (std::none_of(m_invoices.begin(), m_invoices.end(),
                         [](const auto& i) { return i.second.customer == 30 && !i.second.settled; }))
            seedInvoice(30, recfx::m(value));
    };
    Op voucher = pay(0, Way::Cash, {}, 30);
    voucher.voucher = true;
    Op returned = note(0, Op::Return, "0", 40);
    returned.restock = {false, true};
    Op park;
    park.kind = Op::Park;
    Op out;
    out.kind = Op::Move;
    out.in = false;
    out.amount = recfx::m("10");
    Op close;
    close.kind = Op::Close;
    const auto recallNewest = [this] {
        Op recall;
        recall.kind = Op::Recall;
        recall.parked = m_parked.rbegin()->first;
        return recall;
    };
    // The next ticket's number, read as each turn begins: the back office's steps name it.
    int ticket = 0;
    const auto owing = [&](const char* value) {
        return [this, &fresh, &ticket, value] {
            fresh = seedNote(recfx::m(value));
            ticket = db().scalar(QStringLiteral("SELECT tk + 1 FROM numdoc")).toInt();
        };
    };
    // Maria's ticket of 12,50 paid with the note handed over, of more: the sale is recorded, the server refuses the
    // note of the excess, which stays on the screen.
    const auto owedOnTheScreen = [&] {
        return std::vector<Op>{
            key(0, 11), with(pay(0, Way::Notes, {fresh}, 20), Fault::DiskFull, "ncemitida", {Recorded, Nothing})};
    };
    const auto owedThen = [&](std::vector<Op> more) {
        std::vector<Op> ops = owedOnTheScreen();
        ops.insert(ops.end(), more.begin(), more.end());
        return ops;
    };
    const auto office = [&](Op::Kind kind) {
        Op o;
        o.kind = kind;
        o.target = {QStringLiteral("TK"), ticket};
        o.customer = 30;
        return o;
    };
    const auto revived = [] {
        Op kill;
        kill.kind = Op::Kill;
        kill.soon = true;
        kill.alive = true;
        return kill;
    };
    Op closing;
    closing.kind = Op::Closing;
    closing.tick = true;
    // What each turn prepares in the books, the steps before the one played, and that step.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<std::vector<Op>()> setUp;
        std::function<Op()> op;
        bool everyStatement = false; // of those played at each COMMIT, one played at every statement too
    };
    const auto steps = [](std::vector<Op> ops) { return [ops] { return ops; }; };
    const Case cases[] = {
        {"a product keyed", {}, {}, [] { return key(0, 12); }},
        {"a payment with a credit note and its excess", issue("15"), steps({key(0, 11)}),
         [&] { return pay(0, Way::Notes, {fresh}, 20); }},
        {"a cash payment and its discount voucher", {}, steps({key(0, 11)}), [&] { return voucher; }},
        {"a split payment with a note, a part invoiced", issue("7.5"), steps({key(0, 11)}),
         [&] {
             Op p = pay(0, Way::SplitInvoice, {fresh}, 40);
             p.amount = recfx::m("1");
             return p;
         }},
        {"a credit note's value keyed", {}, {}, [] { return note(0, Op::Bare, "10", 20); }},
        {"goods returned, one of them not put back", {}, steps({key(0, 11), key(0, 12)}), [&] { return returned; }},
        {"a sale parked", {}, steps({key(0, 13)}), [&] { return park; }},
        // Note 4 of 15,00 handed over for a sale the server refuses: parked, the sale lets it go.
        {"a sale parked with the notes listed for it",
         {},
         steps({key(0, 11), with(pay(0, Way::Notes, {4}, 20), Fault::DiskFull, "documentos", {Nothing})}),
         [&] { return park; }},
        {"a parked sale taken back", {}, steps({key(0, 13), park}), recallNewest},
        {"invoices settled with a note",
         [&] {
             oneOwing("12.3456");
             fresh = seedNote(recfx::m("5"));
         },
         {},
         [&] { return settle(0, 30, {fresh}); }},
        {"cash taken out", {}, {}, [&] { return out; }},
        {"the sale emptied", {}, steps({key(0, 11)}), [] { return empty(0); }},
        {"the sale emptied around the discount voucher refused after it",
         {},
         steps({key(0, 11), with(voucher, Fault::DiskFull, "ncemitida", {Recorded, Nothing})}),
         [] { return empty(0); }},
        {"the till closed with a sale on it", {}, steps({key(0, 11)}), [&] { return close; }},
    };
    // Two tills racing inside one step: what one lists or picks, the other takes while its dialog is open; and steps
    // the operator should not take.
    Op settledMeanwhile = settle(0, 30);
    settledMeanwhile.race = {settle(1, 30)};
    const Case odd[] = {
        {"a note used at the other till while the payment's dialog is open", issue("15"), steps({key(0, 11)}),
         [&] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.race = {key(1, 11), pay(1, Way::Notes, {fresh}, 30)};
             return p;
         }},
        {"a note listed for a settlement used at the other till while its dialog is open",
         [&] {
             oneOwing("7.5");
             fresh = seedNote(recfx::m("5"));
         },
         {},
         [&] {
             Op s = settle(0, 30, {fresh});
             s.race = {key(1, 13), pay(1, Way::Notes, {fresh}, 20)};
             return s;
         }},
        {"invoices settled at the other till while the settlement's dialog is open",
         [&] { oneOwing("7.5"); },
         {},
         [&] { return settledMeanwhile; }},
        {"a parked sale taken back at the other till while the recall's dialog is open",
         {},
         steps({key(0, 13), park}),
         [&] {
             Op recall = recallNewest();
             Op other = recall;
             other.till = 1;
             recall.race = {other};
             return recall;
         }},
        {"a split payment with a note, its voucher on the difference", issue("7.5"), steps({key(0, 11)}),
         [&] {
             Op p = pay(0, Way::Split, {fresh}, 30);
             p.voucher = true;
             p.onDifference = true;
             return p;
         }},
        // A parked sale comes back only into an empty sale, and a line the screen never showed joins it nowhere.
        {"a parked sale recalled over a sale being keyed", {}, steps({key(0, 13), park, key(0, 12)}), recallNewest},
        {"a parked sale recalled over a line the screen never showed",
         {},
         steps({key(0, 13), park, with(key(0, 11), Fault::LostAfter, "consumo", {})}),
         recallNewest},
        // What a sale owes its customer, through every life of the sale and of the tills.
        {"the note of an excess keyed as nothing", issue("15"), steps({key(0, 11)}),
         [&] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.zeroValue = true;
             return p;
         }},
        {"the note of an excess keyed at another value", issue("15"), steps({key(0, 11)}),
         [&] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.otherValue = true;
             return p;
         }},
        {"a note owed, parked and taken back at the other till", owing("15"), [&] { return owedThen({park}); },
         [&] {
             Op recall = recallNewest();
             recall.till = 1;
             return recall;
         }},
        // The other till holds it now: the till that owes it takes it no more.
        {"the till emptied while the other till holds the note it owes", owing("15"),
         [&] {
             std::vector<Op> ops = owedOnTheScreen();
             ops.push_back(park);
             Op recall;
             recall.kind = Op::Recall;
             recall.till = 1; // the newest parked sale, once parked
             ops.push_back(recall);
             ops.push_back(key(0, 12));
             return ops;
         },
         [] { return empty(0); }},
        // The notes a ticket issued follow it into the cash sale it becomes, and are cancelled with that sale.
        {"a cash sale made from a ticket whose note was issued, cancelled", owing("15"),
         [&] {
             return std::vector<Op>{key(0, 11), pay(0, Way::Notes, {fresh}, 20), office(Op::Convert)};
         },
         [&] {
             Op cancel = office(Op::Cancel);
             cancel.target = {QStringLiteral("VD"), m_converted.at(ticket)};
             return cancel;
         }},
        {"a sale emptied around a note owed by a sale the back office cancelled", owing("15"),
         [&] { return owedThen({office(Op::Cancel)}); }, [] { return empty(0); }},
        {"the other till emptied while a note owed by a sale reactivated waits for its own till", owing("15"),
         [&] {
             return owedThen({office(Op::Cancel), empty(0), key(0, 12), office(Op::Reactivate), key(1, 12)});
         },
         [] { return empty(1); }},
        {"a note owed by a ticket made into a cash sale, issued", owing("15"),
         [&] { return owedThen({office(Op::Convert)}); }, [] { return note(0, Op::Return, "0", 20); }},
        {"a note owed issued while the back office cancels its sale", owing("15"), owedOnTheScreen,
         [&] {
             Op issue = note(0, Op::Return, "0", 20);
             issue.race = {office(Op::Cancel)};
             return issue;
         }},
        // The till killed and started again at once while its old run was alive after all: both screens show the
        // note, which is issued once.
        {"a note owed on two screens of its station, issued by the old run", owing("15"),
         [&] { return owedThen({revived()}); }, [] { return note(2, Op::Return, "0", 20); }},
        {"a note owed on two screens of its station, issued by the new run first", owing("15"),
         [&] {
             return owedThen({revived(), note(0, Op::Return, "0", 20)});
         },
         [] { return note(2, Op::Return, "0", 20); }},
        // The keep-alive ticks at each step of the closing's wait window, inside its transaction.
        {"the cash session closed", {}, steps({key(0, 11), pay(0, Way::Cash)}), [&] { return closing; }},
        {"the cash session closed as the server ends its link inside the closing",
         {},
         steps({key(0, 11), pay(0, Way::Cash)}),
         [&] {
             Op o = closing;
             o.cutAt = 3;
             return o;
         }},
        {"a till killed with a note owed on its screen, started again at once", owing("15"), owedOnTheScreen,
         [] {
             Op kill;
             kill.kind = Op::Kill;
             kill.soon = true;
             return kill;
         },
         true},
    };
    int offset = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!atCommits && !sweep(c.prepare, c.setUp, c.op, offset, every))
            return;
        ++offset;
    }
    for (const auto& c : odd) {
        SCOPED_TRACE(c.name);
        if (atCommits && !sweep(c.prepare, c.setUp, c.op, offset,
                                every == Sweep::Every || c.everyStatement ? every : Sweep::Commits))
            return;
        ++offset;
    }
}

// Each operation of the till's money meets faults (a full disk, a lock held too long, the link lost before a statement
// or its answer lost after it) at every statement it sends in turn, reads, BEGIN and COMMIT included, from the first to
// its last, the kinds of fault taking turns, and each kind at each of its COMMITs; after each, the books hold what the
// model holds and every word told is true. TAVIX_TILL_MODEL_SWEEP plays each kind at every statement.
TEST_F(TillMoneyFaults, MeetEveryStatementOfEachOperation)
{
    TAVIX_REQUIRE_DB();
    sweepCases(false);
}

// What a sale owes its customer, parked, taken back elsewhere, kept through a slip, a kill and the station's next run,
// shown on two screens, or its sale cancelled, reactivated or converted in the back office; the other till racing
// inside a step's dialog; the cash closing: each fault at each COMMIT (TAVIX_TILL_MODEL_SWEEP: at every statement).
TEST_F(TillMoneyFaults, MeetEachCommitOfWhatASaleOwesTheOtherTillAndTheBackOffice)
{
    TAVIX_REQUIRE_DB();
    sweepCases(true);
}

// Random sequences on two tills of sales paid every way with their vouchers and excess notes, credit notes, goods
// returned (some not put back), parked and recalled sales, settlements, cash movements, emptied sales, tills closed or
// killed with a sale on them, and the other till racing inside a step's dialog; some steps meet a fault at the next
// statement in turn for their kind, or at a row of the books: after every step the database holds what the model
// holds, and every word told of an outcome is true of it. TAVIX_TILL_MODEL_SEEDS plays more seeds.
TEST_F(TillMoney, EveryClaimStaysWithItsSaleAndEveryOutcomeIsToldTruly)
{
    TAVIX_REQUIRE_DB();
    const int seeds = qEnvironmentVariableIsSet("TAVIX_TILL_MODEL_SEEDS")
                          ? qEnvironmentVariableIntValue("TAVIX_TILL_MODEL_SEEDS")
                          : 6;
    // TAVIX_TILL_MODEL_SEED plays the seeds from that one on, to see a failure again.
    const int first = qMax(1, qEnvironmentVariableIntValue("TAVIX_TILL_MODEL_SEED"));
    for (int seed = first; seed <= seeds; ++seed) {
        if (seed > first) {
            TearDown();
            SetUp();
        }
        play(unsigned(seed), 40);
        if (HasFailure())
            return;
    }
}

} // namespace
