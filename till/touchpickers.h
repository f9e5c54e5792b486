#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the till's small pickers read and write: units, a product's colours, sizes and prices,
// the customers' vehicle plates and the employees a line can be credited to.
namespace TouchPickers {

struct Unit
{
    int codigo = 0;
    QString descricao;
};
// Every unit in description order.
QList<Unit> Units(const Db& db);

struct Colour
{
    int codigo = 0;
    QString descricao;
    QColor cor; // invalid when the stored value is not a plain RGB colour
};
// The product's colours in description order.
QList<Colour> ProductColours(const Db& db, int product);

struct Size
{
    int tamanho = 0;
    QString descricao;
    Money precovenda1, precovenda2, precovenda3, precocompra;
};
// The product's sizes in size-code order.
QList<Size> ProductSizes(const Db& db, int product);

// The three sale prices of one size of a product; 0 for an empty price or a size that has gone.
std::array<Money, 3> SizePrices(const Db& db, int product, int size);

// The product's three sale prices; an empty price has no value.
std::array<std::optional<Money>, 3> ProductPrices(const Db& db, int product);

// A colour value as stored by the product editor (red in the low byte, blue in the third).
QColor ColourFromStored(qint64 value);

// Plates stored for the customer, in order.
QStringList VehiclePlates(const Db& db, int customer);
// Stores the plate for the customer unless it is already there.
void StoreVehiclePlate(const Db& db, int customer, const QString& plate);

struct Employee
{
    int codigo = 0;
    QString nome;
};
// Employees who are not blocked, in name order.
QList<Employee> SaleEmployees(const Db& db);

} // namespace TouchPickers
