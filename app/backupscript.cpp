/*
 * Builds, writes and reads the backup script, a text of three sections that name the tables to
 * leave out, the tables to copy whole, and the tables copied by a date column. builtInScriptText
 * renders the fixed lists below, and scriptText renders any Script along with a build moment.
 * parseScript turns either text back into a Script. writeAndReadScript puts the built-in text on
 * disk and parses what it reads back, so the job always works from a Script value, even when the
 * disk fails.
 */
#include "app/backup.h"
#include "app/wholefile.h"

#include <QFile>

namespace Backup {

namespace {

// Each name is written as name= with no value under [ExclusionList], and parseScript reads them
// back into Script::exclusion in this order.
const QStringList kExclusion = {
    "cctemp",     "ClientesView",  "comprastemp", "COMPTEMP",        "consinterno", "consumo",       "CRDList",
    "DEBList",    "detvendas",     "etiquetas",   "ExistenciaTemp",  "extclitemp",  "exttemp",       "FAdestTemp",
    "FAorigTemp", "folhaservicos", "grafmestemp", "guiasextTemp",    "idxserver",   "incidbak",      "Incidencias",
    "incidtemp",  "insertprod",    "ivatemp",     "Mensagens",       "ncpag",       "Prodfamtemp",   "Prodstock",
    "prodtemp",   "proptmp",       "resempdet",   "resempgeraltemp", "resemppro",   "resperiodicos", "resumovendas",
    "resvenpag",  "sessoes",       "srxclientes", "srxclientes1",    "srxprod",     "Stocktemp",     "tamanhos_temp",
    "TBTmpIN",    "totincid",      "totvendas",   "updct",           "updstock",    "vendastemp",    "vendastemp2",
    "venprodtemp"};

const QStringList kCopy = {"Armazens",
                           "CFExt",
                           "CFExt Anuladas",
                           "CFExtCT",
                           "Clientes",
                           "configuracao",
                           "cores",
                           "docpag",
                           "Empregados",
                           "empresa",
                           "Existencias",
                           "ExistenciasCT",
                           "ExistenciasJR",
                           "Familias",
                           "Fornecedores",
                           "guiasdev",
                           "guiasdevext",
                           "guiasext",
                           "guiasforn",
                           "Iva",
                           "numdoc",
                           "periodos",
                           "Produtos",
                           "produtos_cores",
                           "produtos_edicoes",
                           "produtos_tamanhos",
                           "prop",
                           "propext",
                           "proptipos",
                           "Subfamilias",
                           "suspenso",
                           "suspext",
                           "tamanhos",
                           "TiposPagamento",
                           "TKConvert",
                           "trailers",
                           "Unidades",
                           "Utilizadores",
                           "viaturas"};

// Pairs of a table and the column written after its '='. When parsed, the column is stored under
// the table's lower-case name, so lookups ignore case.
const QList<QPair<QString, QString>> kByDate = {
    {"marcacoes", "dataval"}, {"CF Anuladas", "data"}, {"Caixa", "data"},         {"CF", "data"},
    {"compensacoes", "data"}, {"documentos", "data"},  {"entradascaixa", "data"}, {"saidascaixa", "data"},
    {"vendas", "data"}};

} // namespace

QString Script::dateColumnOf(const QString& table) const
{
    // Looks up the lower-case name, matching how parseScript stores keys: "Vendas" finds the entry
    // for "vendas". A table with no column given yields "default".
    return dateColumn.value(table.toLower(), QStringLiteral("default"));
}

QString builtInScriptText()
{
    QStringList lines = {QStringLiteral("# Backup script for TAVIX 6.6  #"),
                         QStringLiteral("# Built on 29-08-2006 18:12:23 #"), QString(),
                         QStringLiteral("[ExclusionList]")};
    for (const QString& t : kExclusion)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[CopyTableList]");
    for (const QString& t : kCopy)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[TablesByDateList]");
    for (const auto& [t, c] : kByDate)
        lines << t + u'=' + c;
    lines << QString();
    // Lines are joined with CRLF, and one more CRLF closes the last line. With the empty line
    // added just before, the text ends in a blank line. parseScript splits on LF alone and trims
    // each line, so the CR is dropped on reading.
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString scriptText(const Script& script, const QDateTime& builtAt)
{
    QStringList lines = {QStringLiteral("# Backup script for %1 %2.%3  #")
                             .arg(QStringLiteral("TAVIX"), QStringLiteral("6"), QStringLiteral("6")),
                         QStringLiteral("# Built on %1 %2 #")
                             .arg(builtAt.date().toString(QStringLiteral("dd/MM/yyyy")),
                                  builtAt.time().toString(QStringLiteral("HH:mm:ss"))),
                         QString(), QStringLiteral("[ExclusionList]")};
    for (const QString& t : script.exclusion)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[CopyTableList]");
    for (const QString& t : script.copy)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[TablesByDateList]");
    // A table with no column of its own is written as table=default, which parseScript then stores
    // as an explicit value rather than falling back.
    for (const QString& t : script.byDate)
        lines << t + u'=' + script.dateColumnOf(t);
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

Script parseScript(const QString& text)
{
    Script s;
    QString section;
    for (QString line : text.split(u'\n')) {
        // Trimming removes the CR left by CRLF text and any surrounding spaces, so "  CF = data
        // \r" becomes "CF = data".
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Section names are compared in lower case, so [exclusionlist] and [ExclusionList] are
            // the same section. Lines that come before any section, or under a name none of the
            // branches below match, are dropped.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf(u'=');
        // With no '=', the whole line is the key and the value is empty. "CF Anuladas = data"
        // splits into key "CF Anuladas" and value "data". Duplicate keys are all kept in the
        // lists, and for date columns the last value wins.
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (key.isEmpty())
            continue;
        if (section == QLatin1String("exclusionlist"))
            s.exclusion << key;
        else if (section == QLatin1String("copytablelist"))
            s.copy << key;
        else if (section == QLatin1String("tablesbydatelist")) {
            s.byDate << key;
            if (!value.isEmpty())
                s.dateColumn.insert(key.toLower(), value);
        }
    }
    return s;
}

Script writeAndReadScript(const QString& path)
{
    // The text read back is the one just written, so the file on disk and the returned Script
    // agree.
    if (WholeFile::write(path, builtInScriptText().toUtf8())) {
        QFile r(path);
        if (r.open(QIODevice::ReadOnly))
            return parseScript(QString::fromUtf8(r.readAll()));
    }
    // A folder that cannot be written still backs up with the same script.
    return parseScript(builtInScriptText());
}

} // namespace Backup
