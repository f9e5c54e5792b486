/*
 * Tests the database lookups behind the touch pickers. Each test seeds only the tables it reads
 * through the PickerDbTest fixture, then checks that the lookups filter by product, customer or
 * block flag, return the expected order, and map NULL, zero and unknown codes as shown.
 */
#include "till/touchpickers.h"

#include "tests/till/tillfixture.h"

namespace {

using TouchPickersDb = tillfx::PickerDbTest;

Money pickerMoney(const char* s)
{
    return *Money::parse(QString::fromLatin1(s));
}

TEST_F(TouchPickersDb, ColoursOfTheProductInDescriptionOrder)
{
    // Per the expectations, 255 reads back as QColor(255, 0, 0) and 16711680 as QColor(0, 0, 255).
    // The negative value gives an invalid QColor rather than a colour.
    db().exec("INSERT INTO cores (codigo, descricao, cor) VALUES (1, 'Vermelho', 255), (2, 'Azul', 16711680), "
              "(3, 'Preto', 0), (4, 'Sistema', -16777201)");
    db().exec("INSERT INTO produtos_cores (codigo, cor) VALUES (10, 1), (10, 2), (10, 4), (11, 3)");
    // Only product 10's links are returned, sorted by description: Azul, Sistema, Vermelho.
    // Product 11's black is left out.
    const auto colours = TouchPickers::ProductColours(db(), 10);
    ASSERT_EQ(colours.size(), 3);
    EXPECT_EQ(colours[0].descricao, "Azul");
    EXPECT_EQ(colours[0].codigo, 2);
    EXPECT_EQ(colours[0].cor, QColor(0, 0, 255));
    EXPECT_EQ(colours[1].descricao, "Sistema");
    EXPECT_FALSE(colours[1].cor.isValid());
    EXPECT_EQ(colours[2].cor, QColor(255, 0, 0));
    EXPECT_TRUE(TouchPickers::ProductColours(db(), 99).isEmpty());
}

TEST_F(TouchPickersDb, SizesAndTheirPrices)
{
    db().exec("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'S'), (2, 'M'), (3, 'L')");
    db().exec("INSERT INTO produtos_tamanhos (codigo, tamanho, precovenda1, precovenda2, precovenda3) VALUES "
              "(10, 3, 12.5, 12, NULL), (10, 1, 10, 9.5, 9), (11, 2, 1, 1, 1)");
    // Rows come back in size-code order, not insertion order, and product 11's size is excluded.
    const auto sizes = TouchPickers::ProductSizes(db(), 10);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[0].tamanho, 1); // size-code order
    EXPECT_EQ(sizes[1].descricao, "L");
    EXPECT_EQ(sizes[1].precovenda1, pickerMoney("12.5"));

    // Three prices are indexed 0 to 2. A NULL price reads as Money(), and so does every price of a
    // size the product does not have.
    const auto prices = TouchPickers::SizePrices(db(), 10, 3);
    EXPECT_EQ(prices[0], pickerMoney("12.5"));
    EXPECT_EQ(prices[1], pickerMoney("12"));
    EXPECT_EQ(prices[2], Money()); // empty price
    const auto gone = TouchPickers::SizePrices(db(), 10, 2);
    EXPECT_EQ(gone[0], Money());
}

TEST_F(TouchPickersDb, ProductPricesKeepEmptyOnes)
{
    db().exec("INSERT INTO produtos (codigo, descricao, precovenda, precovenda2, precovenda3) "
              "VALUES (10, 'Camisa', 20, 0, NULL)");
    // Unlike the size prices, these are optionals: NULL and an unknown product give no value,
    // while a zero stays a value.
    const auto p = TouchPickers::ProductPrices(db(), 10);
    EXPECT_EQ(p[0], pickerMoney("20"));
    EXPECT_EQ(p[1], Money()); // zero is a price
    EXPECT_FALSE(p[2].has_value());
    EXPECT_FALSE(TouchPickers::ProductPrices(db(), 99)[0].has_value());
}

TEST_F(TouchPickersDb, PlatesAreStoredOncePerCustomer)
{
    // Storing the same plate twice keeps one row. Plates for customer 0 are kept apart from
    // customer 5's, and the list comes back in ascending order.
    TouchPickers::StoreVehiclePlate(db(), 5, "12-AB-34");
    TouchPickers::StoreVehiclePlate(db(), 5, "12-AB-34");
    TouchPickers::StoreVehiclePlate(db(), 5, "00-AA-00");
    TouchPickers::StoreVehiclePlate(db(), 0, "12-AB-34"); // cash sale without a customer code
    EXPECT_EQ(TouchPickers::VehiclePlates(db(), 5), QStringList({"00-AA-00", "12-AB-34"}));
    EXPECT_EQ(TouchPickers::VehiclePlates(db(), 0), QStringList({"12-AB-34"}));
    EXPECT_TRUE(TouchPickers::VehiclePlates(db(), 6).isEmpty());
}

TEST_F(TouchPickersDb, EmployeesNotBlockedInNameOrder)
{
    // Bruno is blocked and dropped. The rest are ordered by name, so Ana (code 2) comes before Rui
    // (code 1).
    db().exec("INSERT INTO empregados (codigo, nome, bloqueado) VALUES (1, 'Rui', 0), (2, 'Ana', 0), (3, 'Bruno', 1)");
    const auto e = TouchPickers::SaleEmployees(db());
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].nome, "Ana");
    EXPECT_EQ(e[0].codigo, 2);
    EXPECT_EQ(e[1].codigo, 1);
}

TEST_F(TouchPickersDb, UnitsInDescriptionOrder)
{
    // Sorted by description: Caixa, Kg, Unidade, so code 1 comes last.
    db().exec("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Unidade'), (2, 'Caixa'), (3, 'Kg')");
    const auto u = TouchPickers::Units(db());
    ASSERT_EQ(u.size(), 3);
    EXPECT_EQ(u[0].descricao, "Caixa");
    EXPECT_EQ(u[2].codigo, 1);
}

} // namespace
