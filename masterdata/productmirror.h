#pragma once

#include "app/db.h"

// The invoicing copy of a product and of its balance: written after the shop's own commit, from the rows
// just committed, so both databases hold the same values.
namespace ProductMirror {

// Writes the product row (creating it with serie 0 when the invoicing database lacks it) and its
// balance, or removes the balance when the product's stock is no longer managed. The picture is copied
// only when it changed.
void write(const Db& fact, const Db& db, int code, bool pictureChanged);
// Removes the product and its balance from the invoicing database.
void remove(const Db& fact, int code);

} // namespace ProductMirror
