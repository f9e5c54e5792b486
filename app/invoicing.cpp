/*
 * Opens the invoicing connection and copies master-data writes into it. invoicingDb reuses the
 * named connection when it is already open. Otherwise it has dm open it, and only when dm is null
 * does it open the link file itself. mirrorWriteRow turns a mirror's column pairs into an UPDATE
 * or an INSERT. runInvoicingMirror runs a write only while the link is on and turns a DbError into
 * a notice for the operator, so callers run it after their own commit.
 */
#include "app/invoicing.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/notice.h"
#include "app/settings.h"

#include <optional>

QString invoicingLinkFile()
{
    return FindFileIgnoringCase(QStringLiteral("Fanvo.UDL"));
}

Db invoicingDb()
{
    Db link(Tdm::InvoicingConnection);
    if (link.isOpen())
        return link;
    if (dm) {
        dm->openInvoicing();
        return dm->cnfact;
    }
    return Db::openDataLink(invoicingLinkFile(), Tdm::InvoicingConnection);
}

void mirrorWriteRow(const Db& fact, const InvoicingMirror& m, std::optional<int> ownRow, const QVariantMap& values)
{
    // The invoicing program may have given the code to a record of its own since the last import.
    const int code = values.value(QStringLiteral("codigo")).toInt();
    // A modify that keeps its own code skips this count. Example: ownRow 7 writing code 9, with a
    // row 9 already in the invoicing table, throws before anything is written; an add of code 9
    // throws the same way.
    if ((!ownRow || *ownRow != code) &&
        fact.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=?").arg(m.table), {code}).toInt() > 0)
        throw DbError(QStringLiteral("O código %1 já pertence a outro registo da tabela \"%2\" da facturação, que não "
                                     "foi alterado.")
                          .arg(code)
                          .arg(m.table));

    QStringList names;
    QVariantList params;
    for (const auto& [column, from] : m.columns) {
        names << column;
        params << values.value(from);
    }
    // Parameters are the column values, then ownRow for the WHERE. An update that touches no row,
    // because the invoicing table lacks the record, falls through to the insert.
    if (ownRow) {
        QStringList sets;
        for (const QString& column : names)
            sets << column + QStringLiteral("=?");
        if (fact.exec(QStringLiteral("UPDATE %1 SET %2 WHERE codigo=?").arg(m.table, sets.join(", ")),
                      params + QVariantList{*ownRow}) > 0)
            return;
    }
    // Columns that only a new row gets are appended after the mapped ones, so names and params
    // stay in the same order.
    for (const auto& [column, value] : m.insertOnly) {
        names << column;
        params << value;
    }
    // One "?" per name, counted after the insert-only columns are added, so the marks match
    // params.
    const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(", ");
    fact.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m.table, names.join(", "), marks), params);
}

void mirrorWrite(const Db& fact, const InvoicingMirror& m, std::optional<int> ownRow, const QVariantMap& values)
{
    Transaction t(fact);
    mirrorWriteRow(fact, m, ownRow, values);
    t.commit();
}

void mirrorDelete(const Db& fact, const InvoicingMirror& m, int code)
{
    // In a transaction of its own where none is open: a link the server ended since its last use (a restart) opens
    // again at the BEGIN, where a plain write would be reported lost.
    std::optional<Transaction> t;
    // Inside a caller's transaction the delete joins it and the commit is left to the caller.
    if (!fact.inTransaction())
        t.emplace(fact);
    fact.exec(QStringLiteral("DELETE FROM %1 WHERE codigo=?").arg(m.table), {code});
    if (t)
        t->commit();
}

bool invoicingLinkOn()
{
    return settings().InvoicingLink && !run().InvoicingLinkDown;
}

void runInvoicingMirror(const std::function<void(const Db& fact)>& write)
{
    if (!invoicingLinkOn())
        return;
    // Only DbError is caught; any other exception leaves this function.
    try {
        write(invoicingDb());
    } catch (const DbError& e) {
        tellOperator(Notice::error(
            QStringLiteral("A alteração foi gravada, mas a base de dados da facturação não foi actualizada:\n") +
            e.message()));
    }
}
