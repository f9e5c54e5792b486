#pragma once

#include "masterdata/isoweek.h"
#include "masterdata/suppliernotes.h"

// One edition sent back: the stock it had when the line was made and the quantity returned.
struct ReturnLine
{
    int codigo = 0;
    int edicao = 0;
    QString descricao;
    QString codbarras;
    int qtd = 0;
    int devolver = 0;
    bool operator==(const ReturnLine&) const = default;
};

// A return note as an editor holds it: the lines live with the editor, never in a shared table.
struct ReturnNote
{
    SupplierNoteHeader header;
    QList<ReturnLine> lines;
};

// What the return line editor shows of an edition's stock.
struct ReturnStock
{
    int qtd = 0;      // the balance's whole part, toward zero
    int devolver = 0; // proposed: the same when above 0, else 0
    bool operator==(const ReturnStock&) const = default;
};

namespace ReturnNotes {
ReturnNote load(const Db& db, int numero);
// Saves the note in one transaction and returns its number: a new note takes the next "DF" number, a saved
// one first gives back what it returned before. Each line lowers the product's and the edition's balances
// by the quantity returned, creating missing rows.
int save(const Db& db, ReturnNote& note);
// The supplier's editions with stock whose return period covers the whole week, as lines returning all of
// it; by product and edition.
QList<ReturnLine> toReturn(const Db& db, int supplier, const WeekPeriod& week);
// The product's highest edition; 0 when it has none.
int lastEdition(const Db& db, int product);
ReturnStock stock(const Db& db, int product, int edition);
} // namespace ReturnNotes
