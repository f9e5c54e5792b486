/*
 * Helpers for the StockShop fixture. SetUp empties the shop's tables and seeds a VAT rate, a
 * customer, a supplier and the working day. The helpers then write sales, purchases, supplier
 * notes, product-editor saves, direct entries, an invoicing import and cancellations through the
 * program's own routines. The results are read back as text (listings, balances) or as per-day
 * maps. `run().WorkDate` is shared state: `on` and `setClocks` set it, and `sell`, `purchase`,
 * `noteHeader` and `cancel` date their documents by it. `s_zone` keeps the session's own time zone
 * from the first `setClocks` until `TearDown` restores it.
 */
#include "tests/backoffice/stockshop.h"

#include "app/clock.h"
#include "app/globals.h"
#include "app/report/reportformat.h"
#include "app/report/reportrows.h"
#include "backoffice/invoicingimport.h"
#include "backoffice/productlistings.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/directentry.h"
#include "masterdata/product.h"
#include "masterdata/purchase.h"
#include "masterdata/returnnotes.h"

#include <QSqlRecord>

#include <cstdlib>

namespace {

// The days as text: a statement given a date is planned anew for its values each time it runs, as a listing should
// be; given text, each is prepared once and its plan kept for the thousands of days the model reads.
QVariantList asText(QVariantList params)
{
    // Only QDate values change. Text, numbers and nulls pass through with their types.
    for (QVariant& v : params)
        if (v.userType() == QMetaType::QDate)
            v = v.toDate().toString(Qt::ISODate);
    return params;
}

// Only the two dates change. The supplier, their number and the rest of a loaded or fresh header
// stay as they were.
SupplierNoteHeader dated(const StockShop::SupplierDoc& d, SupplierNoteHeader h)
{
    h.data = d.day;
    h.dataguia = d.guia;
    return h;
}

} // namespace

// Precondition: the text must parse as an amount, because the optional result is dereferenced
// without a check.
Money StockShop::Q(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// This is the same description `product` writes, so document lines match their product's row. For
// example, 12 gives "Artigo 12".
QString StockShop::article(int product)
{
    return QStringLiteral("Artigo %1").arg(product);
}

// The base suite is prepared first and the invoicing database opened once for the suite.
// TearDownTestSuite closes them in reverse order.
void StockShop::SetUpTestSuite()
{
    ProductDbTest::SetUpTestSuite();
    s_fact = TestDb::openInvoicing();
}

void StockShop::TearDownTestSuite()
{
    TestDb::closeInvoicing(s_fact);
    ProductDbTest::TearDownTestSuite();
}

void StockShop::SetUp()
{
    DbTest::SetUp();
    // With no database the test is skipped, so nothing below may touch one.
    if (IsSkipped())
        return;
    // Every document, balance (including the edition and colour/size balances) and master-data
    // table is emptied, so each test starts with no stock and no history.
    clearTables({"consumo",
                 "documentos",
                 "vendas",
                 "incidtemp",
                 "docpag",
                 "ncpag",
                 "ncpagdoc",
                 "compensacoes",
                 "TKConvert",
                 "pagtickets",
                 "existencias",
                 "ExistenciasCT",
                 "ExistenciasJR",
                 "produtos",
                 "produtos_edicoes",
                 "clientes",
                 "fornecedores",
                 "iva",
                 "CF",
                 "CFExt",
                 "CFExtCT",
                 "CF Anuladas",
                 "CFExt Anuladas",
                 "guiasforn",
                 "guiasext",
                 "guiasdev",
                 "guiasdevext",
                 "acertostk",
                 "movstock",
                 "insertprod"});
    // With the counters at zero, the first document of each kind a test writes is number 1.
    db().exec(QStringLiteral("UPDATE numdoc SET VD = 0, TK = 0, FA = 0, CF = 0, NC = 0, RC = 0, GF = 0, DF = 0"));
    // VAT code 23 at 23 is the rate every product and till line below refers to.
    db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
    db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (?, 'Ana', 0)"), {Customer});
    db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome) VALUES (?, 'Distribuidora')"), {Supplier});
    run().SessionId = Session;
    // The tests start on `Day` at 09:00.
    on(Day);
}

// Sets the working date and the application clock (09:00 that day) together. The server's time
// zone is left alone.
void StockShop::on(const QDate& day)
{
    run().WorkDate = day;
    Clock::set(QDateTime(day, QTime(9, 0)));
}

// Every product sells at 1. Without `stock` no balance row is written, so `balance` later returns
// none for it.
void StockShop::product(int codigo, const char* precocompra, const char* stock, bool editions)
{
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, iva, precocompra, precovenda, edicoes) "
                             "VALUES (?, ?, 23, ?, 1, ?)"),
              {codigo, QStringLiteral("Artigo %1").arg(codigo), Q(precocompra).toVariant(), editions ? 1 : 0});
    if (stock)
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?)"),
                  {codigo, Q(stock).toVariant()});
}

int StockShop::sell(DocKind doc, const QList<Item>& items, PaymentKind payment, int customer,
                    const SaleRecorder::RestockQuestion& restock)
{
    // The till's line buffer is emptied first, so only these items make up the document.
    clearTables({"consumo"});
    // At a price of 1 each line's value equals its quantity. The edition and colour/size flags are
    // 1 only when an edition, colour or size is given.
    for (const Item& i : items)
        db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, preco2, valor, iva, "
                                 "desconto, dcomercial, unid1, empid, edicoes, edicao, tamcor, cor, tamanho) "
                                 "VALUES (?, ?, 'Artigo', ?, 1, 1, ?, 23, 0, 0, 1, 2, ?, ?, ?, ?, ?)"),
                  {Session, i.codigo, Q(i.qtd).toVariant(), Q(i.qtd).toVariant(), i.edicao ? 1 : 0, i.edicao,
                   i.cor || i.tamanho ? 1 : 0, i.cor, i.tamanho});
    // Under the till's session of the day, open.
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) SELECT ?, 3, 1, 1 WHERE NOT EXISTS "
                             "(SELECT 1 FROM caixa WHERE idcx = 3 AND data = ?)"),
              {run().WorkDate, run().WorkDate});
    // Cash session 3 is the till row inserted just above. The NOT EXISTS guard means every sale on
    // the same day reuses one row.
    SaleInput in;
    in.CurrentDocType = doc;
    in.SessionId = Session;
    in.WorkDate = run().WorkDate;
    in.CashSessionId = 3;
    in.DocCustomerCode = customer;
    // A credit note is always paid as CreditNoteIssued, whatever `payment` says. It is left
    // pending, like a sale on the customer's account.
    in.PaymentCode = doc == DocKind::CreditNote ? PaymentKind::CreditNoteIssued : payment;
    in.DocPending = doc == DocKind::CreditNote || payment == PaymentKind::CustomerAccount ? 1 : 0;
    // Internal consumption is priced at cost instead of the keyed 1,00.
    if (payment == PaymentKind::InternalConsumption)
        in.Prices = LinePrices::AtCost;
    return SaleRecorder(db()).record(in, restock).number;
}

// A single static function object that answers no for every sale line, returned by reference so
// callers share it.
const SaleRecorder::RestockQuestion& StockShop::keepOut()
{
    static const SaleRecorder::RestockQuestion no = [](const SaleLine&) { return false; };
    return no;
}

// The line is priced at the product's stored purchase price, so the product must already exist.
int StockShop::purchase(int codigo, const char* qtd)
{
    Purchase p;
    p.cliente = Supplier;
    p.nome = QStringLiteral("Distribuidora");
    p.data = run().WorkDate;
    PurchaseLine l;
    l.codigo = codigo;
    l.descricao = QStringLiteral("Artigo %1").arg(codigo); // as the line editor shows it
    l.qtd = Q(qtd);
    l.preco =
        Money::fromSql(db().scalar(QStringLiteral("SELECT precocompra FROM produtos WHERE codigo = ?"), {codigo}));
    l.pvp1 = Q("1");
    p.putLine(l);
    return Purchases::save(db(), p);
}

// Precondition: the purchase exists and has at least one line. The first line goes back with the
// new quantity and is saved under the same number.
void StockShop::resavePurchase(int numero, const char* qtd)
{
    Purchase p = *Purchases::load(db(), numero);
    PurchaseLine l = p.lines().first();
    l.qtd = Q(qtd);
    p.putLine(l);
    Purchases::save(db(), p);
}

// Both dates are the working date, and "G-1" is the supplier's own note number.
SupplierNoteHeader StockShop::noteHeader()
{
    SupplierNoteHeader h;
    h.data = run().WorkDate;
    h.dataguia = run().WorkDate;
    h.fornecedor = Supplier;
    h.nomeforn = QStringLiteral("Distribuidora");
    h.numforn = QStringLiteral("G-1");
    return h;
}

// A one-line delivery whose start, end and creation dates are all the working date.
int StockShop::deliver(int codigo, int edicao, int qtd)
{
    DeliveryNote note{noteHeader(), {}};
    DeliveryLine l;
    l.codigo = codigo;
    l.edicao = edicao;
    l.descricao = QStringLiteral("Artigo %1").arg(codigo);
    l.qtd = qtd;
    l.iniciodev = l.fimdev = l.criacao = run().WorkDate;
    note.lines << l;
    return DeliveryNotes::save(db(), note);
}

// The one quantity fills both quantity fields of the return line.
int StockShop::sendBack(int codigo, int edicao, int qtd)
{
    ReturnNote note{noteHeader(), {}};
    note.lines << ReturnLine{codigo, edicao, QStringLiteral("Artigo %1").arg(codigo), {}, qtd, qtd};
    return ReturnNotes::save(db(), note);
}

// Mirrors the editor: the loaded product is the "before" state and only the balance differs. The
// product must already manage stock, since `stock` is dereferenced.
void StockShop::typeBalance(int codigo, const char* existencia)
{
    ProductData shown = *ProductStore::load(db(), codigo);
    ProductData typed = shown;
    typed.stock->existencia = Q(existencia);
    ProductStore::save(db(), typed, ProductSaveRequest{false, codigo, false, shown});
}

void StockShop::enterDirectly(int codigo, const char* qtd)
{
    // Start, add and confirm must run in this order under the same session.
    DirectEntry::start(db(), Session);
    DirectEntry::add(db(), Session,
                     DirectEntry::Line{0, codigo, QStringLiteral("Artigo %1").arg(codigo), Q("1"), 0, Q(qtd)});
    DirectEntry::confirm(db(), Session, LabelSettings{}, 1, run().WorkDate);
}

// A null `existencia` clears stock management. Otherwise a new stock record is written with the
// typed balance and zero for its other two amounts.
void StockShop::manageStock(int codigo, const char* existencia)
{
    ProductData shown = *ProductStore::load(db(), codigo);
    ProductData typed = shown;
    typed.stock.reset();
    if (existencia)
        typed.stock = ProductStock{Money(), Money(), Q(existencia)};
    ProductStore::save(db(), typed, ProductSaveRequest{false, codigo, false, shown});
}

void StockShop::importFromInvoicing(const std::vector<std::pair<int, std::optional<Money>>>& held)
{
    // The invoicing database is emptied first, so it holds only the products given here.
    const Db fact(QStringLiteral("cnfact"));
    for (const char* t : {"familias", "subfamilias", "iva", "unidades", "existencias", "fornecedores", "produtos"})
        fact.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    fact.exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
    fact.exec(QStringLiteral("INSERT INTO fornecedores (codigo, designacao) VALUES (?, 'Distribuidora')"), {Supplier});
    for (const auto& [codigo, existencia] : held) {
        const QSqlRecord p =
            db().rows(QStringLiteral("SELECT descricao, precocompra FROM produtos WHERE codigo = ?"), {codigo}).first();
        fact.exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, ivavenda, precocompra, precovenda1, "
                                 "retalho, ivacompra, balanca) VALUES (?, ?, 23, ?, 1, 1, 23, 0)"),
                  {codigo, p.value(0), p.value(1)});
        // With no balance given, the product reaches the invoicing program without an existencias
        // row.
        if (existencia)
            fact.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) "
                                     "VALUES (?, 0, 0, 0, ?)"),
                      {codigo, existencia->toVariant()});
    }
    InvoicingImport::Run(db(), fact, true);
}

void StockShop::cancel(DocKind doc, int numero, bool restock)
{
    CancelDocument(db(), doc, numero, restock, run().WorkDate);
}

// A value the listing cannot turn into money shows as raw -1, so it stands out instead of reading
// as zero.
std::string StockShop::listed(const QDate& day)
{
    const ReportRows rows = stockOnDate(db(), day, false, false);
    std::string out;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const auto money = [&](const char* column) {
            return ReportFormat::toMoney(rows.value(i, QLatin1String(column))).value_or(Money::fromRaw(-1));
        };
        out += line(rows.value(i, QStringLiteral("codigo")).toInt(), money("qty"), money("valorizacao"));
    }
    return out;
}

// Only positive balances with a positive purchase price are kept, ordered by code. That makes the
// text directly comparable with `listed`.
std::string StockShop::onHand()
{
    std::string out;
    for (const QSqlRecord& r : db().rows(QStringLiteral(
             "SELECT e.codigo, e.existencia, e.existencia * p.precocompra FROM existencias e JOIN produtos p "
             "ON p.codigo = e.codigo WHERE e.existencia > 0 AND p.precocompra > 0 ORDER BY e.codigo")))
        out += line(r.value(0).toInt(), Money::fromSql(r.value(1)), Money::fromSql(r.value(2)));
    return out;
}

// The quantity is shown to four decimals and the value to two, one product per line.
std::string StockShop::line(int codigo, Money qty, Money value)
{
    return QStringLiteral("%1: %2 %3\n").arg(codigo).arg(qty.toPlain(4), value.toPlain(2)).toStdString();
}

std::string StockShop::listedDays(const QDate& first, const QDate& last)
{
    std::string out;
    // Both ends are included. If `first` is after `last`, the result is empty.
    for (QDate d = first; d <= last; d = d.addDays(1))
        out += d.toString(Qt::ISODate).toStdString() + ":\n" + listed(d);
    return out;
}

void StockShop::TearDown()
{
    // Only a test that called `setClocks` saved a zone. The session zone is restored and the
    // shop's zone cleared before the clock returns to real time.
    if (!s_zone.isEmpty()) {
        setSessionZone(db(), s_zone);
        db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = NULL"));
        s_zone.clear();
    }
    Clock::set(std::nullopt);
}

int StockShop::savePurchase(const SupplierDoc& d, const std::function<bool(int)>& sized)
{
    Purchase p;
    // Editing an existing purchase: every line and split row is dropped, and the document is
    // rebuilt from `d`.
    if (d.numero != 0) {
        p = *Purchases::load(db(), d.numero);
        // The loops walk copies because removing changes the lists they came from.
        for (const PurchaseLine& l : QList<PurchaseLine>(p.lines()))
            p.removeLine(l.key);
        for (const PurchaseSplitRow& s : QList<PurchaseSplitRow>(p.allSplit()))
            p.removeSplitRow(s.key);
    }
    p.cliente = Supplier;
    p.nome = QStringLiteral("Distribuidora");
    p.data = d.day;
    for (const DocLine& dl : d.lines) {
        PurchaseLine l;
        l.codigo = dl.product;
        l.descricao = article(dl.product);
        l.qtd = Money::fromUnits(dl.qty);
        // Every line costs 2 and sells at 1, whatever the product's stored prices.
        l.preco = Q("2");
        l.pvp1 = Q("1");
        p.putLine(l);
        if (sized(dl.product))
            for (int i = 0, left = dl.qty; left > 0; ++i) {
                const int part = i == 0 && left > 1 ? left - 1 : left;
                p.putSplitRow({0,
                               dl.product,
                               Shades[i % 4].second,
                               Shades[i % 4].first,
                               Money::fromUnits(part),
                               Q("2"),
                               Q("1"),
                               {},
                               {}});
                left -= part;
            }
    }
    return Purchases::save(db(), p);
}

// `sized` is ignored: notes are not split. Every line is edition 7 and dated the document's day.
int StockShop::saveDelivery(const SupplierDoc& d, const std::function<bool(int)>&)
{
    DeliveryNote note = d.numero != 0 ? DeliveryNotes::load(db(), d.numero) : DeliveryNote{noteHeader(), {}};
    note.header = dated(d, note.header);
    note.lines.clear();
    for (const DocLine& dl : d.lines) {
        DeliveryLine l;
        l.codigo = dl.product;
        l.edicao = 7;
        l.descricao = article(dl.product);
        l.qtd = dl.qty;
        l.iniciodev = l.fimdev = l.criacao = d.day;
        note.lines << l;
    }
    return DeliveryNotes::save(db(), note);
}

// `sized` is ignored. Every line is edition 7, and the quantity fills both quantity fields.
int StockShop::saveReturn(const SupplierDoc& d, const std::function<bool(int)>&)
{
    ReturnNote note = d.numero != 0 ? ReturnNotes::load(db(), d.numero) : ReturnNote{noteHeader(), {}};
    note.header = dated(d, note.header);
    note.lines.clear();
    for (const DocLine& dl : d.lines)
        note.lines << ReturnLine{dl.product, 7, article(dl.product), {}, dl.qty, dl.qty};
    return ReturnNotes::save(db(), note);
}

void StockShop::undoPurchase(int numero, const QDate& work)
{
    Purchases::cancel(db(), numero, work, 1);
}

void StockShop::removeNote(SupplierNoteKind kind, int numero)
{
    SupplierNotes::remove(db(), kind, numero);
}

// Codes 1 and 2 for both sizes and colours are the values `Shades` uses.
void StockShop::openSizes()
{
    clearTables({"produtos_tamanhos", "produtos_cores", "tamanhos", "cores"});
    db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'P'), (2, 'M')"));
    db().exec(QStringLiteral("INSERT INTO cores (codigo, descricao, cor) VALUES (1, 'Preto', 0), (2, 'Branco', 15)"));
}

void StockShop::sellInSizes(int product)
{
    db().exec(QStringLiteral("UPDATE produtos SET tamcor = 1 WHERE codigo = ?"), {product});
}

void StockShop::shadesOf(int product)
{
    // Only the first two shades get a balance of 5. The conflict clause keeps an existing row when
    // this is called again.
    for (int i = 0; i < 2; ++i)
        db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT DO NOTHING"),
                  {product, 5, Shades[i].first, Shades[i].second});
}

// Each day is one query that unions its figures (listed = FALSE) and its listing rows (listed =
// TRUE).
StockShop::Days StockShop::readDays(const QDate& first, const QDate& last)
{
    Days out;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // The day's figures and its listing, in one statement.
        QVariantList params;
        const QString figures = stockOnDateFigures(d, params);
        const ReportQuery listing = stockOnDateQuery(db(), d, false, false);
        // The figures' parameters come first because their subquery is %1 and comes first in the
        // statement.
        params << listing.params;
        for (const QSqlRecord& r :
             db().rows(QStringLiteral("SELECT FALSE AS listed, codigo, qty, NULL AS valorizacao FROM (%1) f UNION "
                                      "ALL SELECT TRUE, codigo, qty, valorizacao FROM (%2) l")
                           .arg(figures, listing.sql),
                       asText(params))) {
            const DbRow row(r);
            const std::pair key(d, row.toInt(QStringLiteral("codigo")));
            const Money qty = row.toMoney(QStringLiteral("qty"));
            if (!row.toBool(QStringLiteral("listed"))) {
                // emplace keeps the first value for a repeated (day, product) key. `twice` is
                // overwritten, so only the last duplicate found is reported.
                if (!out.figures.emplace(key, qty).second)
                    out.twice = "reckoned twice: product " + std::to_string(key.second);
            } else if (!out.listed.emplace(key, std::pair(qty, row.toMoney(QStringLiteral("valorizacao")))).second) {
                out.twice = "listed twice: product " + std::to_string(key.second);
            }
        }
    }
    return out;
}

std::optional<Money> StockShop::balance(int product)
{
    const QVariant stored =
        db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {product});
    // No existencias row yields an invalid value, reported as none.
    if (!stored.isValid())
        return std::nullopt;
    return Money::fromSql(stored);
}

// POSIX counts westward, so a zone east of UTC gets "-". For example, east 3600 gives
// "<LOJ>-01:00" and east -5400 gives "<LOJ>+01:30". Leftover seconds are dropped.
QString StockShop::zoneAhead(const char* name, qint64 east)
{
    const qint64 minutes = std::abs(east) / 60;
    return QStringLiteral("<%1>%2%3:%4")
        .arg(QLatin1String(name), east > 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

qint64 StockShop::serverSeconds(const Db& db)
{
    // clock_timestamp is the real current time, not the start of the transaction.
    return db.scalar(QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)")).toLongLong();
}

void StockShop::setSessionZone(const Db& db, const QString& zone)
{
    // With false, the setting lasts for the whole session, not just the current transaction.
    db.exec(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {zone});
}

void StockShop::setClocks(const QDate& day, int at, int apart, const QDate& clock, const QDate& work)
{
    // Only the first call saves the session's zone, so TearDown restores the original one, not one
    // set here.
    if (s_zone.isEmpty())
        s_zone = db().scalar(QStringLiteral("SHOW TimeZone")).toString();
    // Moved by the zone, the clock itself being the server's.
    const qint64 east = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + at - serverSeconds(db());
    const QString shop = zoneAhead("LOJ", east);
    db().exec(QStringLiteral("UPDATE configuracao SET fusohorario = ?"), {shop});
    // With `apart` at 0 the session shares the shop's zone. Otherwise it is `apart` hours further
    // east.
    setSessionZone(db(), apart == 0 ? shop : zoneAhead("WS", east + apart * 3600));
    run().WorkDate = work;
    Clock::set(QDateTime(clock, QTime(9, 0)));
    Clock::setServer(std::nullopt);
}
