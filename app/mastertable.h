#pragma once

#include "app/db.h"
#include "app/invoicing.h"

#include <QList>
#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// A removal is refused while its query (one '?' = the row's code) counts more than 0 rows.
struct RemovalGuard
{
    QString sql;
    QString message;
};

// A save is refused unless its query (one '?' = the saved value `from`) counts at least one row.
struct SaveCheck
{
    QString sql;
    QString from;
    QString message;
};

enum class SaveMode { Add, Modify };

// A refusal found inside the save's transaction: the message and the field it is about; empty: none.
struct SaveRefusal
{
    QString message;
    QString field;
};
// Rules of a table that the plain descriptions cannot say (a login unique among the rows, a protected row).
// Runs inside the save's transaction with the table locked; `code` is the code about to be written.
using SaveRule =
    std::function<SaveRefusal(const Db& db, SaveMode mode, int originalCode, int code, const QVariantMap& values)>;

// What saving and removing a row of a master table does, described once per table. The texts are the
// table's own; the statements are built only from these names, never from what the user typed.
struct MasterTable
{
    QString table;            // "familias"
    QStringList columns = {}; // written besides codigo: keys of the saved values ("descricao", "familia")
    // Empty: a new row gets the highest code + 1, taken inside the save's transaction.
    // Otherwise the code is this saved value (a VAT rate's code is its factor).
    QString codeFrom = {};
    QString duplicateMessage = {}; // the code is held by another row
    QString duplicateField = {};   // the editor field to focus then
    QList<RemovalGuard> guards = {};
    std::optional<InvoicingMirror> mirror = {};
    QList<SaveCheck> checks = {};
    SaveRule rule = {};
    QString name = QStringLiteral("descricao"); // the column that names a row to the user
    // Removed with the row, in its transaction: statements with one '?' = the row's code.
    QStringList removedWith = {};
    // The editor's caption of each written column, to name it in a refusal ("Descrição" when not given).
    QMap<QString, QString> captions = {};
    // Columns whose values a refusal never tells (stored hashes of secrets).
    QStringList secrets = {};
    // Where a removed row's code lives on (documents keep it with the name they printed): statements giving the
    // highest code named there. A new row's code is above them too, so nothing it names is ever another's.
    QStringList namedBy = {};
};

// A row as an editor showed it for modifying. The modify writes only the columns the user changed from it, so what
// another workstation wrote meanwhile stays; one that also changed elsewhere since the row was read refuses the save.
struct ShownRow
{
    QString name;       // the row's name as shown: a code that names another row now is refused
    QVariantMap loaded; // the row as read when the editor opened, in the form `read` gives
    QVariantMap shown;  // the values the editor showed, in the form of the saved values
    // A row of the table read into the form of `loaded`.
    std::function<QVariantMap(const QSqlRecord&)> read;
};

struct SaveOutcome
{
    bool saved = false;
    int code = 0;    // the code written
    QString refusal; // why nothing was written
    QString field;   // the field the refusal is about
};

// A rule that refuses a modify changing the row's code while a guard counts rows naming the old code: those
// rows would be left naming no row. `field` is the editor field the refusal is about.
SaveRule keepCodeWhileUsed(const QList<RemovalGuard>& guards, const QString& field);

// The code proposed for a new row: highest code + 1 (of the table and of what names its codes), or 1.
int nextMasterCode(const Db& db, const MasterTable& t);

// Adds a row or modifies the row keyed by originalCode, in one transaction (a modify writes only the columns
// the values hold, so a secret left empty in the editor keeps its stored value), then mirrors it to the invoicing
// database when the link is on. A row that vanished meanwhile is refused; no other row's key is ever changed. With
// `shown` (the row's name as the editor showed it), a modify whose code now names another row (removed and its
// code given to a new one) is refused too.
SaveOutcome saveMasterRow(const Db& db, const MasterTable& t, SaveMode mode, int originalCode,
                          const QVariantMap& values, const std::optional<QString>& shown = std::nullopt);
// A modify of the row as `shown` showed it: only the columns the values hold that the user changed from it are
// written; a column that also changed elsewhere since the row was read refuses the save (the refusal names it, its
// field is the first such column) and nothing is written.
SaveOutcome saveMasterRow(const Db& db, const MasterTable& t, int originalCode, const QVariantMap& values,
                          const ShownRow& shown);

// Why the row under `code` may not be removed, or an empty text: with `shown` (the row's name as the list showed
// it), the code now names another row; then the first guard that counts rows naming it.
QString removalRefusal(const Db& db, const MasterTable& t, int code,
                       const std::optional<QString>& shown = std::nullopt);

// Removes the row in one transaction (the row locked, then checked by removalRefusal inside it), then mirrors the
// removal. Returns the refusal, after which nothing was removed nor mirrored, or an empty text when the row is gone
// (a row that was already gone is not an error).
QString removeMasterRow(const Db& db, const MasterTable& t, int code,
                        const std::optional<QString>& shown = std::nullopt);

// The refusal of a write by a code shown as `shown` that names `now` since: renamed, or removed and given to another.
QString CodeTakenRefusal(const QString& shown, int code, const QString& now);
// The last words of a refusal after which nothing of a save was written.
inline const QString NothingWritten = QStringLiteral(" Nada foi gravado.");
// The last words of a refusal after which nothing of a removal was done.
inline const QString NothingRemoved = QStringLiteral(" Nada foi removido.");

inline const QString VanishedRowMessage =
    QStringLiteral("Atenção, este registo já não existe: foi removido entretanto noutro posto.");
