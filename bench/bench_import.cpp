// The start-up import from the invoicing database (by default 100,000 products with their stock balances and
// 20,000 customers) against its floor: hand-written libpq that streams each source table out of the invoicing
// database with COPY ... TO STDOUT, its mapping done by the source's own SQL, straight into COPY ... FROM STDIN
// on the shop's database, then the same deletes and upserts, in one transaction. Both run on a shop that holds
// the previous import already, as at every start, a run of each in turn; each figure comes with the peak
// memory of the process during that run. The databases are dropped at the end.
//   eval "$(scripts/testpg.sh start)"; bench_import [products] [runs]; scripts/testpg.sh stop
#include "app/dm.h"
#include "backoffice/invoicingimport.h"
#include "bench/benchsupport.h"
#include "tests/support/sourcedir.h"

#include <QCoreApplication>
#include <QFile>

#include <clocale>
#include <fstream>

namespace {

// The process's peak resident memory since the last reset, in MB.
void resetPeakMemory()
{
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident size. The peak read
    // afterwards therefore includes whatever memory was already resident.
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMb()
{
    // Reads the VmHWM line, which is given in kB, and returns it in MB. For example "VmHWM:
    // 204800 kB" gives 200. atof skips the spaces and stops at " kB". Returns 0 if the line is
    // absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The invoicing database: the stand-in the tests use, filled with a shop of the given size.
class InvoicingDb
{
public:
    explicit InvoicingDb(int products) : m_name(QStringLiteral("bench_impfact_%1").arg(getpid()))
    {
        // The database is created before the script is read, and the script is executed on the
        // link registered as "cnfact".
        bench::admin(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        QFile f(sourcePath(QStringLiteral("scripts/invoicing.sql")));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read scripts/invoicing.sql");
        m_db = Db::open(bench::server(m_name), QStringLiteral("cnfact"));
        // Batches are separated by lines holding only GO. Blank batches, such as the tail after a
        // final GO, are skipped.
        for (const QString& batch : QString::fromUtf8(f.readAll()).split(QStringLiteral("\nGO\n")))
            if (!batch.trimmed().isEmpty())
                m_db.exec(batch);
        const QVariantList n{products};
        // Customers number a fifth of the products, at least one. For example, 100,000 products
        // give 20,000 customers.
        const QVariantList c{qMax(1, products / 5)};
        m_db.exec(QStringLiteral("INSERT INTO familias (codigo, descricao) SELECT g, 'Família ' || g "
                                 "FROM generate_series(1, 50) g"));
        m_db.exec(QStringLiteral("INSERT INTO subfamilias SELECT g, 'Subfamília ' || g, g % 50 + 1 "
                                 "FROM generate_series(1, 200) g"));
        m_db.exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (1, 'Normal', 23), "
                                 "(2, 'Intermédia', 13), (3, 'Reduzida', 6)"));
        m_db.exec(QStringLiteral("INSERT INTO unidades SELECT g, 'UN' || g FROM generate_series(1, 5) g"));
        m_db.exec(QStringLiteral(
            "INSERT INTO fornecedores (codigo, designacao, morada, codpostal, localidade, telefone1, email, "
            "datacriacao, contribuinte, ivaincluido, obs) SELECT g, 'Fornecedor ' || g, 'Rua ' || g, '9500-' || g, "
            "'Ponta Delgada', '296' || lpad(g::text, 6, '0'), 'f' || g || '@exemplo.pt', "
            "timestamp '2020-01-01' + g * interval '1 day', lpad(g::text, 9, '5'), g % 2, 'Nota ' || g "
            "FROM generate_series(1, 300) g"));
        // Only every 20th product gets a photo: md5 gives 32 hex characters, repeated 32 times
        // that is 1024 hex characters, decoded into 512 bytes. Every 50th product has a return
        // date and every 40th sets balanca.
        m_db.exec(QStringLiteral(
                      "INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade, ivavenda, ivacompra, "
                      "fornecedor, foto, precocompra, precovenda1, precovenda2, precovenda3, dataultcompra, "
                      "ultprecocompra, datacriacao, obs, retalho, codbarras, devolucao, referencia, balanca) "
                      "SELECT g, 'Artigo ' || g || ' ' || left(md5(g::text), 12), g % 50 + 1, g % 200 + 1, g % 5 + 1, "
                      "(ARRAY[23, 13, 6])[g % 3 + 1], 23, g % 300 + 1, "
                      "CASE WHEN g % 20 = 0 THEN decode(repeat(md5(g::text), 32), 'hex') END, "
                      "(g % 1000) / 10.0 + 1, (g % 1000) / 7.0 + 2, (g % 1000) / 6.0 + 2, NULL, "
                      "date '2024-01-01' + g % 700, (g % 1000) / 10.0 + 1, date '2020-01-01' + g % 1500, "
                      "CASE WHEN g % 10 = 0 THEN 'Nota do artigo ' || g END, g % 2, '560' || lpad(g::text, 10, '0'), "
                      "CASE WHEN g % 50 = 0 THEN date '2025-06-01' END, 'REF' || g, (g % 40 = 0)::int "
                      "FROM generate_series(1, ?) g"),
                  n);
        // Stock is g % 97 - 5, so it runs from -5 to 91 and some balances are negative.
        m_db.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) "
                                 "SELECT g, 0, 1, 50, g % 97 - 5 FROM generate_series(1, ?) g"),
                  n);
        // Customer codes run from 2 to count + 1.
        m_db.exec(QStringLiteral(
                      "INSERT INTO clientes (codigo, nome, morada, codpostal, localidade, telefone1, telemovel, "
                      "contribuinte, email, datacriacao, obs, valormov, valordivida) "
                      "SELECT g, 'Cliente ' || g, 'Rua ' || g, '9500-' || lpad((g % 1000)::text, 3, '0'), "
                      "'Ponta Delgada', '296' || lpad(g::text, 6, '0'), '91' || lpad(g::text, 7, '0'), "
                      "lpad(g::text, 9, '2'), 'cliente' || g || '@exemplo.pt', "
                      "timestamp '2020-01-01' + g * interval '1 hour', CASE WHEN g % 7 = 0 THEN 'Paga ao mês' END, "
                      "g % 500, g % 30 FROM generate_series(2, ? + 1) g"),
                  c);
        m_db.exec(QStringLiteral("ANALYZE"));
    }
    ~InvoicingDb()
    {
        // The named link is removed before the drop. A failed drop is printed rather than thrown,
        // since it happens in a destructor.
        Db::remove(QStringLiteral("cnfact"));
        try {
            bench::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const DbError& e) {
            std::fprintf(stderr, "could not drop %s: %s\n", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    // Copying is deleted because a copy's destructor would drop the same database a second time.
    InvoicingDb(const InvoicingDb&) = delete;
    InvoicingDb& operator=(const InvoicingDb&) = delete;

    Db db() const { return m_db; }
    // Each call opens a new libpq connection, which the caller must close with PQfinish.
    PGconn* pq() const { return bench::pqConnect(m_name); }

private:
    QString m_name;
    Db m_db;
};

// --- the floor ---

// Streams the rows of `out` (a COPY ... TO STDOUT on the invoicing database) into `in` (COPY ... FROM STDIN).
void pump(PGconn* fact, const std::string& out, PGconn* shop, const std::string& in)
{
    // The shop side is put into COPY FROM STDIN before the source starts sending. Any result that
    // is not the expected copy state goes to bench::check.
    PGresult* r = PQexec(shop, in.c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        bench::check(shop, r);
    PQclear(r);
    r = PQexec(fact, out.c_str());
    if (PQresultStatus(r) != PGRES_COPY_OUT)
        bench::check(fact, r);
    PQclear(r);
    char* buffer = nullptr;
    int n;
    // With async set to 0, PQgetCopyData blocks and returns one row's length. It returns -1 at the
    // end of the copy and -2 on error, and either ends the loop. Each row's buffer is freed once
    // forwarded.
    while ((n = PQgetCopyData(fact, &buffer, 0)) > 0) {
        if (PQputCopyData(shop, buffer, n) != 1)
            throw std::runtime_error(std::string("floor: ") + PQerrorMessage(shop));
        PQfreemem(buffer);
    }
    // A null error message ends the copy as a success. The loop below then drains the remaining
    // results of both connections until each returns null, passing each to bench::check so an
    // error on either side surfaces.
    PQputCopyEnd(shop, nullptr);
    for (PGconn* c : {fact, shop})
        while ((r = PQgetResult(c))) {
            bench::check(c, r);
            PQclear(r);
        }
}

void floorImport(PGconn* fact, PGconn* shop)
{
    using bench::simple;
    // One REPEATABLE READ snapshot makes every source table come from the same moment. The single
    // shop transaction makes the whole reload appear at once at COMMIT.
    simple(fact, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    simple(shop, "BEGIN");
    // Each pair holds the target table with its column list and the source query. The iva source
    // uses the truncated rate as both code and rate, so rate 23 becomes code 23.
    const std::pair<const char*, const char*> plain[] = {
        {"familias (codigo, descricao)", "SELECT codigo, descricao FROM familias"},
        {"subfamilias (codigo, descricao, familia)", "SELECT codigo, descricao, familia FROM subfamilias"},
        {"iva (codigo, factor, descricao)", "SELECT trunc(factor), trunc(factor), descricao FROM iva"},
        {"unidades (codigo, descricao)", "SELECT codigo, descricao FROM unidades"},
        {"existencias (codigo, stkmin, stkmax, existencia)",
         "SELECT codigo, stkmin, stkmax, coalesce(existencia, 0) FROM existencias"},
    };
    for (const auto& [target, source] : plain) {
        // The table name is the target text up to its first space, e.g. "familias (codigo,
        // descricao)" gives "familias".
        const std::string table = std::string(target).substr(0, std::string(target).find(' '));
        // These tables are emptied and reloaded whole, inside the same transaction.
        simple(shop, ("DELETE FROM " + table).c_str());
        pump(fact, std::string("COPY (") + source + ") TO STDOUT", shop, std::string("COPY ") + target + " FROM STDIN");
    }

    // The staging table copies the column order of fornecedores, and the COPY below has no column
    // list. The source select must therefore list its values in that order; the '' fills the
    // column after the postcode. The table drops itself at COMMIT.
    simple(shop, "CREATE TEMP TABLE f_fornecedores (LIKE fornecedores) ON COMMIT DROP");
    pump(fact,
         "COPY (SELECT codigo, designacao, morada, left(codpostal, 4), '', localidade, telefone1, fax, telemovel, "
         "email, web, datacriacao::date, contribuinte, ivaincluido, obs FROM fornecedores) TO STDOUT",
         shop, "COPY f_fornecedores FROM STDIN");
    // Suppliers missing from the source are deleted, and the rest are inserted or updated by code.
    simple(shop,
           "DELETE FROM fornecedores t WHERE NOT EXISTS (SELECT 1 FROM f_fornecedores s WHERE s.codigo = t.codigo)");
    simple(shop, "INSERT INTO fornecedores SELECT * FROM f_fornecedores ON CONFLICT (codigo) DO UPDATE SET "
                 "nome = EXCLUDED.nome, morada = EXCLUDED.morada, codpostal = EXCLUDED.codpostal, "
                 "localidade = EXCLUDED.localidade, telefone = EXCLUDED.telefone, fax = EXCLUDED.fax, "
                 "telemovel = EXCLUDED.telemovel, email = EXCLUDED.email, web = EXCLUDED.web, "
                 "datacriacao = EXCLUDED.datacriacao, contribuinte = EXCLUDED.contribuinte, "
                 "ivaincluido = EXCLUDED.ivaincluido, obs = EXCLUDED.obs");

    // One column list serves both the staging COPY and the insert, so staging and target columns
    // line up.
    const char* columns = "codigo, descricao, familia, subfamilia, unidade, iva, fornecedor, foto, precocompra, "
                          "precovenda, dataultcompra, ultprecocompra, datacriacao, obs, retalho, composto, "
                          "ultprecovenda, top, ivacompra, codbarras, devolucao, datadevolucao, referencia, balanca, "
                          "precovenda2, precovenda3";
    simple(shop, "CREATE TEMP TABLE f_produtos (LIKE produtos) ON COMMIT DROP");
    // Sale prices are stored with VAT included, rounded to four places. For example, 10 at 23%
    // becomes 10 * 123 / 100 = 12.3. The three columns after retalho are fixed at 0, and a present
    // return date sets the flag to 1 as well as filling the date.
    pump(fact,
         "COPY (SELECT codigo, descricao, familia, subfamilia, unidade, trunc(ivavenda), fornecedor, foto, "
         "precocompra, round(precovenda1 * (100 + trunc(ivavenda)) / 100, 4), dataultcompra, ultprecocompra, "
         "datacriacao, obs, retalho, 0, 0, 0, trunc(ivacompra), codbarras, (devolucao IS NOT NULL)::int, devolucao, "
         "referencia, "
         "balanca, round(precovenda2 * (100 + trunc(ivavenda)) / 100, 4), "
         "round(precovenda3 * (100 + trunc(ivavenda)) / 100, 4) FROM produtos) TO STDOUT",
         shop, std::string("COPY f_produtos (") + columns + ") FROM STDIN");
    simple(shop, "DELETE FROM produtos t WHERE NOT EXISTS (SELECT 1 FROM f_produtos s WHERE s.codigo = t.codigo)");
    simple(shop, (std::string("INSERT INTO produtos (") + columns + ") SELECT " + columns +
                  " FROM f_produtos ON CONFLICT (codigo) DO UPDATE SET descricao = EXCLUDED.descricao, "
                  "familia = EXCLUDED.familia, subfamilia = EXCLUDED.subfamilia, unidade = EXCLUDED.unidade, "
                  "iva = EXCLUDED.iva, fornecedor = EXCLUDED.fornecedor, foto = EXCLUDED.foto, "
                  "precocompra = EXCLUDED.precocompra, precovenda = EXCLUDED.precovenda, "
                  "dataultcompra = EXCLUDED.dataultcompra, ultprecocompra = EXCLUDED.ultprecocompra, "
                  "datacriacao = EXCLUDED.datacriacao, obs = EXCLUDED.obs, retalho = EXCLUDED.retalho, "
                  "composto = EXCLUDED.composto, ultprecovenda = EXCLUDED.ultprecovenda, "
                  "ivacompra = EXCLUDED.ivacompra, codbarras = EXCLUDED.codbarras, devolucao = EXCLUDED.devolucao, "
                  "datadevolucao = EXCLUDED.datadevolucao, referencia = EXCLUDED.referencia, "
                  "precovenda2 = EXCLUDED.precovenda2, precovenda3 = EXCLUDED.precovenda3")
                     .c_str());

    // Customers are upserted from staging with obs cut to 50 characters. Unlike suppliers and
    // products, there is no delete step.
    simple(shop, "CREATE TEMP TABLE f_clientes (LIKE clientes) ON COMMIT DROP");
    pump(fact,
         "COPY (SELECT codigo, nome, morada, left(codpostal, 4), localidade, telefone1, fax, telemovel, email, web, "
         "left(obs, 50), datacriacao::date, valormov, valordivida, contribuinte FROM clientes) TO STDOUT",
         shop,
         "COPY f_clientes (codigo, nome, morada, codpostal, localidade, telefone, fax, telemovel, email, web, obs, "
         "datacriacao, valormov, valordivida, contribuinte) FROM STDIN");
    simple(shop, "INSERT INTO clientes (codigo, nome, morada, codpostal, localidade, telefone, fax, telemovel, email, "
                 "web, obs, datacriacao, valormov, valordivida, contribuinte) SELECT codigo, nome, morada, codpostal, "
                 "localidade, telefone, fax, telemovel, email, web, obs, datacriacao, valormov, valordivida, "
                 "contribuinte FROM f_clientes ON CONFLICT (codigo) DO UPDATE SET nome = EXCLUDED.nome, "
                 "morada = EXCLUDED.morada, codpostal = EXCLUDED.codpostal, localidade = EXCLUDED.localidade, "
                 "telefone = EXCLUDED.telefone, fax = EXCLUDED.fax, telemovel = EXCLUDED.telemovel, "
                 "email = EXCLUDED.email, web = EXCLUDED.web, obs = EXCLUDED.obs, "
                 "datacriacao = EXCLUDED.datacriacao, contribuinte = EXCLUDED.contribuinte");
    // The shop commits first, then the read-only source transaction ends.
    simple(shop, "COMMIT");
    simple(fact, "COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a TZ already in the environment. The zone is set before the Qt
    // application starts.
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    // A missing or non-numeric argument gives 0 from atoi and is raised to the minimum: 10
    // products or 1 run.
    const int products = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    return bench::exitCode([&] {
        // Declared before the FreshDb objects, so it is destroyed after them, when the shops no
        // longer use it.
        const InvoicingDb invoicing(products);
        bench::FreshDb ours("imp");
        bench::FreshDb floor("imp_floor");
        Db shop = ours.open(QStringLiteral("cn"));
        Db floorShop = floor.open(QStringLiteral("floorcn"));
        // Both shops get the schema and one import before timing, so every timed run replaces data
        // that is already there.
        for (const Db& d : {shop, floorShop}) {
            Tdm module;
            module.cn = d;
            module.UpgradeProductSchema();
            // The shop holds the previous import, as at every start after the first.
            InvoicingImport::Run(d, invoicing.db(), false);
        }
        PGconn* factPq = invoicing.pq();
        PGconn* floorPq = floor.pq();

        std::vector<double> ms, floorMs;
        double peak = 0, floorPeak = 0;
        for (int i = 0; i < runs; ++i) {
            // Each run resets the peak before the floor and again before the real import. The
            // reported peaks are the highest seen over all runs for each.
            resetPeakMemory();
            floorMs.push_back(bench::timeOnce([&] { floorImport(factPq, floorPq); }));
            floorPeak = std::max(floorPeak, peakMemoryMb());
            resetPeakMemory();
            ms.push_back(bench::timeOnce([&] { InvoicingImport::Run(shop, invoicing.db(), false); }));
            peak = std::max(peak, peakMemoryMb());
        }
        PQfinish(factPq);
        const bench::Figures f = bench::figures(floorMs);
        const QByteArray what =
            QStringLiteral("import of %1 products, %2 customers").arg(products).arg(products / 5).toUtf8();
        bench::report(what.constData(), bench::figures(ms), &f);
        std::printf("%-44s peak memory %.0f MB   floor %.0f MB\n", "", peak, floorPeak);
        const qlonglong count = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM produtos")).toLongLong();
        // The check expects one more product than the source generated.
        if (count != products + 1)
            throw std::runtime_error("the import left " + std::to_string(count) + " products");
    });
}
