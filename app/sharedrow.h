#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class Db;

// The one row of a table that every workstation shares (configuracao, empresa), as a window edits it: the window
// shows the row as it stands when it opens, and its confirmation writes only the columns changed in it, so that
// what another workstation (or a command) wrote meanwhile stays.
struct SharedRow
{
    // The program's own names, never a user's text.
    QString table;
    QStringList columns;
    // The captions the window shows for the columns, to name them in a refusal.
    QStringList captions;
    // The row as the table holds it, one value per column in the form the window's values take (texts as QString,
    // numbers as int, amounts as Money::toSql()); nothing when the table has no row.
    std::function<std::optional<QVariantList>(const Db&)> read;
};

// What a confirmation did: the refusal when another workstation changed, since the window opened, a column that it
// changes too (nothing written then), and the row as it stands after.
struct SharedRowSaved
{
    QString refusal;
    QVariantList row;
    explicit operator bool() const { return refusal.isEmpty(); }
};

// In the caller's transaction: locks the table against the other writers, then writes into its row (every row, so
// that whichever one is read holds the values) the columns whose `confirmed` value differs from the `shown` one, or
// the confirmed values whole into an empty table. `loaded` is the row as read when the window opened (the values
// the window showed for a table without a row): a changed column that the table no longer holds as loaded, and
// holds otherwise than confirmed, refuses the whole confirmation.
SharedRowSaved SaveSharedRow(const Db& db, const SharedRow& row, const QVariantList& loaded, const QVariantList& shown,
                             const QVariantList& confirmed);
