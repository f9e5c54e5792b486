#include "backoffice/salesdocuments.h"
#include "tests/till/test_paymentsfixture.h"
#include "tests/till/tillfixture.h"
#include "till/payment.h"
#include "till/suspended.h"

#include <QSqlRecord>

#include <string>

using namespace recfx;

namespace {

using PD = tillfx::ScriptedPayments::Dialog;

// The credit notes a sale issued at the till, met again when the back office undoes that sale: a 50,00 ticket paid
// with note 7 of 60,00 leaves its 10,00 excess as note 1. Credit never outgrows what the customer brought in.
class NotesASaleIssued : public PaymentsDbTest
{
protected:
    static inline const QDate WorkDay = QDate(2026, 5, 20);

    void SetUp() override
    {
        PaymentsDbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"TKConvert", "ncemitida", "pagtickets", "suspenso", "suspext"});
    }

    // The 50,00 ticket paid with a note of 60,00; its excess issued as a new note. Returns the ticket's number.
    int paidWithANoteOfMore(int note)
    {
        payWithANoteOfMore(note);
        EXPECT_TRUE(host.allAnswered());
        return number("tk");
    }
    // The same ticket, the server taking the sale and refusing its excess, whose line stays on the screen. Returns the
    // ticket's number.
    int paidWithTheExcessRefused()
    {
        db().exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN IF NEW.doc = 'NC' AND "
                           "NEW.numero <> 7 THEN RAISE EXCEPTION 'sem espaço'; END IF; RETURN NEW; END $$ "
                           "LANGUAGE plpgsql"));
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                                 "EXECUTE FUNCTION recusa()"));
        const int tk = paidWithANoteOfMore(7);
        db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
        return tk;
    }
    // The 50,00 ticket paid in cash, followed by its 10 % discount note for the next purchase. Returns the ticket's
    // number.
    int paidInCashWithADiscountNote()
    {
        settings().CreditNoteMode = 1;
        settings().CreditNoteDiscount = m("10");
        settings().CreditNoteVat = 23;
        keyed({11, "Vinho", "4", "12.5", "50"});
        host.accept(PD::CashConfirm);
        host.onCustomer(PD::CustomerList, pick(20));
        payments->payCash();
        settings().CreditNoteMode = 0;
        return number("tk");
    }
    // A note's state: "pago anulado".
    static std::string note(int numero)
    {
        const QSqlRecord d = document("NC", numero);
        return QStringLiteral("%1 %2").arg(d.value("pago").toInt()).arg(d.value("anulado").toInt()).toStdString();
    }
    // The credit the customer may still spend plus what notes paid for in sales that stand: never more than the
    // 60,00 brought in.
    static std::string credit()
    {
        return db()
            .scalar(QStringLiteral("SELECT ((SELECT COALESCE(SUM(-total), 0) FROM documentos WHERE doc = 'NC' AND "
                                   "pago = 0 AND anulado = 0) + (SELECT COALESCE(SUM(total), 0) FROM documentos "
                                   "WHERE doc <> 'NC' AND pagamento = 8 AND anulado = 0))::numeric(19,2)"))
            .toString()
            .toStdString();
    }
};

TEST_F(NotesASaleIssued, CancellingTheSaleCancelsTheUnusedExcessAndReactivatingItGivesItBack)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        bool convert; // the ticket became a cash sale first
    };
    for (const Case c : {Case{"ticket", false}, Case{"cash sale made from the ticket", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int tk = paidWithANoteOfMore(7);
        ASSERT_EQ(note(7), "1 0");
        ASSERT_EQ(note(1), "0 0");
        ASSERT_EQ(credit(), "60.00");
        DocKind doc = DocKind::Ticket;
        int numero = tk;
        if (c.convert) {
            doc = DocKind::CashSale;
            numero = ConvertTicket(db(), tk, {}, WorkDay, Now);
        }

        CancelDocument(db(), doc, numero, false, WorkDay);
        EXPECT_EQ(note(7), "0 0");
        EXPECT_EQ(note(1), "0 1");
        EXPECT_EQ(credit(), "60.00");

        ReactivateDocument(db(), doc, numero, false);
        EXPECT_EQ(note(7), "1 0");
        EXPECT_EQ(note(1), "0 0");
        EXPECT_EQ(credit(), "60.00");
    }
}

TEST_F(NotesASaleIssued, TheSaleIsNotCancelledWhileItsExcessPaysAnother)
{
    TAVIX_REQUIRE_DB();
    const int tk = paidWithANoteOfMore(7);
    // Note 1 pays a second ticket.
    keyed({11, "Vinho", "0.8", "12.5", "10"});
    host.onCreditNotes([](Money) {
        listCreditNote(1, "10");
        return std::optional(CreditNotesPayment{m("10"), Money(), false});
    });
    payments->payWithCreditNotes();
    ASSERT_EQ(note(1), "1 0");

    try {
        CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
        FAIL() << "cancelled";
    } catch (const DocumentRefused& e) {
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("A nota de crédito 1, emitida por este documento, já foi utilizada (TK 2): anule "
                                 "primeiro esse documento.")
                      .toStdString());
    }
    EXPECT_EQ(document("TK", tk).value("anulado").toInt(), 0);
    EXPECT_EQ(note(7), "1 0");

    // Once the second ticket is cancelled, its note is free and the first one can go too.
    CancelDocument(db(), DocKind::Ticket, 2, false, WorkDay);
    CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
    EXPECT_EQ(note(7), "0 0");
    EXPECT_EQ(note(1), "0 1");
    EXPECT_EQ(credit(), "60.00");
}

// The excess note lives and dies with its own list too: a note the list cancelled stays cancelled when the sale comes
// back, and a note whose sale is cancelled is not brought back alone.
TEST_F(NotesASaleIssued, TheCreditNotesListKeepsTheExcessWithItsSale)
{
    TAVIX_REQUIRE_DB();
    const int tk = paidWithANoteOfMore(7);
    CancelDocument(db(), DocKind::CreditNote, 1, false, WorkDay);
    CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
    ReactivateDocument(db(), DocKind::Ticket, tk, false);
    EXPECT_EQ(note(1), "0 1");
    EXPECT_EQ(credit(), "50.00"); // the shop cancelled the excess itself

    ReactivateDocument(db(), DocKind::CreditNote, 1, false);
    CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
    try {
        ReactivateDocument(db(), DocKind::CreditNote, 1, false);
        FAIL() << "reactivated";
    } catch (const DocumentRefused& e) {
        EXPECT_EQ(e.message().toStdString(), QStringLiteral("Esta nota de crédito foi emitida pelo documento TK %1, "
                                                            "que está anulado: active primeiro esse documento.")
                                                 .arg(tk)
                                                 .toStdString());
    }
    EXPECT_EQ(note(1), "0 1");
    EXPECT_EQ(credit(), "60.00");
}

// The server refused the excess at first; it stayed on the screen and is issued later with "Nota de Crédito". It is
// still the sale's note, whatever became of the sale meanwhile: cancelled with it, or not issued at all when the sale
// was cancelled first, and then owed no more: its line leaves the screen.
TEST_F(NotesASaleIssued, AnExcessIssuedLaterStillGoesWithItsSale)
{
    TAVIX_REQUIRE_DB();
    enum Meanwhile { Nothing, Converted, Cancelled };
    struct Case
    {
        const char* name;
        Meanwhile meanwhile;
    };
    for (const Case c : {Case{"issued later", Nothing}, Case{"the ticket became a cash sale first", Converted},
                         Case{"the ticket was cancelled first", Cancelled}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int tk = paidWithTheExcessRefused();
        ASSERT_TRUE(till->hasLines());
        DocKind doc = DocKind::Ticket;
        int numero = tk;
        if (c.meanwhile == Converted) {
            doc = DocKind::CashSale;
            numero = ConvertTicket(db(), tk, {}, WorkDay, Now);
        } else if (c.meanwhile == Cancelled) {
            CancelDocument(db(), doc, numero, false, WorkDay);
        }

        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(host.allAnswered());
        if (c.meanwhile == Cancelled) {
            // Issued now, it would be credit that no sale stands behind.
            EXPECT_TRUE(document("NC", 1).isEmpty());
            EXPECT_EQ(m_ui.texts().join(u'\n').toStdString(),
                      QStringLiteral("A nota de crédito não foi emitida e sai do ecrã.\nA venda TK %1, a que "
                                     "esta nota de crédito se segue, foi anulada entretanto.")
                          .arg(tk)
                          .toStdString());
            EXPECT_FALSE(till->hasLines());
            EXPECT_EQ(credit(), "60.00");
            continue;
        }
        ASSERT_EQ(note(1), "0 0");
        EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
        EXPECT_FALSE(till->hasLines());
        EXPECT_EQ(credit(), "60.00");

        CancelDocument(db(), doc, numero, false, WorkDay);
        EXPECT_EQ(note(7), "0 0");
        EXPECT_EQ(note(1), "0 1");
        EXPECT_EQ(credit(), "60.00");
    }
}

// A note the server refused after its sale stays on the screen as a line, and that line knows its sale wherever it
// goes: parked and taken back on this till or on another, or still there when the till starts again, the note issued
// from it is the sale's. Cancelling the sale cancels it while unused and is refused once it was spent; a sale cancelled
// before its note is issued issues none, and its line leaves the screen.
TEST_F(NotesASaleIssued, ANoteLeftOnTheScreenIsItsSalesWhereverItIsIssued)
{
    TAVIX_REQUIRE_DB();
    enum Path { ParkedHere, ParkedElsewhere, Restarted };
    enum End { Cancel, SpendThenCancel, CancelBeforeIssue };
    struct Case
    {
        const char* name;
        bool discount; // the discount note for the next purchase, not the excess
        Path path;
        End end;
        const char* credit; // what the customer holds at the end
    };
    for (const Case c :
         {Case{"excess parked and taken back here", false, ParkedHere, Cancel, "60.00"},
          Case{"excess taken back on another till", false, ParkedElsewhere, Cancel, "60.00"},
          Case{"excess on a till started again", false, Restarted, Cancel, "60.00"},
          Case{"excess taken back elsewhere and spent", false, ParkedElsewhere, SpendThenCancel, "60.00"},
          Case{"excess taken back elsewhere after its sale was cancelled", false, ParkedElsewhere, CancelBeforeIssue,
               "60.00"},
          Case{"discount note on a till started again", true, Restarted, Cancel, "0.00"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The server takes the sale and refuses the note that follows it; the discount note's line, which the till
        // would drop, stays too.
        db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN IF TG_TABLE_NAME = "
                                 "'consumo' OR (NEW.doc = 'NC' AND NEW.numero <> 7) THEN RAISE EXCEPTION 'sem espaço'; "
                                 "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                                 "EXECUTE FUNCTION recusa()"));
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE DELETE ON consumo FOR EACH ROW WHEN "
                                 "(OLD.codigo = 0) EXECUTE FUNCTION recusa()"));
        const int tk = c.discount ? paidInCashWithADiscountNote() : paidWithANoteOfMore(7);
        db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
        db().exec(QStringLiteral("DROP TRIGGER recusa ON consumo"));
        ASSERT_EQ(document("TK", tk).value("anulado").toInt(), 0);
        ASSERT_TRUE(till->hasLines());

        int session = Session;
        if (c.path != Restarted) {
            SuspendedSales parked(db());
            const int id = *parked.park(Session, 3, sale().TillTotal, Money(), till->lineIds());
            if (c.path == ParkedElsewhere)
                session = Session + 1;
            ASSERT_TRUE(parked.recover(id, session));
        }
        if (c.path != ParkedHere) {
            // Another till, or this one started again: it knows of the line only what the server keeps.
            run().SessionId = session;
            payments.reset();
            till = std::make_unique<TillEngine>(engine.get(), db());
            till->CheckCashSession();
            payments = std::make_unique<TillPayments>(*till, host, db());
            payments->setDisplayWriter([](int, const QString&) {});
        }
        till->reopenLines();
        till->RecalcTotals();
        ASSERT_TRUE(till->hasLines());
        if (c.end == CancelBeforeIssue)
            CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);

        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(host.allAnswered());
        switch (c.end) {
        case CancelBeforeIssue:
            EXPECT_TRUE(document("NC", 1).isEmpty());
            EXPECT_TRUE(m_ui.texts().join(u'\n').contains(QStringLiteral("foi anulada entretanto")))
                << m_ui.texts().join(u'\n').toStdString();
            EXPECT_FALSE(till->hasLines());
            break;
        case SpendThenCancel:
            ASSERT_EQ(note(1), "0 0") << m_ui.texts().join(u'\n').toStdString();
            addLine({11, "Vinho", "0.8", "12.5", "10"}, session);
            till->reopenLines();
            till->RecalcTotals();
            host.onCreditNotes([session](Money) {
                db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor, data) VALUES (?, 1, 10, ?)"),
                          {session, Day});
                return std::optional(CreditNotesPayment{m("10"), Money(), false});
            });
            payments->payWithCreditNotes();
            ASSERT_EQ(note(1), "1 0");
            EXPECT_THROW(CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay), DocumentRefused);
            EXPECT_EQ(document("TK", tk).value("anulado").toInt(), 0);
            break;
        case Cancel:
            ASSERT_EQ(note(1), "0 0") << m_ui.texts().join(u'\n').toStdString();
            EXPECT_FALSE(till->hasLines());
            CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
            EXPECT_EQ(note(1), "0 1");
            break;
        }
        EXPECT_EQ(credit(), c.credit);
    }
}

// The excess the server refused stays on the screen beside what is keyed after it. Cancelling its sale cancels the
// note that carries it whole, so that note carries nothing else: the till refuses it, nothing recorded, until the
// excess goes alone; the goods returned then make a note of their own, which the cancel leaves to the customer.
TEST_F(NotesASaleIssued, TheExcessOfASaleGoesAloneOnItsNote)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        bool bottle; // beside the excess: a bottle returned, else the excess of another sale
    };
    for (const Case c : {Case{"a bottle returned", true}, Case{"the excess of another sale", false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int tk = paidWithTheExcessRefused();
        ASSERT_TRUE(till->hasLines());
        // Another ticket, whose excess of 5,00 was left on the screen the same way.
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, liquido, anulado, pago, tipo, "
                                 "pagamento) VALUES (?, 90, 'TK', 20, 20, 0, 1, 0, 1)"),
                  {Day});
        const auto keyBeside = [&] {
            if (c.bottle)
                addLine({12, "Garrafa", "1", "12.5", "12.5"});
            else
                db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, "
                                         "desconto, preco2, empid, dcomercial, origemdoc, origemnum) VALUES (?, 0, "
                                         "'Nota de crédito', 1, 5, 23, 5, 0, 5, 3, 0, 'TK', 90)"),
                          {Session});
            till->reopenLines();
            till->RecalcTotals();
        };
        keyBeside();

        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(host.allAnswered());
        EXPECT_EQ(m_ui.texts().join(u'\n').toStdString(),
                  QStringLiteral("A nota de crédito não foi emitida e continua no ecrã.\nEsta nota de crédito junta o "
                                 "excesso da venda TK %1 a outras linhas: emita primeiro a nota do excesso sozinha.")
                      .arg(tk)
                      .toStdString());
        EXPECT_EQ(number("nc"), 0);
        EXPECT_EQ(count("ncemitida"), 0);
        EXPECT_EQ(count("consumo"), 2);

        // The excess alone, then what was beside it alone.
        db().exec(QStringLiteral("DELETE FROM consumo WHERE codigo = 12 OR origemnum = 90"));
        till->reopenLines();
        till->RecalcTotals();
        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        ASSERT_EQ(note(1), "0 0") << m_ui.texts().join(u'\n').toStdString();
        EXPECT_EQ(col(document("NC", 1), "total"), m("-10"));
        keyBeside();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        ASSERT_EQ(note(2), "0 0") << m_ui.texts().join(u'\n').toStdString();
        EXPECT_EQ(col(document("NC", 2), "total"), c.bottle ? m("-12.5") : m("-5"));
        EXPECT_FALSE(till->hasLines());

        // The ticket's cancel takes back its own excess and gives note 7 back; the other note stays the customer's.
        CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
        EXPECT_EQ(note(7), "0 0");
        EXPECT_EQ(note(1), "0 1");
        EXPECT_EQ(note(2), "0 0");
        EXPECT_EQ(credit(), c.bottle ? "72.50" : "65.00");
    }
}

// The discount note the till gives on a paid sale for the next purchase goes with the sale as well.
TEST_F(NotesASaleIssued, TheDiscountNoteOfACancelledSaleIsCancelledWithIt)
{
    TAVIX_REQUIRE_DB();
    const int tk = paidInCashWithADiscountNote();
    ASSERT_EQ(note(1), "0 0");

    CancelDocument(db(), DocKind::Ticket, tk, false, WorkDay);
    EXPECT_EQ(note(1), "0 1");
    ReactivateDocument(db(), DocKind::Ticket, tk, false);
    EXPECT_EQ(note(1), "0 0");
}

} // namespace
