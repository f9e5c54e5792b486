/*
 * Tests IniFile and SettingsFilePath on Windows-style settings files. Reads match section and key
 * names whatever their case. They trim spaces around names and unquoted values, keep what a pair
 * of quotes holds, and fall back to a default. Writes change the file's own bytes in place and
 * keep comments, other sections, line endings and code page; files it creates are UTF-8 with CR
 * LF. IniFile::loaded reads the file once and answers later reads from memory. A write goes to
 * disk and refreshes that copy from the file.
 */
#include "app/inifile.h"
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a check against expected bytes fails instead of
// crashing.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here returns only from this helper, not from the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file as the program left it on Windows: code page 1252 (0xE7 is "ç", 0xE3 "ã"), CR LF, other sections.
const QByteArray WindowsFile = "; configura\xe7\xe3o\r\n"
                               "[OPCOES]\r\n"
                               "Numero do posto=3\r\n"
                               "  Impressora POS utilizada =  EPSON TM-T20 \r\n"
                               "Mensagem=\"  Aguarde a sua vez, por favor  \"\r\n"
                               "Local de Carga=Armaz\xe9m Sul\r\n"
                               "\r\n"
                               "[Colunas]\r\n"
                               "Titulo da Coluna 0=Descri\xe7\xe3o\r\n"
                               "[General]\r\n"
                               "ultimobackup=01/02/2024\r\n";

TEST(IniFile, ReadsAWindowsFileWithItsCodePageAndNameRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tavix.ini"_s);
    writeBytes(path, WindowsFile);
    IniFile ini(path);

    // These accented bytes are not valid UTF-8, as CodePageRoundTripsEveryByte checks with
    // isValidUtf8, so the file is read as Windows-1252.
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Windows1252);
    // Names match whatever their case: "opcoes" finds [OPCOES] and "NUMERO DO POSTO" finds "Numero
    // do posto".
    EXPECT_EQ(ini.readString(u"opcoes"_s, u"NUMERO DO POSTO"_s), u"3");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Impressora POS utilizada"_s), u"EPSON TM-T20");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Mensagem"_s), u"  Aguarde a sua vez, por favor  ");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Local de Carga"_s), u"Armazém Sul");
    EXPECT_EQ(ini.readString(u"COLUNAS"_s, u"Titulo da Coluna 0"_s), u"Descrição");
    EXPECT_EQ(ini.readString(u"GENERAL"_s, u"ultimobackup"_s), u"01/02/2024");
    // Missing section, missing key, a key of another section.
    EXPECT_EQ(ini.readString(u"CAMPOS"_s, u"CODIGO"_s, u"0"_s), u"0");
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Coordenada"_s, u"1024"_s), u"1024");
    // ultimobackup exists only under [General], so a key is looked for only in the section asked
    // for.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"ultimobackup"_s, u"x"_s), u"x");
    EXPECT_FALSE(ini.hasKey(u"OPCOES"_s, u"Titulo da Coluna 0"_s));
    // The receive buffer cuts to one less than its size.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Local de Carga"_s, {}, 4), u"Arm");
    // A default is cut the same way: size 3 leaves two characters of "default".
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"absent"_s, u"default"_s, 3), u"de");

    // Sections and keys come back in file order, spelled as the file writes them, not as asked;
    // blank and comment lines are not keys.
    EXPECT_EQ(ini.sections(), (QStringList{u"OPCOES"_s, u"Colunas"_s, u"General"_s}));
    EXPECT_EQ(ini.keys(u"opcoes"_s),
              (QStringList{u"Numero do posto"_s, u"Impressora POS utilizada"_s, u"Mensagem"_s, u"Local de Carga"_s}));
}

TEST(IniFile, WritesInPlaceAndKeepsTheRestOfTheFileAndItsCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tavix.ini"_s);
    writeBytes(path, WindowsFile);
    IniFile ini(path);

    // The name is matched whatever its case but stays as written ("Numero do posto"); only the
    // value is rewritten.
    ASSERT_TRUE(ini.writeString(u"opcoes"_s, u"NUMERO DO POSTO"_s, u"12"_s));       // changed in place
    // A new key goes after the section's last key, before the blank line that ends the section.
    ASSERT_TRUE(ini.writeString(u"OPCOES"_s, u"Titulo"_s, u"Loja São João"_s));     // added to the section
    // [Colunas] runs straight into [General], so the key is placed just before the next section's
    // header.
    ASSERT_TRUE(ini.writeString(u"COLUNAS"_s, u"Tamanho da Coluna 0"_s, u"120"_s)); // added, section at the end
    // A section the file lacks is added at the end, after a blank line.
    ASSERT_TRUE(ini.writeString(u"CAMPOS"_s, u"VALOR"_s, u"1"_s));                  // new section

    // "Loja São João" is written in the file's own code page, one byte per accented letter.
    const QByteArray expected = "; configura\xe7\xe3o\r\n"
                                "[OPCOES]\r\n"
                                "Numero do posto=12\r\n"
                                "  Impressora POS utilizada =  EPSON TM-T20 \r\n"
                                "Mensagem=\"  Aguarde a sua vez, por favor  \"\r\n"
                                "Local de Carga=Armaz\xe9m Sul\r\n"
                                "Titulo=Loja S\xe3o Jo\xe3o\r\n"
                                "\r\n"
                                "[Colunas]\r\n"
                                "Titulo da Coluna 0=Descri\xe7\xe3o\r\n"
                                "Tamanho da Coluna 0=120\r\n"
                                "[General]\r\n"
                                "ultimobackup=01/02/2024\r\n"
                                "\r\n"
                                "[CAMPOS]\r\n"
                                "VALOR=1\r\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Windows1252);
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Titulo"_s), u"Loja São João");

    // Deleting matches names whatever their case, like reading.
    ASSERT_TRUE(ini.deleteKey(u"colunas"_s, u"tamanho da coluna 0"_s));
    EXPECT_FALSE(ini.hasKey(u"COLUNAS"_s, u"Tamanho da Coluna 0"_s));
    // Deleting a key that is not there still reports success.
    EXPECT_TRUE(ini.deleteKey(u"COLUNAS"_s, u"absent"_s));
}

TEST(IniFile, NewFilesAreUtf8AndLineBreaksNeverEnterTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.ini"_s);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Titulo"_s, u"d"_s), u"d");

    // Everything from the first line break on is dropped. The rest of the value can then never
    // become a section or key of its own, as hasKey shows below.
    ASSERT_TRUE(ini.writeString(u"OPCOES"_s, u"Titulo"_s, u"Primeira linha\r\n[CAMPOS]\r\nCODIGO=1"_s));
    ASSERT_TRUE(ini.writeString(u"OPCOES"_s, u"Pano de Fundo"_s, u"./imagens/praça.bmp"_s));
    // The new file is UTF-8, so the "ç" in the value takes two bytes.
    EXPECT_EQ(readBytes(path), QByteArray("[OPCOES]\r\nTitulo=Primeira linha\r\nPano de Fundo=./imagens/pra\xc3\xa7"
                                          "a.bmp\r\n"));
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Utf8);
    EXPECT_FALSE(ini.hasKey(u"CAMPOS"_s, u"CODIGO"_s));

    // A file with LF endings and no final line break keeps its style.
    const QString lf = dir.filePath(u"lf.ini"_s);
    // The last line has no break, so a write adds one before the new key and ends its own line the
    // file's way, with LF.
    writeBytes(lf, "[A]\nx=1");
    IniFile other(lf);
    ASSERT_TRUE(other.writeString(u"A"_s, u"y"_s, u"2"_s));
    EXPECT_EQ(readBytes(lf), QByteArray("[A]\nx=1\ny=2\n"));

    // A file that cannot be created makes the write return false.
    EXPECT_FALSE(IniFile(u"/nonexistent-folder/x.ini"_s).writeString(u"A"_s, u"b"_s, u"c"_s));
}

// A Windows file someone saved with a UTF-8 mark: a write changes its own line and no other byte.
TEST(IniFile, AMarkBeforeWindowsTextKeepsEveryOtherByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tavix.ini"_s);
    writeBytes(path, "\xEF\xBB\xBF" + WindowsFile);
    IniFile ini(path);
    // The mark does not make the body UTF-8; the text still decodes as Windows-1252.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Local de Carga"_s), u"Armazém Sul");
    ASSERT_TRUE(ini.writeString(u"OPCOES"_s, u"Numero do posto"_s, u"4"_s));
    QByteArray expected = "\xEF\xBB\xBF" + WindowsFile;
    // Only that one value may change; the mark and every other byte stay as they were.
    expected.replace("Numero do posto=3", "Numero do posto=4");
    EXPECT_EQ(readBytes(path), expected);
}

// Start-up reads its ninety keys from one reading of the file.
TEST(IniFile, ALoadedFileIsReadOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tavix.ini"_s);
    writeBytes(path, "[OPCOES]\r\nNumero do posto=3\r\n");
    IniFile ini = IniFile::loaded(path);
    writeBytes(path, "[OPCOES]\r\nNumero do posto=9\r\n"); // later changes on disk are not seen
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Numero do posto"_s), u"3");
    EXPECT_EQ(IniFile(path).readString(u"OPCOES"_s, u"Numero do posto"_s), u"9");
    ASSERT_TRUE(ini.writeString(u"OPCOES"_s, u"Vendedor"_s, u"1"_s)); // a write goes to the file and the copy
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Vendedor"_s), u"1");
    // The write re-read the file, so the copy now has the 9 that disk has.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Numero do posto"_s), u"9");
    QFile::remove(path);
    // With the file gone, the copy still answers from memory.
    EXPECT_EQ(ini.readString(u"OPCOES"_s, u"Vendedor"_s), u"1");
}

TEST(IniFile, CodePageRoundTripsEveryByte)
{
    // Every byte must come back unchanged, including those the code page leaves without a
    // character.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(IniFile::encodeWindows1252(IniFile::decodeWindows1252(all)), all);
    EXPECT_EQ(IniFile::decodeWindows1252("\x80\x93\x94"), u"€“”");
    // A character the code page cannot hold is written as '?'.
    EXPECT_EQ(IniFile::encodeWindows1252(u"€ ✓"_s), QByteArray("\x80 ?"));
    EXPECT_FALSE(IniFile::isValidUtf8("Descri\xe7\xe3o"));
    EXPECT_TRUE(IniFile::isValidUtf8("Descri\xc3\xa7\xc3\xa3o"));
}

TEST(IniFile, TheSettingsFileIsFoundWhateverTheCaseOfItsName)
{
    QTemporaryDir dir;
    // With no such file, the default name is returned. Once a file of another case exists, its
    // real name is returned, which matters where file names are case-sensitive.
    EXPECT_EQ(SettingsFilePath(dir.path()), QDir(dir.path()).filePath(u"Tavix.ini"_s));
    writeBytes(dir.filePath(u"TAVIX.INI"_s), "[OPCOES]\r\n");
    EXPECT_EQ(SettingsFilePath(dir.path()), QDir(dir.path()).filePath(u"TAVIX.INI"_s));

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Without a folder, the current directory is searched and the bare name is returned.
    EXPECT_EQ(SettingsFilePath(), u"TAVIX.INI");
    // Restored after an EXPECT, never an ASSERT, so a failure cannot skip it and leave later tests
    // in the temporary folder.
    QDir::setCurrent(previous);
}

} // namespace
