#pragma once

#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QMap>

#include <functional>
#include <memory>

namespace tillfx {

inline Money money(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Answers dialogs in advance, in order for each dialog: each answer is a function that fills the
// hand-over fields and says whether the dialog was accepted. An unexpected dialog fails the test.
class DialogScript
{
public:
    using Answer = std::function<bool()>;

    void expect(int dialog, Answer a) { m_answers[dialog].append(std::move(a)); }
    bool run(int dialog)
    {
        if (m_answers[dialog].isEmpty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog;
            return false;
        }
        const bool ok = m_answers[dialog].takeFirst()();
        ::run().DialogOk = ok;
        return ok;
    }
    bool allAnswered() const
    {
        for (const auto& list : m_answers)
            if (!list.isEmpty())
                return false;
        return true;
    }

private:
    QMap<int, QList<Answer>> m_answers;
};

// The till's dialogs answered by a script.
class ScriptedHost : public TillHost
{
public:
    using Answer = DialogScript::Answer;

    void expect(Dialog d, Answer a) { m_script.expect(int(d), std::move(a)); }
    void accept(Dialog d) { expect(d, [] { return true; }); }
    void cancel(Dialog d) { expect(d, [] { return false; }); }

    bool runDialog(Dialog d, const QString& title) override
    {
        opened.append(d);
        titles.append(title);
        return m_script.run(int(d));
    }
    void showTotal(const QString& text) override { total = text; }
    void showUnknownProduct() override { ++unknown; }
    void showCode(const QString& text) override { code = text; }
    void hidePanels() override { ++panelsHidden; }
    void toggleQuantityPanel() override { ++quantityPanelToggled; }
    void showTotalButton(const QString& caption) override { totalButton = caption; }

    bool allAnswered() const { return m_script.allAnswered(); }

    QList<Dialog> opened;
    QStringList titles;
    QString total;
    QString code;
    QString totalButton;
    int unknown = 0;
    int panelsHidden = 0;
    int quantityPanelToggled = 0;

private:
    DialogScript m_script;
};

// The tables the till's pickers read (colours, sizes, products, vehicles, employees, units), empty before
// each test.
class PickerDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"cores", "produtos_cores", "tamanhos", "produtos_tamanhos", "produtos", "viaturas", "empregados",
                     "unidades"});
    }
};

// A till on 14/05/2026: session 5, operator 3 "Rui" with every right, an open cash session, products
// added by the tests, and the display captured.
class TillDbTest : public ProductDbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"consumo", "prodtemp", "produtos", "caixa", "existencias", "produtos_edicoes", "existenciasjr",
                     "familias", "subfamilias", "iva", "empregados", "ncpag"});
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
                  {from, to, money(percent).toVariant(), codigo});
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

} // namespace tillfx
