#pragma once

#include "app/amounttext.h"
#include "app/db.h"
#include "app/money.h"
#include "till/codedecoder.h"
#include "till/saledata.h"
#include "till/tillhost.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlRecord>
#include <QTimer>

#include <functional>
#include <optional>

class ScaleProtocol;

// The sale at the till without its window: the work table consumo of the run's session, the totals, the
// document kind, product entry from the code label, button and scale, line editing and the operator
// timers. The sales screen shows what it holds and forwards clicks and keys to it.
class TillEngine : public QObject
{
    Q_OBJECT
public:
    explicit TillEngine(TillHost* host, const Db& db = Db(QStringLiteral("cn")), QObject* parent = nullptr);
    ~TillEngine() override;

    // Customer display lines (1 upper, 2 lower); by default the display routines of the devices.
    using DisplayWriter = std::function<void(int line, const QString& text)>;
    void setDisplayWriter(DisplayWriter writer) { m_display = std::move(writer); }

    // What the till's logic has to tell the operator: the host shows it at once.
    void tell(const Notice& notice) { m_host->tell(notice); }
    // Runs a handler of the till: an error that ends it is told, so none leaves the handler.
    bool guarded(const std::function<void()>& handler);

    // --- life of the sales screen ---
    // Empties the session's work rows, sets the document kind, opens the display and the scale.
    void openSale();
    // Each time the screen is shown (also after an operator change).
    void resumeSale();
    // Asks before closing; true when the screen may close.
    bool mayClose();
    // Stops the scale, says goodbye on the display, drops the ticket copy and the unfinished sale.
    void closeSale();

    // --- the lines (the grid) ---
    const QList<QSqlRecord>& lines() const { return m_lines; }
    bool hasLines() const { return !m_lines.isEmpty(); }
    // The ids of the lines on the screen: the sale's, and no other line of the session.
    QList<int> lineIds() const;
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    int currentLineId() const;
    // Shows every line the session holds, the cursor on the line `focusId` (the first when -1 or gone): only where a
    // write has just made them all this sale's (a parked sale taken back).
    void reopenLines(int focusId = -1);
    // Reads the lines on the screen again, and only those, the cursor on `focusId`: a line the screen never showed
    // (an insert whose answer the link lost) belongs to no sale, and joins none.
    void refreshLines(int focusId = -1);
    // On an empty screen, the oldest credit note this till's sales owe their customers that no screen or parked sale
    // holds comes onto it as its line, to be issued: it was kept with its sale through a lost answer, a refusal or a
    // till closed. A station runs once: what a run of it that is over held is its next run's, at once; a live run's
    // screen is never another's.
    void showOwedNote();
    // The lines on the screen that carry the credit note `sale` owed, issued or given up elsewhere since, go.
    void forgetSettledClaim(const DocumentKey& sale);
    // Shows the lines a recovery of a parked sale put in the session (consumo.suspenso), and no other.
    void showRecalledLines();
    // The lines a recovery wrote, from its own answer: the sale shown is the one taken back, with no reading after it.
    void showRecovered(const QList<QSqlRecord>& lines);
    // Rows just added join the lines shown, the cursor on the last, the totals with them. The sale is not read again:
    // the screen shows what the till keyed, never a row it did not hear of (an insert whose answer the link lost).
    void showAdded(const QList<QSqlRecord>& added);

    // --- totals and the sale ---
    void RecalcTotals();
    // A new sale after one recorded or parked, whose transaction emptied the session's lines and listed credit
    // notes: nothing here talks to the database. With `creditNoteFollows` the operator stays signed in for the
    // credit note issued next.
    void ClearSale(bool creditNoteFollows = false);
    void ClearSaleLines();
    // The display's idle text at once: the articles and the total of the sale on the screen, still owed.
    void showSaleOnDisplay();
    // 0 the cash session can be used (CashSessionId set), 1 it is open for another operator, 2 none is open.
    int CheckCashSession();
    // CheckCashSession, tested now (a session may have been closed since the last test), saying why not.
    bool cashSessionUsable();
    void RestartLoginTimeout();
    void stopLoginTimeout() { m_ttTimeout.stop(); }
    void makeTicket();
    void makeCashSale();
    // Key Insert: the document kind switches between ticket and cash sale.
    void switchDocumentKind();

    // --- code label and product entry ---
    const QString& codeText() const { return m_code; }
    void setCodeText(const QString& text);
    // A typed character; false when it is not the till's (passed on).
    bool keyPress(QChar c);
    void EnterCode();
    void AddProductByCode(int code);
    void AddButtonProduct(int code);
    void AddWeighedProduct(int code, Money weight);
    void AddPricedProduct(int code, Money price);

    // --- line editing ---
    void changePrice();
    void choosePriceFromTable();
    void discountLine();
    void chooseQuantity();
    void changeQuantity();
    void changeSecondQuantity();
    void annotateLine();
    void deleteLine();
    void emptySale();

    ScaleProtocol* scale() const { return m_scale; }
    QTimer& ttlcd() { return m_ttlcd; }
    QTimer& ttlogin() { return m_ttlogin; }
    QTimer& ttTimeout() { return m_ttTimeout; }

    // The rules of the code label, from the settings.
    static CodeRules codeRules();

Q_SIGNALS:
    // The re-login timers fired: the sales screen asks for an operator again.
    void reloginRequested();

private:
    struct Product
    {
        int codigo = 0;
        QString descricao;
        Money precovenda;
        int iva = 0;
        int unidade = 0;
        bool balanca = false;
        bool tamcor = false;
        bool edicoes = false;
        int precovariavel = 0;
        Money factor = Money::fromUnits(1);
    };
    struct NewLine
    {
        QVariant codigo, descricao, qtd, valor, iva, preco, preco2, unid1, tamcor, tamanho, cor, pr1, pr2, pr3, empid,
            desconto, dcomercial, edicoes, edicao;
    };
    enum class Source { Catalogue, Button };
    // What the operator chose for a product before its line goes in.
    struct LineChoice
    {
        bool colourSize = false;
        int colour = 0;
        int size = 0;
        bool editionLine = false;
        int edition = 0;
        int variablePrice = 0; // produtos.precovariavel, 0 when the line's price is not typed
        SalePrices prices{};
        int employee = 0;
    };

    // Money and flags as the work rows keep them.
    static QVariant engineMoney(Money m);
    static QVariant bit(bool b);
    static Money engineMoneyOf(const QVariant& v);

    void ttlcdTimer();
    // The host, about to open a dialog.
    TillHost& asking();
    void display(int line, const QString& text);
    void unknownProduct();
    // The employee credited with a line: asked, or the operator.
    std::optional<int> chooseEmployee();
    static Product productFromRow(const QSqlRecord& q);
    std::optional<Product> readProduct(int code);
    // The first product (by code) that the condition on produtos, with one value, selects.
    std::optional<Product> readProduct(const QString& where, const QVariant& key);
    std::optional<Product> productForLabel(int code, int& employee);
    // Stops the re-login and idle text for a dialog about to open and shows its purpose on the display.
    void announce(const QString& action, const QString& detail);
    // announce() with the current line's description, which it returns.
    QString beginLineEdit(const QString& action);
    // Runs an edit of the lines when there are any; the totals are read again however it ended.
    void editLine(const std::function<void()>& edit);
    // The session's button row of the product; nothing, said so, when the product was removed since.
    std::optional<Product> readButtonProduct(int code);
    void productGone(const QString& descricao);
    // The product `descricao` is not under `code` any more: removed, or its code given to another product.
    void productGone(int code, const QString& descricao);
    void addProduct(int code, Source source);
    std::optional<LineChoice> chooseLineDetails(const Product& p, Source source);
    void addChosenProduct(const Product& p, Source source);
    void addLabelLine(int code, std::optional<Money> weight, Money price);
    bool chooseEdition(const Product& p, Source source, LineChoice& c);
    void insertLine(const NewLine& line);
    // RecalcTotals for lines just added, from their rows instead of reading the sale again.
    void addToTotals(const QList<QSqlRecord>& added);
    // The totals of the lines shown as they were last read, without reading them again.
    void totalsOfShown();
    // Lets go of the lines on show; the transaction that ended the sale has emptied its work rows.
    void forgetLines();
    // "Limpar todo o consumo": the session's lines and listed credit notes go, but for the lines shown of credit notes
    // recorded sales still owe.
    void forgetSaleKeepingOwed();
    // The cursor on the line `focusId`, the first when -1 or gone, and the grid shown.
    void placeCursor(int focusId);
    // The totals' consequences: document kind, LED, display idle text and re-login time-out.
    void showTotals();
    void rewriteCurrent(const QStringList& columns, const QVariantList& values);
    void rewriteAmounts(const QString& column, Money qtd, Money preco);
    void setCurrentPrice(Money preco);
    void ensureStockRow(const Product& p);
    // Whether the current line at qtd x preco keeps the sale within its limit; says so when not.
    bool fitsSale(Money qtd, Money preco);
    QVariant current(const char* column) const;

    TillHost* m_host;
    Db m_db;
    DisplayWriter m_display;
    ScaleProtocol* m_scale;
    QList<QSqlRecord> m_lines;
    int m_currentRow = -1;
    QString m_code;
    QTimer m_ttlcd;
    QTimer m_ttlogin;
    QTimer m_ttTimeout;
};

// Writes a customer display line (1 upper, 2 lower) through the display's device routines: the writer of
// every part of the till unless a test gives it another.
void WriteCustomerDisplay(int line, const QString& text);
