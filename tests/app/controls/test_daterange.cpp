/*
 * Checks that ReadDateRange returns both dates of a valid period. For an empty, invalid or
 * reversed field it returns nothing, shows exactly one message and, where the case names one,
 * leaves the focus on the field at fault.
 */
#include "app/controls/listingfields.h"
#include "tests/support/scriptedui.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace {

// One scenario: the two typed dates, whether a reversed period focuses the final field, the only
// message expected (nullptr: a period is read), and the field expected to hold the focus (nullptr:
// focus not checked).
struct RangeCase
{
    const char* from;
    const char* to;
    bool reversedFocusesFinal;
    const char* message; // nullptr: the period is read
    const char* focused;
};

TEST(DateRange, ReadsAPeriodOrSaysWhichFieldIsWrong)
{
    // The empty-field messages end with the `emptySuffix` set below. "31/02/2026" does not exist,
    // so it gives the field's own "Data inválida". A reversed period focuses the initial field
    // unless `reversedFocusesFinal` is set.
    const RangeCase cases[] = {
        {"01/03/2026", "31/03/2026", false, nullptr, nullptr},
        {"", "31/03/2026", false, "Tem de inserir uma data inicial para a consulta", "datainicial"},
        {"01/03/2026", "", false, "Tem de inserir uma data final para a consulta", "datafinal"},
        {"31/02/2026", "31/03/2026", false, "Data inválida", nullptr},
        {"31/03/2026", "01/03/2026", false, "Invertidas", "datainicial"},
        {"31/03/2026", "01/03/2026", true, "Invertidas", "datafinal"},
    };
    for (const RangeCase& c : cases) {
        QDialog d;
        auto* from = new ListingDateField(QStringLiteral("datainicial"), QStringLiteral("Data inválida"), &d);
        auto* to = new ListingDateField(QStringLiteral("datafinal"), QStringLiteral("Data inválida"), &d);
        // The dialog is shown and made active so that the focus check below sees which field
        // ReadDateRange focused.
        d.show();
        QApplication::setActiveWindow(&d);
        from->setText(QString::fromUtf8(c.from));
        to->setText(QString::fromUtf8(c.to));
        // Created before ReadDateRange runs so that the messages the call shows can be read back
        // through shown() and texts().
        ScriptedUi ui;
        DateRangeMessages m;
        m.emptySuffix = QStringLiteral(" para a consulta");
        m.reversed = QStringLiteral("Invertidas");
        m.reversedFocusesFinal = c.reversedFocusesFinal;
        const auto period = ReadDateRange(from, to, m);
        SCOPED_TRACE(std::string(c.from) + " - " + c.to);
        if (!c.message) {
            ASSERT_TRUE(period);
            EXPECT_EQ(period->first, QDate(2026, 3, 1));
            EXPECT_EQ(period->second, QDate(2026, 3, 31));
            EXPECT_TRUE(ui.shown().isEmpty());
            continue;
        }
        EXPECT_FALSE(period);
        EXPECT_EQ(ui.texts(), QStringList{QString::fromUtf8(c.message)});
        if (c.focused) {
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focused));
        }
    }
}

} // namespace
