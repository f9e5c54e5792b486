/*
 * Reads and writes the sales grid's layout in an ini file, with one field, one title and one width
 * key per column, numbered 0 to 6. load takes each key with the column's built-in default and sets
 * the column's visibility from the settings, according to the field name it read. save writes back
 * at most Count columns. visibleByField maps the known field names, in any letter case, to the
 * settings' show flags.
 */
#include "till/gridcolumns.h"

#include "app/inifile.h"
#include "app/settings.h"

namespace {

const QString Section = QStringLiteral("COLUNAS");

struct Default
{
    const char16_t* field;
    const char16_t* title;
    int width;
};

// Indexed by column number: entry n holds the defaults for the keys ending in n. For example,
// column 2 defaults to field descricao, title Descrição/Artigo and width 165.
const Default Defaults[GridColumns::Count] = {
    {u"codigo", u"Código", 50}, {u"qtd", u"Qtd", 40}, {u"descricao", u"Descrição/Artigo", 165},
    {u"desconto", u"Des", 25},  {u"iva", u"IVA", 25}, {u"preco", u"Preço", 59},
    {u"valor", u"Valor", 59},
};

QString fieldKey(int n)
{
    return QStringLiteral("Campo da Coluna ") + QString::number(n);
}
QString titleKey(int n)
{
    return QStringLiteral("Titulo da Coluna ") + QString::number(n);
}
QString widthKey(int n)
{
    return QStringLiteral("Tamanho da Coluna ") + QString::number(n);
}

} // namespace

QList<GridColumn> GridColumns::load(const QString& iniPath)
{
    const IniFile ini(iniPath);
    QList<GridColumn> columns;
    for (int n = 0; n < Count; ++n) {
        const Default& d = Defaults[n];
        GridColumn c;
        c.field = ini.readString(Section, fieldKey(n), QString::fromUtf16(d.field), 128);
        c.title = ini.readString(Section, titleKey(n), QString::fromUtf16(d.title), 128);
        bool ok = false;
        // A width such as "abc", or an empty value, fails toInt and falls back to the default; "
        // 80 " is trimmed and read as 80.
        const int w = ini.readString(Section, widthKey(n), QString::number(d.width), 10).trimmed().toInt(&ok);
        c.width = ok ? w : d.width;
        // Visibility follows the field the file names, not the column's position: a column set to
        // show preco takes ShowColPreco.
        c.visible = visibleByField(c.field);
        columns.append(c);
    }
    return columns;
}

bool GridColumns::save(const QString& iniPath, const QList<GridColumn>& columns)
{
    IniFile ini(iniPath);
    bool ok = true;
    // Columns beyond Count are ignored; a shorter list leaves the keys of the later columns as
    // they were.
    for (int n = 0; n < columns.size() && n < Count; ++n) {
        // The write comes before && ok, so every key is still written after a failure, and ok
        // tells whether all of them succeeded.
        ok = ini.writeString(Section, fieldKey(n), columns[n].field) && ok;
        ok = ini.writeString(Section, titleKey(n), columns[n].title) && ok;
        ok = ini.writeString(Section, widthKey(n), QString::number(columns[n].width)) && ok;
    }
    return ok;
}

bool GridColumns::visibleByField(const QString& field)
{
    const Settings& s = settings();
    const QString f = field.toLower();
    if (f == u"codigo")
        return s.ShowColCodigo;
    if (f == u"qtd")
        return s.ShowColQuantidade;
    if (f == u"descricao")
        return s.ShowColDescricao;
    if (f == u"desconto")
        return s.ShowColDesconto;
    if (f == u"iva")
        return s.ShowColIva;
    if (f == u"preco")
        return s.ShowColPreco;
    if (f == u"valor")
        return s.ShowColValor;
    return true;
}
