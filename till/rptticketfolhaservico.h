#pragma once

#include "app/db.h"
#include "app/report/report.h"

#include <QString>

// The rows of the service sheet in print order; a row whose product is gone is not printed.
inline const QString ServiceSheetQuery =
    QStringLiteral("SELECT f.codigo, f.descricao, f.codbarras, f.mostrapreco, p.precovenda "
                   "FROM folhaservicos AS f JOIN produtos AS p ON f.codigo = p.codigo "
                   "ORDER BY f.posicao, f.descricao");

// Whether the till offers its service-sheet button.
bool HasServiceSheet(const Db& db);

// The service sheet on A4: a box to tick, the barcode, the price when the row shows it, and the text.
class Trptticketfolhaservico
{
public:
    explicit Trptticketfolhaservico(const Db& db);
    Report r;
};

// The till's "Imprimir Folha de serviços": on A4 when "Formato FS" is 1, else on the receipt printer. Throws
// DocFileError when the sheet could not be printed.
void PrintServiceSheetChoice(const Db& db);
