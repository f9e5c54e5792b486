#pragma once

#include "app/db.h"
#include "app/mastertable.h"
#include "masterdata/fieldrules.h"
#include "masterdata/product.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Formats of a characteristic; a format's code is its position in the format list.
enum CharacteristicFormat { FormatColour = 0, FormatText = 1, FormatWhole = 2, FormatDecimal = 3 };

// The 16 colours of the colour grid, in the order of its cells.
const QStringList& ColourNames();

// A characteristic definition (table prop).
struct Characteristic
{
    int codigo = 0;
    QString descricao;
    int tipo = FormatColour;
    QString digitos; // maximum length, as typed
    QString etiqueta;
};

// The first failing check of the definition editor; nothing when it may be written.
std::optional<CheckFailure> CheckCharacteristic(const Characteristic& c);

namespace Characteristics {

// The definitions' table; removing one removes its value on every product with it.
const MasterTable& table();
// A definition as an editor read it and as its fields showed it, for an update.
struct ShownCharacteristic
{
    Characteristic loaded, shown;
};
// Writes a new definition (code: highest plus 1) or updates one; returns its code. With `shown`, an update whose code
// names another definition now, or none, is refused (DbError) and nothing is written; otherwise it writes only what
// the user changed from what was shown, and a field that also changed elsewhere since refuses it (DbError naming it).
int save(const Db& db, const Characteristic& c, bool adding,
         const std::optional<ShownCharacteristic>& shown = std::nullopt);
// Removes the definition and its value on every product, in one transaction; with `shown`, the description the
// list showed, refused when the code names another definition now. Returns the refusal, or an empty text.
QString remove(const Db& db, int code, const std::optional<QString>& shown = std::nullopt);
std::optional<Characteristic> load(const Db& db, int code);

} // namespace Characteristics

// A value typed for a characteristic of the given format, rewritten ("007" -> "7", "2.5" -> "2,5");
// nothing when it does not convert. Text and colour values pass trimmed.
std::optional<QString> NormalisedCharacteristicValue(int format, const QString& text);

// The value dialog's "OK" on the product's values held in memory: adds or replaces the value of
// `chosen`; `editing` is the characteristic being modified (0 when adding). Returns the message when the
// chosen characteristic already has a value of its own.
std::optional<QString> PutCharacteristicValue(QList<ProductCharacteristic>& values, int editing,
                                              const ProductCharacteristic& chosen);
