/*
 * Fixture for sales-document tests run against a database. SalesDocDbTest empties the document,
 * line, stock, customer and payment tables, zeroes the document counters, seeds two VAT rates and
 * two units, and pins the clock, working date and session before each test. Its static helpers
 * insert documents, their lines, stock rows and customers, and read back a stock balance, a
 * customer's debt or any column of one document. Inserted documents and lines are always dated
 * Day, while the clock and work date sit on WorkDay, so a test can tell the day that recorded a
 * document from the day that acted on it. SalesDocDirTest adds entering a temporary working folder
 * after the base setup and leaving it before the base teardown.
 */
#pragma once

#include "app/clock.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/testdb.h"
#include "tests/support/workfolder.h"

#include <QDir>
#include <QTemporaryDir>

inline Money Mo(const char* text)
{
    // Dereferences the parse result directly, so every text passed in must parse as an amount,
    // such as "12.30".
    return *Money::parse(QString::fromLatin1(text));
}

// Sales documents of 14/05/2026 and their lines, stock and customers; every table emptied before each test.
class SalesDocDbTest : public DbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);
    static inline const QDate WorkDay = QDate(2026, 5, 20);
    static inline const QDateTime Now = QDateTime(QDate(2026, 5, 20), QTime(10, 15, 0));
    static constexpr int Session = 5;

    void SetUp() override
    {
        DbTest::SetUp();
        // When the base setup skipped the test, nothing is cleared, seeded or pinned.
        if (IsSkipped())
            return;
        clearTables({"documentos", "vendas", "TKConvert", "existencias", "compensacoes", "clientes", "cctemp",
                     "incidbak", "iva", "unidades", "docpag", "ncpagdoc", "pagtickets"});
        // Zeroes each document type's counter, so numbering starts from the same point in every
        // test.
        db().exec(QStringLiteral("UPDATE numdoc SET VD = 0, TK = 0, FA = 0, NC = 0, RC = 0"));
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23), "
                                 "(6, 'Reduzida', 6)"));
        db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Un'), (2, 'Kg')"));
        // Stays in force until TearDown passes std::nullopt.
        Clock::set(Now);
        run().WorkDate = WorkDay;
        run().SessionId = Session;
    }

    void TearDown() override { Clock::set(std::nullopt); }

    // The defaults describe a paid cash document (pago 1, pagamento 1) of no customer, owing
    // nothing, not cancelled, in cash session 3; addDoc sets tipo to 0 when pago is set and to 1
    // otherwise.
    struct Doc
    {
        const char* doc;
        int numero;
        const char* total;
        int pago = 1;
        int pagamento = 1;
        int cliente = 0;
        const char* deve = "0";
        int anulado = 0;
        int idcx = 3;
        const char* dcomercial = "0";
    };
    static void addDoc(const Doc& d)
    {
        // liquido and total both receive d.total, and data and datapag are Day with datahora at
        // 12:00 that day; every document is named 'Maria' with the same address and tax number.
        db().exec(
            QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, "
                           "pago, datapag, tipo, pagamento, datahora, deve, dcomercial, idcx, contribuinte, morada) "
                           "VALUES (?, ?, ?, ?, 'Maria', ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, '123456789', "
                           "'Rua Nova 1')"),
            {Day, d.numero, QString::fromLatin1(d.doc), d.cliente, Mo(d.total).toVariant(), Mo(d.total).toVariant(),
             d.anulado, d.pago, Day, d.pago ? 0 : 1, d.pagamento, QDateTime(Day, QTime(12, 0)), Mo(d.deve).toVariant(),
             Mo(d.dcomercial).toVariant(), d.idcx});
    }

    struct Line
    {
        int codigo;
        const char* descricao;
        int iva;
        const char* qtd;
        const char* punit;
        const char* total;
        const char* dpercent = "0";
        const char* comentario = "";
        int unidade1 = 1;
    };
    static void addLine(const char* doc, int numero, const Line& l)
    {
        // valor and total both receive l.total, with desconto fixed at 0 and empid at 2.
        db().exec(
            QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, "
                           "desconto, total, unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, "
                           "dcomercial) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, 0, ?, 0, 0, 2, ?, 0)"),
            {Day, numero, QString::fromLatin1(doc), l.codigo, QString::fromUtf8(l.descricao), l.iva,
             Mo(l.qtd).toVariant(), Mo(l.punit).toVariant(), Mo(l.total).toVariant(), Mo(l.total).toVariant(),
             l.unidade1, QString::fromUtf8(l.comentario), Mo(l.dpercent).toVariant()});
    }
    static void setStock(int codigo, const char* existencia)
    {
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?)"),
                  {codigo, Mo(existencia).toVariant()});
    }
    static Money stock(int codigo)
    {
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {codigo}));
    }
    static void addCustomer(int codigo, const char* debt)
    {
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, morada, codpostal, codpostal1, localidade, "
                                 "contribuinte, obs, valordivida) VALUES (?, 'Maria da Conceição', 'Rua Direita 5', "
                                 "'9500', '123', 'Ponta Delgada', '501234567', 'Paga ao fim do mês', ?)"),
                  {codigo, Mo(debt).toVariant()});
    }
    static Money debt(int codigo)
    {
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = ?"), {codigo}));
    }
    static QVariant field(const char* doc, int numero, const char* column)
    {
        // The column name is spliced into the SQL text rather than bound, so it must name a column
        // of documentos; doc and numero are bound parameters.
        return db().scalar(QStringLiteral("SELECT ") + QLatin1String(column) +
                               QStringLiteral(" FROM documentos WHERE doc = ? AND numero = ?"),
                           {QString::fromLatin1(doc), numero});
    }
};

// The same in a temporary working folder, where the document text files land.
class SalesDocDirTest : public SalesDocDbTest
{
protected:
    void SetUp() override
    {
        SalesDocDbTest::SetUp();
        if (IsSkipped())
            return;
        // A failed enter ends the test here, before any document text file can land outside the
        // folder.
        ASSERT_TRUE(m_dir.enter());
    }
    void TearDown() override
    {
        // Leaves the folder first, in the reverse order of SetUp.
        m_dir.leave();
        SalesDocDbTest::TearDown();
    }

    WorkFolder m_dir;
};
