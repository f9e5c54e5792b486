#pragma once

#include "app/db.h"
#include "app/mastertable.h"
#include "app/money.h"

#include <QString>

#include <optional>

class DbRow;

// A row of folhaservicos as a save writes it (`values`); `read` takes one by column name.
struct ServiceSheetRow
{
    int codigo = 0; // the product's
    QString descricao;
    std::optional<QString> codbarras; // nothing: kept as it is
    bool mostrapreco = false;
    int posicao = 0;

    static ServiceSheetRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const ServiceSheetRow&) const = default;
};

// The products on the service sheet (table folhaservicos, one row per product), kept by the back office and
// printed by the till.
namespace ServiceSheets {

// Saving and removing rows: the code is the product's, a product is on the sheet once.
const MasterTable& table();

inline const QString AlreadyOnSheet = QStringLiteral("O produto já se encontra na folha de serviços.");

// What the editor shows for a code.
struct Entry
{
    int codigo = 0;
    QString descricao;
    QString codbarras;
    bool mostrapreco = false;
    int posicao = 0;
    Money precovenda;
};

// Adding: the product's description, barcode and price with "Mostrar Preço" on; nothing without product.
std::optional<Entry> fromProduct(const Db& db, int codigo);
// Modifying: the sheet's row with the product's current price; nothing when either is gone.
std::optional<Entry> fromSheet(const Db& db, int codigo);
bool onSheet(const Db& db, int codigo);

// The row a save writes for what the editor shows: a modification leaves the barcode as it was.
ServiceSheetRow row(const Entry& e, SaveMode mode);

} // namespace ServiceSheets
