#pragma once

#include "app/db.h"
#include "app/report/reportrows.h"

#include <QString>

#include <optional>

// The shelf label sheet: one boxed label per product of a code range. A family only serves to fill the
// range with its lowest and highest product codes.
namespace ShelfLabelSheet {

// Every family but the placeholder 0.
inline constexpr int AllFamiliesFrom = 1;
inline constexpr int AllFamiliesTo = 999999999;

struct CodeEnds
{
    int codigoinicial = 0, codigofinal = 0; // 0 when the families have no product
    QString descinicial, descfinal;
};

// The lowest and highest product codes of the families [from, to] with their descriptions.
CodeEnds fill(const Db& db, int familyFrom, int familyTo);
// The description of a product of the families [from, to]; empty when there is none.
QString describe(const Db& db, int codigo, int familyFrom, int familyTo);
// Every product of the code range, whatever its family, by description.
ReportRows products(const Db& db, int codigoinicial, int codigofinal);

} // namespace ShelfLabelSheet
