/*
 * Describes a result's columns once: each column's read kind and Qt type, plus a QSqlRecord of
 * empty typed fields whose length and precision come from libpq's size and type modifier.
 */
#include "app/dbcolumns.h"

#include <QSqlField>

namespace DbLink {

Columns::Columns(const PGresult* r)
{
    const int n = PQnfields(r);
    kinds.reserve(n);
    types.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Oid oid = PQftype(r, i);
        kinds.push_back(columnOf(oid));
        types.push_back(metaTypeOf(kinds.back()));
        QSqlField f(QString::fromUtf8(PQfname(r, i)), types.back());
        f.setValue(QVariant(types.back()));
        int length = PQfsize(r, i);
        int precision = PQfmod(r, i);
        constexpr int header = 4; // a varlena's length word, counted in the type modifier
        switch (oid) {
        case 1114:
        case 1184:
            precision = 3;
            break;
        case 1700:
            if (precision != -1) {
                // A type modifier of 655366 traces to length 10 and precision 2.
                length = precision >> 16;
                precision = (precision - header) & 0xffff;
            }
            break;
        case 1560: // bit, varbit
        case 1562:
            length = precision;
            precision = -1;
            break;
        default:
            // Only a variable-length column (size -1) with a modifier carries its length there; a
            // modifier of 24 gives length 20.
            if (length == -1 && precision >= header) {
                length = precision - header;
                precision = -1;
            }
        }
        f.setLength(length);
        f.setPrecision(precision);
        record.append(f);
    }
}

} // namespace DbLink
