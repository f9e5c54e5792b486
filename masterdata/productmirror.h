#pragma once

#include "app/db.h"

// The invoicing copy of a product and of its balance: written after the shop's own commit, from the rows
// just committed, so both databases hold the same values.
namespace ProductMirror {

// How a save is copied.
struct Copy
{
    bool adding = false;           // a new product: a code the invoicing database gives another product is left alone
    bool pictureChanged = true;    // false: the picture there stays
    bool pricesIncludeVat = false; // "IVA facturacao incluido"; else the sale prices go over without their VAT
};

// Writes the product row (creating it with serie 0 when the invoicing database lacks it) and its balance, or
// removes the balance when the product's stock is no longer managed, in one transaction: both or neither.
// The sale prices are written as the start-up import reads them back. Throws DbError; an add whose code
// another product holds there writes nothing.
void write(const Db& fact, const Db& db, int code, const Copy& how);
// Removes the product and its balance from the invoicing database.
void remove(const Db& fact, int code);

} // namespace ProductMirror
