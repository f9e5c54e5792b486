#include "app/amounttext.h"
#include "tests/till/customerdisplay.h"
#include "tests/till/test_paymentsfixture.h"
#include "tests/till/tillfixture.h"
#include "till/customerpickers.h"
#include "till/payment.h"
#include "till/suspended.h"
#include "till/tillengine.h"

#include <functional>
#include <string>

using namespace recfx;

namespace {

using PD = tillfx::ScriptedPayments::Dialog;

// A sale the recording refuses, seen from the till: the sale stays on the screen, nothing of it is written, and the
// customer display, through a pseudo-terminal as the till drives it, shows what the customer still owes.
class RefusedSales : public PaymentsDbTest
{
protected:
    void SetUp() override
    {
        fresh();
        if (IsSkipped())
            return;
        ASSERT_TRUE(display.open());
    }
    void TearDown() override
    {
        display.close();
        PaymentsDbTest::TearDown();
    }
    // The shop and the till as a test starts them, the till's lines shown on the display.
    void fresh()
    {
        PaymentsDbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"suspenso", "suspext", "ncemitida"});
        useTheDisplay();
    }
    void useTheDisplay()
    {
        till->setDisplayWriter(WriteCustomerDisplay);
        payments->setDisplayWriter(WriteCustomerDisplay);
    }
    // A line keyed on the till's own session.
    void keyedHere(const Line& l)
    {
        addLine(l, run().SessionId);
        till->reopenLines();
        till->RecalcTotals();
    }
    // Another till (or this one started again) on `session`, knowing of its lines only what the server keeps.
    void tillOn(int session)
    {
        run().SessionId = session;
        payments.reset();
        till = std::make_unique<TillEngine>(engine.get(), db());
        till->CheckCashSession();
        payments = std::make_unique<TillPayments>(*till, host, db());
        useTheDisplay();
        till->reopenLines();
        till->RecalcTotals();
    }
    static Money debts()
    {
        return Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(valordivida) FROM clientes")));
    }
    static int documentsBut(const char* doc, int numero)
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM documentos WHERE NOT (doc = ? AND numero = ?)"),
                    {QString::fromLatin1(doc), numero})
            .toInt();
    }

    CustomerDisplayPty display;
};

// A 50,00 ticket paid with note 7 of 60,00: the server records the sale and refuses the 10,00 excess, whose line
// stays on the screen, following that ticket, to be issued later. Whatever sale it is left in, beside the next
// customer's goods or alone, and wherever that sale is paid (a parked sale taken back on another till included), the
// recording refuses it with nothing written: the line is no goods to sell, and the credit it carries is the first
// customer's. Issued alone it is that customer's note, and the goods beside it are sold at their own price.
TEST_F(RefusedSales, AnExcessLeftOnTheScreenIsSoldToNobody)
{
    struct Case
    {
        const char* name;
        bool bottle; // the next customer's bottle of 12,50 keyed below the line
        std::function<void()> pay;
    };
    const auto invoicePart = [](Money cash) {
        return [cash](Money due) {
            Payment s;
            s.SplitCash = cash;
            s.SplitInvoice = due - cash;
            s.AmountTendered = cash;
            s.DocPending = 1;
            sale().setCustomer({30, QStringLiteral("Ana"), QString(), QStringLiteral("501234567")});
            return std::optional(s);
        };
    };
    const Case cases[] = {
        {"a ticket in cash", true,
         [this] {
             host.accept(PD::CashConfirm);
             payments->payCash();
         }},
        {"a cash sale by cheque", true,
         [this] {
             till->makeCashSale();
             host.accept(PD::CustomerData);
             host.accept(PD::Cheque);
             payments->payByCheque();
         }},
        {"an invoice on account", true,
         [this] {
             host.onCustomer(PD::CustomerList, pick(30));
             payments->chargeToAccount();
         }},
        {"2,50 in cash, the rest invoiced", true,
         [&] {
             host.onSplit(invoicePart(m("2.5")));
             payments->paySplit();
         }},
        {"internal consumption", true,
         [this] {
             host.accept(PD::InternalConsumption);
             payments->recordInternalUse();
         }},
        {"parked, taken back on another till and paid in cash", true,
         [this] {
             SuspendedSales parked(db());
             const std::optional<int> id = parked.park(Session, 3, sale().TillTotal, Money(), till->lineIds());
             ASSERT_TRUE(id);
             ASSERT_TRUE(parked.recover(*id, Session + 1));
             tillOn(Session + 1);
             ASSERT_EQ(till->lines().size(), 2);
             host.accept(PD::CashConfirm);
             payments->payCash();
         }},
        {"the line alone, as a ticket in cash", false,
         [this] {
             host.accept(PD::CashConfirm);
             payments->payCash();
         }},
    };
    // The server takes the sale and refuses the note that follows it.
    db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN IF NEW.doc = 'NC' AND "
                             "NEW.numero <> 7 THEN RAISE EXCEPTION 'sem espaço'; END IF; RETURN NEW; END $$ "
                             "LANGUAGE plpgsql"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        addCustomer(30, "Ana");
        setStock(11, "10");
        setStock(12, "10");
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                                 "EXECUTE FUNCTION recusa()"));
        payWithANoteOfMore(7);
        db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
        ASSERT_EQ(number("tk"), 1);
        ASSERT_EQ(till->lines().size(), 1);
        const QString stored = QStringLiteral("SELECT string_agg(doc || ' ' || numero || ' ' || codigo || ' ' || "
                                              "total, ', ' ORDER BY id) FROM vendas");
        ASSERT_EQ(db().scalar(stored).toString(), QStringLiteral("TK 1 11 50.0000"));

        if (c.bottle)
            keyedHere({12, "Garrafa", "1", "12.5", "12.5"});
        const Money total = c.bottle ? m("22.5") : m("10");
        ASSERT_EQ(sale().TillTotal, total);
        m_ui.clear();
        c.pay();
        EXPECT_TRUE(host.allAnswered());
        EXPECT_EQ(m_ui.texts().join(u'\n').toStdString(),
                  "A venda não foi registada e continua no ecrã.\nEsta venda leva a linha do excesso da venda TK 1, "
                  "uma nota de crédito por emitir: emita primeiro a nota do excesso sozinha.");
        // Nothing written: no number, line, debt, payment or stock; the note that paid the ticket is the ticket's.
        EXPECT_EQ(number("tk") + number("vd") + number("fa") + number("nc") + number("rc"), 1);
        EXPECT_EQ(db().scalar(stored).toString(), QStringLiteral("TK 1 11 50.0000"));
        EXPECT_EQ(documentsBut("TK", 1), 1); // note 7
        EXPECT_EQ(count("docpag") + count("compensacoes") + count("ncemitida"), 0);
        EXPECT_EQ(debts(), Money());
        EXPECT_EQ(stock(12), m("10"));
        // The lines stay on the screen as keyed, and the display shows what is owed for them.
        EXPECT_EQ(till->lines().size(), c.bottle ? 2 : 1);
        EXPECT_EQ(sale().TillTotal, total);
        EXPECT_EQ(display.lower().toStdString(),
                  QString(QStringLiteral("Total: ") + DisplayAmount(total)).toStdString());

        // The excess issued alone is the first customer's note; the bottle is then sold at its price.
        if (c.bottle)
            db().exec(QStringLiteral("DELETE FROM consumo WHERE codigo = 12"));
        till->reopenLines();
        till->RecalcTotals();
        sale().CurrentDocType = DocKind::Ticket;
        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
        EXPECT_EQ(col(document("NC", 1), "total"), m("-10"));
        EXPECT_EQ(document("NC", 1).value("cliente").toInt(), 20);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT doc || ' ' || numero FROM ncemitida WHERE nc = 1")).toString(),
                  QStringLiteral("TK 1"));
        keyedHere({12, "Garrafa", "1", "12.5", "12.5"});
        host.accept(PD::CashConfirm);
        payments->payCash();
        EXPECT_EQ(col(document("TK", 2), "total"), m("12.5"));
        EXPECT_EQ(stock(12), m("9"));
    }
    db().exec(QStringLiteral("DROP FUNCTION recusa() CASCADE"));
}

// A credit note of 15,00 issued at the till with no sale behind it, its recording refused by a full server disk: the
// note's line stays on the screen. Sold beside the next customer's bottle, or alone, it is refused with nothing
// written; issued again, it is the customer's note of 15,00, and the bottle sells at its own price.
TEST_F(RefusedSales, ACreditNoteLeftOnTheScreenIsSoldToNobody)
{
    const auto issue = [this](const char* value) {
        host.onCustomer(PD::CustomerList, pick(20));
        host.onCreditNote(PD::CreditNoteValue, [value](Money) { return CreditNoteAmount{m(value), 23}; });
        payments->refundWithCreditNote();
    };
    for (const bool bottle : {true, false}) {
        SCOPED_TRACE(bottle ? "beside the next customer's bottle" : "alone");
        fresh();
        setStock(12, "10");
        serverDiskFull(db(), "documentos");
        issue("15");
        db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
        ASSERT_EQ(number("nc"), 0);
        ASSERT_EQ(till->lines().size(), 1);
        if (bottle)
            keyedHere({12, "Garrafa", "1", "12.5", "12.5"});
        m_ui.clear();
        host.accept(PD::CashConfirm);
        payments->payCash();
        EXPECT_EQ(m_ui.texts().join(u'\n').toStdString(),
                  "A venda não foi registada e continua no ecrã.\nEsta venda leva a linha de uma nota de crédito por "
                  "emitir: emita primeiro a nota de crédito.");
        EXPECT_EQ(count("documentos") + count("vendas") + count("docpag"), 0);
        EXPECT_EQ(stock(12), m("10"));
        EXPECT_EQ(till->lines().size(), bottle ? 2 : 1);

        if (bottle)
            db().exec(QStringLiteral("DELETE FROM consumo WHERE codigo = 12"));
        till->reopenLines();
        till->RecalcTotals();
        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
        EXPECT_EQ(col(document("NC", 1), "total"), m("-15"));
        EXPECT_EQ(document("NC", 1).value("cliente").toInt(), 20);
        keyedHere({12, "Garrafa", "1", "12.5", "12.5"});
        host.accept(PD::CashConfirm);
        payments->payCash();
        EXPECT_EQ(col(document("TK", 1), "total"), m("12.5"));
        EXPECT_EQ(stock(12), m("9"));
    }
}

// The display announces the payment before the sale is recorded ("Pagamento efectuado", or the change). A sale the
// recording then refuses, whatever refused it, shows its total again at once, before the operator hears why: never a
// payment made for a sale that is still owed.
TEST_F(RefusedSales, TheDisplayShowsTheSaleStillOwedNeverAPaymentMade)
{
    struct Case
    {
        const char* name;
        std::function<void()> pay; // answers the dialogs, something refusing the sale behind them, and pays
        const char* why;           // the refusal, after "A venda não foi registada e continua no ecrã."
        // With none of its lines left, the sale may have gone in before: nobody knows.
        bool unknown = false;
    };
    const auto behind = [](const char* sql) {
        for (const QString& s : QString::fromUtf8(sql).split(QStringLiteral("; ")))
            db().exec(s);
    };
    const Case cases[] = {
        {"cash with change, the server's disk full",
         [&] {
             settings().CheckChange = 1;
             serverDiskFull(db(), "documentos");
             host.onCash(PD::Cash, [](Money) { return CashPayment{m("60"), m("10")}; });
             payments->payCash();
             db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
         },
         "O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi gravado"},
        {"a cheque, the server's disk full",
         [&] {
             serverDiskFull(db(), "documentos");
             host.accept(PD::Cheque);
             payments->payByCheque();
             db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
         },
         "O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi gravado"},
        {"a debit card, the session closed on another till",
         [&] {
             host.onConfirmation(PD::DebitCard, [&](Money) {
                 behind("UPDATE caixa SET status = 0");
                 return true;
             });
             payments->payByDebitCard();
         },
         "Falta abrir a sessão!"},
        // The notes listed and the customer searched for are the till's own work rows: nothing of the books.
        {"credit notes listed, the server's disk full",
         [&] {
             serverDiskFull(db(), "documentos");
             host.onCreditNotes([](Money due) {
                 CreditNoteSelection notes(db(), Session);
                 notes.start(due);
                 EXPECT_EQ(notes.add(7), QString());
                 return std::optional(CreditNotesPayment{m("50"), Money(), false});
             });
             payments->payWithCreditNotes();
             db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
         },
         "O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi gravado"},
        {"on account, the customer searched for, the server's disk full",
         [&] {
             serverDiskFull(db(), "documentos");
             host.onCustomer(PD::CustomerList, [] {
                 CustomerPickers::Search(db(), Session, QStringLiteral("mar"));
                 return DocumentCustomer{20, QStringLiteral("Maria"), QString(), QStringLiteral("501234567")};
             });
             payments->chargeToAccount();
             db().exec(QStringLiteral("DROP TRIGGER disco_cheio ON documentos"));
         },
         "O disco do servidor de base de dados está cheio e o servidor recusou a operação. Nada foi gravado"},
        {"credit notes, the note spent on another till",
         [&] {
             host.onCreditNotes([&](Money) {
                 listCreditNote(7, "50");
                 behind("UPDATE documentos SET pago = 1 WHERE doc = 'NC' AND numero = 7");
                 return std::optional(CreditNotesPayment{m("50"), Money(), false});
             });
             payments->payWithCreditNotes();
         },
         "A nota de crédito 7 já foi utilizada!"},
        {"a credit card, the lines cleared by another workstation",
         [&] {
             host.onConfirmation(PD::CreditCard, [&](Money) {
                 behind("DELETE FROM consumo");
                 return true;
             });
             payments->payByCreditCard();
         },
         "As linhas desta venda guardadas no servidor já não são as que estão no ecrã", true},
        {"cash and an invoiced part, the customer removed",
         [&] {
             host.onSplit([&](Money) {
                 sale().setCustomer({20, QStringLiteral("Maria"), QString(), QStringLiteral("501234567")});
                 behind("DELETE FROM clientes WHERE codigo = 20");
                 Payment s;
                 s.SplitCash = m("20");
                 s.SplitInvoice = m("30");
                 s.AmountTendered = m("20");
                 s.ChangeDue = Money();
                 s.DocPending = 1;
                 return std::optional(s);
             });
             payments->paySplit();
         },
         "O cliente 20 (Maria) já não existe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        settings().UseCashSessions = true;
        addCreditNote(7, "50");
        keyed({11, "Vinho", "4", "12.5", "50"});
        m_ui.clear();
        c.pay();
        EXPECT_TRUE(host.allAnswered());
        const QString told = m_ui.texts().join(u'\n');
        EXPECT_TRUE(told.startsWith(
            (c.unknown
                 ? QStringLiteral("Não se sabe se a venda foi registada: confirme-o antes de a registar de novo.\n")
                 : QStringLiteral("A venda não foi registada e continua no ecrã.\n")) +
            QString::fromUtf8(c.why)))
            << told.toStdString();
        EXPECT_EQ(documentsBut("NC", 7), 0);
        EXPECT_EQ(till->lines().size(), 1);
        EXPECT_EQ(display.upper().toStdString(), "Artigos:           4");
        EXPECT_EQ(display.lower().toStdString(), "Total:     50,00 Eur");
    }
}

} // namespace
