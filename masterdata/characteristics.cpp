/*
 * Validates, stores and loads characteristic definitions in table prop, and normalises and places
 * the values a product gives them. digitos is kept as typed text in Characteristic. values() turns
 * a definition into the column map that saveMasterRow writes, and read() turns a row back into a
 * definition.
 */
#include "masterdata/characteristics.h"

#include "app/constants.h"
#include "app/dbrow.h"

#include <QSqlRecord>

const QStringList& ColourNames()
{
    // Built once from the constants on the first call; every caller shares the same list by
    // reference.
    static const QStringList names(Constants::ColourNames.begin(), Constants::ColourNames.end());
    return names;
}

std::optional<CheckFailure> CheckCharacteristic(const Characteristic& c)
{
    if (c.descricao.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Por favor introduza a descrição"), QStringLiteral("descricao")};
    if (c.etiqueta.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Por favor introduza a etiqueta"), QStringLiteral("etiqueta")};
    // Colours take no size, so their digitos is neither required nor range-checked.
    if (c.tipo == FormatColour)
        return std::nullopt;
    if (c.digitos.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Por favor o introduza o tamanho máximo do campo (em digitos)"),
                            QStringLiteral("digitos")};
    // Example: "10" is refused for Whole or Decimal (over 9) but accepted for Text (limit 20).
    const int n = c.digitos.trimmed().toInt();
    if ((c.tipo == FormatWhole || c.tipo == FormatDecimal) && n > 9)
        return CheckFailure{
            QStringLiteral("Para formatos numéricos o tamanho máximo do campo não pode exceder 9 dígitos"),
            QStringLiteral("digitos")};
    if (c.tipo == FormatText && n > 20)
        return CheckFailure{
            QStringLiteral("Para formato \"texto\" o tamanho máximo do campo não pode exceder 20 dígitos"),
            QStringLiteral("digitos")};
    return std::nullopt;
}

namespace Characteristics {

const MasterTable& table()
{
    static const MasterTable t{
        .table = QStringLiteral("prop"),
        .columns = {QStringLiteral("descricao"), QStringLiteral("tipo"), QStringLiteral("digitos"),
                    QStringLiteral("etiqueta")},
        .removedWith = {QStringLiteral("DELETE FROM propext WHERE prop=?")},
        .captions = {{QStringLiteral("descricao"), QStringLiteral("Descrição")},
                     {QStringLiteral("tipo"), QStringLiteral("Formato")},
                     {QStringLiteral("digitos"), QStringLiteral("Tamanho")},
                     {QStringLiteral("etiqueta"), QStringLiteral("Etiqueta")}},
    };
    return t;
}

namespace {

QVariantMap values(const Characteristic& c)
{
    // Blank digitos is stored as null, not 0; " 7 " becomes the integer 7.
    const QVariant digitos = c.digitos.trimmed().isEmpty() ? QVariant() : QVariant(c.digitos.trimmed().toInt());
    return {{QStringLiteral("descricao"), c.descricao.trimmed()},
            {QStringLiteral("tipo"), c.tipo},
            {QStringLiteral("digitos"), digitos},
            {QStringLiteral("etiqueta"), c.etiqueta.trimmed()}};
}

Characteristic read(const QSqlRecord& record)
{
    const DbRow row(record);
    // A null digitos reads back as empty text, so values(read(row)) gives null again and a
    // comparison with a loaded definition does not see a change.
    const QVariant digitos = row.value(QStringLiteral("digitos"));
    return Characteristic{row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")),
                          row.toInt(QStringLiteral("tipo")), digitos.isNull() ? QString() : digitos.toString(),
                          row.toString(QStringLiteral("etiqueta"))};
}

} // namespace

int save(const Db& db, const Characteristic& c, bool adding, const std::optional<ShownCharacteristic>& shown)
{
    // When adding, or without shown, the plain add or modify is used. Otherwise the ShownRow
    // carries the loaded description, both value maps, and a reader that turns a freshly read row
    // into the same map form.
    const SaveOutcome out =
        adding || !shown ? saveMasterRow(db, table(), adding ? SaveMode::Add : SaveMode::Modify, c.codigo, values(c))
                         : saveMasterRow(db, table(), c.codigo, values(c),
                                         ShownRow{shown->loaded.descricao, values(shown->loaded), values(shown->shown),
                                                  [](const QSqlRecord& r) { return values(read(r)); }});
    // A refusal becomes a DbError carrying saveMasterRow's message.
    if (!out.saved)
        throw DbError(out.refusal);
    return out.code;
}

QString remove(const Db& db, int code, const std::optional<QString>& shown)
{
    return removeMasterRow(db, table(), code, shown);
}

std::optional<Characteristic> load(const Db& db, int code)
{
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral("SELECT codigo, descricao, tipo, digitos, etiqueta FROM prop WHERE codigo=?"), {code});
    if (r.isEmpty())
        return std::nullopt;
    return read(r[0]);
}

} // namespace Characteristics

std::optional<QString> NormalisedCharacteristicValue(int format, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || format == FormatColour || format == FormatText)
        return t;
    if (format == FormatWhole)
        return WholeNumber(t);
    // Every format other than Colour, Text and Whole, Decimal included, is read as an amount after
    // '.' becomes ','.
    return ShortestAmount(QString(t).replace(u'.', u','));
}

std::optional<QString> PutCharacteristicValue(QList<ProductCharacteristic>& values, int editing,
                                              const ProductCharacteristic& chosen)
{
    // The duplicate check is skipped when the chosen characteristic is the one being edited, so
    // re-saving its value replaces it. Choosing another characteristic that already has a value is
    // refused.
    if (chosen.prop != editing)
        for (const ProductCharacteristic& v : values)
            if (v.prop == chosen.prop)
                return QStringLiteral("Esta característica já se encontra definida");
    // The edited entry is removed before appending. Example: editing 3 and choosing 5 drops the
    // value for 3 and adds 5 at the end.
    if (editing != 0)
        values.removeIf([&](const ProductCharacteristic& v) { return v.prop == editing; });
    values.append(chosen);
    return std::nullopt;
}
