#pragma once

#include "app/report/report.h"
#include "masterdata/shelflabels.h"

#include <QString>

#include <memory>

// What the product editor's label page shows.
struct ProductLabelData
{
    QString codigo, descricao, referencia, codbarras, preco, iva;
};

// The shelf label of one product as the editor previews it: the heading the labels print (s.Titulo),
// "Cod. Artigo" and the code, the description (or the reference when s.ByReference), the price, the barcode and
// the VAT line. Not printed from the editor.
std::unique_ptr<Report> ProductLabelReport(const LabelSettings& s, const ProductLabelData& d);
