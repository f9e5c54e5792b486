#include "app/backup.h"

#include "app/clock.h"
#include "app/inifile.h"
#include "app/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace Backup {

namespace {

const QStringList kExclusion = {
    "cctemp",       "ClientesView",   "comprastemp",  "COMPTEMP",     "consinterno",     "consumo",
    "CRDList",      "DEBList",        "detvendas",    "etiquetas",    "ExistenciaTemp",  "extclitemp",
    "exttemp",      "FAdestTemp",     "FAorigTemp",   "folhaservicos", "grafmestemp",    "guiasextTemp",
    "idxserver",    "incidbak",       "Incidencias",  "incidtemp",    "insertprod",      "ivatemp",
    "Mensagens",    "ncpag",          "Prodfamtemp",  "Prodstock",    "prodtemp",        "proptmp",
    "resempdet",    "resempgeraltemp", "resemppro",   "resperiodicos", "resumovendas",   "resvenpag",
    "sessoes",      "srxclientes",    "srxclientes1", "srxprod",      "Stocktemp",       "tamanhos_temp",
    "TBTmpIN",      "totincid",       "totvendas",    "updct",        "updstock",        "vendastemp",
    "vendastemp2",  "venprodtemp"};

const QStringList kCopy = {
    "Armazens",  "CFExt",         "CFExt Anuladas", "CFExtCT",          "Clientes",          "configuracao",
    "cores",     "docpag",        "Empregados",     "empresa",          "Existencias",       "ExistenciasCT",
    "ExistenciasJR", "Familias",  "Fornecedores",   "guiasdev",         "guiasdevext",       "guiasext",
    "guiasforn", "Iva",           "numdoc",         "periodos",         "Produtos",          "produtos_cores",
    "produtos_edicoes", "produtos_tamanhos", "prop", "propext",         "proptipos",         "Subfamilias",
    "suspenso",  "suspext",       "tamanhos",       "TiposPagamento",   "TKConvert",         "trailers",
    "Unidades",  "Utilizadores",  "viaturas"};

const QList<QPair<QString, QString>> kByDate = {
    {"marcacoes", "dataval"}, {"CF Anuladas", "data"}, {"Caixa", "data"},         {"CF", "data"},
    {"compensacoes", "data"}, {"documentos", "data"},  {"entradascaixa", "data"}, {"saidascaixa", "data"},
    {"vendas", "data"}};

bool isSqlite(const Db& db) { return db.database().driverName() == QLatin1String("QSQLITE"); }

QString quoted(const QString& name)
{
    QString s = name;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

void trace(const Observer& obs, const QString& line)
{
    if (obs.trace)
        obs.trace(line.left(255));
}

void removeName(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

// The table's name as the connection spells it, or empty.
QString actualName(const QStringList& tables, const QString& name)
{
    for (const QString& t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

// A server value as the backup file keeps it: dates and moments as ISO text, decimals as exact text.
QVariant toFileValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.userType()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

// Runs a prepared statement once per row without preparing it again.
class Inserter
{
public:
    Inserter(const Db& db, const QString& sql) : m_q(db.database())
    {
        m_q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!m_q.prepare(sql))
            throw DbError(m_q.lastError().text());
    }
    void run(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_q.bindValue(i, values[i]);
        if (!m_q.exec())
            throw DbError(m_q.lastError().text());
    }

private:
    QSqlQuery m_q;
};

QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

} // namespace

QString Script::dateColumnOf(const QString& table) const
{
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
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString scriptText(const Script& script, const QDateTime& builtAt)
{
    QStringList lines = {
        QStringLiteral("# Backup script for %1 %2.%3  #").arg(QStringLiteral("TAVIX"), QStringLiteral("6"), QStringLiteral("6")),
        QStringLiteral("# Built on %1 %2 #").arg(builtAt.date().toString(QStringLiteral("dd/MM/yyyy")),
                                                 builtAt.time().toString(QStringLiteral("HH:mm:ss"))),
        QString(), QStringLiteral("[ExclusionList]")};
    for (const QString& t : script.exclusion)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[CopyTableList]");
    for (const QString& t : script.copy)
        lines << t + u'=';
    lines << QString() << QStringLiteral("[TablesByDateList]");
    for (const QString& t : script.byDate)
        lines << t + u'=' + script.dateColumnOf(t);
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

Script parseScript(const QString& text)
{
    Script s;
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf(u'=');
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
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(builtInScriptText().toUtf8());
        f.close();
        QFile r(path);
        if (r.open(QIODevice::ReadOnly))
            return parseScript(QString::fromUtf8(r.readAll()));
    }
    // A folder that cannot be written still backs up with the same script.
    return parseScript(builtInScriptText());
}

QString fileTypeFor(const QString& serverType)
{
    const QString t = serverType.toLower().section(u'(', 0, 0).trimmed();
    static const QHash<QString, QString> map = {
        {"character varying", "TEXT"}, {"varchar", "TEXT"}, {"character", "TEXT"}, {"char", "TEXT"},
        {"bpchar", "TEXT"},            {"text", "MEMO TEXT"}, {"name", "TEXT"},    {"smallint", "SMALLINT"},
        {"int2", "SMALLINT"},          {"integer", "INTEGER"}, {"int4", "INTEGER"}, {"int", "INTEGER"},
        {"bigint", "BIGINT"},          {"int8", "BIGINT"},    {"real", "REAL"},     {"float4", "REAL"},
        {"double precision", "FLOAT"}, {"float8", "FLOAT"},   {"numeric", "DECIMAL TEXT"},
        {"decimal", "DECIMAL TEXT"},   {"money", "DECIMAL TEXT"}, {"boolean", "YESNO"}, {"bool", "YESNO"},
        {"bytea", "BLOB"},             {"date", "DATE TEXT"}, {"timestamp without time zone", "DATETIME TEXT"},
        {"timestamp", "DATETIME TEXT"}, {"timestamp with time zone", "DATETIME TEXT"},
        {"time without time zone", "TIME TEXT"}, {"time", "TIME TEXT"}};
    return map.value(t, QStringLiteral("TEXT"));
}

bool containsName(const QStringList& list, const QString& name) { return !actualName(list, name).isEmpty(); }

int generation(const QStringList& sourceTables, const QStringList& targetTables)
{
    auto marked = [](const QStringList& l) {
        return containsName(l, QStringLiteral("_AtomicBackup")) && containsName(l, QStringLiteral("_IniFiles"));
    };
    if (marked(targetTables))
        return 2;
    return marked(sourceTables) ? 2 : 1;
}

QStringList listTables(const Db& db)
{
    QStringList out;
    const QString sql = isSqlite(db)
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' "
                         "ORDER BY name")
        : QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE n.nspname = current_schema() AND c.relkind IN ('r','v','p') ORDER BY c.relname");
    QSqlQuery q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<Column> serverColumns(const Db& server, const QString& table)
{
    QList<Column> out;
    QSqlQuery q = server.query(
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL), a.attidentity <> '' "
                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 "
                       "AND NOT a.attisdropped ORDER BY a.attnum"),
        {table});
    while (q.next())
        out.append({q.value(0).toString(), fileTypeFor(q.value(1).toString()), q.value(2).toBool()});
    return out;
}

QList<Column> fileColumns(const Db& file, const QString& table)
{
    QList<Column> out;
    // PRAGMA takes no parameters: the name goes in quoted.
    QSqlQuery q = file.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (q.next())
        out.append({q.value(1).toString(), q.value(2).toString().toUpper(), false});
    return out;
}

QString createTableStatement(const Db& server, const QString& table, const QString& prefix)
{
    if (table.trimmed().isEmpty())
        return {};
    const QList<Column> cols = serverColumns(server, table);
    if (cols.isEmpty())
        return {};
    QStringList defs;
    for (const Column& c : cols)
        defs << quoted(c.name) + u' ' + c.type;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(prefix + table), defs.join(QStringLiteral(", ")));
}

QStringList markerTableStatements()
{
    return {QStringLiteral("CREATE TABLE \"_AtomicBackup\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                           "DATETIME TEXT, \"error\" INTEGER, \"action\" INTEGER, \"softwarename\" TEXT, \"v1\" INTEGER, "
                           "\"v2\" INTEGER, \"v3\" INTEGER, \"v4\" INTEGER, \"trace\" TEXT)"),
            QStringLiteral("CREATE TABLE \"_IniFiles\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"tstamp\" "
                           "DATETIME TEXT, \"filename\" TEXT, \"inifile\" MEMO TEXT)")};
}

QDate readLastBackupDate(const QString& folder)
{
    const QString path = FindFileIgnoringCase(QStringLiteral("tavix.ini"), folder);
    if (!QFileInfo::exists(path))
        return {};
    const QString v = IniFile(path).readString(QStringLiteral("GENERAL"), QStringLiteral("ultimobackup")).trimmed();
    for (const char* fmt : {"dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(v, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    return {};
}

QString snapshotName(const QDateTime& moment, int suffix)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    QString name = QStringLiteral("db/BAK_%1-%2-%3_%4h%5m%6")
                       .arg(QString::number(d.year()), TwoDigits(d.month()), TwoDigits(d.day()), TwoDigits(t.hour()),
                            TwoDigits(t.minute()), TwoDigits(t.second()));
    if (suffix >= 0)
        name += QStringLiteral("(%1)").arg(suffix, 4, 16, QLatin1Char('0')).toUpper();
    return name + QStringLiteral(".db");
}

Db openFile(const QString& path, const QString& connectionName)
{
    Db::remove(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        throw DbError(QStringLiteral("O controlador SQLite do Qt não está instalado."));
    db.setDatabaseName(path);
    if (!db.open())
        throw DbError(QStringLiteral("Não foi possível abrir o ficheiro de cópia \"%1\".\n%2")
                          .arg(path, db.lastError().text()));
    return Db(connectionName);
}

void buildTemplate(const Db& server, const Db& templateFile, const Script& script, const Observer& obs)
{
    const QStringList serverTables = listTables(server);
    Transaction tx(templateFile);
    for (const QString& t : listTables(templateFile))
        templateFile.exec(QStringLiteral("DROP TABLE %1").arg(quoted(t)));
    for (const QStringList& list : {script.copy, script.byDate}) {
        for (const QString& name : list) {
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty())
                continue; // a table this shop's database does not have
            const QString ddl = createTableStatement(server, actual, TablePrefix);
            trace(obs, QStringLiteral("TableDDL: ") + ddl);
            templateFile.exec(ddl);
        }
    }
    for (const QString& ddl : markerTableStatements()) {
        trace(obs, QStringLiteral("TableDDL: ") + ddl);
        templateFile.exec(ddl);
    }
    tx.commit();
}

int copyTableByPosition(const Db& server, const Db& file, const QString& source, const QString& target,
                        const QDate& fromDate, const QString& dateColumn, const Observer& obs)
{
    const QList<Column> src = serverColumns(server, source);
    const QList<Column> dst = fileColumns(file, target);
    if (src.isEmpty() || dst.isEmpty())
        return -1;
    // The layout first: a table whose columns changed keeps its old copy.
    if (dst.size() < src.size())
        return -2;
    for (int i = 0; i < src.size(); ++i)
        if (src[i].name != dst[i].name || src[i].type != dst[i].type)
            return -2;

    QStringList names, selected;
    for (const Column& c : src) {
        names << quoted(c.name);
        // Dates, moments and decimals travel as the server's own text: exact, and no time zone on the way.
        selected << (c.type.endsWith(QLatin1String(" TEXT")) && c.type != QLatin1String("MEMO TEXT")
                         ? quoted(c.name) + QStringLiteral("::text")
                         : quoted(c.name));
    }
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), quoted(source));
    QVariantList params;
    const bool byDate = !dateColumn.isEmpty();
    if (byDate && fromDate.isValid()) {
        select += QStringLiteral(" WHERE %1 >= ? OR %1 IS NULL").arg(quoted(dateColumn));
        params << fromDate;
    }

    Transaction tx(file);
    if (byDate && fromDate.isValid())
        file.exec(QStringLiteral("DELETE FROM %1 WHERE %2 >= ? OR %2 IS NULL").arg(quoted(target), quoted(dateColumn)),
                  {fromDate.toString(QStringLiteral("yyyy-MM-dd"))});
    else
        file.exec(QStringLiteral("DELETE FROM %1").arg(quoted(target)));

    Inserter ins(file, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quoted(target), names.join(QStringLiteral(", ")), placeholders(int(src.size()))));
    QSqlQuery q = server.query(select, params);
    int n = 0;
    QVariantList values;
    while (q.next()) {
        values.clear();
        for (int i = 0; i < src.size(); ++i)
            values << toFileValue(q.value(i));
        ins.run(values);
        ++n;
    }
    tx.commit();
    return n;
}

BackupResult backupTables(const Db& server, const Db& file, const Script& script, const QDate& lastBackup,
                          const Observer& obs)
{
    BackupResult r;
    const QStringList fileTables = listTables(file);
    QStringList serverTables = listTables(server);
    if (generation(serverTables, fileTables) == 1) {
        r.refusedFirstGeneration = true;
        return r;
    }
    trace(obs, QStringLiteral("Target Backup Generation Detected As: G2"));

    auto copyList = [&](const QStringList& list, bool byDate) {
        for (int i = 0; i < list.size(); ++i) {
            const QString& name = list[i];
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exist on the server").arg(name));
                continue;
            }
            const QString target = TablePrefix + name;
            if (obs.progress)
                obs.progress(name, int(list.size()), i);
            if (!containsName(fileTables, target)) {
                r.missingInFile << target;
                removeName(serverTables, name);
                continue;
            }
            const QString column = byDate ? script.dateColumnOf(name) : QString();
            trace(obs, (byDate ? QStringLiteral("Processing Table By Date ") : QStringLiteral("Processing Table ")) + target);
            int n = 0;
            try {
                n = copyTableByPosition(server, file, actual, target, byDate ? lastBackup : QDate(), column, obs);
            } catch (const DbError& e) {
                r.failed << QStringLiteral("%1: %2").arg(name, e.message());
                removeName(serverTables, name);
                continue;
            }
            if (n < 0)
                r.failed << (n == -2 ? QStringLiteral("%1: a estrutura da tabela mudou").arg(name)
                                     : QStringLiteral("%1: tabela sem colunas").arg(name));
            trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            removeName(serverTables, name);
        }
    };
    copyList(script.copy, false);
    copyList(script.byDate, true);
    for (const QString& name : script.exclusion) {
        trace(obs, QStringLiteral("Excluding table") + name);
        removeName(serverTables, name);
    }

    // Tables the script does not name are rebuilt from the server's columns, so no data is lost.
    for (const QString& name : serverTables) {
        const QString target = TablePrefix + name;
        try {
            {
                Transaction tx(file);
                if (containsName(fileTables, target))
                    file.exec(QStringLiteral("DROP TABLE %1").arg(quoted(target)));
                const QString ddl = createTableStatement(server, name, TablePrefix);
                trace(obs, QStringLiteral("TableDDL: ") + ddl);
                if (!ddl.isEmpty())
                    file.exec(ddl);
                tx.commit();
            }
            const int n = copyTableByPosition(server, file, name, target, {}, {}, obs);
            if (n < 0)
                r.failed << QStringLiteral("%1: tabela sem colunas").arg(name);
            trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            r.recreated << name;
        } catch (const DbError& e) {
            r.failed << QStringLiteral("%1: %2").arg(name, e.message());
        }
    }
    return r;
}

RestoreResult restoreTables(const Db& file, const Db& server, const Script& script, const Observer& obs)
{
    RestoreResult r;
    const QStringList serverTables = listTables(server);
    const QStringList fileTables = listTables(file);
    const QString prefix = generation(fileTables, serverTables) == 2 ? TablePrefix : QString();

    Transaction tx(server);
    for (const QStringList& list : {script.copy, script.byDate}) {
        for (int i = 0; i < list.size(); ++i) {
            const QString& name = list[i];
            const QString source = actualName(fileTables, prefix + name);
            if (source.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exists in source DB").arg(prefix + name));
                r.missingInFile << name;
                continue;
            }
            if (obs.progress)
                obs.progress(name, int(list.size()), i);
            const QString target = actualName(serverTables, name);
            if (target.isEmpty()) {
                r.missingInDatabase << name;
                continue;
            }
            trace(obs, QStringLiteral("Processing Table ") + source);
            server.exec(QStringLiteral("DELETE FROM %1").arg(quoted(target)));

            // Columns by name; identity columns take new values from the database.
            QHash<QString, QString> targetByLower;
            for (const Column& c : serverColumns(server, target))
                if (!c.identity)
                    targetByLower.insert(c.name.toLower(), c.name);
            QStringList srcNames, dstNames;
            for (const Column& c : fileColumns(file, source)) {
                const QString t = targetByLower.value(c.name.toLower());
                if (t.isEmpty()) {
                    trace(obs, QStringLiteral("Field  %1 does not exist or is readonly on target table. Skipped").arg(c.name));
                    continue;
                }
                srcNames << quoted(c.name);
                dstNames << quoted(t);
            }
            if (srcNames.isEmpty())
                continue;
            Inserter ins(server, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(quoted(target), dstNames.join(QStringLiteral(", ")),
                                          placeholders(int(dstNames.size()))));
            QSqlQuery q = file.query(
                QStringLiteral("SELECT %1 FROM %2").arg(srcNames.join(QStringLiteral(", ")), quoted(source)));
            qint64 n = 0;
            QVariantList values;
            while (q.next()) {
                values.clear();
                for (int c = 0; c < srcNames.size(); ++c)
                    values << q.value(c);
                ins.run(values);
                ++n;
            }
            trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(source, target));
            r.rows += n;
            ++r.tables;
        }
    }
    for (const QString& name : script.exclusion)
        trace(obs, QStringLiteral("Excluding table") + name);
    tx.commit();
    return r;
}

BackupResult runBackup(const Db& server, const QString& folder, const Observer& obs)
{
    const QDir dir(folder);
    trace(obs, QStringLiteral("Starting Backup at ") + Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    dir.mkpath(QStringLiteral("db"));
    const Script script = writeAndReadScript(dir.filePath(ScriptFile));

    const QString templatePath = dir.filePath(TemplateFile);
    if (!QFileInfo::exists(templatePath)) {
        // No template ships with the program: it is made from the server's own tables.
        const QString name = QStringLiteral("tavix_backup_template");
        {
            Db t = openFile(templatePath, name);
            buildTemplate(server, t, script, obs);
        }
        Db::remove(name);
    }

    const QString fullPath = dir.filePath(FullFile);
    QDate lastBackup;
    if (QFileInfo::exists(fullPath))
        lastBackup = readLastBackupDate(folder);
    else if (!QFile::copy(templatePath, fullPath))
        throw DbError(QStringLiteral("Ocorreu um erro ao criar o ficheiro de backups incrementais.\nO ficheiro "
                                     "FULL.DB não foi criado"));

    BackupResult r;
    const QString name = QStringLiteral("tavix_backup_full");
    {
        Db file = openFile(fullPath, name);
        r = backupTables(server, file, script, lastBackup, obs);
        file.database().close();
    }
    Db::remove(name);
    if (r.refusedFirstGeneration)
        return r;

    const QDateTime now = Clock::now();
    QString snap = dir.filePath(snapshotName(now));
    if (QFileInfo::exists(snap))
        snap = dir.filePath(snapshotName(now, int(QRandomGenerator::global()->bounded(1000))));
    if (QFileInfo::exists(snap) || !QFile::copy(fullPath, snap))
        r.snapshotError = QStringLiteral("Não foi possível criar a cópia \"%1\".").arg(QFileInfo(snap).fileName());
    else
        r.snapshot = snap;
    trace(obs, QStringLiteral("Backup ended at ") + Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    return r;
}

QString folderWithSlash(const QString& path)
{
    QString p = QDir::fromNativeSeparators(path);
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

bool copyToFolder(const QString& shopFolder, const QString& destination)
{
    // The cumulative file holds the data; the template next to it is empty.
    const QString source = QDir(shopFolder).filePath(FullFile);
    if (destination.isEmpty() || !QFileInfo(source).isFile() || !QFileInfo(destination).isDir())
        return false;
    const QString target = destination + QStringLiteral("Backup.db");
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    QFile::remove(target);
    return QFile::rename(partial, target);
}

} // namespace Backup
