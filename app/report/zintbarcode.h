#pragma once

#include "app/report/report.h"

#include <QRectF>
#include <QString>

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
