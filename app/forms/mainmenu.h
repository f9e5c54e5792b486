#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The main window's menu and toolbar as data: the window builds itself from these tables, and each
// handler does what its row says.

// What an item fills in the form it opens before showing it (the parts of its ListingFilter).
enum class Prefill {
    None,
    Month,               // period: first of this month to today
    Year,                // 1 January of this year to today
    Y2000,               // 1 January 2000 to today
    Today,               // today to today
    CustomerRange,       // codes: first and last customer by code, then 2000
    EmployeeRange,       // first and last employee by code, then 2000
    SupplierRange,       // first and last supplier by code, then 2000
    SupplierList,        // suppliers: by name, with their codes
    SupplierListAnd2000, // the suppliers, then 2000
    InventoryDate,       // date: today
};

// The listings the main window fills and previews itself.
enum class Listing {
    None,
    ProductsByDescription,
    ProductsByCode,
    StockInStock,
    StockNegative,
    StockWithinLimits,
    StockBelowMinimum,
    StockAboveMaximum,
    StockTotal,
    CustomerAccounts,
    EmployeeTotals,
};

enum class MenuAction {
    OpenForm,    // the form registered under `target`, shown modally
    Preview,     // a listing previewed through the report registered under `target`
    FrontOffice, // the till inside the back office
    ShowSpot,    // the customer waiting window
    CloseSpot,
    Exit,
};

enum class MenuIcon {
    None,
    Till,
    Table,
    Document,
    Listing,
    Stock,
    Backup,
    Restore,
    Settings,
    People,
    Spot,
    Exit,
    About,
};

struct MenuEntry
{
    QString path;    // captions from the menu bar down, joined by '|': "&Ficheiro|Produtos|Ficheiro de Produtos"
    QString handler; // "Produtos1Click"; the item's objectName is the handler without "Click"
    MenuAction action = MenuAction::OpenForm;
    QString target; // the form's or the report's class name
    Prefill prefill = Prefill::None;
    Listing listing = Listing::None;
    MenuIcon icon = MenuIcon::None;
    bool hidden = false;   // created invisible; nothing shows it
    bool disabled = false; // created disabled whatever is registered
};

struct ToolbarEntry
{
    QString name;   // objectName: "bt1", "ToolbarButton971", ...
    QString hint;   // "Produtos"
    QString sameAs; // handler of the menu item it stands for; empty when it has its own action
    MenuAction action = MenuAction::OpenForm;
    QString target;
    Prefill prefill = Prefill::None;
    QString glyph; // the letters painted on its icon
};

const QList<MenuEntry>& MainMenuEntries();
const QList<ToolbarEntry>& MainToolbarEntries();
// Submenus created hidden and disabled, by path ("&Listagens|Inventário").
QStringList HiddenSubmenus();
// The menu entry with that handler, or nullptr.
const MenuEntry* MenuEntryByHandler(const QString& handler);

// "Produtos1Click" -> "Produtos1".
QString MenuObjectName(const QString& handler);

// datainicial and datafinal of a date prefill on the computer's date `today`; invalid dates for the others.
std::pair<QDate, QDate> PrefillDates(Prefill kind, const QDate& today);
