/*
 * Implements the model's money arithmetic, the starting shop's fixed products and customers, and
 * helpers that turn database rows into items, document lines and cash figures and print them.
 * Money is worked on as its raw integer, widened to __int128 so a product cannot overflow before
 * its single division. Items are compared as multisets: bag builds one and within checks
 * containment, counting repeats.
 */
#include "tests/till/tillbooks.h"

#include "app/dbrow.h"
#include "tests/till/test_recordingfixture.h"

#include <sstream>

namespace tillmodel {

namespace {

// num / den rounded once, ties to even.
Money ratio(__int128 num, __int128 den)
{
    // Flipping a negative denominator lets the remainder fix below assume den > 0.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Integer division truncates toward zero; a negative remainder is moved into [0, den) with q
    // lowered, giving the floor: -7/2 gives q -3, r -1, then r 1, q -4.
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    // An exact half goes to the even quotient: 7/2 gives q 3, r 1, 2r == den and q is odd, so 4;
    // -7/2 stays -4.
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return Money::fromRaw(std::int64_t(q));
}

} // namespace

Money withoutVat(Money valor, int iva)
{
    // Scaling by 100 before dividing by 100 + iva keeps it to one rounding: 12.30 at 23% gives 10.
    return ratio(__int128(valor.raw()) * 100, 100 + iva);
}

Money toCents(Money v)
{
    const std::int64_t raw = v.raw();
    // Dividing the raw value by 100 and multiplying back drops its last two digits; adding or
    // subtracting 50 first makes halves round away from zero, so 0.125 becomes 0.13 and -0.125
    // becomes -0.13.
    const std::int64_t cents = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    return Money::fromRaw(cents * 100);
}

Money voucherOf(Money paid, Money percent)
{
    // The kept share, paid × (100 − percent) / 100, is rounded to four decimals and then to the
    // cent; the voucher is what remains, so the two always add up to paid.
    return paid -
           toCents(ratio(__int128(paid.raw()) * (Money::fromUnits(100) - percent).raw(), Money::fromUnits(100).raw()));
}

namespace shop {

namespace {
const char* const CustomerNames[] = {"Maria", "José", "Ana"};
}

Money price(int product)
{
    // Any product other than 11 or 12 gets product 13's price, as in cost and vat.
    return product == 11 ? recfx::m("12.5") : product == 12 ? recfx::m("0.8") : recfx::m("4.2");
}

Money cost(int product)
{
    return product == 11 ? recfx::m("8") : product == 12 ? recfx::m("0.3") : recfx::m("2.5");
}

int vat(int product)
{
    return product == 11 ? 23 : product == 12 ? 6 : 13;
}

DocumentCustomer customer(int code)
{
    // A name sits at its code's position in Customers; an unknown code gets only the code.
    for (size_t i = 0; i < std::size(Customers); ++i)
        if (Customers[i] == code)
            return {code, QString::fromUtf8(CustomerNames[i]), QString(), QStringLiteral("501234567")};
    return {code};
}

std::string nameOf(int code)
{
    return code ? str(customer(code).name) : std::string();
}

} // namespace shop

std::string describe(const std::vector<Item>& items)
{
    std::ostringstream o;
    o << "[";
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        o << (i ? "; " : "");
        // Note values print their value, source sale, customer and name; goods print product and
        // value.
        if (it.isValue())
            o << "note's value " << str(it.valor) << (it.follows ? " of " + str(*it.follows) : std::string())
              << (it.customer ? " for " + std::to_string(it.customer) : std::string())
              << (it.name.empty() ? std::string() : " (" + it.name + ")");
        else
            o << it.codigo << " " << str(it.valor);
    }
    o << "]";
    return o.str();
}

Item goodsItem(int product)
{
    return Item{product, shop::price(product), shop::vat(product), std::nullopt, 0, {}};
}

Item itemOf(const QSqlRecord& r)
{
    const DbRow row(r);
    Item i;
    i.codigo = row.toInt(QStringLiteral("codigo"));
    i.valor = row.toMoney(QStringLiteral("valor"));
    i.iva = row.toInt(QStringLiteral("iva"));
    const QVariant doc = r.value(QStringLiteral("origemdoc"));
    const QVariant numero = r.value(QStringLiteral("origemnum"));
    // A source sale is kept only when both its kind and number are non-null.
    if (!doc.isNull() && !numero.isNull())
        i.follows = DocId{doc.toString(), numero.toInt()};
    const QVariant cliente = r.value(QStringLiteral("origemcli"));
    i.customer = cliente.isNull() ? 0 : cliente.toInt();
    i.name = r.value(QStringLiteral("origemnome")).toString().toStdString();
    return i;
}

std::multiset<Item> bag(const std::vector<Item>& items)
{
    return {items.begin(), items.end()};
}

bool within(const std::vector<Item>& part, std::multiset<Item> whole)
{
    for (const Item& i : part) {
        const auto at = whole.find(i);
        if (at == whole.end())
            return false;
        whole.erase(at);
    }
    return true;
}

DocLine lineOf(int codigo, int iva, Money unit, Money valor, bool creditNote, Money stock)
{
    // On a credit note the quantity is -1 and total and net are negated; net is still worked out
    // from the unsigned value.
    const Money sign = Money::fromUnits(creditNote ? -1 : 1);
    DocLine l;
    l.codigo = codigo;
    l.iva = iva;
    l.qtd = sign;
    l.punit = unit;
    l.total = creditNote ? -valor : valor;
    l.net = creditNote ? -withoutVat(valor, iva) : withoutVat(valor, iva);
    // One of each: the discount is what the price asks beyond the value, never on a credit note.
    l.desconto = !creditNote && unit > valor ? unit - valor : Money();
    l.qtdstock = stock;
    return l;
}

CashFigures figuresOf(const QSqlRecord& caixa)
{
    const DbRow r(caixa);
    const auto money = [&r](const char* column) {
        const QVariant v = r.value(QLatin1String(column));
        // A null column counts as zero.
        return v.isNull() ? Money() : Money::fromSql(v);
    };
    CashFigures f;
    f.saldofinal = money("saldofinal");
    f.saidascx = money("saidascx");
    f.VD = money("vd");
    f.TK = money("tk");
    f.CC = money("cc");
    f.CI = money("ci");
    f.NC = money("nc");
    f.movimento = money("movimento");
    f.num = money("num");
    f.chq = money("chq");
    f.deb = money("deb");
    f.crd = money("crd");
    f.ncr = money("ncr");
    f.entradascx = money("entradascx");
    // An empty record gives a null closing time instead of reading a column it lacks.
    f.dataclose = caixa.isEmpty() ? QDateTime() : r.value(QStringLiteral("dataclose")).toDateTime();
    return f;
}

std::string figuresText(const CashFigures& f)
{
    std::ostringstream o;
    o << "[VD " << str4(f.VD) << ", TK " << str4(f.TK) << ", FA " << str4(f.CC) << ", NC " << str4(f.NC) << ", CI "
      << str4(f.CI) << ", final " << str4(f.saldofinal) << ", movement " << str4(f.movimento) << ", cash "
      << str4(f.num) << ", cheques " << str4(f.chq) << ", debit " << str4(f.deb) << ", credit " << str4(f.crd)
      << ", notes " << str4(f.ncr) << ", in " << str4(f.entradascx) << ", out " << str4(f.saidascx) << ", closed "
      << str(f.dataclose.toString(Qt::ISODate)) << "]";
    return o.str();
}

} // namespace tillmodel
