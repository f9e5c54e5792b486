#pragma once

#include "app/db.h"
#include "app/money.h"
#include "masterdata/shelflabels.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Direct product entry: a list of products with the sale price typed, the quantity received and the number
// of labels, kept in insertprod under the run's session. Confirming writes prices and stock in one
// transaction, then prints the labels.
namespace DirectEntry {

struct Line
{
    int autof = 0; // list order
    int codigo = 0;
    QString descricao;
    Money pvp;
    int etiquetas = 0;
    Money qtd;
};

// The product as the entry shows it when its code is typed.
struct Product
{
    QString descricao;
    Money precovenda;
};
std::optional<Product> findProduct(const Db& db, int codigo);

// Empties the session's list and label rows (the dialog opening and closing).
void start(const Db& db, int sessao);
// Appends a line; returns its autof.
int add(const Db& db, int sessao, const Line& line);
void remove(const Db& db, int sessao, int autof);
QList<Line> lines(const Db& db, int sessao);

// What the confirmation leaves to print.
struct Outcome
{
    QList<ShelfLabel> single; // format 0: one print job each, in list order
    bool sheet = false;       // formats 1 to 4: the session's label rows are ready
};

// In one transaction, for each line in list order whose product exists: a quantity above 0 writes the
// typed price to the product and adds the quantity to its stock (a missing stock row is created with the
// quantity as balance and maximum; an existing maximum is only raised, never lowered), recorded as moved on `day`
// for the stock on a date; then its labels, with
// the product's price as stored after that, go to the outcome (format 0) or to the session's label rows
// with (startLabel - 1) blank labels before them (formats 1 to 4). Refused (DbError), nothing written, when a
// line's code went to another product than the one the line shows.
Outcome confirm(const Db& db, int sessao, const LabelSettings& s, int startLabel, const QDate& day);

// Prints what confirm left: each single label as its own job on the default printer, or the sheet of the
// format. Stops at the first job that fails and returns false.
bool print(const Db& db, int sessao, const LabelSettings& s, const Outcome& o);

} // namespace DirectEntry
