#pragma once

#include "app/dbrow.h"
#include "masterdata/suppliernotes.h"
#include "tests/support/testdb.h"
#include "till/recording.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A shop whose stock "Inventário na Data" lists, with every document written the way the program writes it: the till
// records the sales, the back office cancels, reactivates and converts them, the purchase, note and adjustment windows'
// logic does the rest; the server's clock read in the shop's zone, a workstation's zone, its clock and its working date
// set apart from it; the listing and its figures read back.
class StockShop : public ProductDbTest
{
public:
    using DbTest::db;
    static inline const QDate Day = QDate(2026, 3, 10);
    static constexpr int Session = 5;
    static constexpr int Customer = 20;
    static constexpr int Supplier = 3;
    // The sizes and colours (cor, tamanho) a sized product is sold in; the first two have a balance of their own.
    static constexpr std::pair<int, int> Shades[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};

    static Money Q(const char* text);
    static void on(const QDate& day);

    // A product with its purchase price; a balance row when `stock` is given.
    static void product(int codigo, const char* precocompra, const char* stock = nullptr, bool editions = false);
    static QString article(int product);

    struct Item
    {
        int codigo;
        const char* qtd;
        int edicao = 0;           // a copy of this edition
        int cor = 0, tamanho = 0; // in this colour and size
    };
    // Keyed at the till at 1,00 a unit and recorded on the working day; returns the document's number.
    static int sell(DocKind doc, const QList<Item>& items, PaymentKind payment = PaymentKind::Cash, int customer = 0,
                    const SaleRecorder::RestockQuestion& restock = {});
    static const SaleRecorder::RestockQuestion& keepOut();
    static void cancel(DocKind doc, int numero, bool restock);

    static int purchase(int codigo, const char* qtd);
    static void resavePurchase(int numero, const char* qtd);
    static SupplierNoteHeader noteHeader();
    static int deliver(int codigo, int edicao, int qtd);
    static int sendBack(int codigo, int edicao, int qtd);

    // A line of a purchase or a supplier's note, and what it moved in its product's balance.
    struct DocLine
    {
        int product;
        int qty;
        Money moved = {};
    };
    struct SupplierDoc
    {
        int numero;
        QDate day;  // the document's date
        QDate guia; // a note's date at the supplier
        std::vector<DocLine> lines;
    };
    // The document as the editor leaves it: every line as `d` has it, a product in `sized` split over its sizes and
    // colours; a new one when `d` has no number yet.
    static int savePurchase(const SupplierDoc& d, const std::function<bool(int)>& sized);
    static int saveDelivery(const SupplierDoc& d, const std::function<bool(int)>& sized);
    static int saveReturn(const SupplierDoc& d, const std::function<bool(int)>& sized);
    static void undoPurchase(int numero, const QDate& work);
    static void removeNote(SupplierNoteKind kind, int numero);

    // The balance typed in the product editor.
    static void typeBalance(int codigo, const char* existencia);
    // Goods received by direct entry.
    static void enterDirectly(int codigo, const char* qtd);
    // "Faz Gestão de Existências" in the product editor: cleared, or ticked with a balance typed.
    static void manageStock(int codigo, const char* existencia);
    // The start-up import, the invoicing program holding the products as this shop has them, each with the balance
    // given or none, beside the shop's VAT rate and supplier.
    static void importFromInvoicing(const std::vector<std::pair<int, std::optional<Money>>>& held);
    // The sizes P and M, the colours black and white; a product sold in them, and its first sizes and colours with a
    // balance (the others have none, which a sale takes nothing from).
    static void openSizes();
    static void sellInSizes(int product);
    static void shadesOf(int product);

    // What the listing shows for the day, one product a line: "code: quantity value".
    static std::string listed(const QDate& day);
    // The stock on hand now, as that listing shows a day's: the positive balances of products with a purchase
    // price, valued at it.
    static std::string onHand();
    static std::string line(int codigo, Money qty, Money value);
    // The listings of the days from `first` to `last`, one after the other.
    static std::string listedDays(const QDate& first, const QDate& last);

    // Every product's figure of every day from `first` to `last` as "Inventário na Data" reckons it, whatever its sign,
    // and what the listing shows of it (its quantity and value), each in one statement.
    struct Days
    {
        std::map<std::pair<QDate, int>, Money> figures;
        std::map<std::pair<QDate, int>, std::pair<Money, Money>> listed;
        std::string twice; // a product reckoned or listed twice on a day
    };
    static Days readDays(const QDate& first, const QDate& last);
    // Each product's balance as stored, none where it keeps no stock.
    static std::optional<Money> balance(int product);

    // A fixed time zone about `east` seconds ahead of UTC, as the server takes it: in whole minutes, POSIX counting
    // westward, up to 167 hours.
    static QString zoneAhead(const char* name, qint64 east);
    // The server's clock now, as seconds since the epoch.
    static qint64 serverSeconds(const Db& db);
    // A session's time zone, as a workstation sets its own.
    static void setSessionZone(const Db& db, const QString& zone);
    // The shop's one zone, set so that the server's clock reads `at` seconds into `day` there; the workstation's zone
    // `apart` hours from it, its clock on `clock` and its working date `work`.
    static void setClocks(const QDate& day, int at, int apart, const QDate& clock, const QDate& work);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

private:
    static inline QString s_fact;
    static inline QString s_zone; // the session's own, put back at the end
};
