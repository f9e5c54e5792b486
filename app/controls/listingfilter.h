#pragma once

#include "app/worktables.h"

#include <QDate>

#include <optional>
#include <utility>

// What the main window's menu fills in a filter form it opens, before showing it (the item's prefill): each part
// the item names, none of the others.
struct ListingFilter
{
    std::optional<std::pair<QDate, QDate>> period = {}; // datainicial, datafinal
    std::optional<QDate> date = {};                     // the one date of an inventory form (data)
    std::optional<CodeRange> codes = {};                // the first and last rows of a table, with their names
    std::optional<SupplierList> suppliers = {};         // the supplier choices after "Todos", and their codes
};

// A form the menu opens with a filter shows each part of it in its own fields. The main window opens an item
// with a prefill only on such a form.
class ListingFilterForm
{
public:
    virtual void acceptFilter(const ListingFilter& filter) = 0;

protected:
    ~ListingFilterForm() = default;
};
