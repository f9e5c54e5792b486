#pragma once

#include "app/db.h"
#include "app/report/report.h"
#include "masterdata/purchase.h"

// The printed purchase document on A4: supplier block, the lines in description order, "Continua..." with
// the running "Transporte" of the net values at the foot of every page but the last, the page number from
// the second page on, then up to four VAT rates and the totals.
class TrptCF
{
public:
    TrptCF();
    Report R;
    ReportText& label(const QString& name) const { return R.text(name); }

    // Fills every label and the lines from the purchase (its number as given) and its supplier.
    void fill(const Db& db, const Purchase& p);
};
