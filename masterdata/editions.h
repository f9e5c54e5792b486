#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QDate>
#include <QString>

#include <optional>

// The edition editor's fields as typed.
struct EditionInput
{
    int codigo = 0;
    QString edicao = {};
    QString preco = {}, precocompra = {};
    QString criacao = {}, iniciodev = {}, fimdev = {};
    QString emstock = {};
};

// An edition with every default filled in.
struct Edition
{
    int codigo = 0;
    int edicao = 0;
    Money preco;
    std::optional<Money> precocompra = Money(); // nothing: not known (an edition the till created)
    QDate criacao, iniciodevolucao, fimdevolucao;
    Money emstock;
};

namespace Editions {

// Highest edition of the product plus 1; 1 for its first.
int nextNumber(const Db& db, int product);
// The edition's stock; 0 when it has no stock row.
Money stock(const Db& db, int product, int edition);
// The edition as stored, with its stock; nothing when it is gone.
std::optional<Edition> load(const Db& db, int product, int edition);
// An amount as the editor shows it: `decimals` decimals, more when it holds more, so nothing is hidden.
QString amountText(const Money& m, int decimals);
// The editor's fields for a stored edition, every stored decimal shown.
EditionInput fieldsOf(const Edition& e, int decimals);
// The typed fields with the defaults of an empty field: prices 0, entry and return start `workDate`,
// return end = return start, stock 0. Throws nothing; a field that does not convert counts as empty.
// With `loaded`, an amount that still reads as fieldsOf(*loaded, decimals) showed it keeps the stored value.
Edition withDefaults(const EditionInput& in, const QDate& workDate, const Edition* loaded = nullptr, int decimals = 2);
// Writes the edition and its stock in one transaction: an existing number is updated, not doubled. The
// stock moves by what was typed minus `loadedStock` (what the editor showed; 0 for a new edition), so a
// copy sold meanwhile stays counted; the product's total in existencias is not touched. With `shownProduct`, the
// description of the product the editor showed: a product removed since, or whose code went to another one, is
// refused (DbError) and nothing is written. With `shown`, the edition as the editor read it for modifying: only the
// fields the user changed from it are written, and one that also changed elsewhere since, or an edition removed
// meanwhile, refuses the save (DbError saying which) with nothing written.
void save(const Db& db, const Edition& e, const Money& loadedStock,
          const std::optional<QString>& shownProduct = std::nullopt,
          const std::optional<Edition>& shown = std::nullopt);
// Removes the edition; its stock row goes too only when it holds less than one whole unit. With `shownProduct`, the
// description of the product the list showed: one whose code went to another product since is refused (DbError)
// and nothing is removed.
void remove(const Db& db, int product, int edition, const std::optional<QString>& shownProduct = std::nullopt);
// The question asked before a removal: with whole units in stock it names them.
QString removeQuestion(const Money& stock);

} // namespace Editions
