#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QList>

#include <functional>

class TillEngine;
class TillHost;

// The change of a sale's total ("TOTAL"): a commercial discount in percent spread over the lines, or a new
// total shared among them in proportion to their values.
namespace SaleTotal {

// The sale's lines are the session's lines `shown` on the screen: a line the screen never showed is no sale's, and
// stays as it is.
// Every line: value = qtd x preco x (100 - desconto) / 100 x (100 - percent) / 100, and dcomercial = percent. One
// transaction.
void ApplyPercent(const Db& db, int session, const QList<int>& shown, Money percent);
// Every line's value and gross value scaled by newTotal / tillTotal, its price the new gross value over its
// quantity (unchanged on a line of quantity 0), dcomercial 0. False, and nothing changed, when the sale
// adds up to 0: there is nothing to share the new total by. One transaction.
bool ApplyNewTotal(const Db& db, int session, const QList<int>& shown, Money tillTotal, Money newTotal);

} // namespace SaleTotal

// The sales screen's "TOTAL": the new total asked of the screen, then the lines rewritten.
class TillTotalChange
{
public:
    using DisplayWriter = std::function<void(int line, const QString& text)>;

    TillTotalChange(TillEngine& till, TillHost& screen, const Db& db = Db(QStringLiteral("cn")));
    void setDisplayWriter(DisplayWriter writer) { m_display = std::move(writer); }

    void changeTotal();

private:
    void display(int line, const QString& text);

    TillEngine& m_till;
    TillHost& m_screen;
    Db m_db;
    DisplayWriter m_display;
};
