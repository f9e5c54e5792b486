#include "app/backup.h"

#include "app/backupfile.h"
#include "app/backupstream.h"
#include "app/dbrow.h"
#include "app/dockind.h"

namespace Backup {

namespace {

// The base tables of the server (views take no rows back).
QStringList serverBaseTables(const Db& server)
{
    QStringList out;
    for (const QSqlRecord& r : server.rows(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                                          "n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                                          "AND c.relkind IN ('r','p') ORDER BY c.relname")))
        out << DbRow(r).toString(QStringLiteral("relname"));
    return out;
}

const char* const kNotABackup = "O ficheiro escolhido não é uma cópia de segurança. Nada foi alterado.";

struct TableRestore
{
    QString name;                             // as the script or the file names it
    QString source;                           // in the file; empty: the table is only emptied
    QString target;                           // in the database
    QStringList sourceColumns, targetColumns; // quoted, pairwise
    QStringList identity;                     // the target's identity columns
};

// Tables whose rows describe the documents of another: their lines, payments, the credit notes and receipts
// that settled them, the credit notes they issued or still owe, what they were converted into. They follow their
// documents in a restore, so the two always agree: a cancel of a restored document gives back what the restored data
// says it took, never what a document of today with the same number took. The stock moved outside any document follows
// the stock it moved: the stock on a date undoes it from the balance that holds it.
const QList<QPair<QString, QStringList>> kDescribing = {
    {"documentos",
     {"vendas", "docpag", "ncpagdoc", "ncemitida", "ncdevida", "compensacoes", "TKConvert", "pagtickets"}},
    {"CF", {"CFExt", "CFExtCT"}},
    {"CF Anuladas", {"CFExt Anuladas"}},
    {"guiasforn", {"guiasext"}},
    {"guiasdev", {"guiasdevext"}},
    {"suspenso", {"suspext"}},
    {"Existencias", {"movstock"}},
};

// The documents table a table describes; empty when it describes none.
QString documentsOf(const QString& table)
{
    for (const auto& [documents, describing] : kDescribing)
        if (containsName(describing, table))
            return documents;
    return {};
}

// Where a table of the shop takes its rows from in a restore.
struct Place
{
    enum From { Nowhere, File, Emptied, Database } from = Nowhere;
    QString source; // in the file
    QString target; // in the database
};
// By lower-case name.
using Places = QHash<QString, Place>;

// Documents of a kind that move balances (or the records of such moves), and the tables saying what each moved,
// which its cancel or removal gives back.
struct Moving
{
    QString table;
    QString what;
    QStringList lines;
};
const Moving kSales{"documentos", "os documentos de venda", {"vendas"}};
const Moving kSalesOwed{"documentos", "os documentos de venda", {}};
const Moving kPurchases{"CF", "as compras", {"CFExt", "CFExtCT"}};
const Moving kDeliveries{"guiasforn", "as guias de fornecedores", {"guiasext"}};
const Moving kReturns{"guiasdev", "as guias de devolução", {"guiasdevext"}};
// Each adjustment says what it added to a product's stock.
const Moving kAdjustments{"acertostk", "os acertos de existências", {}};

// Running balances: documents move them and nothing else records them, so they cannot be worked out again from
// the documents. A restore takes a balance and the documents moving it from the same place.
struct Balance
{
    QString table;
    QString what;
    QList<const Moving*> movedBy;
};
const QList<Balance> kBalances = {
    {"Existencias", "as existências", {&kSales, &kPurchases, &kDeliveries, &kReturns, &kAdjustments}},
    {"ExistenciasCT", "as existências por cor e tamanho", {&kSales, &kPurchases}},
    {"ExistenciasJR", "as existências por edição", {&kSales, &kDeliveries, &kReturns}},
    {"Clientes", "as dívidas dos clientes", {&kSalesOwed}},
};

bool holdsRows(const Db& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(table))).toBool();
}

// "a, b e c".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + items.last();
}

// Why a balance and the documents moving it would not agree after the restore, each reason once with every balance
// it concerns; empty when every one would agree.
QStringList disagreements(const Db& file, const Db& server, const Places& places)
{
    const auto at = [&](const QString& table) { return places.value(table.toLower()); };
    QList<QPair<QString, QStringList>> reasons; // a reason's %1 takes its balances
    const auto add = [&](const QString& reason, const QString& balance) {
        for (auto& [r, balances] : reasons)
            if (r == reason) {
                balances << balance;
                return;
            }
        reasons.append({reason, {balance}});
    };
    QStringList why;
    for (const Balance& b : kBalances) {
        const Place balance = at(b.table);
        QStringList replaced; // documents the file restores over this database's balance
        for (const Moving* m : b.movedBy) {
            const Place documents = at(m->table);
            if (balance.from == Place::File && documents.from == Place::Database) {
                // The file's balance never counted what the documents kept here moved.
                if (holdsRows(server, documents.target))
                    add(QStringLiteral("A cópia não tem %2 (tabela %3), que esta base de dados tem: %1 da cópia não "
                                       "correspondem a esses documentos.")
                            .arg(QStringLiteral("%1"), m->what, m->table),
                        b.what);
            } else if (balance.from == Place::Database && documents.from == Place::File) {
                if (holdsRows(server, documents.target) || holdsRows(file, documents.source))
                    replaced << m->table;
            } else if (balance.from == Place::File && documents.from == Place::File &&
                       holdsRows(file, documents.source)) {
                for (const QString& line : m->lines)
                    if (at(line).from == Place::Emptied)
                        add(QStringLiteral("A cópia tem %2 (tabela %3) sem a tabela %4, que diz o que cada documento "
                                           "movimentou: anular ou apagar um deles não acertaria %1.")
                                .arg(QStringLiteral("%1"), m->what, m->table, line),
                            b.what);
            }
        }
        if (!replaced.isEmpty())
            why << QStringLiteral("A cópia não tem %1 (tabela %2): %1 desta base de dados não correspondem aos "
                                  "documentos que a cópia repõe (%3).")
                       .arg(b.what, b.table, listed(replaced));
    }
    for (const auto& [reason, balances] : reasons)
        why << reason.arg(listed(balances));
    return why;
}

// A sale (ticket, cash sale, invoice) is never recorded without its lines: one that has none in the file comes from a
// file of two moments (its documents copied after its lines), and nothing would say what it moved. Why the file is
// refused; empty when every sale has its lines, or when the lines are not restored from the file.
QStringList salesWithoutLines(const Db& file, const Places& places)
{
    const Place documents = places.value(QStringLiteral("documentos"));
    const Place lines = places.value(QStringLiteral("vendas"));
    if (documents.from != Place::File || lines.from != Place::File)
        return {};
    QStringList found;
    // A set difference: the file has no index to look each document's lines up by.
    for (const QSqlRecord& rec :
         file.rows(QStringLiteral("SELECT doc, numero FROM %1 WHERE doc IN (?, ?, ?) EXCEPT SELECT doc, numero FROM %2 "
                                  "ORDER BY 1, 2 LIMIT 6")
                       .arg(quoted(documents.source), quoted(lines.source)),
                   {DocKind::Ticket.code(), DocKind::CashSale.code(), DocKind::Invoice.code()})) {
        const DbRow r(rec);
        found << QStringLiteral("%1 %2").arg(r.toString(QStringLiteral("doc")), r.toString(QStringLiteral("numero")));
    }
    if (found.isEmpty())
        return {};
    if (found.size() > 5)
        found.last() = QStringLiteral("...");
    return {QStringLiteral("A cópia tem documentos de venda sem as linhas que dizem o que venderam (%1): não é de um "
                           "só momento da loja.")
                .arg(found.join(QStringLiteral(", ")))};
}

// The tables holding each kind's numbers: a cancelled purchase keeps its number among the cancelled ones.
struct Numbered
{
    DocKind kind;
    QString table;
    bool byCode; // documentos holds several kinds, told apart by doc
};
const QList<Numbered> kNumbered = {
    {DocKind::Ticket, "documentos", true},        {DocKind::CashSale, "documentos", true},
    {DocKind::Invoice, "documentos", true},       {DocKind::CreditNote, "documentos", true},
    {DocKind::Receipt, "documentos", true},       {DocKind::Purchase, "CF", false},
    {DocKind::Purchase, "CF Anuladas", false},    {DocKind::SupplierDelivery, "guiasforn", false},
    {DocKind::SupplierReturn, "guiasdev", false},
};

// Each kind's counter is raised to the highest number a document of that kind holds, wherever each came from (the
// file's counters may have been read before a sale the file also holds, or be the database's own), so the next
// number is one no document holds. A counter already past them stays.
void raiseCountersPastDocuments(const Db& server, const QStringList& serverTables)
{
    const QString counters = actualName(serverTables, QStringLiteral("numdoc"));
    if (counters.isEmpty())
        return;
    QStringList columns;
    for (const Column& c : serverColumns(server, counters))
        columns << c.name;
    QStringList sets;
    QVariantList params;
    QList<DocKind> done;
    for (const Numbered& n : kNumbered) {
        const QString column = n.kind.code().toLower();
        if (done.contains(n.kind) || !containsName(columns, column))
            continue;
        done << n.kind;
        QStringList highest;
        for (const Numbered& holder : kNumbered) {
            const QString table = actualName(serverTables, holder.table);
            if (holder.kind != n.kind || table.isEmpty())
                continue;
            highest << QStringLiteral("(SELECT MAX(numero) FROM %1%2)")
                           .arg(quoted(table), holder.byCode ? QStringLiteral(" WHERE doc = ?") : QString());
            if (holder.byCode)
                params << n.kind.code();
        }
        if (!highest.isEmpty())
            sets << QStringLiteral("%1 = GREATEST(COALESCE(%1, 0), %2)")
                        .arg(quoted(column), highest.join(QStringLiteral(", ")));
    }
    if (sets.isEmpty())
        return;
    // The numbering takes the row for granted once documents stand.
    if (!holdsRows(server, counters))
        server.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(counters)));
    server.exec(QStringLiteral("UPDATE %1 SET %2").arg(quoted(counters), sets.join(QStringLiteral(", "))), params);
}

// The cash sessions' numbers come from the server-wide sequence of idxserver, which no backup holds: it moves past
// every session number that stands, so a session opened after restoring into a new database never shares its
// number (and with it its documents and cash movements) with a restored one.
void raiseCashSessionsPastRestored(const Db& server, const QStringList& serverTables)
{
    const QString sequence = actualName(serverTables, QStringLiteral("idxserver"));
    if (sequence.isEmpty())
        return;
    QStringList highest;
    for (const char* t : {"caixa", "documentos", "docpag", "saidascaixa", "entradascaixa"})
        if (const QString table = actualName(serverTables, QLatin1String(t)); !table.isEmpty())
            highest << QStringLiteral("(SELECT MAX(idcx) FROM %1)").arg(quoted(table));
    if (highest.isEmpty())
        return;
    server.exec(QStringLiteral("SELECT setval(s, m) FROM (SELECT pg_get_serial_sequence(?, 'idx')::regclass AS s, "
                               "GREATEST(%1) AS m) x WHERE m > COALESCE(pg_sequence_last_value(s), 0)")
                    .arg(highest.join(QStringLiteral(", "))),
                {quoted(sequence)});
}
} // namespace

RestoreResult restoreTables(const Db& file, const Db& server, const Script& script, const Observer& obs)
{
    RestoreResult r;
    const QStringList serverTables = serverBaseTables(server);
    QList<TableRestore> plan;
    QStringList foreign;
    QStringList disagree;
    // Every table is read and compared before any row of the database is touched.
    try {
        const QStringList fileTables = listTables(file);
        const QString prefix = generation(fileTables, serverTables) == 2 ? TablePrefix : QString();
        // The script's tables first, in order, then every other table the backup wrote (those in no list).
        QStringList names = script.copy + script.byDate;
        const qsizetype listed = names.size();
        for (const QString& t : fileTables)
            if (!isMarker(t) && t.startsWith(prefix, Qt::CaseInsensitive)) {
                const QString name = t.mid(prefix.size());
                if (!containsName(names, name) && !containsName(script.exclusion, name))
                    names << name;
            }
        // Then the shop's tables that no list excludes and the file lacks (one made before they existed): they are
        // told, as kept or emptied, never passed over in silence.
        for (const QString& t : serverTables)
            if (!containsName(names, t) && !containsName(script.exclusion, t))
                names << t;
        const auto inFile = [&](const QString& name) { return !actualName(fileTables, prefix + name).isEmpty(); };
        bool isBackup = false;
        Places places;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString source = actualName(fileTables, prefix + name);
            const QString target = actualName(serverTables, name);
            const QString documents = documentsOf(name);
            if (source.isEmpty()) {
                trace(obs, QStringLiteral("Table %1 does not exists in source DB").arg(prefix + name));
                if (target.isEmpty())
                    continue; // a table this shop does not have is not missing
                if (!documents.isEmpty() && inFile(documents)) {
                    // Its rows belong to documents the restore replaces: none of them describes a restored one.
                    r.emptied << name;
                    plan << TableRestore{name, {}, target, {}, {}, {}};
                    places.insert(name.toLower(), {Place::Emptied, {}, target});
                } else {
                    r.missingInFile << name;
                    places.insert(name.toLower(), {Place::Database, {}, target});
                }
                continue;
            }
            isBackup = isBackup || i < listed;
            if (target.isEmpty()) {
                r.missingInDatabase << name;
                continue;
            }
            if (!documents.isEmpty() && !inFile(documents)) {
                // The shop's documents stay; so do the rows that describe them.
                r.keptWithDocuments << name;
                places.insert(name.toLower(), {Place::Database, source, target});
                continue;
            }
            places.insert(name.toLower(), {Place::File, source, target});
            TableRestore t{name, source, target, {}, {}, {}};
            QHash<QString, QString> targetByLower;
            for (const Column& c : serverColumns(server, target)) {
                targetByLower.insert(c.name.toLower(), c.name);
                if (c.identity)
                    t.identity << c.name;
            }
            QStringList unknown;
            for (const Column& c : fileColumns(file, source)) {
                const QString to = targetByLower.value(c.name.toLower());
                if (to.isEmpty()) {
                    unknown << c.name;
                    continue;
                }
                t.sourceColumns << quoted(c.name);
                t.targetColumns << quoted(to);
            }
            if (!unknown.isEmpty() || t.sourceColumns.isEmpty())
                foreign << QStringLiteral("%1: %2").arg(name, unknown.isEmpty() ? QStringLiteral("sem colunas")
                                                                                : unknown.join(QStringLiteral(", ")));
            plan << t;
        }
        if (!isBackup)
            throw DbError(QString::fromUtf8(kNotABackup));
        disagree = disagreements(file, server, places) + salesWithoutLines(file, places);
    } catch (const DbError& e) {
        if (e.message() == QString::fromUtf8(kNotABackup))
            throw;
        throw DbError(DbError::Kind::Other, QString::fromUtf8(kReadError),
                      e.serverText().isEmpty() ? e.message() : e.serverText());
    }
    if (!foreign.isEmpty())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("A cópia de segurança tem tabelas com colunas que esta base de dados não tem. "
                                     "Nada foi alterado."),
                      foreign.join(u'\n'));
    if (!disagree.isEmpty())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("Esta cópia de segurança não pode ser reposta: as existências ou as dívidas dos "
                                     "clientes deixariam de corresponder aos documentos. Nada foi alterado."),
                      disagree.join(u'\n'));

    sqlite3* h = fileLink(file);
    const int total = int(plan.size());
    Transaction tx(server);
    // Taken once the transaction is open: its BEGIN may have had to open the link again.
    PGconn* link = serverLink(server);
    noStatementTimeout(server);
    for (int i = 0; i < total; ++i) {
        const TableRestore& t = plan[i];
        if (obs.progress)
            obs.progress(t.name, total, i);
        server.exec(QStringLiteral("DELETE FROM %1").arg(quoted(t.target)));
        if (t.source.isEmpty()) {
            trace(obs, QStringLiteral("Emptied table %1: the file has its documents without it").arg(t.target));
            ++r.tables;
            continue;
        }
        trace(obs, QStringLiteral("Processing Table ") + t.source);
        // Each row keeps its identity: parked sales keep their lines, documents the order of theirs.
        const qint64 n = streamToServer(
            h, QStringLiteral("SELECT %1 FROM %2").arg(t.sourceColumns.join(QStringLiteral(", ")), quoted(t.source)),
            link,
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoted(t.target), t.targetColumns.join(QStringLiteral(", "))),
            obs);
        for (const QString& c : t.identity)
            server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), GREATEST(COALESCE((SELECT max(%1) "
                                       "FROM %2), 0) + 1, 1), false)")
                            .arg(quoted(c), quoted(t.target)),
                        {quoted(t.target), c});
        trace(obs, QStringLiteral("Copied %1 records from table %2 to table %3").arg(n).arg(t.source, t.target));
        r.rows += n;
        ++r.tables;
    }
    raiseCountersPastDocuments(server, serverTables);
    raiseCashSessionsPastRestored(server, serverTables);
    for (const QString& name : script.exclusion)
        trace(obs, QStringLiteral("Excluding table") + name);
    tx.commit();
    if (obs.progress)
        obs.progress(QString(), total, total);
    return r;
}

} // namespace Backup
