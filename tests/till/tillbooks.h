#pragma once

#include "app/money.h"
#include "till/documentcustomer.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

#include <compare>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What the books of the till's money hold, in the words of the model of them: the documents, their lines and what
// they owe, a till's screen, a cash session's figures; and the shop they start from.
namespace tillmodel {

using DocId = std::pair<QString, int>;

// The two stations' tills are the first two; the third is a station's second run: the run that was killed and started
// again at once while it was alive after all (frozen, not dead), whose screen still works until its program is closed;
// or the program started a second time on a till's computer.
inline constexpr int Ghost = 2;

inline std::string str(const QString& s)
{
    return s.toStdString();
}
inline std::string str(const DocId& d)
{
    return d.first.toStdString() + " " + std::to_string(d.second);
}
inline std::string str(Money v)
{
    return v.toPlain(2).toStdString();
}
inline std::string str4(Money v)
{
    return v.toPlain(4).toStdString();
}

// The model's own arithmetic. A value kept with four decimals is rounded once, ties to even; what is paid is rounded to
// the cent, halves away from zero.
// The value without VAT of `valor` at `iva` percent.
Money withoutVat(Money valor, int iva);
Money toCents(Money v);
// The discount voucher's value: what the customer paid but for the notes, less what the shop keeps of it, rounded to
// the cent.
Money voucherOf(Money paid, Money percent);

// The shop as it starts: three products and three customers.
namespace shop {
inline constexpr int Customers[] = {20, 30, 40};
inline constexpr int Products[] = {11, 12, 13};
inline constexpr const char* StartingStock = "100"; // of each product
Money price(int product);
Money cost(int product);
int vat(int product);
DocumentCustomer customer(int code);
// The customer's name as a line keyed for them keeps it; nothing for none.
std::string nameOf(int code);
} // namespace shop

// A run of the program on a till as the shop lived it: its station (none for a run of the last release, which named
// none), and when it began and ended among the runs' starts and ends (`ended` 0: it goes on); when its link was lost
// unnoticed, and when its keep-alive opened it again: meanwhile it looked over.
struct TillRun
{
    std::optional<int> station;
    int began = 0;
    int ended = 0;
    int lapsed = 0;
    int back = 0;
    bool liveAt(int moment) const
    {
        return began < moment && (!ended || ended > moment) && !(lapsed && lapsed < moment && (!back || back > moment));
    }
    // What a run that is over, or looked so, held is its station's next runs': those that began while it was not
    // live. A run of the last release is every station's.
    bool passesTo(const TillRun& next) const
    {
        return began < next.began && !liveAt(next.began) && (!station || station == next.station);
    }
};

// A claim on a till's screen: goods keyed (a product), or a credit note's value (codigo 0) keyed for a customer (0:
// chosen when the note is issued) by code and name, following the sale whose excess or voucher it is where there is
// one.
struct Item
{
    int codigo = 0;
    Money valor;
    int iva = 23;
    std::optional<DocId> follows;
    int customer = 0;
    std::string name;
    bool isValue() const { return codigo == 0; }
    auto operator<=>(const Item&) const = default;
};
std::string describe(const std::vector<Item>& items);
Item goodsItem(int product);
// A line of the till's session (consumo) or of a parked sale (suspext).
Item itemOf(const QSqlRecord& r);
std::multiset<Item> bag(const std::vector<Item>& items);
// Whether `part` is in `whole`, each item as often as it comes.
bool within(const std::vector<Item>& part, std::multiset<Item> whole);

// The sale on a till's screen as the model holds it, and the notes listed for its payment. `gone`: lines the screen
// still shows that left the session (a parking or an emptying refused or unheard after it took them); a stale screen
// charges nothing.
struct Screen
{
    std::vector<Item> items;
    std::map<int, Money> listed;
    std::vector<Item> gone;
    bool stale() const { return !gone.empty(); }
    bool empty() const { return items.empty(); }
};

// A document's line as the books keep it: product, VAT rate, quantity, unit price, value with and without VAT (signed
// as the document), discount, and what it moved in its product's stock.
struct DocLine
{
    int codigo = 0;
    int iva = 0;
    Money qtd;
    Money punit;
    Money total;
    Money net;
    Money desconto;
    Money qtdstock;
    auto operator<=>(const DocLine&) const = default;
};
DocLine lineOf(int codigo, int iva, Money unit, Money valor, bool creditNote, Money stock);

// What a recorded sale owes its customer: the excess of its notes (1) or a discount voucher (2).
struct Owed
{
    int tipo = 0;
    Money valor;
    int vat = 0;      // 0: none recorded (an excess, whose rate is chosen when it is issued)
    int customer = 0; // 0: a ticket's, whoever the note is issued to
    int station = 0;
    int run = 0;   // the run that recorded the sale: its own while it goes on
    int order = 0; // the order the sales were recorded in
};

// A cash session's closing as the model expects its row to hold it.
struct CashFigures
{
    Money saldofinal, saidascx, VD, TK, CC, CI, NC, movimento, num, chq, deb, crd, ncr, entradascx;
    QDateTime dataclose;
    bool operator==(const CashFigures&) const = default;
};
CashFigures figuresOf(const QSqlRecord& caixa);
std::string figuresText(const CashFigures& f);

// A document as the model expects the database to hold it.
struct Expected
{
    QString doc;
    Money total; // as stored: negative on a credit note
    Money net;   // liquido, signed the same
    int cliente = 0;
    int pagamento = 0;
    int tipo = 0;
    Money deve;
    int idcx = 0;
    std::multiset<DocLine> lines;
    std::map<int, Money> vat;                   // the summary: each rate's value with VAT, unsigned
    std::multiset<std::pair<int, Money>> parts; // docpag
    std::map<int, Money> notes;                 // ncpagdoc: the notes its payment named
    std::optional<DocId> follows;               // ncemitida: the sale whose excess or voucher it is, as it stands
    std::optional<DocId> claim;                 // the sale whose claim it issued, as it was recorded
    bool cancelled = false;                     // cancelled in the back office
    std::optional<DocId> cancelledWith;         // a note cancelled with the sale that issued it
    std::map<int, Money> settles;               // compensacoes: the invoices it settled
    std::map<int, Money> stock;                 // the change of each product's stock
    std::map<int, Money> debt;                  // the change of each customer's debt
    std::optional<Owed> owes;                   // what the sale owes its customer
    bool followUp = false;                      // the note of what the sale recorded before it owes
    bool receipt = false;                       // the receipt of the paid part of the invoice before it
    bool seeded = false;                        // written by the test itself: its lines are not looked at
};

} // namespace tillmodel
