/*
 * Checks the seven columns of the till grid. With no ini file they take their defaults, and the
 * settings decide which are visible. Entries in the COLUNAS section override a column's field and
 * width by position. save writes the columns back, and load then reads the saved values.
 */
#include "app/inifile.h"
#include "app/settings.h"
#include "till/gridcolumns.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(GridColumnsTest, DefaultsFallbacksVisibilityAndSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavix.ini"));
    // Settings are reset first, so only these two visibility flags differ from the defaults.
    settings() = Settings();
    settings().ShowColIva = false;
    settings().ShowColCodigo = true;

    auto cols = GridColumns::load(path); // no file: the defaults
    ASSERT_EQ(cols.size(), 7);
    EXPECT_EQ(cols[2].field, QStringLiteral("descricao"));
    EXPECT_EQ(cols[2].title, QStringLiteral("Descrição/Artigo"));
    EXPECT_EQ(cols[2].width, 165);
    EXPECT_FALSE(cols[4].visible); // iva
    EXPECT_TRUE(cols[0].visible);  // codigo

    IniFile ini(path);
    // Column 0 is given the iva field, which ShowColIva hides. Column 4 is given comentario, which
    // no flag hides.
    ini.writeString(QStringLiteral("COLUNAS"), QStringLiteral("Campo da Coluna 0"), QStringLiteral("iva"));
    ini.writeString(QStringLiteral("COLUNAS"), QStringLiteral("Campo da Coluna 4"), QStringLiteral("comentario"));
    // The width "4O" ends in a capital letter O, so it is not a whole number and column 1 keeps
    // its default width.
    ini.writeString(QStringLiteral("COLUNAS"), QStringLiteral("Tamanho da Coluna 1"), QStringLiteral("4O"));
    ini.writeString(QStringLiteral("COLUNAS"), QStringLiteral("Tamanho da Coluna 6"), QStringLiteral("80"));
    cols = GridColumns::load(path);
    EXPECT_FALSE(cols[0].visible); // the field decides, not the position
    EXPECT_TRUE(cols[4].visible);  // any other field keeps its visibility
    EXPECT_EQ(cols[1].width, 40);  // not a whole number: the default
    EXPECT_EQ(cols[6].width, 80);

    // Only column 2's width is changed before saving, so the reload must show 170 while the other
    // columns keep what they had.
    cols[2].width = 170;
    ASSERT_TRUE(GridColumns::save(path, cols));
    EXPECT_EQ(IniFile(path).keys(QStringLiteral("COLUNAS")).size(), 21);
    EXPECT_EQ(GridColumns::load(path)[2].width, 170);
    // The invalid "4O" read earlier is saved as the default, 40, that load used in its place.
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("COLUNAS"), QStringLiteral("Tamanho da Coluna 1")),
              QStringLiteral("40"));
}

} // namespace
