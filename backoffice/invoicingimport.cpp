#include "backoffice/invoicingimport.h"

#include "app/copyin.h"
#include "app/money.h"
#include "app/startup.h"
#include "masterdata/stockadjustment.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iterator>
#include <limits>
#include <optional>

namespace InvoicingImport {

namespace {

constexpr int FetchRows = 2000;

[[noreturn]] void refuse(const QString& reason)
{
    throw DbError(DbError::Kind::ValueRefused, reason, QString());
}

// What to do about a row of the invoicing program that cannot come over.
const QString FixTheRow =
    QStringLiteral("\nCorrija essa linha no programa de facturação: a sincronização é feita de novo "
                   "no próximo arranque do programa.");

// How a table comes over: the target's columns in the order of the mapped values, each with the source column it
// comes from (none where the value is the shop's own).
struct Mapping
{
    QStringList targets;
    QStringList sources;

    // "target" where both names are the same, "target=source" where they differ, "target=" for the shop's own.
    explicit Mapping(const char* mapped)
    {
        for (const QString& c : QString::fromLatin1(mapped).split(u' ')) {
            const qsizetype eq = c.indexOf(u'=');
            targets << (eq < 0 ? c : c.left(eq));
            sources << (eq < 0 ? c : c.mid(eq + 1));
        }
    }
    // The source columns read: each one named, and the code that names a row.
    QStringList read() const
    {
        QStringList columns{QStringLiteral("codigo")};
        for (const QString& c : sources)
            if (!c.isEmpty() && !columns.contains(c))
                columns << c;
        return columns;
    }
};

// Characters of a text as the server counts them for a column's width: blanks beyond it are dropped, not refused.
qsizetype countedLength(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    qsizetype n = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (!text[i].isLowSurrogate())
            ++n;
    return n;
}

// One source table read through a cursor, a batch at a time, so that no table is ever held whole. Only the
// named columns are read; a source without one of them is refused before anything is written.
class Source
{
public:
    Source(const Db& fact, const QString& table, const QStringList& columns) : m_fact(fact), m_table(table)
    {
        const QSqlRecord present = fact.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table)).record();
        for (const QString& c : columns)
            if (present.indexOf(c) < 0)
                refuse(QStringLiteral("A tabela \"%1\" da facturação não tem a coluna \"%2\".").arg(table, c));
        m_columns = columns;
        m_total = fact.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
        fact.exec(QStringLiteral("DECLARE sync_source NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")), table));
    }
    ~Source()
    {
        if (m_fact.inTransaction()) {
            try {
                m_fact.exec(QStringLiteral("CLOSE sync_source"));
            } catch (const DbError&) {
                // The transaction has failed already; its end closes the cursor.
            }
        }
    }

    bool next()
    {
        if (m_batch.next()) {
            ++m_read;
            return true;
        }
        if (m_last)
            return false;
        m_batch = m_fact.query(QStringLiteral("FETCH %1 FROM sync_source").arg(FetchRows));
        m_last = m_batch.size() < FetchRows;
        return next();
    }
    bool atBatchEnd() const { return m_read % FetchRows == 0; }
    double done() const { return m_total > 0 ? double(m_read) / double(m_total) : 1.0; }

    QVariant operator[](const char* column) const { return value(QLatin1String(column)); }
    QVariant value(const QString& column) const { return m_batch.value(int(m_columns.indexOf(column))); }

    // The value of a column as an amount this program holds; a larger one is refused.
    Money amount(const char* column) const
    {
        const std::optional<Money> m = exact((*this)[column]);
        if (!m)
            refuseValue(column, QString());
        return *m;
    }
    QVariant amountOrNull(const char* column) const
    {
        return (*this)[column].isNull() ? QVariant() : QVariant(amount(column).toSql());
    }
    // Cut to a whole number (rates, flags).
    int whole(const char* column) const
    {
        const std::int64_t units = amount(column).units();
        if (units > std::numeric_limits<int>::max() || units < std::numeric_limits<int>::min())
            refuseValue(column, QString());
        return int(units);
    }
    // A sale price, with the VAT added unless it is included.
    QVariant price(const char* column, int vat, bool includesVat) const
    {
        if ((*this)[column].isNull())
            return {};
        const Money p = amount(column);
        if (includesVat)
            return p.toSql();
        const __int128 scaled = __int128(p.raw()) * (100 + vat);
        if (scaled / 100 >= std::numeric_limits<std::int64_t>::max() ||
            scaled / 100 <= std::numeric_limits<std::int64_t>::min())
            refuseValue(column, QStringLiteral("com o IVA "));
        return Money::mulDiv(p, Money::fromUnits(100 + vat), Money::fromUnits(100)).toSql();
    }
    QVariant date(const char* column) const
    {
        const QVariant v = (*this)[column];
        return v.isNull() ? QVariant() : QVariant(v.toDateTime().date());
    }
    QVariant first4(const char* column) const
    {
        const QVariant v = (*this)[column];
        return v.isNull() ? QVariant() : QVariant(v.toString().left(4));
    }

    // Refuses a row the shop's table cannot take as it is, naming it: a text wider than its column (`widths`, by
    // target column), or a code that is missing or that an earlier row of the table took (`codes`). The code is
    // the first target column.
    void check(const QVariantList& values, const Mapping& m, const QHash<QString, int>& widths,
               QSet<qint64>& codes) const
    {
        const QString code = (*this)["codigo"].toString();
        const QString& keyColumn = m.sources.first();
        if (values.first().isNull())
            refuse(QStringLiteral("A facturação tem em \"%1\" uma linha sem código (coluna \"%2\").")
                       .arg(m_table, keyColumn) +
                   FixTheRow);
        if (codes.contains(values.first().toLongLong())) {
            if (keyColumn == QLatin1String("codigo"))
                refuse(QStringLiteral("A facturação tem em \"%1\" mais do que uma linha com o código %2.")
                           .arg(m_table, code) +
                       FixTheRow);
            refuse(QStringLiteral("A facturação tem em \"%1\", código %2, na coluna \"%3\", o valor %4, que dá o mesmo "
                                  "código que outra linha dessa tabela.")
                       .arg(m_table, code, keyColumn, value(keyColumn).toString()) +
                   FixTheRow);
        }
        codes.insert(values.first().toLongLong());
        for (qsizetype i = 0; i < values.size(); ++i) {
            const int width = widths.value(m.targets[i]);
            if (width <= 0 || values[i].metaType().id() != QMetaType::QString)
                continue;
            const QString text = values[i].toString();
            const qsizetype length = countedLength(text);
            constexpr qsizetype Shown = 60; // enough to find it by
            if (length > width)
                refuse(QStringLiteral("A facturação tem em \"%1\", código %2, na coluna \"%3\", um texto de %4 "
                                      "caracteres, \"%5\", e a loja guarda no máximo %6 nessa coluna.")
                           .arg(m_table, code, m.sources[i])
                           .arg(length)
                           .arg(text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text)
                           .arg(width) +
                       FixTheRow);
        }
    }

private:
    static std::optional<Money> exact(const QVariant& v)
    {
        if (v.isNull() || !v.isValid())
            return Money();
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            return Money::fromUnits(v.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            if (n > std::numeric_limits<std::int64_t>::max() / Money::Scale ||
                n < std::numeric_limits<std::int64_t>::min() / Money::Scale)
                return std::nullopt;
            return Money::fromUnits(n);
        }
        default:
            return Money::parse(v.toString());
        }
    }

    [[noreturn]] void refuseValue(const char* column, const QString& how) const
    {
        refuse(QStringLiteral("A facturação tem em \"%1\", código %2, coluna \"%3\", o valor %4, que %5este programa "
                              "não consegue guardar.")
                   .arg(m_table, (*this)["codigo"].toString(), QLatin1String(column), (*this)[column].toString(), how) +
               FixTheRow);
    }

    Db m_fact;
    QString m_table;
    QStringList m_columns;
    QSqlQuery m_batch;
    bool m_last = false;
    qint64 m_total = 0;
    qint64 m_read = 0;
};

QStringList words(const char* list)
{
    return QString::fromLatin1(list).split(u' ');
}

// Streams the mapped source rows of one table into `into` (the table `target` or a copy of it) by COPY; `step` is
// the progress before it.
void copy(const Db& local, const Db& fact, const QString& table, const Mapping& m, const QString& target,
          const QString& into, const std::function<QVariantList(const Source&)>& map, const Progress& progress,
          int step)
{
    Source source(fact, table, m.read());
    const QHash<QString, int> widths = local.textWidths(target);
    QSet<qint64> codes;
    CopyIn in(local, into, m.targets);
    while (source.next()) {
        const QVariantList values = map(source);
        source.check(values, m, widths, codes);
        in.row(values);
        if (progress && source.atBatchEnd())
            progress(step + source.done());
    }
    in.finish();
}

// Inserts the staged rows or updates the rows of the same codes; the columns in `kept` keep an existing row's
// value. With `removeGone`, codes the staging table does not have are deleted.
void merge(const Db& local, const QString& table, const QString& staged, const QStringList& columns,
           const QStringList& kept, bool removeGone)
{
    if (removeGone)
        local.exec(QStringLiteral("DELETE FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM %2 s WHERE s.codigo = t.codigo)")
                       .arg(table, staged));
    QStringList sets;
    for (const QString& c : columns)
        if (c != QLatin1String("codigo") && !kept.contains(c))
            sets << QStringLiteral("%1 = EXCLUDED.%1").arg(c);
    const QString list = columns.join(QStringLiteral(", "));
    local.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ON CONFLICT (codigo) DO UPDATE SET %4")
                   .arg(table, list, staged, sets.join(QStringLiteral(", "))));
}

} // namespace

void Run(const Db& local, const Db& fact, bool pricesIncludeVat, const Progress& progress)
{
    // How each table comes over. Without `kept` the local table is emptied and the rows copied in; with it
    // the rows are staged and merged, the kept columns holding an existing row's own value.
    struct Table
    {
        const char* source;
        const char* target;
        Mapping columns;
        std::function<QVariantList(const Source&)> map;
        std::optional<QStringList> kept = std::nullopt;
        bool removeGone = true;
        bool balances = false; // stock balances: what the import moves in them is recorded
    };
    // Products: the columns the invoicing program does not have stay as the shop set them.
    QStringList productsKept = words("tamcor edicoes precovariavel top balanca");
    for (const char* c : {"promocao", "inicioprom", "fimprom", "percentprom"})
        if (local.tableHasColumn(QStringLiteral("produtos"), QString::fromLatin1(c)))
            productsKept << QString::fromLatin1(c);
    const Table tables[] = {
        {"familias", "familias", Mapping("codigo descricao"),
         [](const Source& r) {
             return QVariantList{r["codigo"], r["descricao"]};
         }},
        {"subfamilias", "subfamilias", Mapping("codigo descricao familia"),
         [](const Source& r) {
             return QVariantList{r["codigo"], r["descricao"], r["familia"]};
         }},
        // A rate is known by its percentage here: code and factor are the same whole number.
        {"iva", "iva", Mapping("codigo=factor factor descricao"),
         [](const Source& r) {
             const int factor = r.whole("factor");
             return QVariantList{factor, factor, r["descricao"]};
         }},
        {"unidades", "unidades", Mapping("codigo descricao"),
         [](const Source& r) {
             return QVariantList{r["codigo"], r["descricao"]};
         }},
        // The stock writers move balances by relative updates: a balance the source lacks starts at 0. What the
        // import moves is kept as the day's movement, so the stock on a date before it stays as it was.
        {"existencias", "existencias", Mapping("codigo stkmin stkmax existencia"),
         [](const Source& r) {
             return QVariantList{r["codigo"], r.amountOrNull("stkmin"), r.amountOrNull("stkmax"),
                                 r.amount("existencia").toSql()};
         },
         std::nullopt, true, true},
        // Suppliers: the second postcode part is the shop's own.
        {"fornecedores", "fornecedores",
         Mapping("codigo nome=designacao morada codpostal codpostal1= localidade telefone=telefone1 fax telemovel "
                 "email web datacriacao contribuinte ivaincluido obs"),
         [](const Source& r) {
             return QVariantList{
                 r["codigo"],     r["designacao"],       r["morada"],       r.first4("codpostal"),  QString(),
                 r["localidade"], r["telefone1"],        r["fax"],          r["telemovel"],         r["email"],
                 r["web"],        r.date("datacriacao"), r["contribuinte"], r.whole("ivaincluido"), r["obs"]};
         },
         QStringList{QStringLiteral("codpostal1")}},
        {"produtos", "produtos",
         Mapping("codigo descricao familia subfamilia unidade iva=ivavenda fornecedor foto precocompra "
                 "precovenda=precovenda1 dataultcompra ultprecocompra datacriacao obs retalho composto= "
                 "ultprecovenda= top= ivacompra codbarras devolucao datadevolucao=devolucao referencia balanca "
                 "precovenda2 precovenda3"),
         [&](const Source& r) {
             const int vat = r.whole("ivavenda");
             const QVariant returned = r.date("devolucao");
             return QVariantList{r["codigo"],
                                 r["descricao"],
                                 r["familia"],
                                 r["subfamilia"],
                                 r["unidade"],
                                 vat,
                                 r["fornecedor"],
                                 r["foto"],
                                 r.amountOrNull("precocompra"),
                                 r.price("precovenda1", vat, pricesIncludeVat),
                                 r.date("dataultcompra"),
                                 r.amountOrNull("ultprecocompra"),
                                 r.date("datacriacao"),
                                 r["obs"],
                                 r.whole("retalho"),
                                 0,
                                 0,
                                 0,
                                 r.whole("ivacompra"),
                                 r["codbarras"],
                                 returned.isNull() ? 0 : 1,
                                 returned,
                                 r["referencia"],
                                 r.whole("balanca"),
                                 r.price("precovenda2", vat, pricesIncludeVat),
                                 r.price("precovenda3", vat, pricesIncludeVat)};
         },
         productsKept},
        // Customers are added or updated, never removed. Their balances are this shop's own once they are
        // here: the sales and payments recorded here move them and never reach the invoicing program, so only
        // a customer new to the shop takes the invoicing program's balances.
        {"Clientes", "clientes",
         Mapping("codigo nome morada codpostal localidade telefone=telefone1 fax telemovel email web obs datacriacao "
                 "valormov valordivida contribuinte"),
         [](const Source& r) {
             return QVariantList{r["codigo"],
                                 r["nome"],
                                 r["morada"],
                                 r.first4("codpostal"),
                                 r["localidade"],
                                 r["telefone1"],
                                 r["fax"],
                                 r["telemovel"],
                                 r["email"],
                                 r["web"],
                                 r["obs"],
                                 r.date("datacriacao"),
                                 r.amountOrNull("valormov"),
                                 r.amountOrNull("valordivida"),
                                 r["contribuinte"]};
         },
         words("valormov valordivida"), false},
    };
    static_assert(std::size(tables) + 1 == Steps, "a step for the connection, each table and the end");

    // One consistent picture of the invoicing database, read only.
    Transaction read(fact);
    fact.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    Transaction tr(local);
    int step = 1;
    if (progress)
        progress(step);
    for (const Table& t : tables) {
        const QString target = QString::fromLatin1(t.target);
        const QStringList& columns = t.columns.targets;
        QString into = target;
        const auto copyRows = [&] {
            copy(local, fact, QString::fromLatin1(t.source), t.columns, target, into, t.map, progress, step);
        };
        if (t.kept) {
            into = QStringLiteral("sync_") + target;
            local.exec(QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2) ON COMMIT DROP").arg(into, target));
            copyRows();
        } else if (t.balances) {
            StockAdjustment::replaceBalances(local, copyRows);
        } else {
            local.exec(QStringLiteral("DELETE FROM %1").arg(target));
            copyRows();
        }
        if (t.kept)
            merge(local, target, into, columns, *t.kept, t.removeGone);
        if (progress)
            progress(++step);
    }

    InsertPlaceholderRows(local);
    // The read ends before anything is kept: a link to the invoicing database that drops at its end leaves the
    // shop's tables as they were, as the failure says.
    read.commit();
    try {
        tr.commit();
    } catch (const DbError& e) {
        // A link lost while its commit was under way leaves no word of whether the server kept it.
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw UnknownOutcome(e);
        throw;
    }
    if (progress)
        progress(Steps);
}

QString failureMessage(const DbError& e)
{
    const QString linkOff = QStringLiteral("\nA aplicação irá continuar mas com a ligação desactivada.");
    if (dynamic_cast<const UnknownOutcome*>(&e))
        return QStringLiteral("A ligação ao servidor de base de dados perdeu-se enquanto a sincronização com a "
                              "facturação era gravada: não se sabe se as famílias, os produtos e as restantes "
                              "tabelas foram substituídos.\n") +
               e.message() + linkOff;
    return QStringLiteral("A sincronização com a facturação falhou e nada foi alterado:\n") + e.message() + linkOff;
}

} // namespace InvoicingImport
