#include "backoffice/salesdocuments.h"

#include "app/dbrow.h"
#include "app/globals.h"
#include "app/listeddocument.h"
#include "app/lockorder.h"
#include "masterdata/customers.h"
#include "masterdata/stockadjustment.h"

#include <QMap>
#include <QSet>
#include <QSqlRecord>

DocumentRefused::DocumentRefused(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

using Column = QPair<QString, QString>;

const QString Columns =
    QStringLiteral("data, numero, doc, cliente, nome, liquido, total, anulado, pago, tipo, pagamento, "
                   "deve, dcomercial, idcx, contribuinte, morada");

SalesDocument fromRecord(const QSqlRecord& r)
{
    const DbRow row(r);
    SalesDocument d;
    d.data = row.toDate(QStringLiteral("data"));
    d.numero = row.toInt(QStringLiteral("numero"));
    d.doc = DocKind::fromSql(row.toString(QStringLiteral("doc")));
    d.cliente = row.toInt(QStringLiteral("cliente"));
    d.nome = row.toString(QStringLiteral("nome"));
    d.liquido = row.toMoney(QStringLiteral("liquido"));
    d.total = row.toMoney(QStringLiteral("total"));
    d.anulado = row.toBool(QStringLiteral("anulado"));
    d.pago = row.toBool(QStringLiteral("pago"));
    d.tipo = row.toInt(QStringLiteral("tipo"));
    d.pagamento = PaymentKind::fromSql(row.toInt(QStringLiteral("pagamento")));
    d.deve = row.toMoney(QStringLiteral("deve"));
    d.dcomercial = row.toMoney(QStringLiteral("dcomercial"));
    d.idcx = row.toInt(QStringLiteral("idcx"));
    d.contribuinte = row.toString(QStringLiteral("contribuinte"));
    d.morada = row.toString(QStringLiteral("morada"));
    return d;
}

// The document's row, locked until the transaction ends, so two workstations never cancel it twice.
SalesDocument lockDocument(const Db& db, DocKind doc, int numero)
{
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT ") + Columns +
                    QStringLiteral(" FROM documentos WHERE doc = ? AND numero = ? FOR UPDATE"),
                {doc.code(), numero});
    if (rows.isEmpty())
        throw DocumentRefused(QStringLiteral("O documento %1 %2 já não existe.").arg(doc.code()).arg(numero));
    return fromRecord(rows.first());
}

// What the customer still owes on the document.
Money owed(const SalesDocument& d)
{
    if (d.pago || !OwedOnAccount(d.doc, d.pagamento, d.cliente))
        return Money();
    return d.deve;
}

// The credit notes that paid the document are free again, as they were before that payment used them, with the
// moment of their recording where the payment kept it. A note that is not there to take its credit back refuses
// the cancel.
void giveCreditNotesBack(const Db& db, DocKind doc, int numero)
{
    const QVariant missing =
        db.scalar(QStringLiteral(
                      "WITH u AS (UPDATE documentos SET pago = 0, tipo = 1, datapag = data, datahora = "
                      "COALESCE(n.datahora, documentos.datahora) FROM ncpagdoc n WHERE documentos.doc = ? AND "
                      "documentos.numero = n.nc AND n.doc = ? AND n.numero = ? RETURNING documentos.numero) "
                      "SELECT MIN(nc) FROM ncpagdoc WHERE doc = ? AND numero = ? AND nc NOT IN (SELECT numero FROM u)"),
                  {DocKind::CreditNote.code(), doc.code(), numero, doc.code(), numero});
    if (!missing.isNull())
        throw DocumentRefused(QStringLiteral("A nota de crédito %1 que pagou este documento já não existe: o documento "
                                             "não pode ser anulado.")
                                  .arg(missing.toInt()));
}

// The credit notes that paid the document pay it again, unless one was used or cancelled meanwhile.
void claimCreditNotesAgain(const Db& db, const SalesDocument& d)
{
    const QVariantList key{d.doc.code(), d.numero};
    const QList<QSqlRecord> recorded =
        db.rows(QStringLiteral("SELECT nc FROM ncpagdoc WHERE doc = ? AND numero = ? ORDER BY nc"), key);
    if (recorded.isEmpty())
        return;
    QSet<int> usable;
    for (const QSqlRecord& n : db.rows(QStringLiteral("SELECT numero, pago, anulado FROM documentos WHERE doc = ? "
                                                      "AND numero IN (SELECT nc FROM ncpagdoc WHERE doc = ? AND "
                                                      "numero = ?) ORDER BY numero FOR UPDATE"),
                                       QVariantList{DocKind::CreditNote.code()} + key))
        if (const DbRow nc(n); !nc.toBool(QStringLiteral("pago")) && !nc.toBool(QStringLiteral("anulado")))
            usable.insert(nc.toInt(QStringLiteral("numero")));
    for (const QSqlRecord& n : recorded)
        if (const int nc = DbRow(n).toInt(QStringLiteral("nc")); !usable.contains(nc))
            throw DocumentRefused(QStringLiteral("A nota de crédito %1 que pagou este documento já foi utilizada ou "
                                                 "anulada: o documento não pode ser activado.")
                                      .arg(nc));
    db.exec(QStringLiteral("UPDATE documentos SET pago = 1, tipo = 0, datapag = ? WHERE doc = ? AND numero IN "
                           "(SELECT nc FROM ncpagdoc WHERE doc = ? AND numero = ?)"),
            QVariantList{d.data, DocKind::CreditNote.code()} + key);
}

// The credit notes the document issued at the till go with it: its cancellation cancels them, and is refused while
// one of them pays a document that stands, which would leave the customer credit a cancel made. Those it cancels are
// marked, so that its reactivation gives back exactly these.
void cancelIssuedNotes(const Db& db, const SalesDocument& d)
{
    const QString nc = DocKind::CreditNote.code();
    const QVariantList key{d.doc.code(), d.numero};
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT n.numero, n.pago, n.anulado FROM documentos n JOIN ncemitida i ON i.nc = "
                                "n.numero WHERE n.doc = ? AND i.doc = ? AND i.numero = ? ORDER BY n.numero "
                                "FOR UPDATE OF n"),
                 QVariantList{nc} + key)) {
        const DbRow note(r);
        if (!note.toBool(QStringLiteral("pago")) || note.toBool(QStringLiteral("anulado")))
            continue;
        const int numero = note.toInt(QStringLiteral("numero"));
        const QList<QSqlRecord> paid = db.rows(
            QStringLiteral("SELECT p.doc, p.numero FROM ncpagdoc p JOIN documentos x ON x.doc = p.doc AND "
                           "x.numero = p.numero WHERE p.nc = ? AND x.anulado = 0 ORDER BY p.doc, p.numero LIMIT 1"),
            {numero});
        const QString why =
            QStringLiteral("A nota de crédito %1, emitida por este documento, já foi utilizada").arg(numero);
        if (paid.isEmpty())
            throw DocumentRefused(why + QStringLiteral(": o documento não pode ser anulado."));
        const DbRow by(paid.first());
        throw DocumentRefused(why + QStringLiteral(" (%1 %2): anule primeiro esse documento.")
                                        .arg(by.toString(QStringLiteral("doc")))
                                        .arg(by.toInt(QStringLiteral("numero"))));
    }
    db.exec(QStringLiteral("UPDATE ncemitida SET anulada = 1 WHERE doc = ? AND numero = ? AND nc IN (SELECT numero "
                           "FROM documentos WHERE doc = ? AND anulado = 0)"),
            key + QVariantList{nc});
    db.exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = ? AND numero IN (SELECT nc FROM ncemitida "
                           "WHERE doc = ? AND numero = ? AND anulada = 1)"),
            QVariantList{nc} + key);
}

// The notes the document's cancellation cancelled are valid again.
void restoreIssuedNotes(const Db& db, const SalesDocument& d)
{
    const QVariantList key{d.doc.code(), d.numero};
    db.exec(QStringLiteral("UPDATE documentos SET anulado = 0 WHERE doc = ? AND numero IN (SELECT nc FROM ncemitida "
                           "WHERE doc = ? AND numero = ? AND anulada = 1)"),
            QVariantList{DocKind::CreditNote.code()} + key);
    db.exec(QStringLiteral("UPDATE ncemitida SET anulada = 0 WHERE doc = ? AND numero = ?"), key);
}

// A note a document issued stays cancelled while that document is.
void refuseNoteOfACancelledDocument(const Db& db, int note)
{
    const QList<QSqlRecord> by =
        db.rows(QStringLiteral("SELECT i.doc, i.numero FROM ncemitida i JOIN documentos x ON x.doc = i.doc AND "
                               "x.numero = i.numero WHERE i.nc = ? AND x.anulado = 1 LIMIT 1"),
                {note});
    if (!by.isEmpty())
        throw DocumentRefused(QStringLiteral("Esta nota de crédito foi emitida pelo documento %1 %2, que está "
                                             "anulado: active primeiro esse documento.")
                                  .arg(DbRow(by.first()).toString(QStringLiteral("doc")))
                                  .arg(DbRow(by.first()).toInt(QStringLiteral("numero"))));
}

// What a refusal of the back office's debt moves adds: the document stays as it was.
const QString NothingChanged = QStringLiteral(" Nada foi alterado.");

// The customer's debt moves by `amount`, which may be negative. The program never removes nor recodes a customer
// that documents name: one gone was removed outside it, and the document is left as it is, the fault named, rather
// than undone or redone with a debt that nobody holds.
void addDebt(const Db& db, int customer, Money amount)
{
    if (!amount.isZero())
        Customers::MoveDebt(db, customer, amount, NothingChanged);
}

// Whether the document is the cash sale of an account payment. Its tickets answer for the stock its lines show,
// whether the payment stands or not, so cancelling or reactivating it moves none.
bool paysAccountTickets(const Db& db, const SalesDocument& d)
{
    return d.doc == DocKind::CashSale &&
           db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pagtickets WHERE VD = ?)"), {d.numero}).toBool();
}

// The tickets an account payment's cash sale paid, as the payment recorded them, with the customer whose account they
// were on: the sale's own customer may have been changed since. A ticket no longer there is listed too, so that it
// refuses the undo that would move it.
QList<QSqlRecord> paidTickets(const Db& db, const SalesDocument& d)
{
    return db.rows(QStringLiteral("SELECT p.TK, p.data, p.pagamento, p.valor, p.divida, p.tkpagamento, p.tktipo, "
                                  "t.cliente FROM pagtickets p LEFT JOIN documentos t ON t.doc = ? AND t.numero = p.TK "
                                  "WHERE p.VD = ? ORDER BY p.TK"),
                   {DocKind::Ticket.code(), d.numero});
}

// A cash sale that paid account tickets in the back office: its cancel undoes that payment. The tickets are owed
// on the customer's account again as they were, no longer converted, and the debt gets back what the payment took
// off. The sale's own lines never moved stock, so nothing comes back into it.
void givePaidTicketsBack(const Db& db, const SalesDocument& d)
{
    QMap<int, Money> debts;
    for (const QSqlRecord& r : paidTickets(db, d)) {
        const DbRow p(r);
        const int tk = p.toInt(QStringLiteral("tk"));
        if (db.exec(QStringLiteral("UPDATE documentos SET anulado = 0, pago = 0, tipo = ?, pagamento = ? WHERE doc = ? "
                                   "AND numero = ?"),
                    {p.value(QStringLiteral("tktipo")), p.value(QStringLiteral("tkpagamento")), DocKind::Ticket.code(),
                     tk}) != 1)
            throw DocumentRefused(QStringLiteral("O ticket %1, que esta venda a dinheiro pagou, já não existe: a venda "
                                                 "a dinheiro não pode ser anulada.")
                                      .arg(tk));
        db.exec(QStringLiteral("DELETE FROM TKConvert WHERE TK = ? AND VD = ?"), {tk, d.numero});
        debts[p.toInt(QStringLiteral("cliente"))] += p.toMoney(QStringLiteral("divida"));
    }
    for (auto it = debts.cbegin(); it != debts.cend(); ++it)
        addDebt(db, it.key(), it.value());
}

// Its reactivation pays the same tickets again as the payment did, at the totals it paid, while each is still owed on
// the account at that total, and takes them off the debt of the customer whose account they are on. A ticket whose
// total was recalculated since would take off the debt what it no longer owes.
void payTicketsAgain(const Db& db, const SalesDocument& d)
{
    const QList<QSqlRecord> rows = paidTickets(db, d);
    QMap<int, QList<qsizetype>> byCustomer;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DbRow p(rows[i]);
        const int tk = p.toInt(QStringLiteral("tk"));
        const ListedRow owed = LockListed(db,
                                          {DocKind::Ticket,
                                           QStringLiteral("anulado = 0 AND pago = 0 AND pagamento = ?"),
                                           {p.value(QStringLiteral("tkpagamento"))}},
                                          tk, p.toMoney(QStringLiteral("valor")));
        if (owed.state == ListedState::Changed)
            throw DocumentRefused(QStringLiteral("O total do ticket %1, que esta venda a dinheiro pagou, foi alterado "
                                                 "depois de a venda ter sido anulada: a venda a dinheiro não pode ser "
                                                 "activada.")
                                      .arg(tk));
        if (owed.state != ListedState::AsListed)
            throw DocumentRefused(QStringLiteral("O ticket %1, que esta venda a dinheiro pagou, já não está por pagar "
                                                 "na conta do cliente: a venda a dinheiro não pode ser activada.")
                                      .arg(tk));
        db.exec(QStringLiteral("UPDATE documentos SET anulado = 1, pago = 1, tipo = 0, pagamento = ? WHERE doc = ? "
                               "AND numero = ?"),
                {p.value(QStringLiteral("pagamento")), DocKind::Ticket.code(), tk});
        db.exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (?, ?, ?)"),
                {tk, d.numero, p.value(QStringLiteral("data"))});
        byCustomer[p.toInt(QStringLiteral("cliente"))] << i;
    }
    for (auto it = byCustomer.cbegin(); it != byCustomer.cend(); ++it) {
        QList<Money> amounts;
        for (const qsizetype i : it.value())
            amounts << DbRow(rows[i]).toMoney(QStringLiteral("valor"));
        const QList<Money> shares = TakeOffDebt(db, it.key(), amounts, NothingChanged);
        for (qsizetype j = 0; j < shares.size(); ++j)
            db.exec(QStringLiteral("UPDATE pagtickets SET divida = ? WHERE VD = ? AND TK = ?"),
                    {shares[j].toVariant(), d.numero, DbRow(rows[it.value()[j]]).toInt(QStringLiteral("tk"))});
    }
}

// Whether a compensacoes row recorded what its invoice was before the receipt settled it.
const QString RecordedBefore =
    QStringLiteral("(fapagamento IS NOT NULL OR fatipo IS NOT NULL OR fadatapag IS NOT NULL)");

// The lines (v) whose stock the document answers for: its own and, for a cash sale made from tickets, the
// tickets' lines, which took out the stock the sale took over. Its values go to `params`.
QString answeredLines(DocKind doc, int numero, QVariantList& params)
{
    params << doc.code() << numero;
    if (doc != DocKind::CashSale)
        return QStringLiteral("(v.doc = ? AND v.numero = ?)");
    params << DocKind::Ticket.code() << numero;
    return QStringLiteral("(v.doc = ? AND v.numero = ? OR v.doc = ? AND v.numero IN (SELECT TK FROM TKConvert "
                          "WHERE VD = ?))");
}

// What the till moved for a line (v) recorded before lines kept it: a sale took its quantity out, a credit note
// put it back, and a cash sale made from tickets moved nothing (its tickets did). Its values go to `params`.
QString movedAtTheTill(QVariantList& params)
{
    params << DocKind::CashSale.code() << DocKind::CreditNote.code();
    return QStringLiteral("CASE WHEN v.doc = ? AND EXISTS (SELECT 1 FROM TKConvert t WHERE t.VD = v.numero) THEN 0 "
                          "WHEN v.doc = ? THEN ABS(v.qtd) ELSE -v.qtd END");
}

// A balance a sale line moves: its table, the line's columns keying its row besides codigo, the line's column
// recording what it moved there and has not given back, when the till moves it (SQL over the line v, its product's
// balance row e and this balance's row b), and what a line recorded before it kept the column moved there, as the
// till of its time moved it (SQL over v, e and b; %1 stands for what the till moved in the product's balance; empty:
// not known, and such lines are left alone).
struct LineBalance
{
    QString table;
    QStringList keys;
    QString column;
    QString tillMoves;
    QString unrecorded;
    bool made; // a missing row is made, as the till makes an edition's
};

const LineBalance ProductBalance{QStringLiteral("existencias"), {},
                                 QStringLiteral("qtdstock"),    QStringLiteral("e.codigo IS NOT NULL"),
                                 QStringLiteral("%1"),          false};
// The till takes a size and colour only from a row that is there, an edition from its row or a new one. The till
// of a line recorded before the size's column took from the size what it took from the product; a line recorded
// before the edition's column does not say which edition it was sold from.
const LineBalance ColourSizeBalance{
    QStringLiteral("ExistenciasCT"),
    {QStringLiteral("cor"), QStringLiteral("tamanho")},
    QStringLiteral("qtdstockct"),
    QStringLiteral("e.codigo IS NOT NULL AND b.codigo IS NOT NULL"),
    QStringLiteral("CASE WHEN e.codigo IS NOT NULL AND b.codigo IS NOT NULL THEN COALESCE(v.qtdstock, %1) ELSE 0 END"),
    false};
const LineBalance EditionBalance{QStringLiteral("ExistenciasJR"),
                                 {QStringLiteral("edicao")},
                                 QStringLiteral("qtdstockjr"),
                                 QStringLiteral("e.codigo IS NOT NULL"),
                                 {},
                                 true};
// The size's and the edition's first: what a line recorded before them moved there follows from its product's
// column as it stands before the product's own restatement.
const LineBalance* const LineBalances[] = {&ColourSizeBalance, &EditionBalance, &ProductBalance};

// What the line recorded in the balance's column, or what it moved there before it kept it.
QString recorded(const LineBalance& b)
{
    return b.unrecorded.isEmpty() ? QStringLiteral("v.") + b.column
                                  : QStringLiteral("COALESCE(v.%1, %2)").arg(b.column, b.unrecorded);
}

// Every line the document answers for goes from having moved `was` to having moved `becomes` in the balance (SQL
// over the line v, its product's balance row e and the balance's row b; each %1 in them stands for what the till
// moved), and the balance moves by the difference. A line whose balance row is not there (the product keeps no stock
// since) moves nothing and keeps what it recorded: what it moved then stays moved, for the stock on a date and for
// the document's next life. The product's change is dated by StockAdjustment::undoneOnDay, as every undo's.
void restateStock(const Db& db, DocKind doc, int numero, const LineBalance& b, const QString& was,
                  const QString& becomes)
{
    QVariantList params;
    const auto tillMoved = [&params](QString sql) {
        for (qsizetype at; (at = sql.indexOf(QLatin1String("%1"))) >= 0;) {
            QVariantList p;
            sql.replace(at, 2, movedAtTheTill(p));
            params << p;
        }
        return sql;
    };
    const QString wasSql = tillMoved(was);
    const QString becomesSql =
        b.made ? tillMoved(becomes)
               : tillMoved(QStringLiteral("CASE WHEN b.codigo IS NULL THEN %1 ELSE %2 END").arg(was, becomes));
    QString lines = answeredLines(doc, numero, params);
    if (b.unrecorded.isEmpty())
        lines = u'(' + lines + QStringLiteral(") AND v.") + b.column + QStringLiteral(" IS NOT NULL");
    QString key = QStringLiteral("codigo"), lineKey = QStringLiteral("v.codigo"),
            rowOfLine = QStringLiteral("b.codigo = v.codigo"), rowOfSum = QStringLiteral("x.codigo = s.codigo");
    for (const QString& k : b.keys) {
        key += QStringLiteral(", ") + k;
        lineKey += QStringLiteral(", v.") + k;
        rowOfLine += QStringLiteral(" AND b.%1 = v.%1").arg(k);
        rowOfSum += QStringLiteral(" AND x.%1 = s.%1").arg(k);
    }
    QString moved;
    if (&b == &ProductBalance)
        moved = QStringLiteral("m AS (") +
                StockAdjustment::undoneOnDay(db, QStringLiteral("SELECT data, codigo, becomes - was AS q FROM l"), {},
                                             params) +
                QStringLiteral("), ");
    const QString change =
        b.made ? QStringLiteral("INSERT INTO %1 (%2, existencia) SELECT %2, q FROM s WHERE q <> 0 ON CONFLICT (%2) DO "
                                "UPDATE SET existencia = COALESCE(%1.existencia, 0) + EXCLUDED.existencia")
                     .arg(b.table, key)
               : QStringLiteral("UPDATE %1 x SET existencia = COALESCE(x.existencia, 0) + s.q FROM s WHERE %2 AND "
                                "s.q <> 0")
                     .arg(b.table, rowOfSum);
    db.exec(QStringLiteral("WITH l AS MATERIALIZED (SELECT v.id, v.data, %1, %2 AS was, %3 AS becomes FROM vendas v "
                           "LEFT JOIN existencias e ON e.codigo = v.codigo LEFT JOIN %4 b ON %5 WHERE %6), "
                           "u AS (UPDATE vendas SET %7 = l.becomes FROM l WHERE vendas.id = l.id), %9"
                           "s AS (SELECT %8, SUM(becomes - was) AS q FROM l GROUP BY %8) ")
                    .arg(lineKey, wasSql, becomesSql, b.table, rowOfLine, lines, b.column, key, moved) +
                change,
            params);
}

// A cancellation's stock: every line gives back what it moved in each balance and has not given back, and moves
// nothing from then on. A line recorded before lines kept it gives back what the till of its time moved.
void giveStockBack(const Db& db, DocKind doc, int numero)
{
    for (const LineBalance* b : LineBalances)
        restateStock(db, doc, numero, *b, recorded(*b), QStringLiteral("0"));
}

// A cancellation that leaves the stock out: a line recorded before lines kept what they moved records it now, so
// that a reactivation knows it is still out.
void keepStockOut(const Db& db, DocKind doc, int numero)
{
    for (const LineBalance* b : LineBalances)
        if (!b->unrecorded.isEmpty())
            restateStock(db, doc, numero, *b, recorded(*b), recorded(*b));
}

// A reactivation's stock: every line moves again in each balance what the till would move there, less what it still
// has out (a cancellation that left the stock out gave nothing back, so nothing is taken twice). A line that records
// nothing was given back by the cancellation.
void takeStockAgain(const Db& db, DocKind doc, int numero)
{
    for (const LineBalance* b : LineBalances)
        restateStock(db, doc, numero, *b, QStringLiteral("COALESCE(v.%1, 0)").arg(b->column),
                     QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(b->tillMoves, QStringLiteral("%1")));
}

// The stock rows of the document's products, locked before its customer as a till's sale locks them.
void lockStockOf(const Db& db, DocKind doc, int numero)
{
    QList<int> products;
    for (const QSqlRecord& r : db.rows(
             QStringLiteral("SELECT DISTINCT codigo FROM vendas WHERE doc = ? AND numero = ?"), {doc.code(), numero}))
        products << DbRow(r).toInt(QStringLiteral("codigo"));
    lockStock(db, products);
}

DocumentListKind kind(const QString& className, DocKind doc, const QString& caption, const QString& group,
                      const QList<Column>& columns, const QList<Column>& sorts, const QString& defaultOrder,
                      const QString& cancel, const QString& reactivate)
{
    DocumentListKind k;
    k.className = className;
    k.doc = doc;
    k.caption = caption;
    k.group = group;
    k.columns = columns;
    for (const Column& s : sorts) {
        k.sortItems << s.first;
        k.sortOrders << s.second;
    }
    k.defaultOrder = defaultOrder;
    k.cancelQuestion = cancel;
    k.reactivateQuestion = reactivate;
    k.detailButton = QStringLiteral("&Detalhe");
    return k;
}

} // namespace

const QList<DocumentListKind>& DocumentListKinds()
{
    static const QList<DocumentListKind> kinds = [] {
        const Column data{QStringLiteral("Data"), QStringLiteral("data")};
        const Column numero{QStringLiteral("Número"), QStringLiteral("numero")};
        const Column cliente{QStringLiteral("Cliente"), QStringLiteral("nome")};
        const Column total{QStringLiteral("Total"), QStringLiteral("total")};
        const Column anulado{QStringLiteral("Anulado"), QStringLiteral("anulado")};
        const Column pago{QStringLiteral("Pago"), QStringLiteral("pago")};
        const Column anul{QStringLiteral("Anul."), QStringLiteral("anulado")};
        const QString newest = QStringLiteral("data DESC, numero DESC");
        const QList<Column> sixSorts{{QStringLiteral("Data"), newest},
                                     {QStringLiteral("Número"), QStringLiteral("numero DESC")},
                                     {QStringLiteral("Cliente"), QStringLiteral("nome, numero DESC")},
                                     {QStringLiteral("Total"), QStringLiteral("total DESC")},
                                     {QStringLiteral("Anulado"), QStringLiteral("anulado, numero DESC")},
                                     {QStringLiteral("Pago"), QStringLiteral("pago, numero DESC")}};
        QList<DocumentListKind> out;
        out << kind(QStringLiteral("Ttickets"), DocKind::Ticket, QStringLiteral("Tickets"),
                    QStringLiteral("Tickets Impressos"),
                    {data,
                     numero,
                     total,
                     {QStringLiteral("X"), QStringLiteral("anulado")},
                     {QStringLiteral("P"), QStringLiteral("pago")}},
                    {{QStringLiteral("Data"), QStringLiteral("data, numero")},
                     {QStringLiteral("Número"), QStringLiteral("numero")},
                     {QStringLiteral("Total"), QStringLiteral("total DESC")},
                     {QStringLiteral("Anulado"), QStringLiteral("anulado, numero")},
                     {QStringLiteral("Pago"), QStringLiteral("pago, numero")}},
                    QStringLiteral("numero DESC, data DESC"), QStringLiteral("Deseja anular este ticket?"),
                    QStringLiteral("Este ticket foi anulado. Deseja voltar a activar este ticket?"));
        out.last().emptyMessage = false;
        out << kind(QStringLiteral("Tvd"), DocKind::CashSale, QStringLiteral("Vendas a Dinheiro"),
                    QStringLiteral("Vendas a Dinheiro Impressas"), {data, numero, cliente, total, anulado, pago},
                    sixSorts, newest, QStringLiteral("Deseja anular esta venda a dinheiro?"),
                    QStringLiteral("Deseja voltar a activar esta venda a dinheiro?"));
        out << kind(QStringLiteral("Tfacturas"), DocKind::Invoice, QStringLiteral("Facturas"),
                    QStringLiteral("Facturas Impressas"), {data, numero, cliente, total, anul, pago}, sixSorts, newest,
                    QStringLiteral("Deseja anular esta factura?"),
                    QStringLiteral("Deseja voltar a activar esta factura?"));
        out << kind(QStringLiteral("Trc"), DocKind::Receipt, QStringLiteral("Recibos"), QStringLiteral("Recibos"),
                    {data, numero, cliente, total, anul}, sixSorts.mid(0, 5), newest,
                    QStringLiteral("Deseja anular este recibo?"),
                    QStringLiteral("Deseja voltar a activar este recibo?"));
        out.last().detailButton = QStringLiteral("&Imprimir");
        out << kind(QStringLiteral("Tncredito"), DocKind::CreditNote, QStringLiteral("Notas de Crédito"),
                    QStringLiteral("Notas de Crédito Impressas"), {data, numero, cliente, total, anulado, pago},
                    {{QStringLiteral("Data"), QStringLiteral("data, numero")},
                     sixSorts[1],
                     sixSorts[2],
                     sixSorts[3],
                     sixSorts[4],
                     sixSorts[5]},
                    QStringLiteral("data, numero"), QStringLiteral("Deseja anular esta nota de crédito?"),
                    QStringLiteral("Deseja voltar a activar esta nota de crédito?"));
        return out;
    }();
    return kinds;
}

const DocumentListKind* DocumentListKindOf(const QString& className)
{
    for (const DocumentListKind& k : DocumentListKinds())
        if (k.className == className)
            return &k;
    return nullptr;
}

QList<SalesDocument> ListDocuments(const Db& db, const DocumentListKind& kind, const QDate& from, const QDate& to,
                                   int order)
{
    const ListQuery q = DocumentListQuery(kind, from, to, order);
    QList<SalesDocument> out;
    for (const QSqlRecord& r : db.rows(q.sql, q.params))
        out << fromRecord(r);
    return out;
}

ListQuery DocumentListQuery(const DocumentListKind& kind, const QDate& from, const QDate& to, int order)
{
    // The order comes from the list's own fixed texts, never from what was typed.
    const QString orderBy = order >= 0 && order < kind.sortOrders.size() ? kind.sortOrders[order] : kind.defaultOrder;
    ListQuery q{QStringLiteral("SELECT ") + Columns +
                    QStringLiteral(" FROM documentos WHERE data >= ? AND data <= ? AND doc = ?"),
                {from, to, kind.doc.code()}};
    // Tickets on customer account belong to the account payment, in every order.
    if (kind.doc == DocKind::Ticket) {
        q.sql += QStringLiteral(" AND pagamento <> ?");
        q.params << PaymentKind::CustomerAccount.toSql();
    }
    q.sql += QStringLiteral(" ORDER BY ") + orderBy;
    return q;
}

SalesDocument SalesDocumentOf(const QSqlRecord& row)
{
    return fromRecord(row);
}

std::optional<SalesDocument> ReadDocument(const Db& db, DocKind doc, int numero)
{
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM documentos WHERE doc = ? AND numero = ?"),
                {doc.code(), numero});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

QList<Money> TakeOffDebt(const Db& db, int customer, const QList<Money>& amounts, const QString& notDone)
{
    Money total;
    for (const Money& a : amounts)
        total += a;
    const QVariant held = db.scalar(
        QStringLiteral("SELECT COALESCE(valordivida, 0) FROM clientes WHERE codigo = ? FOR UPDATE"), {customer});
    if (!held.isValid())
        throw DbError(Customers::GoneRefusal(customer) + notDone);
    const Money before = Money::fromSql(held);
    db.exec(QStringLiteral("UPDATE clientes SET valordivida = GREATEST(valordivida - ?, 0) WHERE codigo = ?"),
            {total.toVariant(), customer});
    // Each amount takes what is left of the fall, up to itself; the last one the rest.
    Money fall = before > total ? total : before;
    QList<Money> shares;
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        shares << (i + 1 == amounts.size() ? fall : qBound(Money(), fall, amounts[i]));
        fall -= shares.last();
    }
    return shares;
}

QList<QPair<int, Money>> SettledInvoices(const Db& db, int receipt)
{
    QList<QPair<int, Money>> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT FA, valor FROM compensacoes WHERE RC = ? ORDER BY ctid"), {receipt}))
        out << QPair<int, Money>(DbRow(r).toInt(QStringLiteral("fa")), DbRow(r).toMoney(QStringLiteral("valor")));
    return out;
}

static void cancelOnce(const Db& db, DocKind doc, int numero, bool restock, const QDate& workDate)
{
    const SalesDocument d = lockDocument(db, doc, numero);
    if (d.anulado)
        throw DocumentRefused(QStringLiteral("Este documento já está anulado."));
    restock = restock && doc.restocksOnCancel() && !paysAccountTickets(db, d);
    if (restock)
        lockStockOf(db, doc, numero);
    if (doc == DocKind::Invoice) {
        const QVariant receipt = db.scalar(
            QStringLiteral("SELECT MIN(c.RC) FROM compensacoes c JOIN documentos r ON r.doc = ? AND r.numero = c.RC "
                           "WHERE c.FA = ? AND r.anulado = 0"),
            {DocKind::Receipt.code(), numero});
        if (!receipt.isNull() && receipt.toInt() != 0)
            throw DocumentRefused(
                QStringLiteral("Esta factura foi liquidada pelo recibo nº %1. Anule primeiro o recibo.")
                    .arg(receipt.toInt()));
    }
    if (doc == DocKind::Receipt) {
        // The invoices it settled owe their amounts again, and the customer with them. Each one is put back as it
        // was before the receipt (payment code, state, payment date) where the receipt recorded that.
        Money reopened;
        for (const QSqlRecord& r :
             db.rows(QStringLiteral("SELECT FA, valor, ") + RecordedBefore +
                         QStringLiteral(" AS recorded, fapagamento, fatipo, fadatapag FROM compensacoes WHERE RC = ? "
                                        "ORDER BY ctid"),
                     {numero})) {
            const DbRow c(r);
            const Money valor = c.toMoney(QStringLiteral("valor"));
            const int fa = c.toInt(QStringLiteral("fa"));
            const int owesAgain =
                c.toBool(QStringLiteral("recorded"))
                    ? db.exec(QStringLiteral("UPDATE documentos SET deve = COALESCE(deve, 0) + ?, pago = 0, "
                                             "pagamento = ?, tipo = ?, datapag = ? WHERE doc = ? AND numero = ?"),
                              {valor.toVariant(), c.value(QStringLiteral("fapagamento")),
                               c.value(QStringLiteral("fatipo")), c.value(QStringLiteral("fadatapag")),
                               DocKind::Invoice.code(), fa})
                    : db.exec(QStringLiteral("UPDATE documentos SET deve = COALESCE(deve, 0) + ?, pago = 0, tipo = 1 "
                                             "WHERE doc = ? AND numero = ?"),
                              {valor.toVariant(), DocKind::Invoice.code(), fa});
            if (owesAgain != 1)
                throw DocumentRefused(
                    QStringLiteral("A factura %1, que este recibo liquidou, já não existe: o recibo não pode ser "
                                   "anulado.")
                        .arg(fa));
            reopened += valor;
        }
        addDebt(db, d.cliente, reopened);
    } else {
        addDebt(db, d.cliente, Money() - owed(d));
    }
    if (doc == DocKind::CashSale)
        givePaidTicketsBack(db, d);
    giveCreditNotesBack(db, doc, numero);
    cancelIssuedNotes(db, d);
    if (doc == DocKind::Ticket) {
        // A ticket on account stays unpaid; any other cancelled ticket is no longer paid.
        db.exec(QStringLiteral("UPDATE documentos SET anulado = 1, pago = CASE WHEN pagamento = ? THEN pago ELSE 0 END "
                               "WHERE doc = ? AND numero = ?"),
                {PaymentKind::CustomerAccount.toSql(), doc.code(), numero});
        db.exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (?, 0, ?)"), {numero, workDate});
    } else {
        // A credit note keeps its pago: a used note stays used.
        db.exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = ? AND numero = ?"), {doc.code(), numero});
    }
    if (restock)
        giveStockBack(db, doc, numero);
    else
        keepStockOut(db, doc, numero);
}

void CancelDocument(const Db& db, DocKind doc, int numero, bool restock, const QDate& workDate)
{
    db.transact([&] { cancelOnce(db, doc, numero, restock, workDate); });
}

static void reactivateOnce(const Db& db, DocKind doc, int numero, bool unstock)
{
    const SalesDocument d = lockDocument(db, doc, numero);
    if (!d.anulado)
        throw DocumentRefused(QStringLiteral("Este documento não está anulado."));
    unstock = unstock && doc.restocksOnCancel() && !paysAccountTickets(db, d);
    if (unstock)
        lockStockOf(db, doc, numero);
    if (doc == DocKind::CreditNote)
        refuseNoteOfACancelledDocument(db, numero);
    if (doc == DocKind::Ticket) {
        if (const int vd = TicketSale(db, numero))
            throw DocumentRefused(TicketNotReactivated(vd));
        // The cancellation cleared pago but kept tipo (0 settled, 1 pending), which tells what pago was.
        db.exec(QStringLiteral("UPDATE documentos SET anulado = 0, pago = CASE WHEN pagamento = ? THEN pago "
                               "WHEN tipo = 1 THEN 0 ELSE 1 END WHERE doc = ? AND numero = ?"),
                {PaymentKind::CustomerAccount.toSql(), doc.code(), numero});
        db.exec(QStringLiteral("DELETE FROM TKConvert WHERE TK = ?"), {numero});
    } else {
        db.exec(QStringLiteral("UPDATE documentos SET anulado = 0 WHERE doc = ? AND numero = ?"), {doc.code(), numero});
    }
    if (doc == DocKind::CashSale)
        payTicketsAgain(db, d);
    if (doc == DocKind::Receipt) {
        Money settled;
        for (const QSqlRecord& r :
             db.rows(QStringLiteral("SELECT FA, valor, data, ") + RecordedBefore +
                         QStringLiteral(" AS recorded FROM compensacoes WHERE RC = ? ORDER BY ctid"),
                     {numero})) {
            const DbRow c(r);
            const int fa = c.toInt(QStringLiteral("fa"));
            const Money valor = c.toMoney(QStringLiteral("valor"));
            const QList<QSqlRecord> inv =
                db.rows(QStringLiteral("SELECT deve, anulado FROM documentos WHERE doc = ? AND numero = ? FOR UPDATE"),
                        {DocKind::Invoice.code(), fa});
            if (inv.isEmpty() || DbRow(inv.first()).toBool(QStringLiteral("anulado")) ||
                DbRow(inv.first()).toMoney(QStringLiteral("deve")) < valor)
                throw DocumentRefused(
                    QStringLiteral("A factura %1 já não deve o valor deste recibo: o recibo não pode ser activado.")
                        .arg(fa));
            if (c.toBool(QStringLiteral("recorded"))) {
                // Settled again as the receipt settled it; the cancel put back what the row records, so it still
                // holds.
                db.exec(QStringLiteral("UPDATE documentos SET deve = deve - ?, pago = CASE WHEN deve - ? = 0 THEN 1 "
                                       "ELSE 0 END, tipo = CASE WHEN deve - ? = 0 THEN 0 ELSE 1 END, pagamento = CASE "
                                       "WHEN deve - ? = 0 THEN ? ELSE pagamento END, datapag = CASE WHEN deve - ? = 0 "
                                       "THEN ? ELSE datapag END WHERE doc = ? AND numero = ?"),
                        {valor.toVariant(), valor.toVariant(), valor.toVariant(), valor.toVariant(),
                         PaymentKind::Split.toSql(), valor.toVariant(), c.value(QStringLiteral("data")),
                         DocKind::Invoice.code(), fa});
            } else {
                db.exec(QStringLiteral(
                            "UPDATE documentos SET deve = deve - ?, pago = CASE WHEN deve - ? = 0 THEN 1 ELSE 0 END, "
                            "tipo = CASE WHEN deve - ? = 0 THEN 0 ELSE 1 END WHERE doc = ? AND numero = ?"),
                        {valor.toVariant(), valor.toVariant(), valor.toVariant(), DocKind::Invoice.code(), fa});
            }
            settled += valor;
        }
        addDebt(db, d.cliente, Money() - settled);
    } else {
        SalesDocument restored = d;
        if (doc == DocKind::Ticket && d.pagamento != PaymentKind::CustomerAccount)
            restored.pago = d.tipo != 1;
        addDebt(db, d.cliente, owed(restored));
    }
    claimCreditNotesAgain(db, d);
    restoreIssuedNotes(db, d);
    if (unstock)
        takeStockAgain(db, doc, numero);
}

void ReactivateDocument(const Db& db, DocKind doc, int numero, bool unstock)
{
    db.transact([&] { reactivateOnce(db, doc, numero, unstock); });
}

QString SalesStockMovedSince(const QDate& from, QVariantList& params)
{
    params << DocKind::CreditNote.code() << DocKind::Ticket.code() << DocKind::CashSale.code();
    const QString moved = movedAtTheTill(params);
    params << from;
    return QStringLiteral("SELECT v.codigo, COALESCE(v.qtdstock, CASE WHEN d.anulado = 1 AND v.doc <> ? AND NOT "
                          "(v.doc = ? AND EXISTS (SELECT 1 FROM TKConvert t JOIN documentos s ON s.doc = ? AND "
                          "s.numero = t.VD WHERE t.TK = v.numero AND s.anulado = 0)) THEN 0 ELSE %1 END) AS q, "
                          "v.qtdstock IS NOT NULL AS recorded FROM vendas v LEFT JOIN documentos d ON d.doc = v.doc "
                          "AND d.numero = v.numero "
                          "WHERE v.data >= ?")
        .arg(moved);
}

int TicketSale(const Db& db, int ticket)
{
    return db.scalar(QStringLiteral("SELECT MAX(VD) FROM TKConvert WHERE TK = ? AND VD <> 0"), {ticket}).toInt();
}

QString TicketNotReactivated(int sale)
{
    return QStringLiteral("Este ticket gerou a Venda a Dinheiro nº %1 e não pode ser activado").arg(sale);
}

QString TicketStory(const Db& db, int ticket)
{
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT VD, data FROM TKConvert WHERE TK = ? ORDER BY VD DESC"), {ticket});
    if (rows.isEmpty())
        return QStringLiteral("Este ticket foi anulado");
    const DbRow last(rows.first());
    const int vd = last.toInt(QStringLiteral("vd"));
    const QString day = last.toDate(QStringLiteral("data")).toString(QStringLiteral("dd/MM/yyyy"));
    if (vd != 0)
        return QStringLiteral("Este ticket gerou Venda a Dinheiro nº") + QString::number(vd) + QStringLiteral(" em ") +
               day;
    return QStringLiteral("Este ticket foi anulado em ") + day;
}

// The ticket's row, then the number: a conversion locks neither stock nor customer, so its number is already the
// last lock it shares with a till.
static int convertOnce(const Db& db, int ticket, const DocumentCustomer& customer, const QDate& workDate,
                       const QDateTime& now, std::optional<Money> shown)
{
    const QString tkCode = DocKind::Ticket.code();
    const QString vdCode = DocKind::CashSale.code();
    const SalesDocument tk = lockDocument(db, DocKind::Ticket, ticket);
    if (tk.anulado || !tk.pago || TicketSale(db, ticket) != 0)
        throw DocumentRefused(QStringLiteral("Este ticket já não pode ser convertido em venda a dinheiro."));
    // The sale would print another total than the one the operator saw.
    if (shown && tk.total != *shown)
        throw DocumentRefused(QStringLiteral("O total do ticket %1 foi alterado depois de esta janela ter sido aberta: "
                                             "abra-a de novo. Nada foi convertido.")
                                  .arg(ticket));
    const int vd = nextDocumentNumber(db, DocKind::CashSale);
    CopyTicketLines(db, ticket, vd, workDate);
    // Each line's net rounds once, as the till rounds it.
    Money net;
    Money total;
    for (const QSqlRecord& l :
         db.rows(QStringLiteral("SELECT total, iva FROM vendas WHERE doc = ? AND numero = ?"), {vdCode, vd})) {
        const DbRow line(l);
        const Money lineTotal = line.toMoney(QStringLiteral("total"));
        net +=
            Money::mulDiv(lineTotal, Money::fromUnits(100), Money::fromUnits(line.toInt(QStringLiteral("iva")) + 100));
        total += lineTotal;
    }
    db.exec(
        QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, pago, "
                       "datapag, tipo, pagamento, datahora, viatura, deve, dcomercial, idcx, contribuinte, morada) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 1, ?, 0, ?, ?, '', 0, ?, ?, ?, ?)"),
        {workDate, vd, vdCode, customer.code, customer.name, net.toVariant(), total.toVariant(), workDate,
         tk.pagamento.toSql(), now, tk.dcomercial.toVariant(), tk.idcx, customer.taxNo, customer.address});
    // The sale takes over how the ticket was paid: its split-payment parts and the credit notes it used.
    db.exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) SELECT ?, ?, tipo, valor, idcx "
                           "FROM docpag WHERE doc = ? AND numero = ?"),
            {vd, vdCode, tkCode, ticket});
    db.exec(QStringLiteral("UPDATE ncpagdoc SET doc = ?, numero = ? WHERE doc = ? AND numero = ?"),
            {vdCode, vd, tkCode, ticket});
    // ... and the credit notes the ticket issued.
    db.exec(QStringLiteral("UPDATE ncemitida SET doc = ?, numero = ? WHERE doc = ? AND numero = ?"),
            {vdCode, vd, tkCode, ticket});
    db.exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = ? AND numero = ?"), {tkCode, ticket});
    db.exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (?, ?, ?)"), {ticket, vd, workDate});
    return vd;
}

void CopyTicketLines(const Db& db, int ticket, int sale, const QDate& day)
{
    // The sale's lines move no stock: the ticket's took it out, and the sale answers for them from now on.
    db.exec(
        QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, desconto, "
                       "total, unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, dcomercial, "
                       "edicao, qtdstock) SELECT ?, ?, ?, codigo, descricao, iva, qtd, punit, valor, desconto, total, "
                       "unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, dcomercial, edicao, 0 "
                       "FROM vendas WHERE doc = ? AND numero = ? ORDER BY id"),
        {day, sale, DocKind::CashSale.code(), DocKind::Ticket.code(), ticket});
}

int ConvertTicket(const Db& db, int ticket, const DocumentCustomer& customer, const QDate& workDate,
                  const QDateTime& now, std::optional<Money> shown)
{
    int vd = 0;
    db.transact([&] { vd = convertOnce(db, ticket, customer, workDate, now, shown); });
    return vd;
}

void ChangeSaleCustomer(const Db& db, int sale, const QString& name, const QString& address, const QString& taxNo)
{
    db.exec(QStringLiteral("UPDATE documentos SET cliente = 0, nome = ?, contribuinte = ?, morada = ? "
                           "WHERE doc = ? AND numero = ?"),
            {name, taxNo, address, DocKind::CashSale.code(), sale});
}
