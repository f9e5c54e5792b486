/*
 * Checks that LayoutFont reports, for each text, the same width that QFontMetricsF measures on the
 * same QFont, and the same height and ascent, in two families, both weights and six sizes.
 * LayoutFont::get supplies each font. The reference it returns is kept across both passes, so the
 * second pass asks the same object again for widths it has already given.
 */
#include "app/report/reportfonts.h"

#include <gtest/gtest.h>

namespace {

// Widths kept or added up character by character must be the shaped widths to the last bit, or
// right-aligned amounts would move.
TEST(LayoutFontWidths, EqualTheShapedWidthsInTheListingsFonts)
{
    // The texts take in the empty string, blanks alone, repeated digits and letter pairs such as
    // "AV", "Wo", "fi" and "ffi", where shaping can make a width differ from a sum of
    // single-character advances.
    const char* texts[] = {"",
                           "0",
                           "1.234.567,89 €",
                           "-0,01 €",
                           "(12,50)",
                           "+7",
                           "23%",
                           "13/12/2026",
                           "13/12/2026 10:15:00",
                           " 1 ",
                           "  ",
                           "€€",
                           "11111",
                           "1/1-1.1,1:1%1(1)1+1€1 1",
                           "7 Produto(s)",
                           "Contribuinte Nº : 500000000",
                           "Título da Listagem: Listagem Geral de Produtos",
                           "AVATAR Wo fi ffi",
                           "Preço Venda"};
    for (const char* family : {"Arial", "DejaVu Sans"})
        for (bool bold : {false, true})
            for (double size : {7.0, 8.0, 9.0, 10.0, 11.0, 12.0}) {
                LayoutFont& f = LayoutFont::get(QString::fromLatin1(family), size, bold, false, false);
                const QFontMetricsF metrics(f.font());
                for (int pass = 0; pass < 2; ++pass) // measured, then kept
                    for (const char* t : texts) {
                        const QString text = QString::fromUtf8(t);
                        // The comparison is exact on floating-point values, so a difference in the
                        // last bit fails.
                        EXPECT_EQ(f.width(text), metrics.horizontalAdvance(text))
                            << family << ' ' << size << (bold ? " bold " : " ") << t;
                    }
                EXPECT_EQ(f.height(), metrics.height());
                EXPECT_EQ(f.ascent(), metrics.ascent());
            }
}

} // namespace
