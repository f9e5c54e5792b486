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
};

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
