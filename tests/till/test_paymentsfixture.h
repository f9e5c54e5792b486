#pragma once

#include "tests/till/test_recordingfixture.h"
#include "tests/till/tillfixture.h"
#include "till/payment.h"
#include "till/tillengine.h"

#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace recfx {

// The recording's shop with a till whose cash session 100 is open and whose payment buttons are pressed, their
// dialogs answered by `host`; customer 20 "Maria" in the file. The customer display's lines go to `shown`.
class PaymentsDbTest : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        settings().StationNumber = 1;
        addCustomer(20, "Maria");
        engine = std::make_unique<tillfx::ScriptedHost>();
        till = std::make_unique<TillEngine>(engine.get(), db());
        till->setDisplayWriter([this](int line, const QString& text) { shown.append({line, text}); });
        till->CheckCashSession();
        payments = std::make_unique<TillPayments>(*till, host, db());
        payments->setDisplayWriter([this](int line, const QString& text) { shown.append({line, text}); });
    }
    void TearDown() override
    {
        payments.reset();
        till.reset();
        RecordingDbTest::TearDown();
    }

    // A line keyed on the sales screen.
    void keyed(const Line& l)
    {
        addLine(l);
        till->reopenLines();
        till->RecalcTotals();
    }
    // A customer picked in the list.
    static std::function<std::optional<DocumentCustomer>()> pick(int code)
    {
        return [code] { return DocumentCustomer{code, QStringLiteral("Maria")}; };
    }
    // A 50,00 ticket keyed and paid with note `note` of 60,00, its excess of 10,00 issued as a new note for the
    // customer the list answers (20); `beforePaying` runs just before the button is pressed.
    void payWithANoteOfMore(int note, const std::function<void()>& beforePaying = {},
                            std::function<std::optional<DocumentCustomer>()> customer = pick(20))
    {
        using D = tillfx::ScriptedPayments::Dialog;
        addCreditNote(note, "60");
        keyed({11, "Vinho", "4", "12.5", "50"});
        host.onCreditNotes([note](Money) {
            listCreditNote(note, "60");
            return std::optional(CreditNotesPayment{m("60"), m("10"), true});
        });
        host.onCustomer(D::CustomerList, std::move(customer));
        host.onCreditNote(D::CreditNoteValue, [](Money proposed) { return CreditNoteAmount{proposed, 23}; });
        if (beforePaying)
            beforePaying();
        payments->payWithCreditNotes();
    }

    tillfx::ScriptedPayments host;
    std::unique_ptr<tillfx::ScriptedHost> engine;
    std::unique_ptr<TillEngine> till;
    std::unique_ptr<TillPayments> payments;
    QList<QPair<int, QString>> shown;
};

} // namespace recfx
