/*
 * Base fixture for the listing tests. SetUp empties every table the listings read, and the static
 * helpers insert rows into them through the shared test connection. Doc and Line hold a default
 * for every column, so a test sets only the fields it needs with designated initialisers; document
 * and line bind those fields in the order of their INSERT's placeholders.
 */
#pragma once

#include "app/money.h"
#include "tests/support/testdb.h"

#include <QDate>

// Documents and lines written straight into the tables the listings read.
class ListingData : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Earlier tests' rows are deleted so they cannot reach the listings; a skipped test
        // deletes nothing.
        for (const char* t : {"documentos", "vendas", "produtos", "familias", "iva", "existencias", "CF", "CFExt",
                              "empregados", "clientes", "unidades", "marcacoes", "ExistenciasCT", "cores", "tamanhos"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }

    struct Doc
    {
        QString doc = QStringLiteral("TK");
        int numero = 1;
        // The default day of documents and lines, 10/03/2024.
        QDate data = QDate(2024, 3, 10);
        QString total = QStringLiteral("0");
        int anulado = 0;
        int pagamento = 1;
        int emp = 1;
        int cliente = 0;
        int pago = 1;
        QString nome = {};
    };
    static void document(const Doc& d)
    {
        // datahora is the document's date at 10:30, so a listing that prints date and time shows
        // 10/03/2024 10:30:00 by default.
        db().exec(QStringLiteral("INSERT INTO documentos (doc, numero, data, datahora, total, anulado, pagamento, emp, "
                                 "cliente, pago, nome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {d.doc, d.numero, d.data, QDateTime(d.data, QTime(10, 30)), d.total, d.anulado, d.pagamento, d.emp,
                   d.cliente, d.pago, d.nome});
    }

    struct Line
    {
        QString doc = QStringLiteral("TK");
        int numero = 1;
        QDate data = QDate(2024, 3, 10);
        int codigo = 1;
        int iva = 23;
        QString qtd = QStringLiteral("1");
        QString total = QStringLiteral("0");
        QString valor = QStringLiteral("0");
        QString punit = QStringLiteral("0");
        int empid = 1;
        int unidade = 1;
        QString descricao = QStringLiteral("Artigo");
    };
    static void line(const Line& l)
    {
        // The one unidade value is written to both unidade1 and unidade2.
        db().exec(QStringLiteral("INSERT INTO vendas (doc, numero, data, codigo, iva, qtd, total, valor, punit, empid, "
                                 "unidade1, unidade2, descricao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {l.doc, l.numero, l.data, l.codigo, l.iva, l.qtd, l.total, l.valor, l.punit, l.empid, l.unidade,
                   l.unidade, l.descricao});
    }

    // Every product gets VAT 23 and a sale price of 2; the cost defaults to 1 and the reference to
    // empty.
    static void product(int codigo, const QString& descricao, int familia,
                        const QString& precocompra = QStringLiteral("1"), const QString& referencia = {})
    {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, iva, precocompra, precovenda, "
                                 "referencia) VALUES (?, ?, ?, 23, ?, 2, ?)"),
                  {codigo, descricao, familia, precocompra, referencia});
    }

    // The parse result is dereferenced directly, so the text must be a valid amount such as "1.5".
    static Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }
};
