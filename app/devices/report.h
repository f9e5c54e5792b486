#pragma once

// The receipt page of graphic mode: the document file laid out as a report page and printed on the
// receipt printer's Qt printer.
void PrintTicketReportPage();
