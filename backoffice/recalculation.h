#pragma once

#include "app/db.h"

#include <QDate>

// Repairs of stored sales documents, one day at a time, each day one transaction.

// Every document of the day that has lines gets `total` and `liquido` from their sums; others are left.
void RecalculateDayTotals(const Db& db, const QDate& day);

// Every credit note of the day gets a line when it has none ("Nota de crédito" at `rate` %, its whole
// total), and one stored with a positive total turns negative with its lines, as the tills store them.
void RecalculateDayCreditNotes(const Db& db, const QDate& day, int rate);
