// Backup and restore of a whole shop, each beside its floor measured in the same run:
//   backup:  the program's run (template, cumulative file, snapshot) against COPY out of every table the
//            backup writes plus a hand-written SQLite import (one prepared insert per table, one transaction);
//   restore: the program's restore of that snapshot against a hand-written SQLite read plus COPY in, in one
//            transaction.
// The shop is generated at the size asked: `lines` sale lines, a tenth as many products, a fiftieth as many
// customers, a fifth as many documents (a two-year shop is 1,000,000 lines). Memory is the peak resident size
// each job adds to the process.
//   eval "$(scripts/testpg.sh start)"; bench_backup [lines] [runs]; scripts/testpg.sh stop
#include "app/backup.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <clocale>
#include <cstring>
#include <fstream>

namespace {

// Sizes follow the header's ratios with floors of 10 products, 5 customers and 1 document:
// 1,000,000 lines give 100,000 products, 20,000 customers and 200,000 tickets. Every row is built
// on the server by generate_series, so seeding sends no row data from the client.
void seed(const Db& db, int lines)
{
    const int products = std::max(10, lines / 10);
    const int customers = std::max(5, lines / 50);
    const int documents = std::max(1, lines / 5);
    db.exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade, iva, fornecedor, "
                           "precocompra, precovenda, datacriacao, codbarras, referencia, precovenda2, precovenda3) "
                           "SELECT g, 'Artigo número ' || g, g % 40, g % 200, 1, 23, g % 300, g * 0.37, g * 0.61, "
                           "DATE '2023-01-01' + g % 700, lpad(g::text, 13, '0'), 'REF' || g, g * 0.6, g * 0.59 "
                           "FROM generate_series(1, ?) g"),
            {products});
    db.exec(
        QStringLiteral("INSERT INTO existencias (codigo, existencia) SELECT g, g % 97 FROM generate_series(1, ?) g"),
        {products});
    db.exec(
        QStringLiteral("INSERT INTO clientes (codigo, nome, morada, codpostal, codpostal1, localidade, telefone, "
                       "contribuinte, datacriacao, valordivida) SELECT g, 'Cliente ' || g, 'Rua ' || g || ', nº 4', "
                       "'9500', '123', 'Ponta Delgada', '296' || lpad(g::text, 6, '0'), lpad(g::text, 9, '1'), "
                       "DATE '2023-01-01' + g % 700, (g % 13) * 1.25 FROM generate_series(1, ?) g"),
        {customers});
    // Ticket numbers run from 1 to documents; the customer code is g modulo the customer count, so
    // some tickets carry code 0.
    db.exec(
        QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, emp, pago, "
                       "datapag, tipo, pagamento, datahora, idcx, contribuinte) SELECT DATE '2023-01-01' + g % 730, "
                       "g, 'TK', g % ?, 'Cliente ' || g % ?, g * 0.813, g, 1, 1, DATE '2023-01-01' + g % 730, 0, 1, "
                       "TIMESTAMP '2023-01-01 09:00' + (g % 730) * INTERVAL '1 day' + (g % 600) * INTERVAL '1 minute', "
                       "g % 900, '' FROM generate_series(1, ?) g"),
        {customers, customers, documents});
    // Line g belongs to ticket g / 5 + 1, five lines per ticket, so lines / 5 tickets cover the
    // lines. Its product code is g modulo products, and one line in twenty gets a comment, so both
    // NULL and text occur.
    db.exec(
        QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, desconto, "
                       "total, unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, dcomercial) "
                       "SELECT DATE '2023-01-01' + (g / 5) % 730, g / 5 + 1, 'TK', g % ?, 'Artigo número ' || g % ?, "
                       "23, 1 + g % 3, 1.99 + g % 50, (1 + g % 3) * (1.99 + g % 50) / 1.23, 0, "
                       "(1 + g % 3) * (1.99 + g % 50), 1, 0, 0, CASE WHEN g % 20 = 0 THEN 'nota ' || g END, 0, 0, "
                       "1 + g % 4, 0, 0 FROM generate_series(0, ? - 1) g"),
        {products, products, lines});
    // Refreshes planner statistics after the bulk inserts, so the measured jobs are planned on the
    // real row counts.
    db.exec(QStringLiteral("ANALYZE"));
}

// Peak resident memory the job adds, in MB.
double peakMb(const std::function<void()>& job)
{
    // Reads a kB value from /proc/self/status by scanning word by word; after a word that is not
    // the key it skips up to 4096 characters to the next line, and a missing key gives 0.
    auto field = [](const char* name) {
        std::ifstream f("/proc/self/status");
        std::string key;
        long kb = 0;
        while (f >> key) {
            if (key == name) {
                f >> kb;
                return kb;
            }
            f.ignore(1 << 12, '\n');
        }
        return 0L;
    };
    {
        std::ofstream reset("/proc/self/clear_refs"); // 5: the peak starts again from the present size
        reset << "5";
    }
    const long before = field("VmRSS:");
    job();
    // Measured against the resident size before the job, so memory the process already held is not
    // counted; kB divided by 1024 gives MB.
    return double(field("VmHWM:") - before) / 1024.0;
}

// Any return code other than the one wanted (SQLITE_DONE for a step) throws with the handle's last
// error text.
void sqliteCheck(sqlite3* h, int rc, int want = SQLITE_OK)
{
    if (rc != want)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(h));
}

// Starts a COPY; the result must say the copy is under way.
void startCopy(PGconn* c, const std::string& sql, ExecStatusType want)
{
    // The result is cleared on both paths; COPY TO STDOUT must report PGRES_COPY_OUT and COPY FROM
    // STDIN PGRES_COPY_IN before any data flows.
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != want) {
        const std::string error = std::string("floor: ") + PQerrorMessage(c);
        PQclear(r);
        throw std::runtime_error(error);
    }
    PQclear(r);
}

std::string quotedName(const QString& n)
{
    // Doubles every double quote inside the name and wraps it in double quotes: a"b becomes
    // "a""b".
    return QString(u'"' + QString(n).replace(u'"', QLatin1String("\"\"")) + u'"').toStdString();
}

// The tables a backup writes: every server table but the excluded ones.
QStringList copiedTables(const Db& db)
{
    // Same exclusion list as the built-in backup script, so the floor copies the tables that
    // script does not exclude.
    const Backup::Script script = Backup::parseScript(Backup::builtInScriptText());
    QStringList out;
    for (const QString& t : Backup::listTables(db))
        if (!Backup::containsName(script.exclusion, t))
            out << t;
    return out;
}

// COPY every table out and into a new SQLite file by prepared inserts, one transaction per table.
void backupFloor(const Db& db, PGconn* c, const QString& path)
{
    // A file left by an earlier run is removed, so every table is created afresh.
    QFile::remove(path);
    sqlite3* h = nullptr;
    sqliteCheck(h, sqlite3_open(path.toUtf8().constData(), &h));
    for (const QString& t : copiedTables(db)) {
        const QList<Backup::Column> cols = Backup::serverColumns(db, t);
        // Each SQLite table takes the server table's name with a leading underscore, the prefix
        // restoreFloor strips again.
        sqliteCheck(h, sqlite3_exec(h, Backup::createTableStatement(db, t, QStringLiteral("_")).toUtf8().constData(),
                                    nullptr, nullptr, nullptr));
        std::string insert = "INSERT INTO " + quotedName(u'_' + t) + " VALUES (";
        for (qsizetype i = 0; i < cols.size(); ++i)
            insert += i ? ",?" : "?";
        insert += ")";
        sqliteCheck(h, sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt* st = nullptr;
        sqliteCheck(h, sqlite3_prepare_v2(h, insert.c_str(), -1, &st, nullptr));
        startCopy(c, "COPY " + quotedName(t) + " TO STDOUT", PGRES_COPY_OUT);
        char* row = nullptr;
        int n = 0;
        std::vector<std::string> fields;
        // With async 0, PQgetCopyData blocks for each row and returns its length; it returns -1 at
        // the end of the copy and -2 on error, and either ends the loop.
        while ((n = PQgetCopyData(c, &row, 0)) > 0) {
            // Split on tabs; \N is NULL; the few escapes left as they are (the floor's shortcut).
            fields.clear();
            const char* p = row;
            // end stops before the row's closing newline, so the last field does not carry it.
            const char* end = row + n - 1;
            while (true) {
                const char* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
                fields.emplace_back(p, tab ? tab : end);
                if (!tab)
                    break;
                p = tab + 1;
            }
            // SQLITE_STATIC is enough because fields keeps the text alive until the step below has
            // stored the row.
            for (size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == "\\N")
                    sqlite3_bind_null(st, int(i) + 1);
                else
                    sqlite3_bind_text(st, int(i) + 1, fields[i].data(), int(fields[i].size()), SQLITE_STATIC);
            }
            sqliteCheck(h, sqlite3_step(st), SQLITE_DONE);
            // The row buffer belongs to libpq and is freed with PQfreemem once the row is stored.
            sqlite3_reset(st);
            PQfreemem(row);
        }
        // The first result after the data is the COPY's own status and is checked; the rest are
        // drained so the connection is free for the next table's COPY.
        PGresult* r = PQgetResult(c);
        bench::check(c, r);
        PQclear(r);
        while ((r = PQgetResult(c)))
            PQclear(r);
        sqlite3_finalize(st);
        sqliteCheck(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr));
    }
    sqlite3_close(h);
}

// Every table of the file back into the database: DELETE, then the rows by COPY, one transaction.
void restoreFloor(PGconn* c, const QString& path)
{
    sqlite3* h = nullptr;
    sqliteCheck(h, sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr));
    std::vector<std::string> tables;
    {
        sqlite3_stmt* st = nullptr;
        // The underscore is escaped because it is a LIKE wildcard; _AtomicBackup and _IniFiles are
        // left out.
        sqliteCheck(h, sqlite3_prepare_v2(h,
                                          "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '\\_%' "
                                          "ESCAPE '\\' AND name NOT IN ('_AtomicBackup', '_IniFiles')",
                                          -1, &st, nullptr));
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // Every table is deleted and reloaded inside one server transaction, committed after the last
    // table.
    bench::simple(c, "BEGIN");
    std::string buf;
    for (const std::string& file : tables) {
        const std::string table = quotedName(QString::fromStdString(file.substr(1)));
        bench::simple(c, ("DELETE FROM " + table).c_str());
        startCopy(c, "COPY " + table + " FROM STDIN", PGRES_COPY_IN);
        sqlite3_stmt* st = nullptr;
        sqliteCheck(h, sqlite3_prepare_v2(h, ("SELECT * FROM " + quotedName(QString::fromStdString(file))).c_str(), -1,
                                          &st, nullptr));
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (i)
                    buf += '\t';
                // A NULL becomes \N, COPY's text-format null; any other value is sent as SQLite's
                // text of it, unescaped.
                if (sqlite3_column_type(st, i) == SQLITE_NULL)
                    buf += "\\N";
                else
                    buf.append(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                               size_t(sqlite3_column_bytes(st, i)));
            }
            buf += '\n';
            // Rows gather in buf and go out once it passes 256 KiB, which cuts the number of
            // PQputCopyData calls; what is left is sent after the last row.
            if (buf.size() > 256 * 1024) {
                PQputCopyData(c, buf.data(), int(buf.size()));
                buf.clear();
            }
        }
        sqliteCheck(h, rc, SQLITE_DONE);
        sqlite3_finalize(st);
        if (!buf.empty())
            PQputCopyData(c, buf.data(), int(buf.size()));
        buf.clear();
        // The copy is closed first, and only then does PQgetResult report whether the server
        // accepted the rows.
        PQputCopyEnd(c, nullptr);
        PGresult* r = PQgetResult(c);
        bench::check(c, r);
        PQclear(r);
        while ((r = PQgetResult(c)))
            PQclear(r);
    }
    bench::simple(c, "COMMIT");
    sqlite3_close(h);
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a TZ already set in the environment; only an unset one becomes
    // Atlantic/Azores.
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    // Set after QCoreApplication, which on Unix takes the locale from the environment, so printf
    // prints numbers with a decimal point.
    setlocale(LC_NUMERIC, "C");
    // Lines are at least 10 and default to 1,000,000; runs are at least 1 and default to 1.
    const int lines = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    return bench::exitCode([&] {
        bench::FreshDb fresh("backup");
        Db db = fresh.open(QStringLiteral("cn"));
        seed(db, lines);
        PGconn* c = fresh.pq();
        QTemporaryDir dir;
        const QString floorFile = QDir(dir.path()).filePath(QStringLiteral("floor.db"));
        std::vector<double> backupMs, backupFloorMs, restoreMs, restoreFloorMs;
        double backupMb = 0, backupFloorMb = 0, restoreMb = 0, restoreFloorMb = 0;
        QString snapshot;
        // Each run measures the floor backup, the program backup, the floor restore and the
        // program restore, in that order. The program restore reads the snapshot from the same
        // run's backup, and each memory figure keeps the largest peak over the runs.
        for (int i = 0; i < runs; ++i) {
            // Each run starts from an empty shop folder: the template, the cumulative file and a snapshot.
            QDir(dir.path()).removeRecursively();
            // removeRecursively deletes the folder itself, so it is made again before the floor
            // writes its file there.
            QDir().mkpath(dir.path());
            backupFloorMb = std::max(
                backupFloorMb,
                peakMb([&] { backupFloorMs.push_back(bench::timeOnce([&] { backupFloor(db, c, floorFile); })); }));
            backupMb =
                std::max(backupMb, peakMb([&] {
                             backupMs.push_back(bench::timeOnce([&] {
                                 const Backup::BackupResult r = Backup::runBackup(db, dir.path());
                                 if (!r.ok())
                                     throw DbError(QStringLiteral("backup: ") + r.failed.join(u'\n') + r.snapshotError);
                                 snapshot = r.snapshot;
                             }));
                         }));
            restoreFloorMb = std::max(
                restoreFloorMb,
                peakMb([&] { restoreFloorMs.push_back(bench::timeOnce([&] { restoreFloor(c, floorFile); })); }));
            restoreMb =
                std::max(restoreMb, peakMb([&] {
                             restoreMs.push_back(bench::timeOnce([&] {
                                 Db file = Backup::openFile(snapshot, QStringLiteral("bench_file"));
                                 Backup::restoreTables(file, db, Backup::parseScript(Backup::builtInScriptText()));
                             }));
                         }));
            // The named connection is dropped once file has gone out of scope with its lambda, so
            // the next run can open it again under the same name.
            Db::remove(QStringLiteral("bench_file"));
        }
        // The product and customer counts repeat seed's formulas; the snapshot size is that of the
        // last run.
        std::printf("shop: %d sale lines, %d products, %d customers; snapshot %.1f MB\n", lines,
                    std::max(10, lines / 10), std::max(5, lines / 50), double(QFile(snapshot).size()) / 1048576.0);
        // The floor figures go to report as the comparison for each program figure.
        const bench::Figures bf = bench::figures(backupFloorMs);
        const bench::Figures rf = bench::figures(restoreFloorMs);
        bench::report("backup of the whole shop", bench::figures(backupMs), &bf);
        bench::report("restore of the whole shop", bench::figures(restoreMs), &rf);
        std::printf("peak memory added: backup %.1f MB (floor %.1f MB), restore %.1f MB (floor %.1f MB)\n", backupMb,
                    backupFloorMb, restoreMb, restoreFloorMb);
    });
}
