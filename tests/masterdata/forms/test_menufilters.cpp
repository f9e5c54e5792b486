/*
 * Opens every main-menu and toolbar item that opens a form with a prefill, and compares the fields
 * of the modal form it shows with what the menu should put in them. SetUp fixes the clock at 10:00
 * on Today and seeds customers, employees and suppliers so that no code range is empty. expected()
 * derives the field texts from PrefillDates, FirstAndLastByCode and SuppliersByName. shown() reads
 * the same fields back from the form by object name. open() runs the check from a zero-delay timer
 * while the item's modal form is up.
 */
#include "app/clock.h"
#include "app/forms/main.h"
#include "app/forms/mainmenu.h"
#include "app/worktables.h"
#include "tests/masterdata/forms/menuformstest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The menu's items opening the program's own filter forms: what the menu fills shows in the fields the users
// know by name.
class MenuFilters : public MenuFormsTest
{
protected:
    void SetUp() override
    {
        MenuFormsTest::SetUp();
        if (IsSkipped())
            return;
        Clock::set(QDateTime(Today, QTime(10, 0)));
        // Rows go in out of code order, and for suppliers the lower code has the later name, so a
        // range by code can't pass by matching insertion or name order.
        db().exec("INSERT INTO clientes (codigo, nome) VALUES (9, 'Zé'), (3, 'Ana')");
        db().exec("INSERT INTO empregados (codigo, nome) VALUES (2, 'Rui'), (8, 'Sara')");
        db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (5, 'Zeta'), (6, 'Alfa')");
    }
    void TearDown() override
    {
        // Clears the fixed clock so later tests read real time.
        Clock::set(std::nullopt);
        MenuFormsTest::TearDown();
    }

    // Triggers the item and hands the form it shows to `look` before closing it.
    static void open(Tmain& main, const QString& item, const std::function<void(QWidget*)>& look)
    {
        bool seen = false;
        // The timer fires inside the modal loop that trigger() starts, so the form is the active
        // modal widget by then. reject() ends that loop and lets trigger() return.
        QTimer::singleShot(0, [&] {
            seen = true;
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            look(form);
            static_cast<QDialog*>(form)->reject();
        });
        main.item(item)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
    }

    // The fields the menu fills for `prefill`, as "field=text", and what the form shows in them.
    QStringList expected(Prefill prefill) const
    {
        QStringList out;
        // Only date prefills give a valid start; both dates are written as dd/MM/yyyy, so Today
        // reads 15/03/2026.
        if (const auto [from, to] = PrefillDates(prefill, Today); from.isValid())
            out << "datainicial=" + from.toString("dd/MM/yyyy") << "datafinal=" + to.toString("dd/MM/yyyy");
        const auto range = [&](RangeTable t) {
            const CodeRange r = FirstAndLastByCode(db(), t);
            out << "codigoinicial=" + r.codigoinicial << "nomeinicial=" + r.nomeinicial
                << "codigofinal=" + r.codigofinal << "nomefinal=" + r.nomefinal;
        };
        if (prefill == Prefill::CustomerRange)
            range(RangeTable::Customers);
        if (prefill == Prefill::EmployeeRange)
            range(RangeTable::Employees);
        if (prefill == Prefill::SupplierRange)
            range(RangeTable::Suppliers);
        if (prefill == Prefill::InventoryDate)
            out << "data=" + Today.toString("dd/MM/yyyy");
        // Each supplier becomes one fornecedor entry, in the order SuppliersByName returns them.
        if (prefill == Prefill::SupplierList || prefill == Prefill::SupplierListAnd2000)
            for (const QString& name : SuppliersByName(db()).names)
                out << "fornecedor=" + name;
        return out;
    }
    static QStringList shown(QWidget* form, const QStringList& fields)
    {
        QStringList out;
        // choice is incremented before use, so the first fornecedor entry reads combo item 1 and
        // the second reads item 2; item 0 is the form's own first entry.
        int choice = 0; // the supplier entries follow the form's own first one
        for (const QString& f : fields) {
            const QString name = f.section(u'=', 0, 0);
            QObject* w = form->findChild<QObject*>(name);
            // A missing field, or one of another widget type, reads '(nada)', so the comparison
            // names it instead of crashing.
            QString text = QStringLiteral("(nada)");
            if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                text = e->text();
            else if (auto* c = qobject_cast<QComboBox*>(w))
                text = c->itemText(++choice);
            out << name + u'=' + text;
        }
        return out;
    }

    // A fixed day makes the expected dates independent of when the test runs.
    static inline const QDate Today{2026, 3, 15};
};

TEST_F(MenuFilters, EveryItemWithAPrefillShowsItInTheFormItOpens)
{
    TAVIX_REQUIRE_DB();
    Tmain main;
    QList<std::pair<QString, Prefill>> items;
    for (const MenuEntry& e : MainMenuEntries())
        if (e.action == MenuAction::OpenForm && e.prefill != Prefill::None)
            items.append({MenuObjectName(e.handler), e.prefill});
    for (const ToolbarEntry& b : MainToolbarEntries())
        if (b.sameAs.isEmpty() && b.action == MenuAction::OpenForm && b.prefill != Prefill::None)
            items.append({b.name, b.prefill});
    // Requiring more than 20 items stops the loop from passing on nearly empty entry lists.
    ASSERT_GT(items.size(), 20);
    for (const auto& [item, prefill] : items) {
        SCOPED_TRACE(item.toStdString());
        const QStringList fields = expected(prefill);
        open(main, item, [&](QWidget* form) {
            // Joining with '|' makes a failure print every field of the item at once.
            EXPECT_EQ(shown(form, fields).join(u'|').toStdString(), fields.join(u'|').toStdString());
        });
    }
    // No form may show a message while it is opened or checked.
    EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join('|').toStdString();
}

} // namespace
