#pragma once

#include "app/report/report.h"

#include <memory>

// "Etiquetas": shelf labels of 40 x 30 mm, framed, four across an A4 page, with the description and the
// sale price.
std::unique_ptr<Report> ShelfLabelSheetReport(ReportRows rows);
