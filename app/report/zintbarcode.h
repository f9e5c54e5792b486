#pragma once

#include "app/report/report.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// A barcode encoded by zint: its bars in zint's own units (the report scales them into the box),
// the human-readable text (check digit included) and zint's error when the data cannot be encoded.
struct BarcodeShape
{
    std::vector<QRectF> bars;
    QSizeF size;
    QString text;
    QString error;
};

BarcodeShape encodeBarcode(ReportBarcode::Symbology symbology, const QString& data, bool checkDigit);

// The symbology that draws `data`: the wanted one when it holds the data as it stands, else Code 128;
// nothing when none here holds it (print the code as text). A code is never padded, cut or given a check
// digit to fit: the bars must read back as the code itself (12 digits are not an EAN-13, 7 not an EAN-8).
std::optional<ReportBarcode::Symbology> BarcodeSymbologyFor(ReportBarcode::Symbology wanted, const QString& data);
