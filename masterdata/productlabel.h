#pragma once

#include "app/db.h"
#include "app/report/report.h"

#include <QString>

#include <memory>

// What the product editor's label page shows.
struct ProductLabelData
{
    QString codigo, descricao, referencia, codbarras, preco, iva;
};

// The shelf label of one product as the editor previews it: the shop's label title, "Cod. Artigo" and the
// code, the description (or the reference when configuracao.textoeti says so), the price, the barcode and
// the VAT line. Not printed from the editor.
std::unique_ptr<Report> ProductLabelReport(const Db& db, const ProductLabelData& d);
