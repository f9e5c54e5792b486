#include "masterdata/productmirror.h"

#include "app/invoicing.h"
#include "app/money.h"

#include <QSqlRecord>

namespace {

InvoicingMirror productsMirror(bool withPicture)
{
    InvoicingMirror m;
    m.table = QStringLiteral("Produtos");
    for (const char* c : {"codigo", "descricao", "familia", "subfamilia", "unidade"})
        m.columns << qMakePair(QString::fromLatin1(c), QString::fromLatin1(c));
    m.columns << qMakePair(QStringLiteral("ivavenda"), QStringLiteral("iva"));
    for (const char* c : {"ivacompra", "fornecedor", "precocompra"})
        m.columns << qMakePair(QString::fromLatin1(c), QString::fromLatin1(c));
    m.columns << qMakePair(QStringLiteral("precovenda1"), QStringLiteral("precovenda"));
    for (const char* c : {"precovenda2", "precovenda3", "dataultcompra", "ultprecocompra", "datacriacao", "obs",
                          "retalho", "codbarras", "referencia"})
        m.columns << qMakePair(QString::fromLatin1(c), QString::fromLatin1(c));
    // The invoicing side keeps the return deadline itself, NULL when there is none.
    m.columns << qMakePair(QStringLiteral("devolucao"), QStringLiteral("datadevolucao"));
    if (withPicture)
        m.columns << qMakePair(QStringLiteral("foto"), QStringLiteral("foto"));
    m.insertOnly << qMakePair(QStringLiteral("serie"), QVariant(0));
    return m;
}

InvoicingMirror stockMirror()
{
    InvoicingMirror m;
    m.table = QStringLiteral("Existencias");
    for (const char* c : {"codigo", "stkmin", "stkmax", "existencia"})
        m.columns << qMakePair(QString::fromLatin1(c), QString::fromLatin1(c));
    m.insertOnly << qMakePair(QStringLiteral("serie"), QVariant(0));
    return m;
}

// A sale price as the invoicing program keeps it, without its VAT. The import adds the VAT back; a price read
// back and copied again gives the same price there, so a save and a start-up change neither side.
Money withoutVat(Money price, int vat)
{
    if (vat <= -100)
        return price;
    return Money::mulDiv(price, Money::fromUnits(100), Money::fromUnits(100 + vat));
}

QVariantMap valuesOf(const QSqlRecord& r)
{
    QVariantMap v;
    for (int i = 0; i < r.count(); ++i)
        v.insert(r.fieldName(i), r.value(i));
    return v;
}

} // namespace

namespace ProductMirror {

void write(const Db& fact, const Db& db, int code, const Copy& how)
{
    const QList<QSqlRecord> p = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo=?"), {code});
    if (p.isEmpty())
        return;
    QVariantMap values = valuesOf(p[0]);
    if (values.value(QStringLiteral("devolucao")).toInt() == 0)
        values.insert(QStringLiteral("datadevolucao"), QVariant());
    if (!how.pricesIncludeVat) {
        const int vat = values.value(QStringLiteral("iva")).toInt();
        for (const char* c : {"precovenda", "precovenda2", "precovenda3"}) {
            const QString key = QString::fromLatin1(c);
            if (!values.value(key).isNull())
                values.insert(key, withoutVat(Money::fromSql(values.value(key)), vat).toSql());
        }
    }
    const QList<QSqlRecord> s =
        db.rows(QStringLiteral("SELECT codigo, stkmin, stkmax, existencia FROM existencias WHERE codigo=?"), {code});

    Transaction t(fact);
    mirrorWriteRow(fact, productsMirror(how.pictureChanged), how.adding ? std::nullopt : std::optional<int>(code),
                   values);
    // The product row there is this product's, or the code was free: so is the balance under the code.
    if (s.isEmpty())
        mirrorDelete(fact, stockMirror(), code);
    else
        mirrorWriteRow(fact, stockMirror(), code, valuesOf(s[0]));
    t.commit();
}

void remove(const Db& fact, int code)
{
    Transaction t(fact);
    mirrorDelete(fact, stockMirror(), code);
    mirrorDelete(fact, productsMirror(false), code);
    t.commit();
}

} // namespace ProductMirror
