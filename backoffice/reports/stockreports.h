#pragma once

#include "app/report/report.h"

#include <QList>
#include <QString>

#include <memory>

// The stock listings the main window fills and previews, and the inventory sheet.
enum class StockReport { InStock, Negative, WithinLimits, AboveMaximum, BelowMinimum, Total };

struct StockReportKind
{
    StockReport report;
    QString className; // "Trptprodstock"
    QString title;
};
const QList<StockReportKind>& StockReportKinds();

// The report's bands; the opener hands it the rows (codigo, produto, stkmin, stkmax, existencia, and for the
// total precoun and total) and the company's texts.
std::unique_ptr<Report> stockReport(StockReport which);

// "Folha de Inventário" on the rows of inventorySheet(): grouped by family, with boxes to write the counted
// addition and the total in.
std::unique_ptr<Report> inventorySheetReport(ReportRows rows, const QString& dateText);
