#include "app/report/zintbarcode.h"

#include <zint.h>

#include <memory>

namespace {

int zintSymbology(ReportBarcode::Symbology s)
{
    switch (s) {
    case ReportBarcode::Symbology::Ean13:
    case ReportBarcode::Symbology::Ean8:
        return BARCODE_EANX;
    case ReportBarcode::Symbology::Code39:
        return BARCODE_CODE39;
    case ReportBarcode::Symbology::Codabar:
        return BARCODE_CODABAR;
    case ReportBarcode::Symbology::Code128:
        return BARCODE_CODE128;
    case ReportBarcode::Symbology::Code128B:
        return BARCODE_CODE128B;
    case ReportBarcode::Symbology::Gs1_128:
        return BARCODE_GS1_128;
    }
    return BARCODE_CODE128;
}

bool isDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// The last digit of an EAN is the check digit of the others; weights 3 and 1 alternate from the right.
bool eanCheckDigitRight(const QString& s)
{
    int sum = 0;
    const int n = int(s.size()) - 1;
    for (int i = 0; i < n; ++i)
        sum += (s[n - 1 - i].unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == s[n].unicode() - u'0';
}

// A whole EAN only: drawn from one digit less, the bars would scan with a check digit the code does not have.
bool holdsEan(const QString& s, int length)
{
    return isDigits(s) && s.size() == length && eanCheckDigitRight(s);
}

bool onlyFrom(const QString& s, const QString& allowed)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!allowed.contains(c))
            return false;
    return true;
}

bool printableAscii(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

bool holds(ReportBarcode::Symbology s, const QString& d)
{
    using S = ReportBarcode::Symbology;
    switch (s) {
    case S::Ean13:
        return holdsEan(d, 13);
    case S::Ean8:
        return holdsEan(d, 8);
    case S::Code39:
        return onlyFrom(d, QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%"));
    case S::Codabar:
        return onlyFrom(d, QStringLiteral("0123456789-$:/.+"));
    case S::Code128:
    case S::Code128B:
        return printableAscii(d);
    case S::Gs1_128:
        return false;
    }
    return false;
}

} // namespace

BarcodeShape encodeBarcode(ReportBarcode::Symbology symbology, const QString& data, bool checkDigit)
{
    BarcodeShape shape;
    QString text = data.trimmed();
    if (text.isEmpty()) {
        shape.error = QStringLiteral("sem dados");
        return shape;
    }
    // EAN-13 and EAN-8 share zint's EAN symbology: its length decides, so hold each to its own.
    if (symbology == ReportBarcode::Symbology::Ean13 && !(isDigits(text) && (text.size() == 12 || text.size() == 13))) {
        shape.error = QStringLiteral("EAN-13 inválido: ") + text;
        return shape;
    }
    if (symbology == ReportBarcode::Symbology::Ean8 && !(isDigits(text) && (text.size() == 7 || text.size() == 8))) {
        shape.error = QStringLiteral("EAN-8 inválido: ") + text;
        return shape;
    }
    // Codabar needs its start and stop characters; the labels give only the digits.
    if (symbology == ReportBarcode::Symbology::Codabar && !QStringLiteral("ABCD").contains(text.front().toUpper()))
        text = u'A' + text + u'A';

    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    sym->symbology = zintSymbology(symbology);
    // A whole EAN carries its check digit: zint's plain EAN would take 8 digits for an EAN-13 padded with zeros.
    const bool whole = (symbology == ReportBarcode::Symbology::Ean13 && text.size() == 13) ||
                       (symbology == ReportBarcode::Symbology::Ean8 && text.size() == 8);
    if (whole)
        sym->symbology = BARCODE_EANX_CHK;
    sym->show_hrt = 0; // the report writes the text itself, above or below
    if (symbology == ReportBarcode::Symbology::Code39 && checkDigit)
        sym->option_2 = 1;
    const QByteArray bytes = text.toLatin1();
    const int rc =
        ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (rc >= ZINT_ERROR) {
        shape.error = QString::fromLatin1(sym->errtxt);
        return shape;
    }
    if (ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector) {
        shape.error = QString::fromLatin1(sym->errtxt);
        return shape;
    }
    // Only the bars count: the report's box is the symbol, quiet zones are the label's business.
    QRectF bounds;
    for (const zint_vector_rect* r = sym->vector->rectangles; r; r = r->next) {
        shape.bars.emplace_back(r->x, r->y, r->width, r->height);
        bounds = bounds.united(shape.bars.back());
    }
    for (QRectF& b : shape.bars)
        b.translate(-bounds.topLeft());
    shape.size = bounds.size();
    shape.text = QString::fromUtf8(reinterpret_cast<const char*>(sym->text));
    if (shape.text.isEmpty())
        shape.text = text;
    return shape;
}

std::optional<ReportBarcode::Symbology> BarcodeSymbologyFor(ReportBarcode::Symbology wanted, const QString& data)
{
    const QString d = data.trimmed();
    if (holds(wanted, d))
        return wanted;
    if (holds(ReportBarcode::Symbology::Code128, d))
        return ReportBarcode::Symbology::Code128;
    return std::nullopt;
}
