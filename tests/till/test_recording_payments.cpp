#include "tests/till/test_paymentsfixture.h"
#include "tests/till/tillfixture.h"
#include "till/payment.h"
#include "till/receipt.h"
#include "till/tillengine.h"

#include <QElapsedTimer>
#include <QMap>

#include <functional>
#include <memory>

using namespace recfx;

namespace {

using PD = tillfx::ScriptedPayments::Dialog;

class Payments : public PaymentsDbTest
{
protected:
    static QList<QSqlRecord> docs()
    {
        return db().rows(QStringLiteral("SELECT * FROM documentos WHERE doc <> 'XX' ORDER BY datahora, doc, numero"));
    }
    // Which notes paid which document: "doc numero nc valor", one per line.
    static QString notesThatPaid()
    {
        return db()
            .scalar(QStringLiteral("SELECT string_agg(doc || ' ' || numero || ' ' || nc || ' ' || valor, E'\\n' "
                                   "ORDER BY doc, numero, nc) FROM ncpagdoc"))
            .toString();
    }
};

TEST_F(Payments, ATicketInCashWithChange)
{
    settings().CheckChange = 1;
    keyed({11, "Vinho", "1", "12.34", "12.34"});
    host.onCash(PD::Cash, [](Money due) {
        EXPECT_EQ(due, m("12.34"));
        return CashPayment{m("20"), m("7.66")};
    });
    payments->payCash();
    EXPECT_TRUE(host.allAnswered());
    const QSqlRecord d = document("TK", 1);
    EXPECT_EQ(d.value("pagamento").toInt(), 1);
    EXPECT_EQ(d.value("tipo").toInt(), 0);
    EXPECT_EQ(d.value("cliente").toInt(), 0);
    EXPECT_TRUE(shown.contains({1, QStringLiteral("Total:     12,34 Eur")}));
    EXPECT_TRUE(shown.contains({2, QStringLiteral("Troco:      7,66 Eur")}));
    EXPECT_EQ(count("consumo"), 0); // a new sale starts
    EXPECT_EQ(sale().DocCustomerCode, -1);

    // Nothing to pay: nothing happens.
    payments->payCash();
    EXPECT_EQ(host.opened.size(), 1);

    // The cash session closed since the lines went in: the sale waits for a session.
    keyed({11, "Vinho", "1", "12.34", "12.34"});
    db().exec(QStringLiteral("DELETE FROM caixa"));
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, 101, 1, 3, 1)"), {Day});
    settings().UseCashSessions = true;
    db().exec(QStringLiteral("UPDATE caixa SET status = 0"));
    payments->payCash();
    EXPECT_EQ(m_ui.texts(), QStringList({"Falta abrir a sessão!"}));
    EXPECT_EQ(host.opened.size(), 1);
    // Opened again, the sale is filed under the session open now.
    db().exec(QStringLiteral("UPDATE caixa SET status = 1"));
    host.accept(PD::Cash);
    payments->payCash();
    EXPECT_EQ(document("TK", 2).value("idcx").toInt(), 101);

    // The paper turned off on a payment that did not go through: the cash dialog offers it afresh, and after a
    // cancel the next receipt prints.
    keyed({11, "Vinho", "1", "12.34", "12.34"});
    settings().PrintEnabled = false;
    host.cancel(PD::Cash);
    payments->payCash();
    EXPECT_TRUE(settings().PrintEnabled);
}

TEST_F(Payments, ACashSaleByCardAsksTheCustomerThenTheVehicle)
{
    settings().TransportGuides = true;
    till->makeCashSale();
    keyed({11, "Vinho", "1", "12.3", "12.3"});
    host.accept(PD::CustomerData);
    host.cancel(PD::Vehicle);
    payments->payByDebitCard();
    EXPECT_EQ(host.opened, QList<PD>({PD::CustomerData, PD::Vehicle}));
    EXPECT_EQ(count("consumo"), 1);
    EXPECT_EQ(count("documentos"), 0);

    host.opened.clear();
    host.onCustomer(PD::CustomerData, [] {
        return DocumentCustomer{0, QStringLiteral("João"), {}, QStringLiteral("212345678")};
    });
    host.onVehicle([](int) { return QStringLiteral("12-AB-34"); });
    host.accept(PD::DebitCard);
    payments->payByDebitCard();
    EXPECT_EQ(host.opened, QList<PD>({PD::CustomerData, PD::Vehicle, PD::DebitCard}));
    const QSqlRecord d = document("VD", 1);
    EXPECT_EQ(d.value("pagamento").toInt(), 3);
    EXPECT_EQ(d.value("nome").toString(), "João");
    EXPECT_EQ(d.value("contribuinte").toString(), "212345678");
    EXPECT_EQ(d.value("viatura").toString(), "12-AB-34");
}

TEST_F(Payments, AFollowUpCreditNoteForTheNextPurchase)
{
    settings().CreditNoteMode = 1;
    settings().CreditNoteDiscount = m("10");
    settings().CreditNoteVat = 23;
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.accept(PD::CashConfirm);
    host.onCustomer(PD::CustomerList, pick(20));
    payments->payCash();
    EXPECT_TRUE(host.allAnswered());
    const QSqlRecord nc = document("NC", 1);
    EXPECT_EQ(col(nc, "total"), m("-5"));
    EXPECT_EQ(nc.value("pagamento").toInt(), 7);
    EXPECT_EQ(nc.value("tipo").toInt(), 1);
    EXPECT_EQ(nc.value("pago").toInt(), 0);
    EXPECT_EQ(nc.value("cliente").toInt(), 20);
    const auto lines = db().rows(QStringLiteral("SELECT descricao, iva, total FROM vendas WHERE doc = 'NC'"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value(0).toString(), "Nota de crédito");
    EXPECT_EQ(lines[0].value(1).toInt(), 23);
    EXPECT_EQ(count("consumo"), 0);

    // Without a customer there is no credit note; the sale is still done, and owes none any more.
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.accept(PD::CashConfirm);
    host.cancel(PD::CustomerList);
    payments->payCash();
    EXPECT_FALSE(document("TK", 2).isEmpty());
    EXPECT_TRUE(document("NC", 2).isEmpty());
    EXPECT_EQ(count("consumo"), 0);
    till->openSale();
    EXPECT_FALSE(till->hasLines());
}

// The voucher after a sale cannot be recorded: the sale stands, and the voucher's line stays on the screen, that
// sale's. It never goes into the next sale: the next customer's wine keyed below it is not sold with it.
TEST_F(Payments, AVoucherThatCannotBeRecordedStaysWithItsSale)
{
    settings().CreditNoteMode = 1;
    settings().CreditNoteDiscount = m("10");
    db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN IF NEW.doc = 'NC' "
                             "THEN RAISE EXCEPTION 'sem espaço'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                             "EXECUTE FUNCTION recusa()"));
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.accept(PD::CashConfirm);
    host.onCustomer(PD::CustomerList, pick(20));
    payments->payCash();
    db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
    EXPECT_FALSE(document("TK", 1).isEmpty());
    EXPECT_EQ(number("nc"), 0);
    EXPECT_EQ(count("consumo"), 1);
    EXPECT_EQ(sale().TillTotal, m("5"));

    keyed({11, "Vinho", "1", "12.5", "12.5"});
    host.accept(PD::CashConfirm);
    payments->payCash();
    EXPECT_EQ(number("tk"), 1);
    EXPECT_EQ(count("consumo"), 2);
}

// The server refuses the note that follows a recorded sale: the sale is said to be recorded and only the note not
// issued, so that nobody keys the sale again. The note, the excess as the voucher, stays on the screen to be issued
// later.
TEST_F(Payments, ANoteRefusedAfterItsSaleIsToldAsTheNoteOnly)
{
    struct Case
    {
        const char* name;
        std::function<void()> pay; // answers the dialogs and presses the button
        const char* owed;          // the note's value
    };
    const Case cases[] = {
        {"the excess of credit notes",
         [this] {
             host.onCreditNotes([](Money) {
                 listCreditNote(7, "60");
                 return std::optional(CreditNotesPayment{m("60"), m("10"), true});
             });
             host.onCustomer(PD::CustomerList, pick(20));
             host.onCreditNote(PD::CreditNoteValue, [](Money proposed) { return CreditNoteAmount{proposed, 23}; });
             payments->payWithCreditNotes();
         },
         "10"},
        {"the voucher for the next purchase",
         [this] {
             settings().CreditNoteMode = 1;
             settings().CreditNoteDiscount = m("10");
             host.accept(PD::CashConfirm);
             host.onCustomer(PD::CustomerList, pick(20));
             payments->payCash();
         },
         "5"},
    };
    db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN IF NEW.doc = 'NC' "
                             "THEN RAISE EXCEPTION 'sem espaço'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({"documentos", "consumo", "ncpagdoc", "ncdevida"});
        db().exec(QStringLiteral("UPDATE numdoc SET tk = 0, nc = 0"));
        till->ClearSale();
        settings().CreditNoteMode = 0;
        addCreditNote(7, "60");
        keyed({11, "Vinho", "4", "12.5", "50"});
        m_ui.clear();
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                                 "EXECUTE FUNCTION recusa()"));
        c.pay();
        db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
        EXPECT_TRUE(host.allAnswered());
        EXPECT_FALSE(document("TK", 1).isEmpty());
        EXPECT_EQ(number("nc"), 0);
        const QStringList told = m_ui.texts();
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith("A venda foi registada, mas a nota de crédito de ")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains("que se lhe segue não foi emitida")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains("sem espaço")) << told[0].toStdString();
        EXPECT_TRUE(till->hasLines());
        EXPECT_EQ(count("consumo"), 1);
        EXPECT_EQ(sale().TillTotal, m(c.owed));
    }
}

TEST_F(Payments, TheFollowUpOfASplitPayment)
{
    settings().CreditNoteMode = 2;
    addCreditNote(7, "20");
    const auto splitWithNotes = [](Money) {
        listCreditNote(7, "20");
        Payment s;
        s.SplitCash = m("30");
        s.SplitCreditNotes = m("20");
        s.SplitInvoice = Money();
        s.AmountTendered = m("50");
        return std::optional(s);
    };
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onSplit(splitWithNotes);
    payments->paySplit(); // paid in part with notes: no voucher unless on the difference
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(number("nc"), 0);
    EXPECT_EQ(notesThatPaid(), QStringLiteral("TK 1 7 20.0000"));

    settings().DiscountOnDifference = true;
    db().exec(QStringLiteral("UPDATE documentos SET pago = 0 WHERE doc = 'NC'"));
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onSplit(splitWithNotes);
    host.onCustomer(PD::CustomerList, pick(20));
    host.onCreditNote(PD::CreditNotePercent, [](Money) { return CreditNoteAmount{m("10"), 6}; });
    payments->paySplit();
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(col(document("NC", 1), "total"), m("-3")); // 10 % of the 30.00 paid otherwise

    // An invoiced part: no voucher.
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onSplit([](Money) {
        Payment s;
        s.SplitCash = m("20");
        s.SplitCreditNotes = Money();
        s.SplitInvoice = m("30");
        s.AmountTendered = m("20");
        sale().setCustomer({20, QStringLiteral("Maria")}); // picked in the dialog for the invoiced part
        s.DocPending = 1;
        return std::optional(s);
    });
    payments->paySplit();
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(col(document("FA", 1), "deve"), m("30"));
    EXPECT_EQ(number("nc"), 1);
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket); // back to the default kind
}

TEST_F(Payments, TheExcessOfCreditNotesBecomesANewNote)
{
    addCreditNote(7, "60");
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onCreditNotes([](Money) {
        listCreditNote(7, "60");
        return std::optional(CreditNotesPayment{m("60"), m("10"), true});
    });
    host.onCustomer(PD::CustomerList, pick(20));
    host.onCreditNote(PD::CreditNoteValue, [](Money proposed) {
        EXPECT_EQ(proposed, m("10"));
        return CreditNoteAmount{proposed, 23};
    });
    payments->payWithCreditNotes();
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(document("TK", 1).value("pagamento").toInt(), 8);
    EXPECT_EQ(document("NC", 7).value("pago").toInt(), 1);
    EXPECT_EQ(notesThatPaid(), QStringLiteral("TK 1 7 60.0000"));
    const QSqlRecord nc = document("NC", 1);
    EXPECT_EQ(col(nc, "total"), m("-10"));
    EXPECT_EQ(nc.value("cliente").toInt(), 20);

    // A cancelled payment with notes forgets the notes listed.
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onCreditNotes([](Money) -> std::optional<CreditNotesPayment> {
        listCreditNote(9, "50");
        return std::nullopt;
    });
    payments->payWithCreditNotes();
    EXPECT_EQ(count("ncpag"), 0);
    EXPECT_EQ(count("consumo"), 1);
}

TEST_F(Payments, CreditNotesIssuedForAValueOrForGoodsReturned)
{
    host.onCustomer(PD::CustomerList, pick(20));
    host.onCreditNote(PD::CreditNoteValue, [](Money) { return CreditNoteAmount{Money(), 0}; });
    payments->refundWithCreditNote();
    EXPECT_EQ(m_ui.texts(), QStringList({"O valor da nota de crédito deve ser superior a zero!"}));
    EXPECT_EQ(count("documentos"), 0);

    host.onCustomer(PD::CustomerList, pick(20));
    host.onCreditNote(PD::CreditNoteValue, [](Money) { return CreditNoteAmount{m("12"), 23}; });
    payments->refundWithCreditNote();
    const auto line = db().rows(QStringLiteral("SELECT codigo, descricao, iva, total FROM vendas WHERE doc = 'NC'"));
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line[0].value(1).toString(), "Nota de crédito");
    EXPECT_EQ(Money::fromSql(line[0].value(3)), m("-12"));
    EXPECT_EQ(document("NC", 1).value("cliente").toInt(), 20);

    // Goods returned at the price paid: 3 x 2.00 for 5.40 comes back at 1.80 each; a line of quantity 0 keeps its
    // price.
    keyed({10, "Queijo", "3", "2", "5.4", 23, "10"});
    keyed({12, "Pão", "0", "1", "0"});
    host.onCustomer(PD::CustomerList, pick(20));
    payments->refundWithCreditNote();
    const auto back =
        db().rows(QStringLiteral("SELECT punit, dpercent FROM vendas WHERE doc = 'NC' AND numero = 2 ORDER BY id"));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(Money::fromSql(back[0].value(0)), m("1.8"));
    EXPECT_EQ(Money::fromSql(back[0].value(1)), Money());
    EXPECT_EQ(Money::fromSql(back[1].value(0)), m("1"));

    // Without a cash session of this till no credit note is issued.
    db().exec(QStringLiteral("DELETE FROM caixa"));
    m_ui.clear();
    payments->refundWithCreditNote();
    EXPECT_EQ(m_ui.texts(), QStringList({"Falta abrir a sessão!"}));
}

TEST_F(Payments, InternalConsumptionAtPurchasePrice)
{
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precocompra, precovenda, iva) VALUES "
                             "(11, 'Vinho', 1.25, 2, 23)"));
    keyed({11, "Vinho", "2", "2", "3.6", 23, "10"});
    host.onConfirmation(PD::InternalConsumption, [](Money due) {
        EXPECT_EQ(due, m("2.5"));
        return true;
    });
    payments->recordInternalUse();
    const QSqlRecord d = document("TK", 1);
    EXPECT_EQ(d.value("pagamento").toInt(), 6);
    EXPECT_EQ(d.value("tipo").toInt(), 1);
    EXPECT_EQ(d.value("nome").toString(), "Rui");
    EXPECT_EQ(col(d, "total"), m("2.5"));
    const auto line = db().rows(QStringLiteral("SELECT punit, total, desconto FROM vendas"));
    EXPECT_EQ(Money::fromSql(line[0].value(0)), m("1.25"));
    EXPECT_EQ(Money::fromSql(line[0].value(1)), m("2.5"));

    // Not on a cash sale.
    till->makeCashSale();
    keyed({11, "Vinho", "2", "2", "4"});
    payments->recordInternalUse();
    EXPECT_EQ(m_ui.texts(), QStringList({"Não pode adicionar Consumo Interno em modo \"Venda a Dinheiro\""}));
    EXPECT_EQ(count("consumo"), 1);
}

TEST_F(Payments, ASaleThatCannotBeRecordedStaysOnTheScreen)
{
    db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN "
                             "RAISE EXCEPTION 'sem espaço'; END $$ LANGUAGE plpgsql"));
    db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                             "EXECUTE FUNCTION recusa()"));
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onSplit([](Money) {
        Payment s;
        s.SplitCash = m("20");
        s.SplitInvoice = m("30");
        sale().setCustomer({20, QStringLiteral("Maria")}); // picked in the dialog for the invoiced part
        s.DocPending = 1;
        return std::optional(s);
    });
    payments->paySplit();
    db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_TRUE(m_ui.texts().first().contains("sem espaço"));
    EXPECT_EQ(count("consumo"), 1);
    EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    EXPECT_EQ(number("fa"), 0);
}

// A sale's debt goes to the customer the till shows or nowhere: removed or recoded in the back office since the
// till picked it, or its code taken by another, the sale is refused with nothing written and stays on the screen for
// the operator to pick again. A customer renamed is still the one shown, and so is one found by its tax number whose
// name was typed over.
TEST_F(Payments, ADebtGoesOnlyToTheCustomerTheTillShows)
{
    enum class Way { OnAccount, SplitInvoicePart };
    struct Change
    {
        const char* name;
        const char* sql;
        const char* refusal; // empty: recorded
    };
    const Change changes[] = {
        {"removed", "DELETE FROM clientes WHERE codigo = 20",
         "O cliente 20 (Maria) já não existe: foi removido ou mudou de código entretanto. Escolha o cliente de novo."},
        {"recoded", "UPDATE clientes SET codigo = 21 WHERE codigo = 20",
         "O cliente 20 (Maria) já não existe: foi removido ou mudou de código entretanto. Escolha o cliente de novo."},
        {"code taken by another",
         "UPDATE clientes SET codigo = 21 WHERE codigo = 20; INSERT INTO clientes (codigo, nome, contribuinte, "
         "valordivida) VALUES (20, 'João', '509999999', 0)",
         "O código 20 já não é Maria: é agora João. Escolha o cliente de novo."},
        {"renamed", "UPDATE clientes SET nome = 'Maria Silva' WHERE codigo = 20", ""},
    };
    const DocumentCustomer maria{20, QStringLiteral("Maria"), QString(), QStringLiteral("501234567")};
    // 30,00 of the 50,00 left owing, for the customer picked in the split dialog (none: the one the sale names).
    const auto invoicePartFor = [](const std::optional<DocumentCustomer>& customer) {
        if (customer)
            sale().setCustomer(*customer);
        Payment s;
        s.SplitCash = m("20");
        s.SplitInvoice = m("30");
        s.AmountTendered = m("20");
        s.DocPending = 1;
        return std::optional(s);
    };
    for (const Way way : {Way::OnAccount, Way::SplitInvoicePart}) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(way == Way::OnAccount ? "on account, " : "split, ") + c.name);
            SetUp();
            addCustomer(30, "Ana");
            db().exec(QStringLiteral("UPDATE clientes SET contribuinte = '508888888' WHERE codigo = 30"));
            keyed({11, "Vinho", "4", "12.5", "50"});
            // The back office changes the customer once the till has picked it.
            const auto picked = [&] {
                for (const QString& sql : QString::fromUtf8(c.sql).split(QStringLiteral("; ")))
                    db().exec(sql);
                return maria;
            };
            if (way == Way::OnAccount) {
                host.onCustomer(PD::CustomerList, picked);
                payments->chargeToAccount();
            } else {
                host.onSplit([=](Money) { return invoicePartFor(picked()); });
                payments->paySplit();
            }
            EXPECT_TRUE(host.allAnswered());
            const QString debts =
                db().scalar(QStringLiteral("SELECT string_agg(codigo || ' ' || valordivida::numeric(19,2), ', ' "
                                           "ORDER BY codigo) FROM clientes"))
                    .toString();
            if (!*c.refusal) {
                EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
                EXPECT_EQ(document("FA", 1).value("cliente").toInt(), 20);
                EXPECT_EQ(debts.toStdString(), way == Way::OnAccount ? "20 50.00, 30 0.00" : "20 30.00, 30 0.00");
                continue;
            }
            EXPECT_EQ(m_ui.texts().join(u'\n').toStdString(),
                      "A venda não foi registada e continua no ecrã.\n" + std::string(c.refusal));
            if (count("documentos") != 0) {
                ADD_FAILURE() << "recorded";
                host = tillfx::ScriptedPayments(); // the answers to picking again are not asked
                continue;
            }
            EXPECT_EQ(number("fa"), 0);
            EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(valordivida) FROM clientes"))), Money());
            EXPECT_EQ(count("consumo"), 1);
            EXPECT_TRUE(till->hasLines());

            // The operator picks again.
            m_ui.clear();
            const DocumentCustomer ana{30, QStringLiteral("Ana"), QString(), QStringLiteral("508888888")};
            if (way == Way::OnAccount) {
                host.onCustomer(PD::CustomerList, [=] { return ana; });
                payments->chargeToAccount();
            } else {
                host.onSplit([=](Money) { return invoicePartFor(ana); });
                payments->paySplit();
            }
            EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
            EXPECT_EQ(document("FA", 1).value("cliente").toInt(), 30);
            EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 30"))),
                      way == Way::OnAccount ? m("50") : m("30"));
        }
    }

    // A cash sale's customer found by the tax number, the name typed over it for the document: the debt of the
    // invoiced part is that customer's.
    SetUp();
    keyed({11, "Vinho", "4", "12.5", "50"});
    sale().CurrentDocType = DocKind::CashSale;
    host.onCustomer(PD::CustomerData, [] {
        return DocumentCustomer{20, QStringLiteral("Maria S. (loja)"), QString(), QStringLiteral("501234567")};
    });
    host.onSplit([=](Money) { return invoicePartFor(std::nullopt); });
    payments->paySplit();
    EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
    EXPECT_EQ(col(document("FA", 1), "deve"), m("30"));
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = 20"))),
              m("30"));
}

// The link drops right after a document's commit, before the till has cleared its screen: the document is on
// the server once, its stock moved once, and a second press finds nothing left to record.
TEST_F(Payments, ADocumentIsRecordedOnceWhateverTheLinkDoesAfterItsCommit)
{
    struct Case
    {
        const char* name;
        const char* doc;
        std::function<void()> press; // answers its dialogs and presses the button
        bool voucher = false;        // a credit note for the next purchase follows the sale
    };
    const Case cases[] = {
        {"ticket in cash", "TK",
         [this] {
             host.accept(PD::CashConfirm);
             payments->payCash();
         }},
        {"ticket in cash, its voucher cut off by the lost link", "TK",
         [this] {
             host.accept(PD::CashConfirm);
             host.onCustomer(PD::CustomerList, pick(20));
             payments->payCash();
         },
         true},
        {"invoice on account", "FA",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             payments->chargeToAccount();
         }},
        {"internal consumption", "TK",
         [this] {
             host.accept(PD::InternalConsumption);
             payments->recordInternalUse();
         }},
        {"goods returned", "NC",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             host.accept(PD::Confirm);
             host.cancel(PD::CreditNoteValue); // with no lines left, a credit note of a bare value is asked
             payments->refundWithCreditNote();
         }},
    };
    settings().FormatTK = settings().FormatFA = settings().FormatNC = 1;
    SetTillDocumentA4Printer([](const SaleInput&, const RecordedSale&) { dropLink(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().CreditNoteMode = c.voucher ? 1 : 0;
        settings().CreditNoteDiscount = m("10");
        db().exec(QStringLiteral("DELETE FROM documentos"));
        db().exec(QStringLiteral("DELETE FROM consumo"));
        db().exec(QStringLiteral("UPDATE numdoc SET tk = 0, fa = 0, nc = 0"));
        db().exec(QStringLiteral("DELETE FROM existencias"));
        setStock(11, "10");
        keyed({11, "Vinho", "1", "12.34", "12.34"});
        m_ui.clear();
        c.press();
        db().scalar(QStringLiteral("SELECT 1")); // the link comes back
        c.press();
        db().scalar(QStringLiteral("SELECT 1"));
        EXPECT_EQ(count("documentos"), 1);
        EXPECT_FALSE(document(c.doc, 1).isEmpty());
        EXPECT_EQ(stock(11), c.doc == std::string("NC") ? m("11") : m("9"));
        // The voucher the sale owes stays on the screen, to be issued: never sold with the second press.
        EXPECT_EQ(count("consumo"), c.voucher ? 1 : 0);
        EXPECT_EQ(till->hasLines(), c.voucher);
        EXPECT_EQ(sale().TillTotal, c.voucher ? m("1.23") : Money());
        // Only what failed after the commit is told, as such.
        const QString told = m_ui.texts().join(u'\n');
        if (c.voucher)
            EXPECT_TRUE(told.startsWith("A venda foi registada, mas a nota de crédito de 1,23 € (o desconto para a "
                                        "próxima compra) que se lhe segue não foi emitida"))
                << told.toStdString();
        else
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    }
    SetTillDocumentA4Printer({});
}

// The till's link dropped and another workstation cleared its work rows meanwhile (or they changed behind it): the
// till still shows the lines and has taken the customer's money for them. It records nothing that differs from
// what it shows and charges: it refuses, says why, keeps the sale on the screen and changes nothing.
TEST_F(Payments, ASaleWhoseStoredLinesAreNoLongerTheShownOnesIsRefusedAndStaysOnTheScreen)
{
    settings().CheckChange = 1;
    addCreditNote(7, "10");
    struct Case
    {
        const char* name;
        const char* behind; // what happened to the work rows while the customer paid
        bool split;         // paid in part with the credit note listed in ncpag
    };
    const Case cases[] = {
        {"every line cleared", "DELETE FROM consumo", false},
        {"one line cleared", "DELETE FROM consumo WHERE codigo = 12", false},
        {"a value changed", "UPDATE consumo SET valor = 1 WHERE codigo = 11", false},
        {"the credit notes cleared", "DELETE FROM ncpag", true},
        {"the lines cleared", "DELETE FROM consumo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM consumo"));
        db().exec(QStringLiteral("DELETE FROM ncpag"));
        keyed({11, "Vinho", "1", "10", "10"});
        keyed({12, "Pão", "2", "5", "10"});
        keyed({13, "Queijo", "1", "10", "10"});
        m_ui.clear();
        const QString behind = QString::fromLatin1(c.behind);
        if (c.split) {
            host.onSplit([&](Money due) {
                EXPECT_EQ(due, m("30"));
                listCreditNote(7, "10");
                db().exec(behind);
                Payment s;
                s.SplitCash = m("20");
                s.SplitCreditNotes = m("10");
                s.AmountTendered = m("30");
                return std::optional(s);
            });
            payments->paySplit();
        } else {
            host.onCash(PD::Cash, [&](Money due) {
                EXPECT_EQ(due, m("30"));
                db().exec(behind);
                return CashPayment{m("30"), Money()};
            });
            payments->payCash();
        }
        EXPECT_TRUE(host.allAnswered());
        ASSERT_EQ(m_ui.texts().size(), 1);
        // With none of its lines left the sale may have gone in already, as after a commit the till never heard of:
        // nobody knows, and keying it again could record it twice.
        const bool noneLeft = behind == QStringLiteral("DELETE FROM consumo");
        EXPECT_TRUE(m_ui.texts().first().startsWith(
            (noneLeft
                 ? QStringLiteral("Não se sabe se a venda foi registada: confirme-o antes de a registar de novo.\n")
                 : QStringLiteral("A venda não foi registada e continua no ecrã.\n")) +
            QStringLiteral("As linhas desta venda guardadas no servidor já não são as que estão no ecrã")))
            << m_ui.texts().first().toStdString();
        EXPECT_EQ(m_ui.texts().first().contains("A venda pode já ter sido registada"), noneLeft);
        EXPECT_EQ(number("tk"), 0);
        EXPECT_EQ(count("documentos"), 1); // the credit note alone
        EXPECT_EQ(count("vendas") + count("docpag") + count("ncpagdoc"), 0);
        EXPECT_EQ(document("NC", 7).value("pago").toInt(), 0);
        EXPECT_EQ(till->lines().size(), 3);
        EXPECT_EQ(sale().TillTotal, m("30"));
        EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    }

    // Rows as shown: the sale goes through.
    db().exec(QStringLiteral("DELETE FROM consumo"));
    keyed({11, "Vinho", "1", "10", "10"});
    host.onCash(PD::Cash, [](Money) { return CashPayment{m("10"), Money()}; });
    payments->payCash();
    EXPECT_EQ(col(document("TK", 1), "total"), m("10"));
}

TEST_F(Payments, RepricedLinesStayAsKeyedWhenTheRecordingFails)
{
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precocompra, precovenda, iva) VALUES "
                             "(11, 'Vinho', 1.25, 2, 23)"));
    db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION recusa() RETURNS trigger AS $$ BEGIN "
                             "RAISE EXCEPTION 'sem espaço'; END $$ LANGUAGE plpgsql"));
    db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER recusa BEFORE INSERT ON documentos FOR EACH ROW "
                             "EXECUTE FUNCTION recusa()"));
    // Internal consumption goes at cost, a credit note at the net unit price: neither once the recording fails.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"internal consumption",
         [this] {
             host.accept(PD::InternalConsumption);
             payments->recordInternalUse();
         }},
        {"credit note",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             payments->refundWithCreditNote();
         }},
    };
    for (const auto& [name, pay] : cases) {
        SCOPED_TRACE(name);
        db().exec(QStringLiteral("DELETE FROM consumo"));
        keyed({11, "Vinho", "2", "2", "3.6", 23, "10"});
        m_ui.clear();
        pay();
        ASSERT_EQ(m_ui.shown().size(), 1);
        const auto l = db().rows(QStringLiteral("SELECT preco, valor, desconto FROM consumo"));
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(Money::fromSql(l[0].value(0)), m("2"));
        EXPECT_EQ(Money::fromSql(l[0].value(1)), m("3.6"));
        EXPECT_EQ(Money::fromSql(l[0].value(2)), m("10"));
        EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket);
    }
    db().exec(QStringLiteral("DROP TRIGGER recusa ON documentos"));
}

TEST_F(Payments, ATillFrozenWithTheNumbersMakesOthersFailInTimeNotWait)
{
    keyed({11, "Vinho", "4", "12.5", "50"});
    // Another till stopped in the middle of its recording, holding numdoc.
    const QString frozen = QStringLiteral("frozen");
    {
        Db other = TestDb::open(databaseName(), frozen);
        other.begin();
        other.exec(QStringLiteral("UPDATE numdoc SET tk = tk"));
        db().exec(QStringLiteral("SET lock_timeout = '300ms'"));

        host.accept(PD::CashConfirm);
        QElapsedTimer waited;
        waited.start();
        payments->payCash();
        EXPECT_LT(waited.elapsed(), 5000);
        ASSERT_EQ(m_ui.shown().size(), 1); // one failure, one box
        EXPECT_TRUE(m_ui.texts().first().startsWith("A venda não foi registada e continua no ecrã."));
        EXPECT_EQ(count("consumo"), 1);
        EXPECT_EQ(count("documentos") + count("vendas"), 0);
        EXPECT_EQ(till->lines().size(), 1);

        // The frozen till is gone: the same sale goes through.
        other.rollback();
        m_ui.clear();
        host.accept(PD::CashConfirm);
        payments->payCash();
        EXPECT_TRUE(m_ui.shown().isEmpty());
        EXPECT_EQ(count("consumo"), 0);
        EXPECT_EQ(col(document("TK", 1), "total"), m("50"));
    }
    db().exec(QStringLiteral("RESET lock_timeout"));
    Db::remove(frozen);
}

} // namespace
