/*
 * Tests how the till picks a customer from the database. It searches customers by name or tax
 * number into a list kept per session, copies a customer into the sale's document fields, and
 * looks up a tax number among customers and cash-sale documents. The fixture empties three tables,
 * seeds six customers who share one address, and saves the sale so TearDown can put it back. found
 * runs Search and then reads back that session's listed codes, so each call replaces the list the
 * session had before.
 */
#include "tests/support/testdb.h"
#include "till/customerpickers.h"
#include "till/sale.h"

using namespace CustomerPickers;

namespace {

class CustomerPicking : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skips the test, nothing is seeded.
        if (IsSkipped())
            return;
        // documentos is emptied too because LookupTaxNumber also reads cash-sale documents from
        // it.
        clearTables({"clientes", "srxclientes", "documentos"});
        // Codes 0 and 1 are seeded so the searches can show that these two are always left out,
        // even when the text matches their names.
        add(0, "# NAO DEFINIDO #", "");
        add(1, "Cliente Manual", "");
        add(2, "Zé Bento", "501111111");
        add(3, "JOSÉ ÁVILA", "502222222");
        add(4, "Ana Maria", "123456789");
        add(5, "Mariana Sousa", "509876543");
        // The sale is copied here so TearDown can undo the setCustomer calls the tests make.
        m_sale = sale();
    }
    void TearDown() override { sale() = m_sale; }

    static void add(int codigo, const char* nome, const char* contrib)
    {
        // Every customer gets the same street, postal code and town, so the address joined by
        // forDocument has one expected form.
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, contribuinte, morada, codpostal, localidade) "
                                 "VALUES (?, ?, ?, 'Rua da Sé 4', '9500', 'Ponta Delgada')"),
                  {codigo, QString::fromUtf8(nome), QString::fromLatin1(contrib)});
    }
    // The session defaults to 5. The codes come back in the list's own order and are compared
    // exactly, order included.
    static QList<int> found(const char* text, int session = 5)
    {
        Search(db(), session, QString::fromUtf8(text));
        QList<int> codes;
        for (const Listed& l : ListedCustomers(db(), session))
            codes << l.codigo;
        return codes;
    }

private:
    TillSale m_sale;
};

TEST_F(CustomerPicking, SearchByNameOrTaxNumber)
{
    struct Case
    {
        const char* text;
        QList<int> codes; // by name
    };
    // The names sort as Ana Maria, JOSÉ ÁVILA, Mariana Sousa and Zé Bento, which gives 4, 3, 5, 2
    // for the empty text; the capital J and the accents do not move José out of place.
    const Case cases[] = {
        {"", {4, 3, 5, 2}},                 // every customer of the file, never 0 or 1
        {"mari", {4, 5}},                   // part of the name, whatever the case
        {"jose avila", {3}},                // accents folded
        {"ze", {2}},                        // "Zé": an accented small letter as its capital
        {"JOSÉ", {3}},       {"2222", {3}}, // part of the tax number
        {"manual", {}},      {"nao definido", {}},
    };
    // When a case fails, the text it searched for is printed beside the failure.
    for (const Case& c : cases)
        EXPECT_EQ(found(c.text), c.codes) << c.text;

    // Tills search apart: another session's rows stay as they were.
    found("mari", 6);
    // Session 5 is searched after session 6, so clearing session 5 can be shown to leave session
    // 6's two rows (Ana Maria and Mariana Sousa) in place.
    found("jose", 5);
    EXPECT_EQ(ListedCustomers(db(), 6).size(), 2);
    ClearSearch(db(), 5);
    EXPECT_TRUE(ListedCustomers(db(), 5).isEmpty());
    EXPECT_EQ(ListedCustomers(db(), 6).size(), 2);
}

TEST_F(CustomerPicking, TheCustomerHandedBack)
{
    // Read returns an empty result for an unknown code, so the result is tested before it is used.
    const auto c = Read(db(), 4);
    ASSERT_TRUE(c);
    sale().setCustomer(c->forDocument());
    EXPECT_EQ(sale().DocCustomerCode, 4);
    EXPECT_EQ(sale().DocCustomerName, "Ana Maria");
    EXPECT_EQ(sale().DocCustomerTaxNo, "123456789");
    // The address joins the street and then the postal code and town, with CRLF between them.
    EXPECT_EQ(sale().DocCustomerAddress, "Rua da Sé 4\r\n9500 Ponta Delgada");
    EXPECT_FALSE(Read(db(), 99));

    CustomerPickers::Customer bare;
    bare.localidade = QStringLiteral("Lagoa");
    EXPECT_EQ(bare.address(), "Lagoa"); // blanks and line breaks around it are trimmed
    // A DocumentCustomer holding only a code clears the name and address that customer 4 had left
    // in the sale.
    sale().setCustomer(DocumentCustomer{1});
    EXPECT_EQ(sale().DocCustomerCode, 1);
    EXPECT_TRUE(sale().DocCustomerName.isEmpty());
    EXPECT_TRUE(sale().DocCustomerAddress.isEmpty());
    // The next code is one above the highest seeded code, 5.
    EXPECT_EQ(NextCustomerCode(db()), 6);
}

TEST_F(CustomerPicking, ACashSalesTaxNumber)
{
    // The tax number 298765432 appears on two documents, 3 and 7, with different names. Number 7
    // must win.
    db().exec(QStringLiteral("INSERT INTO documentos (numero, doc, nome, morada, contribuinte) VALUES "
                             "(3, 'VD', 'Rui Antigo', 'Rua Velha', '298765432'), "
                             "(7, 'VD', 'Rui Costa', 'Rua Nova 1', '298765432'), "
                             "(9, 'VD', 'Outro', 'Outra', '211111111')"));
    // The tax number belongs to customer 5 in clientes, so the customer's code and name are
    // returned.
    TaxNumberMatch m = LookupTaxNumber(db(), QStringLiteral("509876543"));
    EXPECT_EQ(m.code, 5);
    EXPECT_EQ(m.nome, "Mariana Sousa");
    m = LookupTaxNumber(db(), QStringLiteral("298765432"));
    // A match found only in documents has no customer code, so code is 0 while the name and
    // address come from the document.
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.nome, "Rui Costa"); // the latest document by number
    EXPECT_EQ(m.morada, "Rua Nova 1");
    m = LookupTaxNumber(db(), QStringLiteral("999999990"));
    // A tax number found nowhere gives code 0 and an empty name.
    EXPECT_EQ(m.code, 0);
    EXPECT_TRUE(m.nome.isEmpty());
}

} // namespace
