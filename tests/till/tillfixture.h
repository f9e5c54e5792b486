#pragma once

#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/till/workfolder.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QFile>
#include <QMap>

#include <functional>
#include <memory>

namespace tillfx {

inline Money money(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Answers a host's dialogs in advance: each answer is a function that fills the hand-over fields and
// says whether the dialog was accepted. An unexpected dialog fails the test.
template <typename Dialog> class ScriptedAnswers
{
public:
    using Answer = std::function<bool()>;

    void expect(Dialog d, Answer a) { m_answers[d].append(std::move(a)); }
    void accept(Dialog d) { expect(d, [] { return true; }); }
    void cancel(Dialog d) { expect(d, [] { return false; }); }

    bool allAnswered() const
    {
        for (const auto& list : m_answers)
            if (!list.isEmpty())
                return false;
        return true;
    }

    QList<Dialog> opened;

protected:
    bool answer(Dialog d)
    {
        opened.append(d);
        if (m_answers[d].isEmpty()) {
            ADD_FAILURE() << "unexpected dialog " << int(d);
            return false;
        }
        const bool ok = m_answers[d].takeFirst()();
        run().DialogOk = ok;
        return ok;
    }

private:
    QMap<Dialog, QList<Answer>> m_answers;
};

class ScriptedHost : public TillHost, public ScriptedAnswers<TillHost::Dialog>
{
public:
    bool runDialog(Dialog d, const QString& title) override
    {
        titles.append(title);
        return answer(d);
    }
    void showTotal(const QString& text) override { total = text; }
    void showUnknownProduct() override { ++unknown; }
    void showCode(const QString& text) override { code = text; }
    void hidePanels() override { ++panelsHidden; }
    void toggleQuantityPanel() override { ++quantityPanelToggled; }
    void showTotalButton(const QString& caption) override { totalButton = caption; }

    QStringList titles;
    QString total;
    QString code;
    QString totalButton;
    int unknown = 0;
    int panelsHidden = 0;
    int quantityPanelToggled = 0;
};

// A till on 14/05/2026: session 5, operator 3 "Rui" with every right, an open cash session, products
// added by the tests, and the display captured.
class TillDbTest : public DbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);

    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        if (!TestDb::server())
            return;
        Tdm d;
        d.cn = db();
        d.UpgradeProductSchema();
    }

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* table : {"consumo", "prodtemp", "produtos", "caixa", "existencias", "produtos_edicoes",
                                  "existenciasjr", "familias", "subfamilias", "iva", "empregados", "ncpag"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        sale() = TillSale();
        settings() = Settings();
        run().SessionId = 5;
        run().WorkDate = Day;
        op() = OperatorState();
        op().CurrentOperatorId = 3;
        op().CurrentOperatorName = QStringLiteral("Rui");
        op().RightChangePrice = op().RightGiveDiscount = op().RightDeleteProducts = true;
        settings().StationNumber = 1;
        openCashSession(100, 3);
        engine = std::make_unique<TillEngine>(&host, db());
        engine->setDisplayWriter([this](int line, const QString& text) { shown.append({line, text}); });
    }

    void TearDown() override { engine.reset(); }

    static void openCashSession(int idcx, int empid, int status = 1)
    {
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, ?, 1, ?, ?)"),
                  {Day, idcx, empid, status});
    }

    struct Product
    {
        int codigo;
        const char* descricao;
        const char* precovenda;
        int iva = 23;
        const char* codbarras = "";
        const char* referencia = "";
        int balanca = 0, tamcor = 0, edicoes = 0, precovariavel = 0;
    };
    static void addProduct(const Product& p)
    {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, iva, unidade, codbarras, "
                                 "referencia, balanca, tamcor, edicoes, precovariavel, retalho) "
                                 "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 1)"),
                  {p.codigo, QString::fromUtf8(p.descricao), money(p.precovenda).toVariant(), p.iva,
                   QString::fromLatin1(p.codbarras), QString::fromLatin1(p.referencia), p.balanca, p.tamcor,
                   p.edicoes, p.precovariavel});
    }
    static void setPromotion(int codigo, const char* percent, QDate from, QDate to)
    {
        db().exec(QStringLiteral("UPDATE produtos SET promocao=1, inicioprom=?, fimprom=?, percentprom=? WHERE codigo=?"),
                  {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)), money(percent).toVariant(), codigo});
    }

    // The session's lines in id order.
    static QList<QSqlRecord> lines()
    {
        return db().rows(QStringLiteral("SELECT * FROM consumo WHERE sessao=5 ORDER BY id"));
    }
    static Money col(const QSqlRecord& r, const char* name) { return Money::fromSql(r.value(QLatin1String(name))); }

    void type(const QString& text)
    {
        for (QChar c : text)
            engine->keyPress(c);
        engine->keyPress(QChar(13));
    }

    ScriptedHost host;
    ScriptedUi ui;
    std::unique_ptr<TillEngine> engine;
    QList<QPair<int, QString>> shown;
};

// A till working in a folder of the test's own.
class TillFolderTest : public TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.enter());
    }
    void TearDown() override
    {
        TillDbTest::TearDown();
        m_folder.leave();
    }

    WorkFolder m_folder;
};

// A till whose receipt printer is a file (m_printer) in its folder.
class TillPrinterTest : public TillFolderTest
{
protected:
    void SetUp() override
    {
        TillFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_printer = m_folder.filePath(QStringLiteral("printer.out"));
        QFile(m_printer).open(QIODevice::WriteOnly);
        settings().PosPrinterType = 1;
        settings().PosPrinterName = m_printer;
    }

    QString m_printer;
};

} // namespace tillfx
