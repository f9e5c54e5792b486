/*
 * Test fixture for till recording that runs against a real database and a private work folder.
 * SetUp wipes the sales tables, zeroes the numdoc counters, and seeds VAT rates, units and an open
 * caixa row. It then saves the global sale and settings, swaps in defaults, and fixes the clock,
 * session and operator. TearDown restores those globals in reverse. The static helpers insert
 * input rows (lines, stock, customers, credit notes), build a SaleInput matching the seeded state,
 * read back documents and counters, and inject server failures.
 */
#pragma once

#include "app/clock.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/support/workfolder.h"
#include "till/recording.h"
#include "till/sale.h"

#include <QDir>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace recfx {

// Lets helpers take amounts as string literals; the parsed optional is dereferenced directly, so
// each literal passed here must be one Money::parse accepts.
inline Money m(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A shop on 14/05/2026 at 10:20:30: session 5, operator 3 "Rui", cash session 100 open at till 1, VAT rates 6, 13 and
// 23, the sales tables empty and every number at 0. Documents are written into a folder of the test's own.
class RecordingDbTest : public DbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);
    static inline const QDateTime Now = QDateTime(QDate(2026, 5, 14), QTime(10, 20, 30));
    static constexpr int Session = 5;

    void SetUp() override
    {
        DbTest::SetUp();
        // Without a database the base class marks the test skipped, and nothing below may touch
        // db().
        if (IsSkipped())
            return;
        // Every test starts from empty tables, so counts and lookups see only what the test itself
        // inserts.
        clearTables({"consumo", "documentos", "vendas", "incidtemp", "docpag", "ncpag", "compensacoes", "existencias",
                     "existenciasct", "existenciasjr", "clientes", "iva", "unidades", "srxclientes", "produtos",
                     "ncpagdoc", "caixa", "ncdevida"});
        // numdoc is kept as one row with every counter at 0, which number() reads back.
        db().exec(QStringLiteral("DELETE FROM numdoc"));
        db().exec(
            QStringLiteral("INSERT INTO numdoc (vd, tk, fa, cf, nc, rc, gf, df) VALUES (0, 0, 0, 0, 0, 0, 0, 0)"));
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), "
                                 "(13, 'Intermédia', 13), (23, 'Normal', 23)"));
        db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Un'), (2, 'Kg')"));
        // The open session of till 1 every sale is filed under.
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                                 "VALUES (?, 100, 1, 3, 1, 0)"),
                  {Day});
        // The process-wide sale and settings are copied before being replaced with defaults, and
        // TearDown writes the copies back, so one test's changes don't reach the next.
        m_sale = sale();
        m_settings = settings();
        sale() = TillSale();
        settings() = Settings();
        settings().PrintEnabled = true;
        // A fixed clock makes every written timestamp equal Now; TearDown clears it again.
        Clock::set(Now);
        run().SessionId = Session;
        run().WorkDate = Day;
        op().CurrentOperatorId = 3;
        op().CurrentOperatorName = QStringLiteral("Rui");
        // On failure ASSERT_TRUE returns from SetUp at once, leaving doc() untouched.
        ASSERT_TRUE(m_dir.enter());
        doc() = DocumentState();
    }

    void TearDown() override
    {
        // Leaves the work folder before the globals are restored, undoing SetUp in reverse order.
        m_dir.leave();
        Clock::set(std::nullopt);
        sale() = m_sale;
        settings() = m_settings;
    }

    // One consumo row with its amounts as text; the defaults give VAT 23, no discounts, unit 1 and
    // no comment.
    struct Line
    {
        int codigo;
        const char* descricao;
        const char* qtd;
        const char* preco;
        const char* valor;
        int iva = 23;
        const char* desconto = "0";
        const char* dcomercial = "0";
        int tamcor = 0, cor = 0, tamanho = 0;
        int edicoes = 0, edicao = 0;
        int unid1 = 1;
        const char* comentario = "";
    };
    // preco2, unid2 and qtd2 are always written as 0 and empid as 3, the operator set in SetUp;
    // `on` lets a test write over another link.
    static void addLine(const Line& l, int session = Session, const Db& on = db())
    {
        on.exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                               "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, "
                               "edicao, empid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, ?, ?, ?, ?, ?, ?, 3)"),
                {session, l.codigo, QString::fromUtf8(l.descricao), m(l.qtd).toVariant(), m(l.preco).toVariant(),
                 m(l.valor).toVariant(), l.iva, m(l.desconto).toVariant(), m(l.dcomercial).toVariant(), l.unid1,
                 QString::fromUtf8(l.comentario), l.tamcor, l.cor, l.tamanho, l.edicoes, l.edicao});
    }
    // The ids of the session's lines, in their order: the sale a test shows whole.
    static QList<int> lineIds(int session = Session)
    {
        QList<int> ids;
        // Ordering by id returns the lines in insertion order.
        for (const QSqlRecord& r :
             db().rows(QStringLiteral("SELECT id FROM consumo WHERE sessao = ? ORDER BY id"), {session}))
            ids << r.value(0).toInt();
        return ids;
    }
    static void setStock(int codigo, const char* existencia)
    {
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?)"),
                  {codigo, m(existencia).toVariant()});
    }
    static Money stock(int codigo)
    {
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {codigo}));
    }
    // Only code, name, notes and debt vary; the address and taxpayer number are the same for every
    // customer.
    static void addCustomer(int codigo, const char* nome, const char* debt = "0", const char* obs = "")
    {
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, morada, codpostal, codpostal1, localidade, "
                                 "contribuinte, obs, valordivida) VALUES (?, ?, 'Rua Direita 5', '9500', '123', "
                                 "'Ponta Delgada', '501234567', ?, ?)"),
                  {codigo, QString::fromUtf8(nome), QString::fromUtf8(obs), m(debt).toVariant()});
    }
    // A credit note issued earlier: total stored negative.
    static void addCreditNote(int numero, const char* value, int pago = 0, int anulado = 0)
    {
        // Both total and liquido are stored negated, so a value of "10" gives -10; the date lies
        // before Day.
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, liquido, anulado, pago, tipo, "
                                 "pagamento) VALUES ('2026-05-01', ?, 'NC', ?, ?, ?, ?, 1, 7)"),
                  {numero, (-m(value)).toVariant(), (-m(value)).toVariant(), anulado, pago});
    }
    // A credit note handed over at the till, for its sale or for an invoice settlement.
    static void listCreditNote(int numero, const char* value, NotesFor f = NotesFor::Sale)
    {
        // ListedDoc maps the purpose to the doc column, telling apart notes for the sale from
        // notes for an invoice settlement.
        db().exec(
            QStringLiteral("INSERT INTO ncpag (sessao, numero, valor, data, doc) VALUES (?, ?, ?, '2026-05-01', ?)"),
            {Session, numero, m(value).toVariant(), ListedDoc(f)});
    }

    // Mirrors SetUp (session 5, Day, operator 3, cash session 100), so a recorded sale is filed
    // under the seeded caixa row.
    static SaleInput input(const char* docType, int paymentCode, int pending = 0)
    {
        SaleInput in;
        in.CurrentDocType = DocKind::fromSql(QString::fromLatin1(docType));
        in.SessionId = Session;
        in.WorkDate = Day;
        in.CurrentOperatorId = 3;
        in.CashSessionId = 100;
        in.PaymentCode = PaymentKind::fromSql(paymentCode);
        in.DocPending = pending;
        return in;
    }

    static QSqlRecord document(const char* docType, int numero)
    {
        const auto rows = db().rows(QStringLiteral("SELECT * FROM documentos WHERE doc = ? AND numero = ?"),
                                    {QString::fromLatin1(docType), numero});
        // Returns an empty record when no row matches, so a test can assert a document was not
        // written.
        return rows.isEmpty() ? QSqlRecord() : rows.first();
    }
    static int count(const char* table)
    {
        // The table name is concatenated into the SQL, so callers pass only fixture literals.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }
    static int number(const char* column)
    {
        // Reads one counter column from the single numdoc row.
        return db().scalar(QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM numdoc")).toInt();
    }
    static Money col(const QSqlRecord& r, const char* name) { return Money::fromSql(r.value(QLatin1String(name))); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The server's disk full under `table`: a row written there is refused in the server's own words for a write that
    // finds no space (SQLSTATE 53100), until the trigger disco_cheio is dropped.
    static void serverDiskFull(const Db& on, const char* table)
    {
        // The function raises SQLSTATE 53100 together with a message and hint, so the client sees
        // the same error as a real disk-full write.
        on.exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION disco_cheio() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION USING ERRCODE = "
            "'53100', MESSAGE = 'could not extend file \"base/16384/2619\": No space left on device', HINT = 'Check "
            "free disk space.'; END $$ LANGUAGE plpgsql"));
        // A BEFORE ... FOR EACH ROW trigger aborts each insert or update before the row is stored.
        on.exec(QStringLiteral("CREATE OR REPLACE TRIGGER disco_cheio BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION disco_cheio()")
                    .arg(QLatin1String(table)));
    }

    // The server ends the session of the test's link (a network cut, a server restart): its next write reports
    // the loss, a read goes on over a new link.
    static void dropLink()
    {
        const QString name = QStringLiteral("cutter");
        {
            // The cutter runs on its own named connection, because the test's link cannot end
            // itself; its scope closes before the name is removed.
            const Db cutter = TestDb::open(databaseName(), name);
            // Returns once the server process has ended.
            EXPECT_TRUE(cutter
                            .scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"),
                                    {db().scalar(QStringLiteral("SELECT pg_backend_pid()"))})
                            .toBool());
        }
        // Removes the named connection only after the Db using it has been destroyed.
        Db::remove(name);
    }

    ScriptedUi m_ui;

private:
    WorkFolder m_dir;
    // Copies of the globals taken in SetUp and written back in TearDown.
    TillSale m_sale;
    Settings m_settings;
};

} // namespace recfx
