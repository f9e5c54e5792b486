/*
 * Builds the product list's SQL in one of three orders and resolves "Código Directo" text to a row
 * of the list already loaded. The look-up searches only the rows passed in and never queries the
 * database.
 */
#include "masterdata/productlist.h"

namespace ProductList {

QString query(ProductOrder order)
{
    const QString base =
        QStringLiteral("SELECT codigo, descricao, precovenda, codbarras, "
                       "replace(to_char(COALESCE(precovenda, 0), 'FM999999999990.00'), '.', ',') || ' €' AS preco "
                       "FROM produtos WHERE familia >= ? AND familia <= ? AND "
                       "codigo > 0 ORDER BY ");
    switch (order) {
    case ProductOrder::Codigo:
        return base + QStringLiteral("codigo");
    case ProductOrder::PrecoVenda:
        // The code is added as a second key so rows with equal prices keep a fixed order.
        return base + QStringLiteral("precovenda, codigo");
    case ProductOrder::Descricao:
        break;
    }
    // Description order is the fallback for Descricao and for any value outside the enum.
    return base + QStringLiteral("descricao, codigo");
}

std::pair<int, int> familyRange(std::optional<int> family)
{
    return family ? std::pair{*family, *family} : std::pair{1, 999999};
}

DirectResult findDirect(const QList<Row>& rows, const QString& text)
{
    const QString t = text.trimmed();
    const auto byBarcode = [&]() -> DirectResult {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].codbarras == t)
                return {DirectResult::Found, i};
        return {};
    };
    // Text of 10 or more characters is never read as a code.
    if (t.size() >= 10)
        return byBarcode();
    bool ok = false;
    const int code = t.toInt(&ok);
    // "0", or any text that parses as zero, clears the field rather than searching.
    if (ok && code == 0)
        return {DirectResult::Clear};
    if (ok)
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].codigo == code)
                return {DirectResult::Found, i};
    // A number no row has, or text that is not a number, is tried as an exact barcode. The stored
    // barcode is compared untrimmed.
    return byBarcode();
}

} // namespace ProductList
