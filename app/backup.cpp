#include "app/backup.h"

#include "app/backupfile.h"
#include "app/backupstream.h"
#include "app/clock.h"
#include "app/text.h"
#include "app/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <optional>

namespace Backup {

namespace {

void removeName(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

// A file created for this user only: backups hold every business row and the users' secrets. Only a file: what
// else stands under the name (a device, say) is no backup's, and keeps its mode.
void makePrivate(const QString& path)
{
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Copies the bytes of `source` into `out`.
bool copyInto(const QString& source, QFile& out)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray block;
    bool ok = true;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    return ok && in.error() == QFile::NoError;
}

// The names a backup writes in its folder (the template, the cumulative file, the snapshots), and a copy's in the
// folder it copies to: the partial files of these that runs killed half-way left are removed by the next run.
const QStringList BackupNames = {QStringLiteral("backup.db"), QStringLiteral("full.db"), QStringLiteral("BAK_*.db")};
const QString CopyName = QStringLiteral("Backup.db");

// A sentence of what failed, with its reason where there is one (a refusal's whole sentence on a line of its own).
QString failedWith(const QString& what, const QString& why)
{
    if (why.isEmpty())
        return what + u'.';
    return why.endsWith(u'.') ? QString(what + QStringLiteral(".\n") + why) : QStringLiteral("%1: %2.").arg(what, why);
}

// Copies a file into its target through `partial`, a private file of its own beside it, so a reader sees the old file
// or the new one, never a half or none, and two copies at once never share a half file. `replace` false: an existing
// target is kept.
bool copyPrivately(const QString& source, WholeFile& partial, bool replace)
{
    return partial.isOpen() && copyInto(source, partial.file()) && partial.commit(replace) &&
           QFileInfo::exists(partial.path());
}

// A backup file's connection, closed and removed when it goes.
class FileConnection
{
public:
    FileConnection(const QString& path, const QString& name) : m_name(name), m_db(openFile(path, name)) {}
    ~FileConnection()
    {
        m_db = Db();
        Db::remove(m_name);
    }
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;
    const Db& db() const { return m_db; }

private:
    QString m_name;
    Db m_db;
};

QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

} // namespace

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

namespace {

// The tables of a new template file.
void buildTemplate(const Db& server, const Db& templateFile, const Script& script, const Observer& obs)
{
    const QStringList serverTables = listTables(server);
    Transaction tx(templateFile);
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

} // namespace

void writeTemplate(const Db& server, const QString& path, const Script& script, const Observer& obs)
{
    WholeFile made(path, WholeFile::Access::Private);
    if (!made.isOpen())
        throw DbError(QStringLiteral("Não foi possível criar o modelo das cópias de segurança \"%1\".\n%2")
                          .arg(path, made.errorString()));
    made.file().close();
    {
        const FileConnection file(made.partialPath(), QStringLiteral("tavix_backup_template"));
        buildTemplate(server, file.db(), script, obs);
    }
    if (!made.commit())
        throw DbError(QStringLiteral("Não foi possível guardar o modelo das cópias de segurança \"%1\".").arg(path));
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
                        const Observer& obs)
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
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoted(source));

    std::optional<Transaction> read;
    if (!server.inTransaction())
        read.emplace(server);
    noStatementTimeout(server);

    Transaction tx(file);
    // A table whose columns changed on the server (an upgrade) is brought to the new layout first.
    if (!sameLayout(src, dst))
        bringLayoutUpToDate(file, src, dst, target);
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

BackupResult backupTables(const Db& server, const Db& file, const Script& script, const Observer& obs)
{
    BackupResult r;
    const QStringList fileTables = listTables(file);
    const QStringList serverTables = listTables(server);
    if (generation(serverTables, fileTables) == 1) {
        r.refusedFirstGeneration = true;
        return r;
    }
    trace(obs, QStringLiteral("Target Backup Generation Detected As: G2"));
    // A listed table the file cannot take fails the run before anything is copied.
    for (const QStringList* list : {&script.copy, &script.byDate})
        for (const QString& name : *list)
            if (containsName(serverTables, name) && !containsName(fileTables, TablePrefix + name))
                r.missingInFile << TablePrefix + name;
    if (!r.missingInFile.isEmpty())
        return r;

    // Every table is read at one moment, so the file's stock, counters and debts agree with its documents even
    // while the tills go on selling; every table is copied whole, whatever date the last run had, since a
    // document of any day may have changed since (cancelled, settled, converted). The first table that fails ends
    // the run: the file would not be the shop of one moment. Not read only: the window's keep-alive writes on this
    // connection between tables.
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
        return r.failed.isEmpty();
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

    // The whole tables and those the script would copy by date, all whole.
    bool ok = true;
    for (const QStringList* list : {&script.copy, &script.byDate}) {
        for (qsizetype i = 0; ok && i < list->size(); ++i) {
            const QString& name = (*list)[i];
            const QString actual = actualName(serverTables, name);
            if (actual.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exist on the server").arg(name));
                continue;
            }
            const QString target = TablePrefix + name;
            progress(name);
            ++done;
            trace(obs, QStringLiteral("Processing Table ") + target);
            ok = oneTable(name, [&] {
                const int n = copyTableByPosition(server, file, actual, actualName(fileTables, target), obs);
                if (n < 0)
                    throw DbError(QStringLiteral("tabela sem colunas"));
                trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            });
        }
    }
    if (ok)
        for (const QString& name : script.exclusion)
            trace(obs, QStringLiteral("Excluding table") + name);

    for (qsizetype i = 0; ok && i < remaining.size(); ++i) {
        const QString& name = remaining[i];
        const QString target = TablePrefix + name;
        progress(name);
        ++done;
        ok = oneTable(name, [&] {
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
            const int n = copyTableByPosition(server, file, name, target, obs);
            if (n < 0)
                throw DbError(QStringLiteral("tabela sem colunas"));
            trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(name, target));
            r.recreated << name;
        });
    }
    if (read)
        read->commit();
    if (ok && obs.progress)
        obs.progress(QString(), total, total);
    return r;
}

BackupResult runBackup(const Db& server, const QString& folder, const Observer& obs)
{
    const QDir dir(folder);
    trace(obs, QStringLiteral("Starting Backup at ") + Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    dir.mkpath(QStringLiteral("db"));
    WholeFile::removeLeftovers(dir.filePath(QStringLiteral("db")), BackupNames);
    const Script script = writeAndReadScript(dir.filePath(ScriptFile));

    const QString templatePath = dir.filePath(TemplateFile);
    // No template ships with the program: it is made from the server's own tables.
    if (!QFileInfo::exists(templatePath))
        writeTemplate(server, templatePath, script, obs);
    const QString fullPath = dir.filePath(FullFile);
    // Files an older version left readable by others are closed too.
    makePrivate(templatePath);
    makePrivate(fullPath);

    // The run fills a new file, made from the template beside the last good one, and puts it in that one's place
    // only once every table is in it: a backup file is one moment of the shop or it is not written, and a reader
    // (a copy to a folder, a restore) takes the old file or the new one, never a half.
    WholeFile work(fullPath, WholeFile::Access::Private);
    const bool made = work.isOpen() && copyInto(templatePath, work.file());
    work.file().close();
    if (!made)
        throw DbError(QStringLiteral("Ocorreu um erro ao criar o ficheiro da cópia de segurança.\nO ficheiro "
                                     "FULL.DB não foi criado") +
                      (work.isOpen() ? QString() : u'\n' + work.errorString()));
    BackupResult r;
    {
        const FileConnection file(work.partialPath(), QStringLiteral("tavix_backup_full"));
        r = backupTables(server, file.db(), script, obs);
    }
    if (r.refusedFirstGeneration || !r.missingInFile.isEmpty() || !r.failed.isEmpty())
        return r;

    const QDateTime now = Clock::now();
    QString snap = dir.filePath(snapshotName(now));
    if (QFileInfo::exists(snap))
        snap = dir.filePath(snapshotName(now, int(QRandomGenerator::global()->bounded(1000))));
    // The snapshot takes its name first: until the cumulative file takes its own, a failure gives the snapshot's name
    // back, and every earlier copy is as it was.
    std::optional<WholeFile> snapshot;
    if (!QFileInfo::exists(snap))
        snapshot.emplace(snap, WholeFile::Access::Private);
    if (!snapshot || !copyPrivately(work.partialPath(), *snapshot, false)) {
        r.snapshotError =
            failedWith(QStringLiteral("Não foi possível criar a cópia \"%1\"").arg(QFileInfo(snap).fileName()),
                       snapshot ? snapshot->errorString() : QString());
        return r;
    }
    if (!work.commit()) {
        if (!work.tookName()) {
            snapshot->takeBack();
            r.snapshotError = failedWith(QStringLiteral("Não foi possível substituir o ficheiro \"%1\"").arg(FullFile),
                                         work.errorString());
            return r;
        }
        // The cumulative file is this run's, and its snapshot beside it: only the disk has not confirmed the names.
        r.unconfirmed = QStringLiteral("O ficheiro \"%1\" foi substituído por esta cópia de segurança e a cópia \"%2\" "
                                       "foi criada, mas %3.")
                            .arg(FullFile, QFileInfo(snap).fileName(), work.errorString());
    }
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

bool copyToFolder(const QString& shopFolder, const QString& destination, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The cumulative file holds the data; the template next to it is empty.
    const QString source = QDir(shopFolder).filePath(FullFile);
    if (!QFileInfo(source).isFile())
        return failed(QStringLiteral("Ainda não há cópia de segurança (\"%1\") para copiar.").arg(FullFile));
    if (destination.isEmpty() || !QFileInfo(destination).isDir())
        return failed(QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(destination)));
    // The copy's own partial file first: it tells whom the folder records as the owner of this user's files, and so
    // which leftovers of killed runs are this user's on a share that records another owner.
    WholeFile copy(destination + CopyName, WholeFile::Access::Private);
    WholeFile::removeLeftovers(QFileInfo(copy.path()).path(), {QFileInfo(copy.path()).fileName()},
                               copy.recordedOwner());
    if (copyPrivately(source, copy, true))
        return true;
    const QString shown = QDir::toNativeSeparators(copy.path());
    // Under the name, though the disk did not confirm it: the copy of the week before, if there was one, is gone.
    if (copy.tookName())
        return failed((copy.replacedAFile() ? QStringLiteral("A cópia \"%1\" foi substituída por esta, mas %2.")
                                            : QStringLiteral("A cópia \"%1\" foi criada, mas %2."))
                          .arg(shown, copy.errorString()));
    return failed(failedWith(QStringLiteral("Não foi possível gravar a cópia \"%1\"").arg(shown), copy.errorString()));
}

} // namespace Backup
