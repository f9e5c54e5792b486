/*
 * Test fixtures for the till: a helper that turns literal text into Money, two scripted hosts that
 * stand in for the sale's and the payment buttons' dialogs, and database test bases that empty
 * tables and reset the till's global state. A test queues answers with the on... methods, or with
 * accept and cancel, before it drives the engine. Each dialog the engine then opens records its
 * kind in opened and takes the first answer queued for that kind, and the test fails if none is
 * queued. After the run, allAnswered tells whether every queued answer was used. TillDbTest builds
 * a TillEngine over a ScriptedHost and records each line written to the display.
 */
#pragma once

#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QMap>

#include <functional>
#include <memory>

namespace tillfx {

// The parse result is dereferenced without a check, so callers pass only literal amounts the
// parser accepts.
inline Money money(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The till's dialogs answered by a script: each kind of dialog takes its answers in order, each answer a
// function from the dialog's request to its answer. An unexpected dialog fails the test.
class ScriptedHost : public TillHost
{
public:
    // One kind for each ask or confirm method of TillHost; askEmployee opens Attribution and
    // askText opens Keyboard. take records the kind in opened and prints it as its integer in the
    // failure message.
    enum class Dialog {
        ColourSize,
        Edition,
        Price,
        Attribution,
        Quantity,
        SecondQuantity,
        LineDiscount,
        PriceTable,
        DeleteLine,
        Confirm,
        Keyboard,
    };
    // An answer receives the same arguments the engine passes to the dialog, so it can check the
    // request as well as choose the reply.
    template <typename R, typename... A> using Answer = std::function<R(A...)>;

    // Answers of one kind are used first in, first out, and each kind has its own queue, so the
    // order of queuing across kinds does not matter.
    void onColourSize(Answer<std::optional<ColourSizeChoice>, int> a) { m_colourSize.append(std::move(a)); }
    void onEdition(Answer<std::optional<int>, const QString&, int> a) { m_edition.append(std::move(a)); }
    void onPrice(Answer<std::optional<Money>, const QString&, Money> a) { m_price.append(std::move(a)); }
    void onEmployee(Answer<std::optional<int>> a) { m_employee.append(std::move(a)); }
    void onQuantity(Answer<std::optional<Money>, const QString&, Money> a) { m_quantity.append(std::move(a)); }
    void onSecondQuantity(Answer<std::optional<SecondQuantity>, const QString&, SecondQuantity> a)
    {
        m_secondQuantity.append(std::move(a));
    }
    void onLineDiscount(Answer<std::optional<LineDiscount>, Money, Money> a) { m_lineDiscount.append(std::move(a)); }
    void onPriceTable(Answer<std::optional<Money>, int, const std::optional<SalePrices>&> a)
    {
        m_priceTable.append(std::move(a));
    }
    void onDelete(Answer<bool, const QString&> a) { m_delete.append(std::move(a)); }
    void onConfirm(Answer<bool, const QString&> a) { m_confirm.append(std::move(a)); }
    void onText(Answer<std::optional<QString>, const QString&, const QString&> a) { m_text.append(std::move(a)); }
    // The next dialog of the kind is accepted (a yes/no question) or cancelled (any).
    void accept(Dialog d);
    void cancel(Dialog d);

    // Each override hands its arguments, unchanged, to take together with its own kind and queue.
    std::optional<ColourSizeChoice> askColourSize(int product) override
    {
        return take(Dialog::ColourSize, m_colourSize, product);
    }
    std::optional<int> askEdition(const QString& product, int highest) override
    {
        return take(Dialog::Edition, m_edition, product, highest);
    }
    std::optional<Money> askPrice(const QString& product, Money current) override
    {
        return take(Dialog::Price, m_price, product, current);
    }
    std::optional<int> askEmployee() override { return take(Dialog::Attribution, m_employee); }
    std::optional<Money> askQuantity(const QString& product, Money current) override
    {
        return take(Dialog::Quantity, m_quantity, product, current);
    }
    std::optional<SecondQuantity> askSecondQuantity(const QString& product, SecondQuantity current) override
    {
        return take(Dialog::SecondQuantity, m_secondQuantity, product, current);
    }
    std::optional<LineDiscount> askLineDiscount(Money price, Money percent) override
    {
        return take(Dialog::LineDiscount, m_lineDiscount, price, percent);
    }
    std::optional<Money> askPriceTable(int product, const std::optional<SalePrices>& linePrices) override
    {
        return take(Dialog::PriceTable, m_priceTable, product, linePrices);
    }
    // Delete questions and plain questions keep separate queues although their answers have the
    // same shape, so a delete prompt never uses up a Confirm answer.
    bool confirmDelete(const QString& product) override { return take(Dialog::DeleteLine, m_delete, product); }
    bool confirm(const QString& question) override { return take(Dialog::Confirm, m_confirm, question); }
    std::optional<QString> askText(const QString& title, const QString& text) override
    {
        // The title is recorded before take, so it is kept even when no answer is queued and the
        // dialog fails the test.
        titles.append(title);
        return take(Dialog::Keyboard, m_text, title, text);
    }

    // Notices are not recorded here but handed on to Ui::tell.
    void tell(const Notice& notice) override { Ui::tell(notice); }
    // The display methods keep only the latest text or count their calls, so a test sees the final
    // state and not the history.
    void showTotal(const QString& text) override { total = text; }
    void showUnknownProduct() override { ++unknown; }
    void showCode(const QString& text) override { code = text; }
    void hidePanels() override { ++panelsHidden; }
    void toggleQuantityPanel() override { ++quantityPanelToggled; }
    void showTotalButton(const QString& caption) override { totalButton = caption; }

    // True only when all eleven queues are empty; an answer queued but never asked for leaves this
    // false.
    bool allAnswered() const
    {
        return m_colourSize.isEmpty() && m_edition.isEmpty() && m_price.isEmpty() && m_employee.isEmpty() &&
               m_quantity.isEmpty() && m_secondQuantity.isEmpty() && m_lineDiscount.isEmpty() &&
               m_priceTable.isEmpty() && m_delete.isEmpty() && m_confirm.isEmpty() && m_text.isEmpty();
    }

    // Every dialog in the order it was asked, including the unexpected ones that found no answer.
    QList<Dialog> opened;
    QStringList titles;
    QString total;
    QString code;
    QString totalButton;
    int unknown = 0;
    int panelsHidden = 0;
    int quantityPanelToggled = 0;

private:
    // R and A are deduced from the queue and P from the request, so one template serves every
    // dialog. On an empty queue it reports a non-fatal gtest failure and returns R{}: nullopt for
    // the optional answers and false for the yes/no ones, which the engine meets as a cancelled
    // dialog.
    template <typename R, typename... A, typename... P>
    R take(Dialog d, QList<Answer<R, A...>>& answers, P&&... request)
    {
        opened.append(d);
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected dialog " << int(d);
            return R{};
        }
        // The answer is removed before it is called, so each queued answer is used exactly once.
        return answers.takeFirst()(std::forward<P>(request)...);
    }

    QList<Answer<std::optional<ColourSizeChoice>, int>> m_colourSize;
    QList<Answer<std::optional<int>, const QString&, int>> m_edition;
    QList<Answer<std::optional<Money>, const QString&, Money>> m_price;
    QList<Answer<std::optional<int>>> m_employee;
    QList<Answer<std::optional<Money>, const QString&, Money>> m_quantity;
    QList<Answer<std::optional<SecondQuantity>, const QString&, SecondQuantity>> m_secondQuantity;
    QList<Answer<std::optional<LineDiscount>, Money, Money>> m_lineDiscount;
    QList<Answer<std::optional<Money>, int, const std::optional<SalePrices>&>> m_priceTable;
    QList<Answer<bool, const QString&>> m_delete;
    QList<Answer<bool, const QString&>> m_confirm;
    QList<Answer<std::optional<QString>, const QString&, const QString&>> m_text;
};

// Only the two yes/no questions can be accepted without a scripted reply; any other kind adds a
// failure and queues nothing.
inline void ScriptedHost::accept(Dialog d)
{
    switch (d) {
    case Dialog::DeleteLine:
        onDelete([](const QString&) { return true; });
        break;
    case Dialog::Confirm:
        onConfirm([](const QString&) { return true; });
        break;
    default:
        ADD_FAILURE() << "only a question is accepted without an answer";
        break;
    }
}

// Every kind can be cancelled: optional answers give nullopt and yes/no questions give false, as
// an unexpected dialog does, but queued so the test does not fail.
inline void ScriptedHost::cancel(Dialog d)
{
    switch (d) {
    case Dialog::ColourSize:
        onColourSize([](int) { return std::nullopt; });
        break;
    case Dialog::Edition:
        onEdition([](const QString&, int) { return std::nullopt; });
        break;
    case Dialog::Price:
        onPrice([](const QString&, Money) { return std::nullopt; });
        break;
    case Dialog::Attribution:
        onEmployee([] { return std::nullopt; });
        break;
    case Dialog::Quantity:
        onQuantity([](const QString&, Money) { return std::nullopt; });
        break;
    case Dialog::SecondQuantity:
        onSecondQuantity([](const QString&, SecondQuantity) { return std::nullopt; });
        break;
    case Dialog::LineDiscount:
        onLineDiscount([](Money, Money) { return std::nullopt; });
        break;
    case Dialog::PriceTable:
        onPriceTable([](int, const std::optional<SalePrices>&) { return std::nullopt; });
        break;
    case Dialog::DeleteLine:
        onDelete([](const QString&) { return false; });
        break;
    case Dialog::Confirm:
        onConfirm([](const QString&) { return false; });
        break;
    case Dialog::Keyboard:
        onText([](const QString&, const QString&) { return std::nullopt; });
        break;
    }
}

// The payment buttons' dialogs answered by a script, as ScriptedHost answers the sale's: each kind of dialog
// takes its answers in order, each answer a function from the dialog's request to its answer. An unexpected
// dialog fails the test.
class ScriptedPayments : public PaymentHost
{
public:
    // Kinds that share an answer shape share one queue map, keyed by kind, so each kind still
    // keeps its own order.
    enum class Dialog {
        Cash,
        CashConfirm,
        Cheque,
        DebitCard,
        CreditCard,
        InternalConsumption,
        CreditNotes,
        Split,
        CustomerList,
        CustomerData,
        Vehicle,
        CreditNoteValue,
        CreditNotePercent,
        Confirm,
    };
    template <typename R, typename... A> using Answer = std::function<R(A...)>;

    // Cash (with change) or CashConfirm.
    void onCash(Dialog d, Answer<std::optional<CashPayment>, Money> a) { m_cash[d].append(std::move(a)); }
    // Cheque, DebitCard, CreditCard or InternalConsumption.
    void onConfirmation(Dialog d, Answer<bool, Money> a) { m_confirmations[d].append(std::move(a)); }
    void onCreditNotes(Answer<std::optional<CreditNotesPayment>, Money> a)
    {
        m_creditNotes[Dialog::CreditNotes].append(std::move(a));
    }
    void onSplit(Answer<std::optional<Payment>, Money> a) { m_split[Dialog::Split].append(std::move(a)); }
    // CreditNoteValue or CreditNotePercent.
    void onCreditNote(Dialog d, Answer<std::optional<CreditNoteAmount>, Money> a) { m_amounts[d].append(std::move(a)); }
    void onQuestion(Answer<bool, const QString&> a) { m_questions[Dialog::Confirm].append(std::move(a)); }
    // CustomerList or CustomerData.
    void onCustomer(Dialog d, Answer<std::optional<DocumentCustomer>> a) { m_customers[d].append(std::move(a)); }
    void onVehicle(Answer<std::optional<QString>, int> a) { m_vehicles[Dialog::Vehicle].append(std::move(a)); }
    // The next dialog of the kind is accepted (the cash handed over exactly, the confirmations and the
    // customer dialogs as they stand) or cancelled (any).
    void accept(Dialog d);
    void cancel(Dialog d);

    // countChange picks the kind, so Cash and CashConfirm draw on separate lists within m_cash.
    std::optional<CashPayment> askCash(Money due, bool countChange) override
    {
        return take(countChange ? Dialog::Cash : Dialog::CashConfirm, m_cash, due);
    }
    bool confirmPayment(Confirmation kind, Money due) override
    {
        // The kind is mapped by its integer value, so the four Confirmation values map to these
        // entries in this order and int(kind) must lie from 0 to 3.
        static const Dialog kinds[] = {Dialog::Cheque, Dialog::DebitCard, Dialog::CreditCard,
                                       Dialog::InternalConsumption};
        return take(kinds[int(kind)], m_confirmations, due);
    }
    std::optional<CreditNotesPayment> askCreditNotes(Money due) override
    {
        return take(Dialog::CreditNotes, m_creditNotes, due);
    }
    std::optional<Payment> askSplit(Money due) override { return take(Dialog::Split, m_split, due); }
    // Value and percent ask the same shape of answer, so both use m_amounts, under different keys.
    std::optional<CreditNoteAmount> askCreditNoteValue(Money proposed) override
    {
        return take(Dialog::CreditNoteValue, m_amounts, proposed);
    }
    std::optional<CreditNoteAmount> askCreditNotePercent(Money proposed) override
    {
        return take(Dialog::CreditNotePercent, m_amounts, proposed);
    }
    bool confirm(const QString& question) override { return take(Dialog::Confirm, m_questions, question); }
    // The customer list and the customer data dialog both use m_customers, under their own keys.
    std::optional<DocumentCustomer> pickCustomer() override { return take(Dialog::CustomerList, m_customers); }
    std::optional<DocumentCustomer> askCustomerData() override { return take(Dialog::CustomerData, m_customers); }
    std::optional<QString> askVehicle(int customer) override { return take(Dialog::Vehicle, m_vehicles, customer); }

    // Checks every list in every map, since one map holds several kinds.
    bool allAnswered() const
    {
        return empty(m_cash) && empty(m_confirmations) && empty(m_creditNotes) && empty(m_split) && empty(m_amounts) &&
               empty(m_questions) && empty(m_customers) && empty(m_vehicles);
    }

    QList<Dialog> opened;

private:
    // A map from kind to its list of answers, so one member serves all kinds that share an answer
    // shape.
    template <typename R, typename... A> using Queue = QMap<Dialog, QList<Answer<R, A...>>>;

    template <typename R, typename... A, typename... P> R take(Dialog d, Queue<R, A...>& queue, P&&... request)
    {
        opened.append(d);
        // operator[] inserts an empty list for a kind not yet seen; empty treats such a list as
        // answered.
        QList<Answer<R, A...>>& answers = queue[d];
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected dialog " << int(d);
            return R{};
        }
        return answers.takeFirst()(std::forward<P>(request)...);
    }
    // True when every list in the map is empty, including a map that has no keys at all.
    template <typename Q> static bool empty(const Q& queue)
    {
        for (const auto& answers : queue)
            if (!answers.isEmpty())
                return false;
        return true;
    }

    Queue<std::optional<CashPayment>, Money> m_cash;
    Queue<bool, Money> m_confirmations;
    Queue<std::optional<CreditNotesPayment>, Money> m_creditNotes;
    Queue<std::optional<Payment>, Money> m_split;
    Queue<std::optional<CreditNoteAmount>, Money> m_amounts;
    Queue<bool, const QString&> m_questions;
    Queue<std::optional<DocumentCustomer>> m_customers;
    Queue<std::optional<QString>, int> m_vehicles;
};

// The accepted cash dialog answers with the amount due and a default Money as the second field.
inline void ScriptedPayments::accept(Dialog d)
{
    switch (d) {
    case Dialog::Cash:
    case Dialog::CashConfirm:
        onCash(d, [](Money due) { return CashPayment{due, Money()}; });
        break;
    case Dialog::Cheque:
    case Dialog::DebitCard:
    case Dialog::CreditCard:
    case Dialog::InternalConsumption:
        onConfirmation(d, [](Money) { return true; });
        break;
    case Dialog::CustomerList:
    case Dialog::CustomerData:
        // The customer the sale already names.
        onCustomer(d, [] {
            // The sale is read when the dialog opens, not when the answer is queued, so it
            // reflects whatever the engine has filled in by then.
            const TillSale& s = sale();
            return DocumentCustomer{s.DocCustomerCode, s.DocCustomerName, s.DocCustomerAddress, s.DocCustomerTaxNo};
        });
        break;
    case Dialog::Vehicle:
        // Also read at the time of asking, so it gives the vehicle the sale holds at that moment.
        onVehicle([](int) { return sale().SaleVehicle; });
        break;
    case Dialog::Confirm:
        onQuestion([](const QString&) { return true; });
        break;
    // CreditNotes, Split, CreditNoteValue and CreditNotePercent have no default answer and need
    // one scripted with its own on... method.
    default:
        ADD_FAILURE() << "only a confirmation, the cash or a customer dialog is accepted without an answer";
        break;
    }
}

// Every payment kind can be cancelled: nullopt for the optional answers and false for the
// confirmations and questions.
inline void ScriptedPayments::cancel(Dialog d)
{
    switch (d) {
    case Dialog::Cash:
    case Dialog::CashConfirm:
        onCash(d, [](Money) { return std::nullopt; });
        break;
    case Dialog::Cheque:
    case Dialog::DebitCard:
    case Dialog::CreditCard:
    case Dialog::InternalConsumption:
        onConfirmation(d, [](Money) { return false; });
        break;
    case Dialog::CreditNotes:
        onCreditNotes([](Money) { return std::nullopt; });
        break;
    case Dialog::Split:
        onSplit([](Money) { return std::nullopt; });
        break;
    case Dialog::CustomerList:
    case Dialog::CustomerData:
        onCustomer(d, [] { return std::nullopt; });
        break;
    case Dialog::Vehicle:
        onVehicle([](int) { return std::nullopt; });
        break;
    case Dialog::CreditNoteValue:
    case Dialog::CreditNotePercent:
        onCreditNote(d, [](Money) { return std::nullopt; });
        break;
    case Dialog::Confirm:
        onQuestion([](const QString&) { return false; });
        break;
    }
}

// The tables the till's pickers read (colours, sizes, products, vehicles, employees, units), empty before
// each test.
class PickerDbTest : public DbTest
{
protected:
    // The base runs first; when it skips the test, the tables are left untouched.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"cores", "produtos_cores", "tamanhos", "produtos_tamanhos", "produtos", "viaturas", "empregados",
                     "unidades"});
    }
};

// A till on 14/05/2026: session 5, operator 3 "Rui" with every right, an open cash session, products
// added by the tests, and the display captured.
class TillDbTest : public ProductDbTest
{
protected:
    // Both the run's work date and the date written on the cash session row, so the two always
    // agree.
    static inline const QDate Day = QDate(2026, 5, 14);

    void SetUp() override
    {
        // The base called here is DbTest::SetUp itself, not ProductDbTest::SetUp.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"consumo", "prodtemp", "produtos", "caixa", "existencias", "produtos_edicoes", "existenciasjr",
                     "familias", "subfamilias", "iva", "empregados", "ncpag"});
        // The globals are reset before the cash session row is written and before the engine is
        // built, so the engine starts from this state and not from an earlier test's.
        sale() = TillSale();
        settings() = Settings();
        run().SessionId = 5;
        run().WorkDate = Day;
        op() = OperatorState();
        op().CurrentOperatorId = 3;
        op().CurrentOperatorName = QStringLiteral("Rui");
        // Only these three rights are set; the other fields keep the defaults of a fresh
        // OperatorState.
        op().RightChangePrice = op().RightGiveDiscount = op().RightDeleteProducts = true;
        settings().StationNumber = 1;
        // Cash session 100 is opened for employee 3, the same id as CurrentOperatorId.
        openCashSession(100, 3);
        engine = std::make_unique<TillEngine>(&host, db());
        // Each write to the display is appended to shown as its line number and text.
        engine->setDisplayWriter([this](int line, const QString& text) { shown.append({line, text}); });
    }

    // The engine is destroyed here, before the fixture's other members.
    void TearDown() override { engine.reset(); }

    // The caixa column is always 1, and status is 1 unless the caller passes another value.
    static void openCashSession(int idcx, int empid, int status = 1)
    {
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, ?, 1, ?, ?)"),
                  {Day, idcx, empid, status});
    }

    // Only code, description and price must be given; VAT defaults to 23, the codes to empty
    // strings and the four flags to 0.
    struct Product
    {
        int codigo;
        const char* descricao;
        const char* precovenda;
        int iva = 23;
        const char* codbarras = "";
        const char* referencia = "";
        int balanca = 0, tamcor = 0, edicoes = 0, precovariavel = 0;
    };
    // unidade and retalho are always written as 1, and the price goes through money, so it must be
    // text the parser accepts.
    static void addProduct(const Product& p)
    {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, iva, unidade, codbarras, "
                                 "referencia, balanca, tamcor, edicoes, precovariavel, retalho) "
                                 "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 1)"),
                  {p.codigo, QString::fromUtf8(p.descricao), money(p.precovenda).toVariant(), p.iva,
                   QString::fromLatin1(p.codbarras), QString::fromLatin1(p.referencia), p.balanca, p.tamcor, p.edicoes,
                   p.precovariavel});
    }
    // Marks the product as on promotion for the given period and percent, which is parsed through
    // money.
    static void setPromotion(int codigo, const char* percent, QDate from, QDate to)
    {
        db().exec(
            QStringLiteral("UPDATE produtos SET promocao=1, inicioprom=?, fimprom=?, percentprom=? WHERE codigo=?"),
            {from, to, money(percent).toVariant(), codigo});
    }

    // The session's lines in id order.
    static QList<QSqlRecord> lines()
    {
        // Session 5 is hard-coded, the same value SetUp gives run().SessionId.
        return db().rows(QStringLiteral("SELECT * FROM consumo WHERE sessao=5 ORDER BY id"));
    }
    // Reads the named column of a row as Money.
    static Money col(const QSqlRecord& r, const char* name) { return Money::fromSql(r.value(QLatin1String(name))); }

    // Each character is sent as its own key press, followed by a carriage return (13) that ends
    // the entry.
    void type(const QString& text)
    {
        for (QChar c : text)
            engine->keyPress(c);
        engine->keyPress(QChar(13));
    }

    // Declared before engine, which holds its address, so engine would be destroyed first even
    // without TearDown.
    ScriptedHost host;
    ScriptedUi ui;
    std::unique_ptr<TillEngine> engine;
    // Display output in the order written, as (line, text) pairs.
    QList<QPair<int, QString>> shown;
};

} // namespace tillfx
