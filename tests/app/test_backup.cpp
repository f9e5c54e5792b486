#include "app/backup.h"
#include "app/clock.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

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
        db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, qtd, valor) VALUES "
                                 "('2024-01-10', 1, 'TK', 7, 1.5, 12.3456)"));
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
    const QList<QPair<QString, QString>> types = {
        {"numeric(19,4)", "DECIMAL TEXT"}, {"character varying(50)", "TEXT"}, {"integer", "INTEGER"},
        {"smallint", "SMALLINT"},          {"date", "DATE TEXT"},             {"bytea", "BLOB"},
        {"timestamp without time zone", "DATETIME TEXT"}, {"text", "MEMO TEXT"}, {"tsvector", "TEXT"}};
    for (const auto& [server, file] : types)
        EXPECT_EQ(fileTypeFor(server), file) << server.toStdString();

    EXPECT_EQ(snapshotName(QDateTime(QDate(2006, 8, 29), QTime(18, 12, 23))), QStringLiteral("db/BAK_2006-08-29_18h12m23.db"));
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
    const QString cli = QStringLiteral("SELECT codigo, nome, valordivida::text, datacriacao FROM clientes ORDER BY codigo");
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
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT COUNT(*) FROM \"_familias\"")).toInt(), 0);
}

TEST_F(BackupTest, ByDateWindowAndRowsWithoutADateAreNotDuplicated)
{
    seed();
    ASSERT_TRUE(backup().ok());
    ASSERT_TRUE(backup().ok()); // a second run replaces, never adds
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT COUNT(*) FROM \"_documentos\"")).toInt(), 3);

    // From a date on: older rows in the file stay as they were, newer ones are refreshed.
    Db f = file();
    f.exec(QStringLiteral("UPDATE \"_documentos\" SET total = 'antigo'"));
    db().exec(QStringLiteral("UPDATE documentos SET total = 99"));
    const Script s = parseScript(builtInScriptText());
    const int n = copyTableByPosition(db(), f, QStringLiteral("documentos"), QStringLiteral("_documentos"),
                                      QDate(2024, 2, 1), s.dateColumnOf(QStringLiteral("documentos")));
    EXPECT_EQ(n, 2); // 1 March and the one without a date
    QStringList totals;
    QSqlQuery q = f.query(QStringLiteral("SELECT numero, total FROM \"_documentos\" ORDER BY numero"));
    while (q.next())
        totals << q.value(0).toString() + u'=' + q.value(1).toString();
    EXPECT_EQ(totals, QStringList({"1=antigo", "2=99.0000", "3=99.0000"}));
}

TEST_F(BackupTest, UnlistedTableIsRecreatedAndChangedLayoutKeepsTheOldCopy)
{
    seed();
    db().exec(QStringLiteral("CREATE TABLE avulsa (id INTEGER, nome VARCHAR(10))"));
    db().exec(QStringLiteral("INSERT INTO avulsa VALUES (1, 'um')"));
    BackupResult r = backup();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.recreated.contains(QStringLiteral("avulsa")));
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT nome FROM \"_avulsa\"")).toString(), QStringLiteral("um"));
    Db::remove(QStringLiteral("bk"));

    // The server's table gains a column: the file keeps its previous rows and the run says so.
    db().exec(QStringLiteral("ALTER TABLE familias ADD COLUMN nova INTEGER"));
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (5, 'nova')"));
    r = backup();
    db().exec(QStringLiteral("ALTER TABLE familias DROP COLUMN nova"));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_TRUE(r.failed.first().startsWith(QStringLiteral("Familias")));
    EXPECT_EQ(file().scalar(QStringLiteral("SELECT COUNT(*) FROM \"_familias\"")).toInt(), 2);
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
    EXPECT_TRUE(b.snapshot.contains(QRegularExpression(QStringLiteral("BAK_2024-05-06_07h08m09\\([0-9A-F]{4}\\)\\.db$"))));
}

} // namespace
