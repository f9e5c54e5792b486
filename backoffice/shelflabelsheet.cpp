/*
 * Fills a shelf label sheet's code range from a span of families and reads the products of that
 * range. fill finds the lowest and highest codes by MIN and MAX, and describes each end. products
 * lists every product between two codes.
 */
#include "backoffice/shelflabelsheet.h"

namespace ShelfLabelSheet {

CodeEnds fill(const Db& db, int familyFrom, int familyTo)
{
    CodeEnds e;
    e.codigoinicial =
        db.scalar(QStringLiteral("SELECT MIN(codigo) AS mincodigo FROM produtos WHERE familia >= ? AND familia <= ?"),
                  {familyFrom, familyTo})
            .toInt();
    e.codigofinal =
        db.scalar(QStringLiteral("SELECT MAX(codigo) AS maxcodigo FROM produtos WHERE familia >= ? AND familia <= ?"),
                  {familyFrom, familyTo})
            .toInt();
    // Each end is described within the same family bounds it was found in.
    e.descinicial = describe(db, e.codigoinicial, familyFrom, familyTo);
    e.descfinal = describe(db, e.codigofinal, familyFrom, familyTo);
    return e;
}

QString describe(const Db& db, int codigo, int familyFrom, int familyTo)
{
    return db
        .scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo = ? AND familia >= ? AND familia <= ?"),
                {codigo, familyFrom, familyTo})
        .toString();
}

ReportRows products(const Db& db, int codigoinicial, int codigofinal)
{
    // The range is by code alone, so family plays no part; products with the same description fall
    // back to code order.
    return ReportRows::fromQuery(db,
                                 QStringLiteral("SELECT codigo, descricao, precovenda FROM produtos "
                                                "WHERE codigo >= ? AND codigo <= ? ORDER BY descricao, codigo"),
                                 {codigoinicial, codigofinal});
}

} // namespace ShelfLabelSheet
