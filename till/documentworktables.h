#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"

#include <QList>
#include <QString>

// The lines (cctemp) and VAT summary (incidbak) of a document about to be printed on A4, the session's own
// rows so two workstations reprinting at once never mix their lines.
namespace DocumentWorkTables {

struct VatRow
{
    int ivacod = 0;
    QString descricao;
    Money incidencia;
    Money ivaval;
    Money total;
};

// Fills the session's work tables from the lines of the document (vendas by doc and numero), in one
// transaction: one cctemp row per line in line order, one incidbak row per VAT percentage.
void Prepare(const Db& db, int session, DocKind doc, int numero);
// The session's VAT summary in percentage order.
QList<VatRow> VatSummary(const Db& db, int session);
// Empties the session's work tables.
void Clear(const Db& db, int session);

} // namespace DocumentWorkTables
