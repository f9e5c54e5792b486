/*
 * Gives product tests a database whose product, stock, sale and code tables are emptied before
 * each test, with helpers that build a plain product, save it through ProductStore and count rows.
 */
#pragma once

#include "app/dm.h"
#include "masterdata/product.h"
#include "tests/support/testdb.h"

// A database with the promotion columns and empty product tables before each test.
class MasterDataTest : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised by the base setup leaves the tables untouched.
        if (IsSkipped())
            return;
        clearTables({"produtos", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores", "propext",
                     "prop", "produtos_edicoes", "ExistenciasJR", "vendas", "srxprod", "familias", "tamanhos",
                     "cores"});
    }

    static Money m(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

    // A plain product as the editor writes it.
    static ProductData product(int code, const QString& descricao, int familia = 1)
    {
        ProductData d;
        d.rec.codigo = code;
        d.rec.descricao = descricao;
        d.rec.familia = familia;
        d.rec.precovenda = m("2.5");
        return d;
    }
    static void add(const ProductData& d)
    {
        // ASSERT_EQ in a void helper ends only this helper; the calling test carries on past a
        // failed save.
        ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{}), ProductSaveResult::Saved);
    }
    // params bind in order to the query's placeholders.
    static int count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }
};
