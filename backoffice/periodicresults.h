#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QDate>
#include <QList>

#include <functional>

// The periodic results: per day, the totals of each document type and the line discounts, and per day and VAT
// rate the incidence, VAT, total and discounts, written as the session's rows of resperiodicos. Cancelled
// documents and receipts take no part; credit-note lines add to their rate's totals but not to discounts.

struct PeriodicRate
{
    int iva = 0;
    Money incidencia, valor, total, desconto;
};

// Fills the session's rows for every day of the range (`step` runs once per day) and returns the period's
// summary per rate, every rate used in rate order. The session's earlier rows go first.
QList<PeriodicRate> ComputePeriodicResults(const Db& db, int session, const QDate& from, const QDate& to,
                                           const std::function<void()>& step = {});
void ClearPeriodicResults(const Db& db, int session);
