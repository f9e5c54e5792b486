/*
 * Binds the two family bounds to the two placeholders in order, inclusive at both ends. Stock rows
 * are joined to their product and its family.
 */
#include "backoffice/inventorysheet.h"

#include "app/db.h"

ReportRows inventorySheet(const Db& db, int famFrom, int famTo)
{
    return ReportRows::fromQuery(
        db,
        QStringLiteral("SELECT e.codigo, p.descricao, e.existencia, f.codigo AS familia, f.descricao AS descfamilia "
                       "FROM (existencias e INNER JOIN produtos p ON e.codigo = p.codigo) "
                       "INNER JOIN familias f ON p.familia = f.codigo "
                       "WHERE f.codigo >= ? AND f.codigo <= ? ORDER BY p.codigo"),
        {famFrom, famTo});
}
