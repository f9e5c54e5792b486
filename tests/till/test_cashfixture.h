/*
 * Provides a database test fixture for the cash tables. SetUp runs the base setup first and stops
 * early if the test is skipped. It then empties the cash, document, sale, product and family
 * tables, pins the clock to Now and fills the run, operator and settings globals: work date Day,
 * session 1, operator 7 "Ana" with cash rights, and station 2. The global dm points at a Tdm that
 * uses the test connection. The static helpers insert session, document, payment-part and movement
 * rows straight into the tables that the tests then read back.
 */
#pragma once

#include "app/clock.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/testdb.h"

#include <memory>

// Builds Money from a literal amount such as "100" or "15.5" so that tests can compare with stored
// values.
inline Money M(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A shop on 14/05/2026 with operator 7 "Ana" at till 2, and the cash tables emptied before each test.
class CashDbTest : public DbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);
    static inline const QDateTime Now = QDateTime(QDate(2026, 5, 14), QTime(19, 30, 5));

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables(
            {"caixa", "documentos", "docpag", "vendas", "saidascaixa", "entradascaixa", "produtos", "familias"});
        // Pinning the clock makes any row stamped "now" compare equal to Now; TearDown sets it
        // back with nullopt.
        Clock::set(Now);
        run().WorkDate = Day;
        run().SessionId = 1;
        op().CurrentOperatorId = 7;
        op().CurrentOperatorName = QStringLiteral("Ana");
        op().RightManageCash = true;
        settings().StationNumber = 2;
        settings().UseCashSessions = false;
        settings().ValidateCashSession = false;
        settings().ClosingFamily = 0;
        // The fixture owns the Tdm, and the global dm is only a plain pointer to it that stays
        // valid until TearDown resets m_dm.
        m_dm = std::make_unique<Tdm>();
        m_dm->cn = db();
        dm = m_dm.get();
    }

    void TearDown() override
    {
        m_dm.reset();
        Clock::set(std::nullopt);
    }

    // The session row opens ten hours before Now (36000 s), has the placeholder close date
    // 2099-12-31 and an empty closer, and is open by default (status 1).
    static void addSession(int idcx, int till, Money openingFloat, int status = 1, int empid = 7,
                           const QDate& day = Day)
    {
        db().exec(QStringLiteral("INSERT INTO caixa (data, dataopen, opencx, dataclose, closecx, saldoinicial, "
                                 "idcx, caixa, empid, status) VALUES (?, ?, 'Ana', '2099-12-31', '', ?, ?, ?, ?, ?)"),
                  {day, Now.addSecs(-36000), openingFloat.toVariant(), idcx, till, empid, status});
    }

    // A document of the session: tipo 0 settled / 1 pending, pago, payment code.
    static void addDoc(const char* doc, int numero, Money total, int tipo, int pago, int pagamento, int idcx,
                       int anulado = 0, const QDate& day = Day)
    {
        // The same amount goes into both total and liquido.
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, liquido, tipo, pago, pagamento, "
                                 "anulado, idcx) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {day, numero, QString::fromLatin1(doc), total.toVariant(), total.toVariant(), tipo, pago, pagamento,
                   anulado, idcx});
    }

    static void addPart(const char* doc, int numero, int tipo, Money valor, int idcx)
    {
        db().exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) VALUES (?, ?, ?, ?, ?)"),
                  {numero, QString::fromLatin1(doc), tipo, valor.toVariant(), idcx});
    }

    static void addMovement(bool in, Money valor, int idcx, const QDate& day = Day)
    {
        // The in flag picks the table: true writes to entradascaixa, false to saidascaixa.
        // Description, operator and timestamp are fixed.
        db().exec(QStringLiteral("INSERT INTO ") +
                      (in ? QStringLiteral("entradascaixa") : QStringLiteral("saidascaixa")) +
                      QStringLiteral(" (data, valor, descricao, empid, empnome, datahora, idcx) "
                                     "VALUES (?, ?, 'x', 7, 'Ana', ?, ?)"),
                  {day, valor.toVariant(), Now, idcx});
    }

    // Reads one scalar from the query and converts it to Money for equality checks.
    static Money money(const QString& sql, const QVariantList& params = {})
    {
        return Money::fromSql(db().scalar(sql, params));
    }

private:
    std::unique_ptr<Tdm> m_dm;
};
