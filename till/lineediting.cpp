// The till engine's line editing: price, discount, quantities, note, deleting a line and emptying the sale.

#include "till/tillengine.h"

#include "app/constants.h"
#include "app/devices/display.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/buttonpages.h"
#include "till/lineformulas.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/scaleprotocol.h"

// ---------------------------------------------------------------- line editing

void TillEngine::rewriteCurrent(const QStringList& columns, const QVariantList& values)
{
    // Builds "c1=?, c2=?" from the column names and appends the line id and the session as the
    // last two parameters, so values must match columns in number and order. Column names go into
    // the SQL text; only the values are bound.
    const int id = currentLineId();
    QString set;
    for (const QString& c : columns)
        set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral("=?");
    QVariantList params = values;
    params << id << run().SessionId;
    // The session in the WHERE clause limits the update to this session's line.
    m_db.exec(QStringLiteral("UPDATE consumo SET ") + set + QStringLiteral(" WHERE id=? AND sessao=?"), params);
    refreshLines(id);
}

// A new quantity or price of the current line (column names which): its gross and its value follow.
void TillEngine::rewriteAmounts(const QString& column, Money qtd, Money preco)
{
    // Writes three columns: the one that changed, preco2 as qtd x preco, and valor through
    // lineValue with the line's stored discounts. For example, qtd 3, preco 2,50, desconto 10 and
    // dcomercial 0 give preco2 7,50 and valor 6,75.
    rewriteCurrent(
        {column, QStringLiteral("preco2"), QStringLiteral("valor")},
        {engineMoney(column == QLatin1String("qtd") ? qtd : preco), engineMoney(Money::mul(qtd, preco)),
         engineMoney(lineValue(qtd, preco, engineMoneyOf(current("desconto")), engineMoneyOf(current("dcomercial"))))});
}

void TillEngine::setCurrentPrice(Money preco)
{
    rewriteAmounts(QStringLiteral("preco"), engineMoneyOf(current("qtd")), preco);
    display(2, QStringLiteral("Preco: ") + DisplayAmount(preco));
}

bool TillEngine::fitsSale(Money qtd, Money preco)
{
    // The current line's valor is passed as the value being replaced, since the new line value
    // takes its place in the sale total.
    if (withinSaleLimit(qtd, preco, sale().TillTotal, engineMoneyOf(current("valor"))))
        return true;
    tell(Notice::error(
        QStringLiteral("O valor excede o máximo que uma venda pode ter (%1 €): a alteração não foi feita.")
            .arg(MaxSaleAmount.format(2))));
    return false;
}

void TillEngine::editLine(const std::function<void()>& edit)
{
    guarded([&] {
        // Without lines nothing is asked or changed, and the totals are not recalculated.
        if (!hasLines())
            return;
        try {
            edit();
        } catch (...) {
            // Stopped half-way (the guard tells why): the total shown is still that of the lines shown.
            totalsOfShown();
            throw;
        }
        // Runs only after an edit that completed, including one the operator cancelled.
        RecalcTotals();
    });
}

void TillEngine::announce(const QString& action, const QString& detail)
{
    // A dialog is about to open: no re-login or idle text over it; the display says what it is for.
    m_ttTimeout.stop();
    m_ttlcd.stop();
    display(1, action);
    display(2, detail);
}

QString TillEngine::beginLineEdit(const QString& action)
{
    const QString descricao = current("descricao").toString();
    announce(action, descricao);
    return descricao;
}

void TillEngine::changePrice()
{
    guarded([&] {
        // Returns without asking when the operator lacks the right or when the current price is
        // negative.
        if (!hasLines() || !op().RightChangePrice || engineMoneyOf(current("preco")) < Money())
            return;
        const QString descricao = beginLineEdit(QStringLiteral("Alterar preco"));
        const std::optional<Money> price = asking().askPrice(descricao, engineMoneyOf(current("preco")));
        if (price && fitsSale(engineMoneyOf(current("qtd")), *price))
            setCurrentPrice(*price);
        // The totals are recalculated here even when the operator cancels or the price doesn't
        // fit, unlike in choosePriceFromTable.
        RecalcTotals();
    });
}

void TillEngine::choosePriceFromTable()
{
    guarded([&] {
        if (!hasLines())
            return;
        m_host->hideQuantityPanel();
        beginLineEdit(QStringLiteral("Alterar preco"));
        std::optional<SalePrices> linePrices;
        // A line with a non-zero tamcor passes its own three prices, pr1 to pr3, to the price
        // table; other lines pass no line prices, only the article code.
        if (current("tamcor").toInt() != 0)
            linePrices =
                SalePrices{engineMoneyOf(current("pr1")), engineMoneyOf(current("pr2")), engineMoneyOf(current("pr3"))};
        const std::optional<Money> price = asking().askPriceTable(current("codigo").toInt(), linePrices);
        if (price && fitsSale(engineMoneyOf(current("qtd")), *price)) {
            setCurrentPrice(*price);
            RecalcTotals();
        }
        // announce stopped the timers before the dialog opened; the login timeout is restarted
        // here whatever the answer.
        RestartLoginTimeout();
    });
}

void TillEngine::discountLine()
{
    editLine([&] {
        beginLineEdit(QStringLiteral("Desconto percentagem"));
        const std::optional<LineDiscount> d =
            asking().askLineDiscount(engineMoneyOf(current("preco")), engineMoneyOf(current("desconto")));
        if (d) {
            // Only desconto and valor change. preco2, the gross qtd x preco, is not touched by a
            // discount.
            rewriteCurrent({QStringLiteral("desconto"), QStringLiteral("valor")},
                           {engineMoney(d->percent),
                            engineMoney(lineValue(engineMoneyOf(current("qtd")), engineMoneyOf(current("preco")),
                                                  d->percent, engineMoneyOf(current("dcomercial"))))});
            // d->price is the price askLineDiscount answers. It is shown after the negative
            // percent and padded on the left to 13 characters.
            display(2, QStringLiteral("Preco: ") +
                           PadLeft(QStringLiteral("-") + GeneralNumber(d->percent) + QStringLiteral("% ") +
                                       d->price.toPlain(2) + QStringLiteral(" Eur"),
                                   13));
        }
    });
}

void TillEngine::chooseQuantity()
{
    if (!hasLines())
        return;
    // With the quantity/price panel setting on, the key only toggles the panel; otherwise the
    // quantity is asked for at once.
    if (settings().QtyPricePanel)
        m_host->toggleQuantityPanel();
    else
        changeQuantity();
}

void TillEngine::changeQuantity()
{
    editLine([&] {
        m_host->hideQuantityPanel();
        const QString descricao = beginLineEdit(QStringLiteral("Alterar quantidade"));
        const std::optional<Money> qtd = asking().askQuantity(descricao, engineMoneyOf(current("qtd")));
        // The limit is checked with the new quantity and the line's current price.
        if (qtd && fitsSale(*qtd, engineMoneyOf(current("preco")))) {
            rewriteAmounts(QStringLiteral("qtd"), *qtd, engineMoneyOf(current("preco")));
            display(2, QStringLiteral("Quantidade: ") + PadLeft(GeneralNumber(*qtd), 8));
        }
    });
}

void TillEngine::changeSecondQuantity()
{
    editLine([&] {
        m_host->hideQuantityPanel();
        const QString descricao = beginLineEdit(QStringLiteral("Alterar 2a quantid."));
        const std::optional<SecondQuantity> q =
            asking().askSecondQuantity(descricao, {engineMoneyOf(current("qtd2")), current("unid2").toInt()});
        if (q) {
            // qtd2 and unid2 enter none of the amounts written here, so preco2 and valor are left
            // as they are.
            rewriteCurrent({QStringLiteral("qtd2"), QStringLiteral("unid2")}, {engineMoney(q->quantity), q->unit});
            display(2, QStringLiteral("2a Quantid: ") + PadLeft(GeneralNumber(q->quantity), 8));
        }
    });
}

void TillEngine::annotateLine()
{
    editLine([&] {
        beginLineEdit(QStringLiteral("Observacoes"));
        const std::optional<QString> note =
            asking().askText(QStringLiteral("Introduza a observação"), current("comentario").toString());
        if (note) {
            rewriteCurrent({QStringLiteral("comentario")}, {*note});
            display(2, *note);
        }
    });
}

void TillEngine::deleteLine()
{
    editLine([&] {
        if (asking().confirmDelete(beginLineEdit(QStringLiteral("Apagar produto")))) {
            // The row number is kept before the DELETE and set again after the reload, so that the
            // line that followed the deleted one takes its position.
            const int row = m_currentRow;
            m_db.exec(QStringLiteral("DELETE FROM consumo WHERE id=? AND sessao=?"),
                      {currentLineId(), run().SessionId});
            refreshLines();
            setCurrentRow(row);
            m_host->showLines();
            display(2, QStringLiteral("Produto apagado..."));
        }
    });
}

void TillEngine::emptySale()
{
    editLine([&] {
        announce(QStringLiteral("Limpar todo o consumo"), QStringLiteral("Em confirmacao..."));
        if (asking().confirm(QStringLiteral("DESEJA REALMENTE LIMPAR TODO O CONSUMO?"))) {
            m_host->showTotalButton(QStringLiteral("TOTAL"));
            // The commercial discount is cleared explicitly before the rest of the sale is
            // forgotten.
            sale().CommercialDiscount = Money();
            forgetSaleKeepingOwed();
            refreshLines();
            showOwedNote();
            display(2, QStringLiteral("Consumo apagado..."));
        }
    });
}
