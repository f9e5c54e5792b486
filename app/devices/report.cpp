#include "app/devices/report.h"

#include "app/ui.h"

void PrintTicketReportPage() { Ui::error(QStringLiteral("Modo gráfico indisponível.")); }
