#include "app/backup.h"

#include "app/backupfile.h"
#include "app/backupstream.h"
#include "app/clock.h"
#include "app/inifile.h"
#include "app/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace Backup {

namespace {

void removeName(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

// A file created for this user only: backups hold every business row and the users' secrets.
void makePrivate(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Copies a file into `target` through a private temporary file beside it and a rename, so a reader sees
// the old file or the new one, never a half or none. `replace` false: an existing target is kept.
bool copyPrivately(const QString& source, const QString& target, bool replace)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    QByteArray block;
    bool ok = true;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    ok = ok && in.error() == QFile::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (ok) {
        const QByteArray from = QFile::encodeName(partial);
        const QByteArray to = QFile::encodeName(target);
        // link() refuses an existing target; rename() replaces it in one step.
        ok = replace ? ::rename(from.constData(), to.constData()) == 0 : ::link(from.constData(), to.constData()) == 0;
    }
    QFile::remove(partial);
    return ok && QFileInfo::exists(target);
}

QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

} // namespace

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

namespace {

bool sameLayout(const QList<Column>& server, const QList<Column>& file)
{
    if (server.size() != file.size())
        return false;
    for (qsizetype i = 0; i < server.size(); ++i)
        if (server[i].name != file[i].name || server[i].type != file[i].type)
            return false;
    return true;
}

// The file's table takes the server's layout, keeping its rows in the columns both have (inside the
// caller's transaction on the file).
void bringLayoutUpToDate(const Db& file, const QList<Column>& server, const QList<Column>& old, const QString& target)
{
    const QString fresh = target + QStringLiteral("_novo");
    file.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(fresh)));
    file.exec(createStatement(server, fresh));
    QStringList common;
    for (const Column& c : server)
        if (std::any_of(old.cbegin(), old.cend(), [&](const Column& o) { return o.name == c.name; }))
            common << quoted(c.name);
    if (!common.isEmpty())
        file.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                      .arg(quoted(fresh), common.join(QStringLiteral(", ")), quoted(target)));
    file.exec(QStringLiteral("DROP TABLE %1").arg(quoted(target)));
    file.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(fresh), quoted(target)));
}

} // namespace

int copyTableByPosition(const Db& server, const Db& file, const QString& source, const QString& target,
                        const QDate& fromDate, const QString& dateColumn, const Observer& obs)
{
    const QList<Column> src = serverColumns(server, source);
    const QList<Column> dst = fileColumns(file, target);
    if (src.isEmpty() || dst.isEmpty())
        return -1;

    QStringList names;
    std::vector<FieldKind> kinds;
    for (const Column& c : src) {
        names << quoted(c.name);
        kinds.push_back(c.type == QLatin1String("YESNO")  ? FieldKind::Bool
                        : c.type == QLatin1String("BLOB") ? FieldKind::Bytes
                                                          : FieldKind::Text);
    }
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoted(source));
    const bool byDate = !dateColumn.isEmpty() && fromDate.isValid();
    if (byDate)
        select += QStringLiteral(" WHERE %1 >= current_setting('tavix.backup_from')::date OR %1 IS NULL")
                      .arg(quoted(dateColumn));

    std::optional<Transaction> read;
    if (!server.inTransaction())
        read.emplace(server);
    noStatementTimeout(server);
    if (byDate)
        server.exec(QStringLiteral("SELECT set_config('tavix.backup_from', ?, true)"),
                    {fromDate.toString(QStringLiteral("yyyy-MM-dd"))});

    Transaction tx(file);
    // A table whose columns changed on the server (an upgrade) is brought to the new layout first.
    if (!sameLayout(src, dst))
        bringLayoutUpToDate(file, src, dst, target);
    if (byDate)
        file.exec(QStringLiteral("DELETE FROM %1 WHERE %2 >= ? OR %2 IS NULL").arg(quoted(target), quoted(dateColumn)),
                  {fromDate.toString(QStringLiteral("yyyy-MM-dd"))});
    else
        file.exec(QStringLiteral("DELETE FROM %1").arg(quoted(target)));
    const int n =
        streamToFile(serverLink(server), select, fileLink(file),
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoted(target), names.join(QStringLiteral(", ")), placeholders(int(src.size()))),
                     kinds, obs);
    tx.commit();
    if (read)
        read->commit();
    return n;
}

BackupResult backupTables(const Db& server, const Db& file, const Script& script, const QDate& lastBackup,
                          const Observer& obs)
{
    BackupResult r;
    const QStringList fileTables = listTables(file);
    const QStringList serverTables = listTables(server);
    if (generation(serverTables, fileTables) == 1) {
        r.refusedFirstGeneration = true;
        return r;
    }
    trace(obs, QStringLiteral("Target Backup Generation Detected As: G2"));

    // Every table is read at one moment, so the file's stock, counters and debts agree with its documents even
    // while the tills go on selling. A table that fails is undone to its savepoint and the others go on. Not read
    // only: the window's keep-alive writes on this connection between tables.
    std::optional<Transaction> read;
    if (!server.inTransaction()) {
        read.emplace(server);
        server.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        server.exec(QStringLiteral("SELECT set_config('idle_in_transaction_session_timeout', '0', true)"));
    }
    const auto oneTable = [&](const QString& name, const std::function<void()>& copy) {
        try {
            server.exec(QStringLiteral("SAVEPOINT tabela"));
            copy();
            server.exec(QStringLiteral("RELEASE SAVEPOINT tabela"));
        } catch (const DbError& e) {
            r.failed << QStringLiteral("%1: %2").arg(name, e.message());
            server.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tabela"));
        }
    };

    // Tables in no list are rebuilt from the server's columns, so no data is lost.
    QStringList remaining = serverTables;
    for (const QStringList* list : {&script.copy, &script.byDate, &script.exclusion})
        for (const QString& name : *list)
            removeName(remaining, name);
    int total = int(remaining.size());
    for (const QStringList* list : {&script.copy, &script.byDate})
        for (const QString& name : *list)
            total += containsName(serverTables, name) ? 1 : 0;
    int done = 0;
    auto progress = [&](const QString& name) {
        if (obs.progress)
            obs.progress(name, total, done);
    };

    auto copyList = [&](const QStringList& list, bool byDate) {
        for (const QString& name : list) {
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exist on the server").arg(name));
                continue;
            }
            const QString target = TablePrefix + name;
            progress(name);
            ++done;
            if (!containsName(fileTables, target)) {
                r.missingInFile << target;
                continue;
            }
            const QString column = byDate ? script.dateColumnOf(name) : QString();
            trace(obs, (byDate ? QStringLiteral("Processing Table By Date ") : QStringLiteral("Processing Table ")) +
                           target);
            oneTable(name, [&] {
                const int n = copyTableByPosition(server, file, actual, actualName(fileTables, target),
                                                  byDate ? lastBackup : QDate(), column, obs);
                if (n < 0)
                    r.failed << QStringLiteral("%1: tabela sem colunas").arg(name);
                trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            });
        }
    };
    copyList(script.copy, false);
    copyList(script.byDate, true);
    for (const QString& name : script.exclusion)
        trace(obs, QStringLiteral("Excluding table") + name);

    for (const QString& name : remaining) {
        const QString target = TablePrefix + name;
        progress(name);
        ++done;
        oneTable(name, [&] {
            {
                Transaction tx(file);
                if (containsName(fileTables, target))
                    file.exec(QStringLiteral("DROP TABLE %1").arg(quoted(actualName(fileTables, target))));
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
        });
    }
    if (read)
        read->commit();
    if (obs.progress)
        obs.progress(QString(), total, total);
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
    else if (!copyPrivately(templatePath, fullPath, false))
        throw DbError(QStringLiteral("Ocorreu um erro ao criar o ficheiro de backups incrementais.\nO ficheiro "
                                     "FULL.DB não foi criado"));
    // Files an older version left readable by others are closed too.
    makePrivate(templatePath);
    makePrivate(fullPath);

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
    if (QFileInfo::exists(snap) || !copyPrivately(fullPath, snap, false))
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
    return copyPrivately(source, destination + QStringLiteral("Backup.db"), true);
}

} // namespace Backup
