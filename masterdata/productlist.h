#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The product list's query and its "Código Directo" look-up.
enum class ProductOrder { Codigo, Descricao, PrecoVenda };

namespace ProductList {

// The list's statement in the chosen order (with `preco`, the price as the grid shows it); two parameters,
// the family range.
QString query(ProductOrder order);
// "TODAS" (no family) lists families 1 to 999999, so products of family 0 are not listed.
std::pair<int, int> familyRange(std::optional<int> family);

struct Row
{
    int codigo = 0;
    QString codbarras;
};

// What "Código Directo" finds among the listed rows: a text under 10 characters is a code, and failing
// that a barcode; a longer text is a barcode only. A code 0 clears the field.
struct DirectResult
{
    enum Kind { Clear, Found, NotFound } kind = NotFound;
    int row = -1;
};
DirectResult findDirect(const QList<Row>& rows, const QString& text);

} // namespace ProductList
