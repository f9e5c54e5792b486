#include "masterdata/productmirror.h"

#include "app/invoicing.h"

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

QVariantMap valuesOf(const QSqlRecord& r)
{
    QVariantMap v;
    for (int i = 0; i < r.count(); ++i)
        v.insert(r.fieldName(i), r.value(i));
    return v;
}

} // namespace

namespace ProductMirror {

void write(const Db& fact, const Db& db, int code, bool pictureChanged)
{
    const QList<QSqlRecord> p = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo=?"), {code});
    if (p.isEmpty())
        return;
    QVariantMap values = valuesOf(p[0]);
    if (values.value(QStringLiteral("devolucao")).toInt() == 0)
        values.insert(QStringLiteral("datadevolucao"), QVariant());
    mirrorWrite(fact, productsMirror(pictureChanged), code, values);
    const QList<QSqlRecord> s =
        db.rows(QStringLiteral("SELECT codigo, stkmin, stkmax, existencia FROM existencias WHERE codigo=?"), {code});
    if (s.isEmpty())
        mirrorDelete(fact, stockMirror(), code);
    else
        mirrorWrite(fact, stockMirror(), code, valuesOf(s[0]));
}

void remove(const Db& fact, int code)
{
    Transaction t(fact);
    mirrorDelete(fact, stockMirror(), code);
    mirrorDelete(fact, productsMirror(false), code);
    t.commit();
}

} // namespace ProductMirror
