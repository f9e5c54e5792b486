#include "app/invoicing.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/ui.h"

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

void mirrorWrite(const Db& fact, const InvoicingMirror& m, int originalCode, const QVariantMap& values)
{
    QStringList sets;
    QVariantList params;
    for (const auto& [column, from] : m.columns) {
        sets << column + QStringLiteral("=?");
        params << values.value(from);
    }
    Transaction t(fact);
    const int touched = fact.exec(QStringLiteral("UPDATE %1 SET %2 WHERE codigo=?").arg(m.table, sets.join(", ")),
                                  params << originalCode);
    if (touched == 0) {
        QStringList names;
        QVariantList values2;
        for (const auto& [column, from] : m.columns) {
            names << column;
            values2 << values.value(from);
        }
        for (const auto& [column, value] : m.insertOnly) {
            names << column;
            values2 << value;
        }
        const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(", ");
        fact.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m.table, names.join(", "), marks), values2);
    }
    t.commit();
}

void mirrorDelete(const Db& fact, const InvoicingMirror& m, int code)
{
    fact.exec(QStringLiteral("DELETE FROM %1 WHERE codigo=?").arg(m.table), {code});
}

bool invoicingLinkOn()
{
    return settings().InvoicingLink && !run().InvoicingLinkDown;
}

void runInvoicingMirror(const std::function<void(const Db& fact)>& write)
{
    if (!invoicingLinkOn())
        return;
    try {
        write(invoicingDb());
    } catch (const DbError& e) {
        Ui::error(QStringLiteral("A alteração foi gravada, mas a base de dados da facturação não foi actualizada:\n") +
                  e.message());
    }
}
