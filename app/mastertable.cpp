/*
 * Saves and removes master-table rows keyed by codigo, each inside one transaction, and mirrors
 * the change to invoicing only after the commit. A save locks the table, picks the code, then
 * checks in a fixed order: vanished row, code now held by another name, clashing edits, table
 * checks, the table's rule, duplicate key. Any refusal returns before the commit, so nothing is
 * committed or mirrored. A removal locks the row, applies the same code-taken test and the guards,
 * then deletes the row and its dependants.
 */
#include "app/mastertable.h"

#include "app/fieldedit.h"

#include <QSqlRecord>

#include <algorithm>

// Takes the greatest of the table's own maximum and each namedBy query; COALESCE gives 0 when all
// are null, so the first code is 1. Example: a table maximum of 12 and a namedBy result of 20 give
// 21.
int nextMasterCode(const Db& db, const MasterTable& t)
{
    QStringList highest{QStringLiteral("(SELECT MAX(codigo) FROM %1)").arg(t.table)};
    for (const QString& sql : t.namedBy)
        highest << QLatin1Char('(') + sql + QLatin1Char(')');
    return db.scalar(QStringLiteral("SELECT COALESCE(GREATEST(%1), 0) + 1").arg(highest.join(QStringLiteral(", "))))
        .toInt();
}

SaveRule keepCodeWhileUsed(const QList<RemovalGuard>& guards, const QString& field)
{
    // Only a modify that changes the code is checked, each guard counted by the old code; the
    // first guard that finds a row refuses on the given field. An add, or a modify keeping its
    // code, always passes.
    return [guards, field](const Db& db, SaveMode mode, int originalCode, int code, const QVariantMap&) {
        if (mode == SaveMode::Modify && code != originalCode)
            for (const RemovalGuard& g : guards)
                if (db.scalar(g.sql, {originalCode}).toInt() > 0)
                    return SaveRefusal{g.message, field};
        return SaveRefusal{};
    };
}

QString CodeTakenRefusal(const QString& shown, int code, const QString& now)
{
    // Read right whether the row was renamed or removed and its code given to another.
    return QStringLiteral("O código %1 já não é %2: é agora %3.").arg(code).arg(shown, now);
}

namespace {
// The refusal of a write by `code` to the row shown as `shown`, when the code names another row now; empty while
// it names the row shown, or none.
QString codeTaken(const Db& db, const MasterTable& t, int code, const QString& shown)
{
    // Reads the table's name column by code. A missing row gives no refusal here, because the
    // vanished-row check or the removal's lock deals with that case.
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE codigo=?").arg(t.name, t.table), {code});
    if (r.isEmpty())
        return {};
    const QString now = r.first().value(0).toString();
    return now == shown ? QString() : CodeTakenRefusal(shown, code, now);
}
} // namespace

namespace {

// The columns of the values a modify by the row `shown` showed: each as loaded, shown, typed and stored now.
QList<std::pair<QString, FieldEdit>> columnEdits(const Db& db, const MasterTable& t, int code,
                                                 const QVariantMap& values, const ShownRow& shown)
{
    // With the row gone, stored is empty and every stored value is invalid. Only columns present
    // in values are compared, captioned "Descrição" when the table has no caption for them.
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT * FROM %1 WHERE codigo=?").arg(t.table), {code});
    const QVariantMap stored = rows.isEmpty() ? QVariantMap() : shown.read(rows.first());
    QList<std::pair<QString, FieldEdit>> out;
    for (const QString& c : t.columns) {
        if (!values.contains(c))
            continue;
        FieldEdit f{t.captions.value(c, QStringLiteral("Descrição")), shown.loaded.value(c), shown.shown.value(c),
                    values.value(c), stored.value(c)};
        // Secret columns never get a told function; among the others, only string and date values
        // get one, chosen by the loaded value's type.
        if (!t.secrets.contains(c)) {
            const int type = f.loaded.metaType().id();
            if (type == QMetaType::QString)
                f.told = FieldEdits::text;
            else if (type == QMetaType::QDate)
                f.told = FieldEdits::date;
        }
        out.append({c, f});
    }
    return out;
}

SaveOutcome save(const Db& db, const MasterTable& t, SaveMode mode, int originalCode, const QVariantMap& values,
                 const std::optional<QString>& shownName, const ShownRow* shown)
{
    SaveOutcome out;
    QVariantMap written = values;
    {
        // Every early return below leaves this scope without commit.
        Transaction tr(db);
        // Two workstations adding at once must not take the same code.
        db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t.table));
        int code = originalCode;
        // A table with codeFrom takes the code the user typed; otherwise an add takes the next
        // free code and a modify keeps originalCode.
        if (!t.codeFrom.isEmpty())
            code = values.value(t.codeFrom).toInt();
        else if (mode == SaveMode::Add)
            code = nextMasterCode(db, t);

        if (mode == SaveMode::Modify &&
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=?").arg(t.table), {originalCode}).toInt() ==
                0) {
            out.refusal = VanishedRowMessage;
            return out;
        }
        // Done before the edit comparison, which would otherwise compare against another record's
        // values.
        if (mode == SaveMode::Modify && shownName) {
            if (const QString taken = codeTaken(db, t, originalCode, *shownName); !taken.isEmpty()) {
                out.refusal = taken + NothingWritten;
                return out;
            }
        }
        QList<std::pair<QString, FieldEdit>> edits;
        if (shown) {
            edits = columnEdits(db, t, originalCode, values, *shown);
            QList<FieldEdit> fields;
            for (const auto& [column, f] : edits)
                fields << f;
            if (const QString refusal = FieldEdits::refusal(fields); !refusal.isEmpty()) {
                out.refusal = refusal;
                // fields is built in the same order as edits, so the clash index names the
                // matching column.
                out.field = edits[FieldEdits::firstClash(fields)].first;
                return out;
            }
        }
        for (const SaveCheck& c : t.checks) {
            // A check passes when its query counts at least one row for the value; a count of zero
            // refuses on that field.
            if (db.scalar(c.sql, {values.value(c.from)}).toInt() == 0) {
                out.refusal = c.message;
                out.field = c.from;
                return out;
            }
        }
        if (t.rule) {
            const SaveRefusal r = t.rule(db, mode, originalCode, code, values);
            if (!r.message.isEmpty()) {
                out.refusal = r.message;
                out.field = r.field;
                return out;
            }
        }
        // Only a new or changed code is counted; a modify keeping its code never clashes with
        // itself.
        const bool keyTaken =
            (mode == SaveMode::Add || code != originalCode) &&
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=?").arg(t.table), {code}).toInt() > 0;
        if (keyTaken) {
            out.refusal = t.duplicateMessage;
            out.field = t.duplicateField;
            return out;
        }

        // The code goes into written too, so the mirror writes the same code.
        written.insert(QStringLiteral("codigo"), code);
        if (mode == SaveMode::Add) {
            QVariantList params;
            for (const QString& c : t.columns)
                params << Db::toSql(written.value(c));
            // One mark more than the columns, for codigo, which is the first value.
            QStringList marks(t.columns.size() + 1, QStringLiteral("?"));
            db.exec(QStringLiteral("INSERT INTO %1 (codigo, %2) VALUES (%3)")
                        .arg(t.table, t.columns.join(", "), marks.join(", ")),
                    QVariantList{code} + params);
        } else {
            // codigo is set first; parameters are code, then each written column, then
            // originalCode for the WHERE, so a modify can move the row to a new code.
            QStringList sets{QStringLiteral("codigo=?")};
            QVariantList setParams{code};
            for (const QString& c : t.columns) {
                // Columns absent from the saved values are never written.
                if (!written.contains(c))
                    continue;
                // Shown: only what the user changed, so a column written elsewhere meanwhile stays.
                if (shown && std::none_of(edits.begin(), edits.end(),
                                          [&](const auto& e) { return e.first == c && e.second.changed(); }))
                    continue;
                sets << c + QStringLiteral("=?");
                setParams << Db::toSql(written.value(c));
            }
            db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE codigo=?").arg(t.table, sets.join(", ")),
                    setParams + QVariantList{originalCode});
            // The copy takes the row as it now stands, the columns written elsewhere included.
            if (shown) {
                const QList<QSqlRecord> now =
                    db.rows(QStringLiteral("SELECT * FROM %1 WHERE codigo=?").arg(t.table), {code});
                // Read by the new code, as the update may have moved the row; when it cannot be
                // read, written keeps the saved values.
                if (!now.isEmpty())
                    written = shown->read(now.first());
                written.insert(QStringLiteral("codigo"), code);
            }
        }
        tr.commit();
        out.saved = true;
        out.code = code;
    }
    // Runs after the transaction's scope closes, so a mirror failure cannot undo the local save; a
    // modify names its own invoicing row by the old code.
    if (t.mirror) {
        const std::optional<int> own = mode == SaveMode::Modify ? std::optional<int>(originalCode) : std::nullopt;
        runInvoicingMirror([&](const Db& fact) { mirrorWrite(fact, *t.mirror, own, written); });
    }
    return out;
}

} // namespace

// Without a shown row, every column present in the values is written and no edits are compared.
SaveOutcome saveMasterRow(const Db& db, const MasterTable& t, SaveMode mode, int originalCode,
                          const QVariantMap& values, const std::optional<QString>& shown)
{
    return save(db, t, mode, originalCode, values, shown, nullptr);
}

// Always a modify; the shown row's name serves the code-taken check.
SaveOutcome saveMasterRow(const Db& db, const MasterTable& t, int originalCode, const QVariantMap& values,
                          const ShownRow& shown)
{
    return save(db, t, SaveMode::Modify, originalCode, values, shown.name, &shown);
}

// An empty result means removal may go ahead; each guard is counted with the code.
QString removalRefusal(const Db& db, const MasterTable& t, int code, const std::optional<QString>& shown)
{
    // Checked first: the guards would speak of the row that took the code.
    if (shown)
        if (const QString taken = codeTaken(db, t, code, *shown); !taken.isEmpty())
            return taken + NothingRemoved;
    for (const RemovalGuard& g : t.guards)
        if (db.scalar(g.sql, {code}).toInt() > 0)
            return g.message;
    return {};
}

QString removeMasterRow(const Db& db, const MasterTable& t, int code, const std::optional<QString>& shown)
{
    {
        Transaction tr(db);
        // Held to the end, so the row checked is the row removed. One already gone was removed elsewhere, which
        // mirrored it: nothing is left to do here.
        if (db.rows(QStringLiteral("SELECT 1 FROM %1 WHERE codigo=? FOR UPDATE").arg(t.table), {code}).isEmpty())
            return {};
        const QString refusal = removalRefusal(db, t, code, shown);
        if (!refusal.isEmpty())
            return refusal;
        db.exec(QStringLiteral("DELETE FROM %1 WHERE codigo=?").arg(t.table), {code});
        // Each dependant statement gets the code as its one parameter and runs in the same
        // transaction after the delete.
        for (const QString& sql : t.removedWith)
            db.exec(sql, {code});
        tr.commit();
    }
    // A refusal returns earlier and never reaches this.
    if (t.mirror)
        runInvoicingMirror([&](const Db& fact) { mirrorDelete(fact, *t.mirror, code); });
    return {};
}
