#include "app/backup.h"
#include "app/clock.h"
#include "app/dm.h"
#include "app/dockind.h"
#include "app/globals.h"
#include "tests/support/interposed.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Backup;

namespace {

class BackupTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TAVIX_REQUIRE_DB();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("db"));
        db().exec(QStringLiteral("DELETE FROM familias"));
        db().exec(QStringLiteral("DELETE FROM clientes"));
        db().exec(QStringLiteral("DELETE FROM documentos"));
        db().exec(QStringLiteral("DELETE FROM vendas"));
        db().exec(QStringLiteral("DELETE FROM utilizadores"));
        // No purchase or supplier note, every counter at 0.
        clearTables({"CF", "\"CF Anuladas\"", "guiasforn", "guiasdev", "numdoc"});
        db().exec(QStringLiteral("INSERT INTO numdoc DEFAULT VALUES"));
        db().exec(QStringLiteral("SET client_min_messages = warning; DROP TABLE IF EXISTS avulsa"));
    }
    void TearDown() override
    {
        Db::remove(QStringLiteral("bk"));
        Clock::set(std::nullopt);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    Db file() { return openFile(path(FullFile), QStringLiteral("bk")); }

    void seed()
    {
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Acessórios ção'), (2, 'Pão')"));
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida, datacriacao) VALUES "
                                 "(2, 'João Ãvila', 123456789012345.6789, '2024-02-29'), (3, NULL, 0.0001, NULL)"));
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, datahora) VALUES "
                                 "('2024-01-10', 1, 'TK', 12.3456, '2024-01-10 09:08:07.123'), "
                                 "('2024-03-01', 2, 'TK', 1.0000, '2024-03-01 10:00:00'), (NULL, 3, 'TK', 5, NULL)"));
        db().exec(QStringLiteral("UPDATE numdoc SET tk = 3"));
        db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, qtd, valor) VALUES "
                                 "('2024-01-10', 1, 'TK', 7, 1.5, 12.3456), ('2024-03-01', 2, 'TK', 8, 1, 1), "
                                 "(NULL, 3, 'TK', 9, 1, 5)"));
        QByteArray picture;
        for (int i = 0; i < 256; ++i)
            picture.append(char(i));
        db().exec(QStringLiteral("INSERT INTO utilizadores (codigo, nome, foto) VALUES (1, 'Ana', ?)"), {picture});
    }

    QStringList dump(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = db().query(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            out << row.join(u'|');
        }
        return out;
    }

    BackupResult backup() { return runBackup(db(), m_dir.path()); }

    // Row count and content of every base table a backup writes (all but the excluded ones).
    std::map<std::string, std::string> everyTable()
    {
        const Script s = parseScript(builtInScriptText());
        std::map<std::string, std::string> out;
        QSqlQuery t = db().query(QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'r' AND "
                                                "relnamespace = to_regnamespace(current_schema())::oid"));
        while (t.next()) {
            const QString name = t.value(0).toString();
            if (containsName(s.exclusion, name))
                continue;
            const QString q = u'"' + name + u'"';
            out[name.toStdString()] =
                db().scalar(QStringLiteral("SELECT COUNT(*) || ' ' || md5(COALESCE(string_agg(x::text, "
                                           "E'\\n' ORDER BY x::text), '')) FROM %1 x")
                                .arg(q))
                    .toString()
                    .toStdString();
        }
        return out;
    }
    Db snapshot(const BackupResult& r) { return openFile(r.snapshot, QStringLiteral("bk")); }
    // The md5 of a file's bytes; empty when there is no file.
    static std::string fingerprint(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toStdString();
    }
    // Every file in the backup folder.
    std::string files() const
    {
        return QDir(path(QStringLiteral("db"))).entryList(QDir::Files, QDir::Name).join(u' ').toStdString();
    }
    static Script script() { return parseScript(builtInScriptText()); }

    QTemporaryDir m_dir;
};

TEST_F(BackupTest, ScriptAndTypeMap)
{
    const Script s = parseScript(builtInScriptText());
    EXPECT_EQ(s.exclusion.size(), 50);
    EXPECT_EQ(s.copy.size(), 39);
    EXPECT_EQ(s.byDate.size(), 9);
    EXPECT_EQ(s.dateColumnOf(QStringLiteral("MARCACOES")), QStringLiteral("dataval"));
    EXPECT_EQ(s.dateColumnOf(QStringLiteral("nenhuma")), QStringLiteral("default"));
    EXPECT_TRUE(s.copy.contains(QStringLiteral("CFExt Anuladas")));

    // Exact decimals never become binary floats; each kind keeps its own declared type.
    const QList<QPair<QString, QString>> types = {{"numeric(19,4)", "DECIMAL TEXT"},
                                                  {"character varying(50)", "TEXT"},
                                                  {"integer", "INTEGER"},
                                                  {"smallint", "SMALLINT"},
                                                  {"date", "DATE TEXT"},
                                                  {"bytea", "BLOB"},
                                                  {"timestamp without time zone", "DATETIME TEXT"},
                                                  {"text", "MEMO TEXT"},
                                                  {"tsvector", "TEXT"}};
    for (const auto& [server, file] : types)
        EXPECT_EQ(fileTypeFor(server), file) << server.toStdString();

    EXPECT_EQ(snapshotName(QDateTime(QDate(2006, 8, 29), QTime(18, 12, 23))),
              QStringLiteral("db/BAK_2006-08-29_18h12m23.db"));
    EXPECT_EQ(snapshotName(QDateTime(QDate(2006, 8, 29), QTime(8, 2, 3)), 0x2a),
              QStringLiteral("db/BAK_2006-08-29_08h02m03(002A).db"));
    EXPECT_EQ(generation({"_AtomicBackup", "_IniFiles"}, {}), 2);
    EXPECT_EQ(generation({}, {"_atomicbackup", "_inifiles"}), 2);
    EXPECT_EQ(generation({"_AtomicBackup"}, {"_IniFiles"}), 1);
}

TEST_F(BackupTest, BackupThenRestoreGivesTheSameRows)
{
    seed();
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    const BackupResult r = backup();
    EXPECT_TRUE(r.ok()) << r.failed.join(u'\n').toStdString() << r.missingInFile.join(u',').toStdString();
    EXPECT_TRUE(QFile::exists(path(TemplateFile)));
    EXPECT_EQ(r.snapshot, path(QStringLiteral("db/BAK_2024-05-06_07h08m09.db")));
    EXPECT_TRUE(QFile::exists(r.snapshot));

    const QString fam = QStringLiteral("SELECT codigo, descricao FROM familias ORDER BY codigo");
    const QString cli =
        QStringLiteral("SELECT codigo, nome, valordivida::text, datacriacao FROM clientes ORDER BY codigo");
    const QString doc = QStringLiteral("SELECT numero, data, total::text, datahora FROM documentos ORDER BY numero");
    const QString ven = QStringLiteral("SELECT codigo, qtd::text, valor::text FROM vendas");
    const QString pic = QStringLiteral("SELECT md5(foto) FROM utilizadores");
    const QStringList before = dump(fam) + dump(cli) + dump(doc) + dump(ven) + dump(pic);
    ASSERT_TRUE(before.contains(QStringLiteral("2|João Ãvila|123456789012345.6789|2024-02-29")));

    for (const char* t : {"familias", "clientes", "documentos", "vendas", "utilizadores"})
        db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (9, 'depois')"));

    Db f = openFile(r.snapshot, QStringLiteral("bk"));
    const RestoreResult rr = restoreTables(f, db(), parseScript(builtInScriptText()));
    EXPECT_GT(rr.tables, 10);
    EXPECT_EQ(dump(fam) + dump(cli) + dump(doc) + dump(ven) + dump(pic), before);
}

TEST_F(BackupTest, FirstGenerationFileIsRefusedAndNothingIsWritten)
{
    seed();
    {
        Db t = openFile(path(TemplateFile), QStringLiteral("bk"));
        t.exec(QStringLiteral("CREATE TABLE \"_familias\" (\"codigo\" INTEGER, \"descricao\" TEXT)"));
    }
    Db::remove(QStringLiteral("bk"));
    const BackupResult r = backup();
    EXPECT_TRUE(r.refusedFirstGeneration);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.snapshot.isEmpty());
    EXPECT_TRUE(QDir(path(QStringLiteral("db"))).entryList({QStringLiteral("BAK_*")}).isEmpty());
    EXPECT_FALSE(QFile::exists(path(FullFile)));
}

// A last backup date in Tavix.ini changes nothing: every run holds the whole shop at its moment. A ticket of January
// cancelled in May with its stock put back comes back cancelled, beside the stock it gave back.
TEST_F(BackupTest, ALastBackupDateStillGivesTheWholeShopAtOneMoment)
{
    seed();
    clearTables({"existencias"});
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (7, 8.5)"));
    ASSERT_TRUE(backup().ok());
    {
        QFile ini(path(QStringLiteral("Tavix.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[GENERAL]\r\nultimobackup=15/05/2024\r\n");
    }
    db().exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE numero = 1"));
    db().exec(QStringLiteral("UPDATE existencias SET existencia = existencia + 1.5"));
    const std::map<std::string, std::string> atTheRun = everyTable();
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());

    db().exec(QStringLiteral("UPDATE documentos SET anulado = 0"));
    db().exec(QStringLiteral("UPDATE existencias SET existencia = 0"));
    restoreTables(snapshot(r), db(), script());
    EXPECT_EQ(everyTable(), atTheRun);
}

TEST_F(BackupTest, UnlistedTableIsRecreatedAndAChangedLayoutIsBroughtUpToDate)
{
    seed();
    db().exec(QStringLiteral("CREATE TABLE avulsa (id INTEGER, nome VARCHAR(10))"));
    db().exec(QStringLiteral("INSERT INTO avulsa VALUES (1, 'um')"));
    BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.recreated.contains(QStringLiteral("avulsa")));
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT nome FROM \"_avulsa\"")).toString(), QStringLiteral("um"));
    Db::remove(QStringLiteral("bk"));

    // An upgrade adds a column to a copied table: this and every later backup copy it with the new column.
    db().exec(QStringLiteral("ALTER TABLE familias ADD COLUMN nova INTEGER"));
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao, nova) VALUES (5, 'nova', 7)"));
    r = backup();
    const BackupResult again = backup();
    db().exec(QStringLiteral("ALTER TABLE familias DROP COLUMN nova"));
    EXPECT_TRUE(r.ok()) << r.failed.join(u'\n').toStdString();
    EXPECT_TRUE(again.ok()) << again.failed.join(u'\n').toStdString();
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT COUNT(*) FROM \"_familias\"")).toInt(), 3);
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT nova FROM \"_familias\" WHERE codigo = 5")).toInt(), 7);
}

TEST_F(BackupTest, RestoreThatFailsHalfWayChangesNothing)
{
    seed();
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    {
        // A value the database refuses, in a table restored after others.
        Db f = openFile(r.snapshot, QStringLiteral("bk"));
        f.exec(QStringLiteral("UPDATE \"_documentos\" SET total = 'não é número' WHERE numero = 2"));
    }
    db().exec(QStringLiteral("DELETE FROM familias WHERE codigo = 1"));
    const QStringList before = dump(QStringLiteral("SELECT codigo FROM familias ORDER BY codigo")) +
                               dump(QStringLiteral("SELECT numero FROM documentos ORDER BY numero"));
    Db f = openFile(r.snapshot, QStringLiteral("bk"));
    EXPECT_THROW(restoreTables(f, db(), parseScript(builtInScriptText())), DbError);
    EXPECT_EQ(dump(QStringLiteral("SELECT codigo FROM familias ORDER BY codigo")) +
                  dump(QStringLiteral("SELECT numero FROM documentos ORDER BY numero")),
              before);
}

TEST_F(BackupTest, SnapshotsOfTheSameSecondGetDistinctNames)
{
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    const BackupResult a = backup();
    const BackupResult b = backup();
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_NE(a.snapshot, b.snapshot);
    EXPECT_TRUE(
        b.snapshot.contains(QRegularExpression(QStringLiteral("BAK_2024-05-06_07h08m09\\([0-9A-F]{4}\\)\\.db$"))));
}

TEST_F(BackupTest, RoundTripOfAPopulatedShopLeavesEveryTableIdentical)
{
    seed();
    // Parked sales whose ids have gaps, an invoice whose first line was edited (its line ids out of order),
    // stock adjustments (a table the script does not name) and texts that need escaping.
    db().exec(QStringLiteral("DELETE FROM suspenso; DELETE FROM suspext; DELETE FROM cfext; DELETE FROM acertostk"));
    db().exec(QStringLiteral("INSERT INTO suspenso (id, empid, valor) VALUES (5, 1, 2.5), (9, 2, 3)"));
    db().exec(
        QStringLiteral("INSERT INTO suspext (id, idx, codigo, descricao, qtd) VALUES "
                       "(5, 40, 1, 'a', 1), (9, 41, 2, E'tab\\there\\nnova linha \\\\ barra', 2), (9, 3, 3, '', 1)"));
    db().exec(QStringLiteral("INSERT INTO cfext (numero, autof, codigo, descricao) VALUES (1, 12, 1, 'segunda'), "
                             "(1, 30, 2, 'primeira editada')"));
    db().exec(QStringLiteral("INSERT INTO acertostk (data, codigo, descricao, stkinicial, adicional, total) VALUES "
                             "('2024-01-02', 1, 'acerto', 1.5, 2, 3.5), (NULL, NULL, NULL, NULL, NULL, NULL)"));
    const std::map<std::string, std::string> before = everyTable();
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok()) << r.failed.join(u'\n').toStdString();

    // The day's work lost: rows gone, rows changed, rows added.
    db().exec(
        QStringLiteral("DELETE FROM suspenso WHERE id = 5; DELETE FROM acertostk; DELETE FROM cfext WHERE autof = 12"));
    db().exec(QStringLiteral("INSERT INTO suspext (id, codigo) VALUES (77, 1)"));
    db().exec(QStringLiteral("UPDATE clientes SET nome = 'outro'; UPDATE vendas SET valor = 0"));
    ASSERT_NE(everyTable(), before);

    const RestoreResult rr = restoreTables(snapshot(r), db(), script());
    const std::map<std::string, std::string> after = everyTable();
    for (const auto& [table, content] : before) {
        const auto found = after.find(table);
        EXPECT_EQ(found == after.end() ? std::string() : found->second, content) << table;
    }
    EXPECT_TRUE(rr.missingInFile.isEmpty()) << rr.missingInFile.join(u',').toStdString();

    // Each parked sale comes back with its lines, and new rows number past the restored ones.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM suspext x JOIN suspenso s ON s.id = x.id")).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("INSERT INTO suspenso (empid) VALUES (3) RETURNING id")).toInt(), 10);
    EXPECT_EQ(db().scalar(QStringLiteral("INSERT INTO cfext (numero) VALUES (2) RETURNING autof")).toInt(), 31);
}

TEST_F(BackupTest, DamagedFileAbortsTheRestoreAndChangesNothing)
{
    db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, qtd, valor) SELECT "
                             "DATE '2024-01-01' + (i % 300), i, 'TK', i % 500, 'linha de venda ' || i, 1, i "
                             "FROM generate_series(1, 20000) i"));
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    {
        // 16 KiB of noise in the middle of the file.
        QFile f(r.snapshot);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray noise(16 * 1024, '\0');
        quint32 x = 12345;
        for (char& c : noise) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        f.seek(f.size() / 2 / 4096 * 4096);
        f.write(noise);
    }
    db().exec(QStringLiteral("DELETE FROM vendas WHERE numero > 100"));
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'antes'"));
    const std::map<std::string, std::string> before = everyTable();
    EXPECT_THROW(restoreTables(snapshot(r), db(), script()), DbError);
    EXPECT_EQ(everyTable(), before);
}

TEST_F(BackupTest, AFileThatIsNotABackupOrHasAForeignTableIsRefusedBeforeAnythingChanges)
{
    seed();
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    const std::map<std::string, std::string> before = everyTable();

    // Another program's database: valid, but no backup tables.
    {
        Db other = openFile(path(QStringLiteral("outro.db")), QStringLiteral("bk"));
        other.exec(QStringLiteral("CREATE TABLE contactos (nome TEXT, telefone TEXT)"));
        other.exec(QStringLiteral("INSERT INTO contactos VALUES ('x', '1')"));
        EXPECT_THROW(restoreTables(other, db(), script()), DbError);
    }
    EXPECT_EQ(everyTable(), before);

    // Not a database at all.
    {
        QFile text(path(QStringLiteral("texto.db")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(8192, 'a'));
    }
    EXPECT_THROW(restoreTables(openFile(path(QStringLiteral("texto.db")), QStringLiteral("bk")), db(), script()),
                 DbError);
    EXPECT_EQ(everyTable(), before);

    // A backup whose customers table has foreign columns: no table is touched, customers included.
    {
        Db f = snapshot(r);
        f.exec(QStringLiteral("DROP TABLE \"_clientes\""));
        f.exec(QStringLiteral("CREATE TABLE \"_clientes\" (\"cliente_id\" INTEGER, \"cliente_nome\" TEXT)"));
        f.exec(QStringLiteral("INSERT INTO \"_clientes\" VALUES (1, 'estranho')"));
    }
    db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome) VALUES (4, 'terceiro')"));
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'mudou'"));
    const std::map<std::string, std::string> changed = everyTable();
    try {
        restoreTables(snapshot(r), db(), script());
        ADD_FAILURE() << "restored a file with a foreign table";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("clientes"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_EQ(everyTable(), changed);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM clientes")).toInt(), 3);
}

TEST_F(BackupTest, OnlyTablesTheShopHasCountAsMissingAndTheTemplateHoldsNoData)
{
    seed();
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(holdsData(openFile(path(TemplateFile), QStringLiteral("bk"))));
    EXPECT_TRUE(holdsData(snapshot(r)));

    snapshot(r).exec(QStringLiteral("DROP TABLE \"_familias\""));
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'fica'"));
    const RestoreResult rr = restoreTables(snapshot(r), db(), script());
    // Armazens and periodos are in the script but not in this shop's schema.
    EXPECT_EQ(rr.missingInFile, QStringList({"Familias"}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM familias WHERE descricao = 'fica'")).toInt(), 2);
}

// A file made before a table existed, or without one. A table describing the documents the file restores
// (ncpagdoc: the credit notes that paid them; ncemitida: those they issued) is emptied with them: today's rows belong
// to documents that are gone, and a cancel would free a credit note that paid nothing in the restored data. One
// describing documents the file lacks stays with them. Any other table the file lacks stays as it was. Each is told.
TEST_F(BackupTest, TablesDescribingDocumentsFollowThemAndEveryTableLeftIsTold)
{
    seed();
    const char* const today[] = {"ncpagdoc",  "docpag",   "\"CF Anuladas\"", "\"CFExt Anuladas\"",
                                 "marcacoes", "movstock", "ncemitida"};
    for (const char* t : today)
        db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    const BackupResult r = backup(); // none of today's rows below
    ASSERT_TRUE(r.ok());
    const auto workOfToday = [&] {
        for (const char* t : today)
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Ticket 1 paid with credit note 5, a cancelled purchase with its line, a time-clock entry.
        db().exec(QStringLiteral("INSERT INTO ncpagdoc (doc, numero, nc, valor) VALUES ('TK', 1, 5, 12.3456)"));
        // ... and its excess issued as credit note 6.
        db().exec(QStringLiteral("INSERT INTO ncemitida (doc, numero, nc, anulada) VALUES ('TK', 1, 6, 0)"));
        db().exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor) VALUES (1, 'TK', 7, 12.3456)"));
        db().exec(QStringLiteral("INSERT INTO \"CF Anuladas\" (numero, data) VALUES (1, '2024-05-01')"));
        db().exec(QStringLiteral("INSERT INTO \"CFExt Anuladas\" (numero, codigo, qtd) VALUES (1, 7, 10)"));
        db().exec(QStringLiteral("INSERT INTO marcacoes (dataval, empid) VALUES ('2024-05-02', 1)"));
        // Stock typed in the product editor today, which the file's stock never held.
        db().exec(QStringLiteral("INSERT INTO movstock (data, codigo, qtd) VALUES ('2024-05-02', 7, 5)"));
    };
    struct
    {
        QStringList dropped; // from the file
        QStringList emptied, kept, keptWithDocuments;
        int ncpagdoc, docpag, cancelled, cancelledLines, marcacoes, movstock, ncemitida; // rows after the restore
    } cases[] = {
        // An older file: no credit-note links, no split payments, no time clock, no stock moved by hand.
        {{"ncpagdoc", "docpag", "marcacoes", "movstock", "ncemitida"},
         {"docpag", "movstock", "ncemitida", "ncpagdoc"},
         {"marcacoes"},
         {},
         0,
         0,
         0,
         0,
         1,
         0,
         0},
        // A file without the cancelled purchases: their lines stay with them.
        {{"CF Anuladas"}, {}, {"CF Anuladas"}, {"CFExt Anuladas"}, 0, 0, 1, 1, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped.join(u',').toStdString());
        const QString copy = path(QStringLiteral("caso%1.db").arg(++n));
        ASSERT_TRUE(QFile::copy(r.snapshot, copy));
        {
            Db f = openFile(copy, QStringLiteral("bk"));
            for (const QString& t : c.dropped)
                f.exec(QStringLiteral("DROP TABLE \"_%1\"").arg(t));
        }
        Db::remove(QStringLiteral("bk"));
        workOfToday();
        const RestoreResult rr = restoreTables(openFile(copy, QStringLiteral("bk")), db(), script());
        EXPECT_EQ(rr.emptied, c.emptied);
        EXPECT_EQ(rr.missingInFile, c.kept);
        EXPECT_EQ(rr.keptWithDocuments, c.keptWithDocuments);
        const auto rows = [](const char* t) {
            return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt();
        };
        EXPECT_EQ(rows("ncpagdoc"), c.ncpagdoc);
        EXPECT_EQ(rows("docpag"), c.docpag);
        EXPECT_EQ(rows("\"CF Anuladas\""), c.cancelled);
        EXPECT_EQ(rows("\"CFExt Anuladas\""), c.cancelledLines);
        EXPECT_EQ(rows("marcacoes"), c.marcacoes);
        EXPECT_EQ(rows("movstock"), c.movstock);
        EXPECT_EQ(rows("ncemitida"), c.ncemitida);
        EXPECT_EQ(rows("documentos"), 3); // the file's
        Db::remove(QStringLiteral("bk"));
    }
}

// A copy of the snapshot with `change` made to it, opened; "_" + each of `dropped` is gone from it.
static Db changedCopy(const QString& snapshot, const QString& copy, const QStringList& dropped,
                      const QString& change = {})
{
    Db::remove(QStringLiteral("bk"));
    QFile::remove(copy);
    if (!QFile::copy(snapshot, copy))
        throw DbError(QStringLiteral("cópia falhou"));
    Db f = openFile(copy, QStringLiteral("bk"));
    for (const QString& t : dropped)
        f.exec(QStringLiteral("DROP TABLE \"_%1\"").arg(t));
    if (!change.isEmpty())
        f.exec(change);
    return f;
}

// Whatever the file holds or lacks, every kind's next number after a restore is past every number a document of
// that kind holds, and so is the next cash session's: a save never runs into a number that stands.
TEST_F(BackupTest, AfterARestoreEveryCounterIsPastTheNumbersItsDocumentsHold)
{
    seed();
    clearTables({"caixa"});
    db().exec(QStringLiteral("UPDATE numdoc SET cf = 2, gf = 1, df = 1"));
    db().exec(QStringLiteral("INSERT INTO CF (numero, data) VALUES (1, '2024-03-01'), (2, '2024-03-02')"));
    db().exec(QStringLiteral("INSERT INTO guiasforn (numero, data) VALUES (1, '2024-03-01')"));
    db().exec(QStringLiteral("INSERT INTO guiasdev (numero, data) VALUES (1, '2024-03-01')"));
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) VALUES ('2024-03-01', 7, 1, 0)"));
    db().exec(QStringLiteral("UPDATE documentos SET idcx = 7"));
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());

    const auto highest = [](const QString& sql, const QVariantList& params = {}) {
        return db().scalar(QStringLiteral("SELECT COALESCE(MAX(n), 0) FROM (%1) x(n)").arg(sql), params).toInt();
    };
    struct
    {
        const char* why;
        QStringList dropped;
        QString inFile;     // a change to the file
        QString inDatabase; // a change to the database before the restore
    } cases[] = {
        {"the file read its counters before a sale it also holds", {}, "UPDATE \"_numdoc\" SET TK = 1, CF = 0", {}},
        {"the counters' row is missing from the file", {}, "DELETE FROM \"_numdoc\"", {}},
        {"a file without counters, into a database that starts them again",
         {"numdoc"},
         {},
         "UPDATE numdoc SET tk = 0, cf = 0, gf = 0, df = 0"},
        {"a file without the cancelled purchases, which keep their numbers",
         {"CF Anuladas", "CFExt Anuladas"},
         {},
         "INSERT INTO \"CF Anuladas\" (numero, data) VALUES (3, '2024-03-03'), (4, '2024-03-04')"},
        {"a new database, whose cash sessions start numbering again",
         {},
         {},
         "ALTER TABLE idxserver ALTER idx RESTART"},
    };
    // Cash sessions are numbered well past the file's, until a case starts them again.
    db().exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('idxserver', 'idx'), 100)"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        clearTables({"\"CF Anuladas\""});
        if (!c.inDatabase.isEmpty())
            db().exec(c.inDatabase);
        restoreTables(changedCopy(r.snapshot, path(QStringLiteral("contador%1.db").arg(++n)), c.dropped, c.inFile),
                      db(), script());
        Transaction t(db()); // the numbers taken go back
        for (const DocKind k :
             {DocKind::Ticket, DocKind::CashSale, DocKind::Invoice, DocKind::CreditNote, DocKind::Receipt})
            EXPECT_GT(nextDocumentNumber(db(), k),
                      highest(QStringLiteral("SELECT numero FROM documentos WHERE doc = ?"), {k.code()}))
                << k.code().toStdString();
        EXPECT_GT(nextDocumentNumber(db(), DocKind::Purchase),
                  highest(QStringLiteral("SELECT numero FROM CF UNION ALL SELECT numero FROM \"CF Anuladas\"")));
        EXPECT_GT(nextDocumentNumber(db(), DocKind::SupplierDelivery),
                  highest(QStringLiteral("SELECT numero FROM guiasforn")));
        EXPECT_GT(nextDocumentNumber(db(), DocKind::SupplierReturn),
                  highest(QStringLiteral("SELECT numero FROM guiasdev")));
        EXPECT_GT(db().scalar(QStringLiteral("INSERT INTO idxserver (sessao) VALUES (0) RETURNING idx")).toInt(),
                  highest(QStringLiteral("SELECT idcx FROM caixa UNION ALL SELECT idcx FROM documentos")));
    }
}

// Stock and customers' debts are balances that documents move and nothing records otherwise: a file whose balances
// and documents cannot both stand after the restore (one side from the file, the other kept from the database,
// or documents without the lines that say what they moved) is refused, before anything changes, saying why.
TEST_F(BackupTest, ARestoreWhoseBalancesCannotAgreeWithTheDocumentsIsRefusedBeforeAnythingChanges)
{
    seed();
    clearTables({"CFExt", "CFExtCT", "guiasext", "guiasdevext", "acertostk", "existencias"});
    // A purchase of 10 of product 7 (its stock 10), in the file and in the database.
    db().exec(QStringLiteral("INSERT INTO CF (numero, data) VALUES (1, '2024-03-01')"));
    db().exec(QStringLiteral("INSERT INTO CFExt (numero, codigo, qtd, qtdstock) VALUES (1, 7, 10, 10)"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (7, 10)"));
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    // Today's delivery note of 5 and an adjustment of 1.
    db().exec(QStringLiteral("INSERT INTO guiasforn (numero, data) VALUES (1, '2024-05-01')"));
    db().exec(QStringLiteral("INSERT INTO guiasext (numero, codigo, edicao, qtd) VALUES (1, 7, 1, 5)"));
    db().exec(QStringLiteral("INSERT INTO acertostk (data, codigo, stkinicial, adicional, total) VALUES "
                             "('2024-05-02', 7, 15, 1, 16)"));
    db().exec(QStringLiteral("UPDATE existencias SET existencia = existencia + 6"));

    struct
    {
        QStringList dropped;
        const char* told; // in the refusal; nothing: the restore goes ahead
        QString change = {};
    } cases[] = {
        {{"CF", "CFExt", "CFExtCT"}, "compras"},              // the database's purchases, the file's stock
        {{"guiasforn", "guiasext"}, "guias de fornecedores"}, // the same with today's delivery note
        {{"acertostk"}, "acertos de existências"},            // and with today's adjustment
        {{"documentos"}, "documentos de venda"},              // the database's sales, the file's stock and debts
        {{"Existencias"}, "existências"},                     // the file's sales and purchases, today's stock
        {{"Clientes"}, "dívidas dos clientes"},               // the file's sales, today's debts
        {{"CFExt"}, "CFExt"},                                 // the file's purchase without what it added
        {{"guiasdev", "guiasdevext"}, nullptr},               // no return note on either side
        // A ticket whose lines the file lacks (a file of two moments).
        {{}, "TK 2", QStringLiteral("DELETE FROM \"_vendas\" WHERE numero = 2")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.dropped.join(u',') + c.change).toStdString());
        const Db f = changedCopy(r.snapshot, path(QStringLiteral("saldo%1.db").arg(++n)), c.dropped, c.change);
        const std::map<std::string, std::string> before = everyTable();
        if (!c.told) {
            EXPECT_NO_THROW(restoreTables(f, db(), script()));
            continue;
        }
        try {
            restoreTables(f, db(), script());
            ADD_FAILURE() << "restored";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.told))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi alterado"))) << e.message().toStdString();
        }
        EXPECT_EQ(everyTable(), before);
    }
}

// The tables of a backup are read at one moment: a sale recorded while the backup runs is in the file whole, with
// its number and its stock, or not at all.
TEST_F(BackupTest, ABackupTakenWhileATillRecordsHoldsTheSaleWholeOrNotAtAll)
{
    seed();
    clearTables({"existencias"});
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (7, 10)"));
    const QString till = QStringLiteral("outro posto");
    Observer obs;
    bool sold = false;
    obs.progress = [&](const QString& table, int, int) {
        if (sold || table.compare(QStringLiteral("documentos"), Qt::CaseInsensitive) != 0)
            return;
        sold = true;
        // The window lets the keep-alive tick between tables: it writes on the backup's own connection.
        db().exec(QStringLiteral("UPDATE sessoes SET saida = ? WHERE sessao = 0"), {Clock::now()});
        const Db other = TestDb::open(databaseName(), till);
        Transaction t(other);
        other.exec(QStringLiteral("UPDATE numdoc SET tk = tk + 1"));
        other.exec(QStringLiteral("INSERT INTO documentos (data, numero, doc) VALUES ('2024-05-06', 4, 'TK')"));
        other.exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, qtd) VALUES ('2024-05-06', 4, "
                                  "'TK', 7, 2)"));
        other.exec(QStringLiteral("UPDATE existencias SET existencia = existencia - 2 WHERE codigo = 7"));
        t.commit();
    };
    const BackupResult r = runBackup(db(), m_dir.path(), obs);
    Db::remove(till);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(sold);
    const Db f = snapshot(r);
    const auto fileValue = [&](const char* sql) { return f.scalar(QString::fromUtf8(sql)).toInt(); };
    const int tickets = fileValue("SELECT MAX(numero) FROM \"_documentos\" WHERE doc = 'TK'");
    EXPECT_EQ(fileValue("SELECT TK FROM \"_numdoc\""), tickets);
    EXPECT_EQ(fileValue("SELECT COUNT(*) FROM \"_vendas\" WHERE numero = 4"), tickets == 4 ? 1 : 0);
    EXPECT_EQ(fileValue("SELECT CAST(existencia AS INTEGER) FROM \"_existencias\" WHERE codigo = 7"),
              tickets == 4 ? 8 : 10);
}

// A table that fails fails the run, told with its reason, and every file a reader can take stays as the last good run
// left it: the cumulative file, the snapshots, and a copy to a folder taken while the run goes on. No file ever holds
// today's ticket without its lines.
TEST_F(BackupTest, ATableThatFailsFailsTheBackupAndLeavesTheLastGoodFiles)
{
    seed();
    const BackupResult good = backup();
    ASSERT_TRUE(good.ok());
    const std::string last = fingerprint(path(FullFile));
    const std::string before = files();
    db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc) VALUES ('2024-05-06', 4, 'TK')"));
    db().exec(
        QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, qtd) VALUES ('2024-05-06', 4, 'TK', 7, 1)"));

    QTemporaryDir disk;
    const QString other = QStringLiteral("outro posto");
    bool failed = false;
    Observer obs;
    obs.progress = [&](const QString& table, int, int) {
        if (failed || table.compare(QStringLiteral("vendas"), Qt::CaseInsensitive) != 0)
            return;
        failed = true;
        // Another workstation copies the backup to a disk meanwhile; then the sale lines cannot be read.
        EXPECT_TRUE(copyToFolder(m_dir.path(), disk.path() + u'/'));
        TestDb::open(databaseName(), other).exec(QStringLiteral("ALTER TABLE vendas RENAME TO vendas_avariada"));
    };
    const BackupResult r = runBackup(db(), m_dir.path(), obs);
    Db(other).exec(QStringLiteral("ALTER TABLE vendas_avariada RENAME TO vendas"));
    Db::remove(other);
    ASSERT_TRUE(failed);

    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.failed.size(), 1) << r.failed.join(u'\n').toStdString();
    EXPECT_TRUE(r.failed.first().startsWith(QStringLiteral("vendas: ")) && r.failed.first().size() > 10)
        << r.failed.first().toStdString();
    EXPECT_TRUE(r.snapshot.isEmpty());
    EXPECT_EQ(files(), before);
    EXPECT_EQ(fingerprint(path(FullFile)), last);
    EXPECT_EQ(fingerprint(QDir(disk.path()).filePath(QStringLiteral("Backup.db"))), last);
}

// The server ends the backup's link while it reads, and the window's keep-alive ticks there on that same link: between
// two tables, where the tick fails as its own, or inside a table's copy, where the tick lets the rows go on and waits
// for the next minute. No table is read on a link opened again, outside the moment the others were read at: the run
// fails, told as a lost link, and every file stays as the last good run left it.
TEST_F(BackupTest, ABackupWhoseLinkIsLostWhileItReadsIsNoFileOfTwoMoments)
{
    seed();
    // Enough sale lines for the window to take its events in the middle of their copy.
    db().exec(QStringLiteral("INSERT INTO vendas (numero, doc, codigo, qtd) SELECT g, 'VD', 7, 1 FROM "
                             "generate_series(1, 40000) g"));
    ASSERT_TRUE(backup().ok());
    const std::string last = fingerprint(path(FullFile));
    const std::string before = files();
    const QString name = QStringLiteral("copia");
    for (const bool insideCopy : {false, true}) {
        SCOPED_TRACE(insideCopy);
        ScriptedUi ui;
        const Db server = TestDb::open(databaseName(), name);
        Tdm keepAlive;
        keepAlive.cn = server;
        const int id = keepAlive.RegisterSession(1, QStringLiteral("ana"));
        const int pid = server.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        bool ended = false;
        const auto endAndTick = [&] {
            if (ended)
                return;
            ended = true;
            // Between two tables, this returns once the server process has ended. Inside a copy it does not wait: the
            // process may be sending its last words into a link this run is not reading while it waits here.
            EXPECT_TRUE(db().scalar(insideCopy ? QStringLiteral("SELECT pg_terminate_backend(?)")
                                               : QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                                    {pid})
                            .toBool());
            keepAlive.ttpingTimer();
        };
        Observer obs;
        if (insideCopy) {
            obs.busy = endAndTick;
        } else {
            obs.progress = [&](const QString& table, int, int) {
                if (table.compare(QStringLiteral("vendas"), Qt::CaseInsensitive) == 0)
                    endAndTick();
            };
        }
        QString told;
        try {
            const BackupResult r = runBackup(server, m_dir.path(), obs);
            EXPECT_FALSE(r.ok());
            told = r.failed.join(u'\n');
        } catch (const DbError& e) {
            told = e.message();
        }
        ASSERT_TRUE(ended);
        EXPECT_TRUE(told.contains(QStringLiteral("Perdeu-se a ligação ao servidor de base de dados")))
            << told.toStdString();
        EXPECT_EQ(ui.shown().size(), insideCopy ? 0 : 1) << ui.texts().join(u'|').toStdString();
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
        EXPECT_EQ(files(), before);
        EXPECT_EQ(fingerprint(path(FullFile)), last);
        keepAlive.DeleteSession();
        Db::remove(name);
    }
}

// A disk that will not sync the backup folder is told as what is there. Where the snapshot's name is not confirmed, it
// is given back: the backup was not made, and every earlier copy is as it was. Where the cumulative file's is not (the
// snapshot's was), both hold this run's copy, and the run says so, not that the earlier copies stayed.
TEST_F(BackupTest, AFolderTheDiskWillNotSyncIsToldAsWhatIsThere)
{
    seed();
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    ASSERT_TRUE(backup().ok());
    const std::string last = fingerprint(path(FullFile));
    const QString folder = QFileInfo(path(QStringLiteral("db"))).canonicalFilePath();
    const QString disk = QString::fromLocal8Bit(std::strerror(EIO));
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'Mudou' WHERE codigo = 1"));
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    const std::string before = files();
    {
        const RefusedSync refusing(folder, EIO); // the first sync of the run's: the snapshot's name
        const BackupResult r = backup();
        EXPECT_EQ(refusing.refused(), 1);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.snapshot, QString());
        EXPECT_EQ(r.unconfirmed, QString());
        EXPECT_EQ(
            r.snapshotError.toStdString(),
            QStringLiteral("Não foi possível criar a cópia \"BAK_2024-05-06_07h08m10.db\": o disco não confirmou a "
                           "gravação da pasta (%1).")
                .arg(disk)
                .toStdString());
    }
    EXPECT_EQ(files(), before);
    EXPECT_EQ(fingerprint(path(FullFile)), last);
    {
        const RefusedSync refusing(folder, EIO, 1); // the cumulative file's name, after the snapshot's
        const BackupResult r = backup();
        EXPECT_EQ(refusing.refused(), 1);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.snapshotError, QString());
        EXPECT_EQ(r.unconfirmed.toStdString(),
                  QStringLiteral("O ficheiro \"db/full.db\" foi substituído por esta cópia de segurança e a cópia "
                                 "\"BAK_2024-05-06_07h08m10.db\" foi criada, mas o disco não confirmou a gravação da "
                                 "pasta (%1): o ficheiro pode não ter ficado nele.")
                      .arg(disk)
                      .toStdString());
        EXPECT_EQ(r.snapshot, path(QStringLiteral("db/BAK_2024-05-06_07h08m10.db")));
    }
    QStringList now = QString::fromStdString(before).split(u' ') << QStringLiteral("BAK_2024-05-06_07h08m10.db");
    now.sort();
    EXPECT_EQ(files(), now.join(u' ').toStdString());
    EXPECT_NE(fingerprint(path(FullFile)), last);
    EXPECT_EQ(fingerprint(path(QStringLiteral("db/BAK_2024-05-06_07h08m10.db"))), fingerprint(path(FullFile)));

    // The copy to a stick whose folder is not confirmed: the first, to a folder holding none, is told as made (it
    // replaced nothing); the next, after the copy of the week before was replaced, as replaced.
    QTemporaryDir stick;
    const QString copy = QDir(stick.path()).filePath(QStringLiteral("Backup.db"));
    const auto copyUnconfirmed = [&] {
        QString why;
        const RefusedSync refusing(QFileInfo(stick.path()).canonicalFilePath(), EIO, 0);
        EXPECT_FALSE(copyToFolder(m_dir.path(), stick.path() + u'/', &why));
        EXPECT_EQ(refusing.refused(), 1);
        return why.toStdString();
    };
    EXPECT_EQ(
        copyUnconfirmed(),
        QStringLiteral("A cópia \"%1\" foi criada, mas o disco não confirmou a gravação da pasta (%2): o ficheiro "
                       "pode não ter ficado nele.")
            .arg(copy, disk)
            .toStdString());
    EXPECT_EQ(fingerprint(copy), fingerprint(path(FullFile)));
    const std::string weekBefore = fingerprint(copy);
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'Mudou outra vez' WHERE codigo = 1"));
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 11)));
    ASSERT_TRUE(backup().ok());
    EXPECT_EQ(copyUnconfirmed(),
              QStringLiteral("A cópia \"%1\" foi substituída por esta, mas o disco não confirmou a gravação da pasta "
                             "(%2): o ficheiro pode não ter ficado nele.")
                  .arg(copy, disk)
                  .toStdString());
    EXPECT_NE(fingerprint(copy), weekBefore);
    EXPECT_EQ(fingerprint(copy), fingerprint(path(FullFile)));
}

// A template whose making fails is not left behind: the next run makes it again and backs up.
TEST_F(BackupTest, ATemplateThatFailsHalfMadeIsNotKept)
{
    seed();
    Observer failing;
    int tables = 0;
    failing.trace = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("TableDDL: ")) && ++tables == 3)
            throw DbError(QStringLiteral("disco cheio"));
    };
    EXPECT_THROW(runBackup(db(), m_dir.path(), failing), DbError);
    EXPECT_EQ(files(), "");
    const BackupResult r = backup();
    EXPECT_TRUE(r.ok()) << r.refusedFirstGeneration;
}

// A run killed half-way leaves its partial file, as big as the shop, beside the cumulative file: the next run removes
// it, and nothing else: not the partial of a run still writing (here another process on the same folder), nor a
// file the user keeps under a similar name. The run killed is this test run again in another process (SIGKILL while
// it copies a table).
TEST_F(BackupTest, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse)
{
    seed();
    if (const QString shop = qEnvironmentVariable("TAVIX_BACKUP_KILLED"); !shop.isEmpty()) {
        Observer obs;
        obs.progress = [](const QString& table, int, int) {
            if (table.compare(QStringLiteral("vendas"), Qt::CaseInsensitive) != 0)
                return;
            std::printf("a copiar\n");
            std::fflush(stdout);
            std::getchar(); // until it is killed
        };
        runBackup(db(), shop, obs);
        return;
    }
    ASSERT_TRUE(backup().ok());
    const auto partials = [&] {
        return QDir(path(QStringLiteral("db")))
            .entryList({QStringLiteral("full.db*"), QStringLiteral(".full.db*")}, QDir::Files | QDir::Hidden,
                       QDir::Name);
    };
    const QStringList users = {QStringLiteral("full.db.backup"), QStringLiteral("full.db.abc123"),
                               QStringLiteral("full.db.abc123-journal"), QStringLiteral("full.db.old")};
    for (const QString& name : users) {
        QFile f(path(QStringLiteral("db/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("do utilizador");
    }

    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVIX_BACKUP_KILLED"), m_dir.path());
    killed.setProcessEnvironment(env);
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=BackupTest.TheNextRunRemovesWhatAKilledRunLeftAndNothingElse")});
    QByteArray said;
    for (QDeadlineTimer until(60000); !said.contains("a copiar\n") && killed.waitForReadyRead(until.remainingTime());)
        said += killed.readAllStandardOutput();
    ASSERT_TRUE(said.contains("a copiar\n")) << said.toStdString() << killed.readAllStandardError().toStdString();
    QStringList writing = partials();
    for (const QString& name : users + QStringList{QStringLiteral("full.db")})
        writing.removeOne(name);
    ASSERT_EQ(writing.size(), 1) << writing.join(u' ').toStdString();
    const QString partial = QStringLiteral("db/") + writing.first();

    // While it writes, a run here leaves its partial alone.
    ASSERT_TRUE(backup().ok());
    EXPECT_TRUE(QFileInfo::exists(path(partial)));

    const qint64 pid = killed.processId();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(60000));
    TestDb::drop(QStringLiteral("t_%1_1").arg(pid)); // its suite's database
    EXPECT_TRUE(QFileInfo::exists(path(partial)));
    EXPECT_TRUE(QFileInfo(path(partial)).size() > 0);

    const BackupResult next = backup();
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(QFileInfo::exists(path(partial)));
    EXPECT_FALSE(QFileInfo::exists(path(partial + QStringLiteral("-journal"))));
    QStringList left = users;
    left << QStringLiteral("full.db");
    left.sort();
    EXPECT_EQ(partials().join(u' ').toStdString(), left.join(u' ').toStdString());
    for (const QString& name : users) {
        QFile f(path(QStringLiteral("db/") + name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == "do utilizador") << name.toStdString();
    }
}

// Older versions kept a list of their partial files in "db/.partials" and removed what it named. What such a list
// names is never removed now, whatever it names and however it was left: the copy the user took last week, a
// snapshot (a line cut at a partial file's suffix), the settings, a spreadsheet; nor is a list that is a link written
// through. A copy to a folder removes only its own leftover there.
TEST_F(BackupTest, AListOfPartialFilesLeftByAnOlderVersionRemovesNothing)
{
    seed();
    ASSERT_TRUE(backup().ok());
    QTemporaryDir disk, home;
    const QString copy = QDir(disk.path()).filePath(QStringLiteral("Backup.db"));
    ASSERT_TRUE(copyToFolder(m_dir.path(), disk.path() + u'/'));
    const QString snapshot = path(QStringLiteral("db/BAK_2024-01-02_10h00m00.db"));
    const QString sheet = QDir(home.path()).filePath(QStringLiteral("contas.ods"));
    const QString settings = path(QStringLiteral("Tavix.ini"));
    for (const QString& f : {snapshot, sheet, settings}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("do utilizador") == 13);
    }
    const auto bytesOf = [](const QString& f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(nenhum)");
    };
    const QByteArray lastWeek = bytesOf(copy);
    const QString list = path(QStringLiteral("db/.partials"));
    {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QFile::encodeName(copy + u'\n' + settings + u'\n' + sheet + u'\n' + snapshot));
    }
    // A leftover of the copy's own, and a file of the user's beside it.
    const QString leftover = QDir(disk.path()).filePath(QStringLiteral(".Backup.db.abcdefghijkl.tavix-partial"));
    const QString similar = QDir(disk.path()).filePath(QStringLiteral("Backup.db.abc123"));
    for (const QString& f : {leftover, similar}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("x") == 1);
    }
    ASSERT_TRUE(backup().ok());
    EXPECT_EQ(bytesOf(copy), lastWeek);
    ASSERT_TRUE(copyToFolder(m_dir.path(), disk.path() + u'/'));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(similar));
    for (const QString& f : {snapshot, sheet, settings})
        EXPECT_EQ(bytesOf(f), QByteArray("do utilizador")) << f.toStdString();

    // The list a link to the user's document: the document stays as it was.
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::symlink(QFile::encodeName(sheet).constData(), QFile::encodeName(list).constData()), 0);
    ASSERT_TRUE(backup().ok());
    ASSERT_TRUE(copyToFolder(m_dir.path(), disk.path() + u'/'));
    EXPECT_EQ(bytesOf(sheet), QByteArray("do utilizador"));
    EXPECT_TRUE(QFileInfo(list).isSymLink());
}

// A FIFO under the cumulative file's name, or under the copy's, is no backup: the run and the copy are refused, saying
// what is there, and it stays what it was, with its mode.
TEST_F(BackupTest, ANameThatIsNoFileIsNotReplacedByABackup)
{
    seed();
    QTemporaryDir disk;
    const QString full = path(FullFile), copy = QDir(disk.path()).filePath(QStringLiteral("Backup.db"));
    for (const QString& fifo : {full, copy}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(fifo).constData(), 0644), 0);
    }
    const auto keptAsItWas = [](const QString& fifo) {
        struct stat st;
        return ::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode) &&
               (st.st_mode & 07777) == 0644;
    };
    try {
        backup();
        ADD_FAILURE() << "backed up into a FIFO";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("\n\"%1\" não é um ficheiro, é um pipe (FIFO): não foi substituído.").arg(full)))
            << e.message().toStdString();
    }
    EXPECT_TRUE(keptAsItWas(full));
    ASSERT_TRUE(QFile::remove(full));
    ASSERT_TRUE(backup().ok());
    EXPECT_FALSE(copyToFolder(m_dir.path(), disk.path() + u'/'));
    EXPECT_TRUE(keptAsItWas(copy));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Backup.db")});
}

TEST_F(BackupTest, BackupFilesAreReadableByTheOwnerOnly)
{
    seed();
    // A cumulative file left readable by an older version is closed too.
    ASSERT_TRUE(backup().ok());
    QFile::setPermissions(path(FullFile), QFile::Permissions(0x6644));
    const BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    for (const QString& f : {path(TemplateFile), path(FullFile), r.snapshot})
        EXPECT_EQ(QFile::permissions(f), ownerOnly) << f.toStdString();

    QTemporaryDir disk;
    const QString copy = QDir(disk.path()).filePath(QStringLiteral("Backup.db"));
    {
        QFile older(copy);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("cópia anterior");
    }
    // A reader that holds the older copy open keeps reading it whole: the new copy replaces it by rename.
    QFile reader(copy);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copyToFolder(m_dir.path(), disk.path() + u'/'));
    EXPECT_EQ(reader.readAll(), QByteArray("cópia anterior"));
    EXPECT_EQ(QFile::permissions(copy), ownerOnly);
    QFile now(copy);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_TRUE(now.read(16).startsWith("SQLite format 3"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList({"Backup.db"}));
}

} // namespace
