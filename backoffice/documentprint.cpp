#include "backoffice/documentprint.h"

#include "app/devices/amountinwords.h"
#include "app/devices/document.h"
#include "app/settings.h"
#include "app/text.h"
#include "backoffice/documentworktables.h"
#include "till/receipt.h"
#include "till/tillengine.h"

#include <QHash>
#include <QSqlRecord>

namespace {

QString amount(Money m) { return m.toPlain(2); }
QString price(Money m) { return m.toPlain(qBound(0, settings().PriceDecimals, 4)); }
QString shortDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
Money abs(Money m) { return m < Money() ? Money() - m : m; }

struct Customer
{
    QString nome, morada, codpostal, codpostal1, localidade, contribuinte, obs;
};

Customer readCustomer(const Db& db, int code)
{
    Customer c;
    const QList<QSqlRecord> r = db.rows(QStringLiteral("SELECT nome, morada, codpostal, codpostal1, localidade, "
                                                       "contribuinte, obs FROM clientes WHERE codigo = ?"),
                                        {code});
    if (!r.isEmpty()) {
        c.nome = r[0].value(0).toString();
        c.morada = r[0].value(1).toString();
        c.codpostal = r[0].value(2).toString();
        c.codpostal1 = r[0].value(3).toString();
        c.localidade = r[0].value(4).toString();
        c.contribuinte = r[0].value(5).toString();
        c.obs = r[0].value(6).toString();
    }
    return c;
}

void customerFileLines(const Customer& c)
{
    DocLine(c.nome);
    DocLine(c.morada);
    DocLine(c.codpostal + u' ' + c.codpostal1 + u' ' + c.localidade);
    DocLine(QStringLiteral("Contribuinte: ") + c.contribuinte);
}

void titleAndHeader(bool title)
{
    if (title && !settings().DocTitle.isEmpty()) {
        DocBoldOn();
        DocLine(settings().DocTitle);
        DocBoldOff();
    }
    DocText(settings().DocHeader);
    DocSeparator();
}

void companyLines()
{
    DocLine(settings().CompanyName);
    DocLine(QStringLiteral("Contribuinte : ") + settings().CompanyTaxNo);
    DocLine(QStringLiteral("Tavix - Orvane"));
}

QString titleOf(const QString& doc)
{
    if (doc == QLatin1String("VD"))
        return QStringLiteral("  VENDA A DINHEIRO N: ");
    if (doc == QLatin1String("FA"))
        return QStringLiteral("           FACTURA N: ");
    if (doc == QLatin1String("NC"))
        return QStringLiteral("   NOTA DE CREDITO N: ");
    return QStringLiteral("            TICKET N: ");
}

struct Line
{
    QString descricao, comentario;
    int iva = 0;
    Money qtd, punit, total, qtd2, dpercent, desconto;
    int unidade1 = 0, unidade2 = 0;
};

QList<Line> workLines(const Db& db, int session)
{
    QList<Line> out;
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT descricao, comentario, iva, qtd, punit, total, qtd2, "
                                                      "dpercent, desconto, unidade1, unidade2 FROM cctemp "
                                                      "WHERE sessao = ? ORDER BY idx"),
                                       {session})) {
        Line l;
        l.descricao = r.value(0).toString();
        l.comentario = r.value(1).toString();
        l.iva = r.value(2).toInt();
        l.qtd = Money::fromSql(r.value(3));
        l.punit = Money::fromSql(r.value(4));
        l.total = Money::fromSql(r.value(5));
        l.qtd2 = Money::fromSql(r.value(6));
        l.dpercent = Money::fromSql(r.value(7));
        l.desconto = Money::fromSql(r.value(8));
        l.unidade1 = r.value(9).toInt();
        l.unidade2 = r.value(10).toInt();
        out << l;
    }
    return out;
}

QHash<int, QString> unitNames(const Db& db)
{
    QHash<int, QString> units;
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo, descricao FROM unidades")))
        units.insert(r.value(0).toInt(), r.value(1).toString());
    return units;
}

Money net(Money total, int rate)
{
    return Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
}

// The unit price of a quantity line; a line without quantity shows its own unit price.
Money unitPrice(const Line& l)
{
    return l.qtd.isZero() ? l.punit : Money::div(l.total, l.qtd);
}

void quantityLines(const Line& l, const QHash<int, QString>& units, Money unit)
{
    const auto u1 = units.constFind(l.unidade1);
    DocLine(u' ' + GeneralNumber(l.qtd) + (u1 != units.cend() ? u' ' + *u1 + QStringLiteral(" x ") : QStringLiteral(" Un x ")) +
            price(unit));
    const auto u2 = units.constFind(l.unidade2);
    if (l.qtd2 > Money() && u2 != units.cend())
        DocLine(u' ' + GeneralNumber(l.qtd2) + u' ' + *u2);
}

// The VAT summary with its sums; signed as stored unless `absolute`.
void incidences(const Db& db, int session, bool absolute)
{
    DocSeparator();
    DocLine(QStringLiteral("INCIDENCIAS             VALOR        IVA"));
    Money base, vat;
    for (const DocumentWorkTables::VatRow& r : DocumentWorkTables::VatSummary(db, session)) {
        DocLine(PadRight(PadLeft(QString::number(r.ivacod), 2) + QStringLiteral("% ") + r.descricao, 18) + u' ' +
                PadLeft(amount(r.incidencia), 10) + u' ' + PadLeft(amount(r.ivaval), 10));
        base += r.incidencia;
        vat += r.ivaval;
    }
    DocLine(QString());
    if (absolute) {
        base = abs(base);
        vat = abs(vat);
    }
    DocLine(QStringLiteral("TOTAL INCIDENCIAS: ") + PadLeft(amount(base), 10) + u' ' + PadLeft(amount(vat), 10));
    DocSeparator();
}

void customerNotes(const Db& db, int code, int when)
{
    if (settings().ShowDocNotes == when && code > 1) {
        DocLine(readCustomer(db, code).obs);
        DocSeparator();
    }
}

// Tickets and cash sales.
void writeSale(const Db& db, int session, const PrintedDocument& d)
{
    const Settings& s = settings();
    const bool tk = d.doc == QLatin1String("TK");
    const int notesCode = tk ? 0 : d.cliente;
    titleAndHeader(true);
    customerNotes(db, notesCode, 1);
    DocLine(PadRight(shortDate(d.data), 10) + titleOf(d.doc) + PadLeft(s.SeriesLetter + QString::number(d.numero), 8));
    DocSeparator();
    if (!tk && d.converted) {
        DocLine(QStringLiteral("Cliente Nr.: ") + QString::number(d.cliente));
        DocLine(d.nome);
        DocLine(d.morada);
        DocLine(QStringLiteral("Contribuinte: ") + d.contribuinte);
        DocSeparator();
        if (s.TransportGuides) {
            DocLine(QStringLiteral("LOCAL CARGA: ") + PadRight(s.LoadingPlace, 20) + QStringLiteral("___:___"));
            DocLine(QStringLiteral("LOCAL DESC.: ") + PadRight(QStringLiteral("MORADA DO CLIENTE"), 20) +
                    QStringLiteral("___:___"));
            DocLine(QStringLiteral("MODO EXP.: V/Viatura "));
            DocSeparator();
        }
    } else if (!tk && d.cliente < 2) {
        DocLine(d.nome);
        DocLine(d.morada);
        DocLine(QStringLiteral("Contribuinte: ") + d.contribuinte);
        DocSeparator();
    } else if (!tk) {
        DocLine(QStringLiteral("Cliente Nr.: ") + QString::number(d.cliente));
        customerFileLines(readCustomer(db, d.cliente));
        DocSeparator();
        DocSeparator();
    }
    DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
    const QHash<int, QString> units = unitNames(db);
    // A reprinted cash sale counts a line priced above its list price as a negative discount.
    const bool signedDiscount = !tk && !d.converted;
    Money totalDiscounts, individual, documentTotal;
    for (const Line& l : workLines(db, session)) {
        documentTotal += l.total;
        if (tk && l.qtd.isZero())
            continue;
        DocLine(PadRight(l.descricao, 25) + u' ' + PadLeft(QString::number(l.iva), 2) + QStringLiteral("% ") +
                PadLeft(price(s.NetPricesOnTicket ? net(l.total, l.iva) : l.total), 10));
        if (l.qtd != Money::fromUnits(1))
            quantityLines(l, units, s.NetPricesOnTicket ? net(unitPrice(l), l.iva) : unitPrice(l));
        if (l.dpercent + d.dcomercial > Money()) {
            const Money off = Money::mul(l.qtd, l.punit) - l.total;
            totalDiscounts += signedDiscount || off > Money() ? off : Money();
            if (!l.dpercent.isZero()) {
                const Money own = Money::percentOf(Money::mul(l.qtd, l.punit), l.dpercent);
                individual += own;
                DocLine(QStringLiteral(" Desconto no artigo: ") + PadLeft(GeneralNumber(l.dpercent), 9) + u'%');
                DocLine(QStringLiteral(" Valor do desconto : ") + PadLeft(amount(own), 10));
            }
        }
        if (!l.comentario.isEmpty())
            DocLine(l.comentario);
    }
    incidences(db, session, false);
    if (totalDiscounts > Money()) {
        DocLine(QStringLiteral("             TOTAL ILIQUIDO:") + PadLeft(amount(documentTotal + totalDiscounts), 12));
        if (!individual.isZero())
            DocLine(QStringLiteral("      DESCONTOS INDIVIDUAIS:") + PadLeft(amount(individual), 12));
        if (!d.dcomercial.isZero())
            DocLine(QStringLiteral(" DESCONTO COMERCIAL: ") + PadLeft(amount(d.dcomercial), 6) + u'%' +
                    PadLeft(amount(totalDiscounts - individual), 12));
        DocLine(QStringLiteral("         TOTAL DE DESCONTOS:") + PadLeft(amount(totalDiscounts), 12));
        DocLine(QString());
    }
    DocBoldOn();
    DocLine(QStringLiteral("  TOTAL DO DOCUMENTO:") + PadLeft(amount(documentTotal), 12));
    DocBoldOff();
    DocSeparator();
    static const char* const payments[] = {"Pago em Numerário", "Pago por Cheque", "Pago por Cartão de Débito",
                                           "Pago por Cartão de Crédito"};
    if (d.pagamento >= 1 && d.pagamento <= 4)
        DocLine(QString::fromUtf8(payments[d.pagamento - 1]));
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    if (tk)
        DocLine(QStringLiteral("                  Não serve como factura"));
    DocLine(QString());
    DocText(s.DocFooter);
    DocSeparator();
    customerNotes(db, notesCode, 2);
    companyLines();
}

void invoiceCustomer(const Db& db, int code)
{
    if (code < 2) {
        for (const char* l : {"Nome:", "Morada:", "", "", "Contribuinte: "})
            DocLine(QString::fromLatin1(l));
        return;
    }
    DocLine(QStringLiteral("Cliente Nr.: ") + QString::number(code));
    customerFileLines(readCustomer(db, code));
    DocSeparator();
}

// Invoices and credit notes; a credit note prints its stored negative amounts as positive ones.
void writeInvoice(const Db& db, int session, const PrintedDocument& d)
{
    const Settings& s = settings();
    const bool nc = d.doc == QLatin1String("NC");
    titleAndHeader(!nc);
    if (!nc)
        customerNotes(db, d.cliente, 1);
    DocLine(PadRight(shortDate(d.data), 10) + titleOf(d.doc) + PadLeft(s.SeriesLetter + QString::number(d.numero), 8));
    DocSeparator();
    invoiceCustomer(db, d.cliente);
    DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
    const QHash<int, QString> units = unitNames(db);
    Money discounts, documentTotal;
    for (const Line& l : workLines(db, session)) {
        DocLine(PadRight(l.descricao, 25) + u' ' + PadLeft(QString::number(l.iva), 2) + QStringLiteral("% ") +
                PadLeft(nc ? amount(abs(l.total)) : price(l.total), 10));
        if (nc) {
            if (l.qtd != Money::fromUnits(1))
                DocLine(QStringLiteral("    ") + GeneralNumber(l.qtd) + QStringLiteral(" x ") +
                        amount(abs(unitPrice(l))));
            if (!l.desconto.isZero())
                DocLine(QStringLiteral(" Desconto no valor de ") + amount(abs(l.desconto)));
            discounts += l.desconto;
        } else {
            quantityLines(l, units, unitPrice(l));
            if (l.desconto > Money()) {
                DocLine(QStringLiteral(" Desconto no valor de ") + amount(l.desconto));
                discounts += l.desconto;
            }
            if (!l.comentario.isEmpty())
                DocLine(l.comentario);
        }
        documentTotal += l.total;
    }
    incidences(db, session, nc);
    if (discounts > Money())
        DocLine(QStringLiteral("                  DESCONTOS:") + PadLeft(amount(abs(discounts)), 12));
    if (nc) {
        DocLine(QStringLiteral("         TOTAL DO DOCUMENTO:") + PadLeft(amount(abs(documentTotal)), 12));
    } else {
        DocBoldOn();
        DocLine(QStringLiteral("  TOTAL DO DOCUMENTO:") + PadLeft(amount(documentTotal), 12));
        DocBoldOff();
    }
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    DocLine(QString());
    if (nc) {
        DocText(s.CreditNoteFooter);
        DocLine(QStringLiteral("De acordo com"));
        DocLine(QStringLiteral("o numero 5 do art. 71 do CIVA"));
        DocSeparator();
        DocLine(QStringLiteral("__-__-____  ____________________________"));
        DocLine(QStringLiteral("Data        Cliente"));
        DocLine(QString());
        return;
    }
    DocText(s.DocFooter);
    DocSeparator();
    customerNotes(db, d.cliente, 2);
    companyLines();
}

void writeReceipt(const Db& db, const PrintedDocument& d)
{
    titleAndHeader(true);
    DocLine(PadRight(shortDate(d.data), 10) + QStringLiteral("            RECIBO N: ") +
            PadLeft(QString::number(d.numero), 8));
    DocSeparator();
    customerFileLines(readCustomer(db, d.cliente));
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("     TOTAL DO RECIBO:") + PadLeft(amount(d.total), 12));
    DocBoldOff();
    DocLine(QStringLiteral("Recebemos de VExas. a quantia de:"));
    DocLine(AmountInWords(amount(d.total)));
    ReceiptContent c;
    for (const auto& [fa, valor] : SettledInvoices(db, d.numero))
        c.invoices << QPair<int, std::optional<Money>>(fa, valor);
    for (const QString& l : c.invoiceLines(amount))
        DocLine(l);
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    DocLine(QString());
    DocText(settings().DocFooter);
    DocSeparator();
    companyLines();
}

} // namespace

PrintedDocument PrintedDocument::of(const SalesDocument& s)
{
    PrintedDocument d;
    d.doc = s.doc;
    d.numero = s.numero;
    d.data = s.data;
    d.cliente = s.cliente;
    d.nome = s.nome;
    d.morada = s.morada;
    d.contribuinte = s.contribuinte;
    d.pagamento = s.pagamento;
    d.dcomercial = s.dcomercial;
    d.total = s.total;
    return d;
}

void WriteDocumentText(const Db& db, int session, const PrintedDocument& d)
{
    if (d.doc == QLatin1String("RC"))
        writeReceipt(db, d);
    else if (d.doc == QLatin1String("FA") || d.doc == QLatin1String("NC"))
        writeInvoice(db, session, d);
    else
        writeSale(db, session, d);
    const int blanks = d.doc == QLatin1String("RC") ? 2 : d.doc == QLatin1String("NC") ? 0 : 4;
    for (int i = 0; i < blanks; ++i)
        DocLine(QString());
    DocCut();
}

int DocumentCopies(const QString& doc)
{
    const Settings& s = settings();
    if (doc == QLatin1String("TK"))
        return s.CopiesTK;
    if (doc == QLatin1String("VD"))
        return s.CopiesVD;
    if (doc == QLatin1String("FA"))
        return s.CopiesFA;
    return 1;
}

bool DocumentOnA4(const QString& doc)
{
    const Settings& s = settings();
    return (doc == QLatin1String("TK") && s.FormatTK == 1) || (doc == QLatin1String("VD") && s.FormatVD == 1) ||
           ((doc == QLatin1String("FA") || doc == QLatin1String("RC")) && s.FormatFA == 1);
}

void PrintDocumentText(const Db& db, int session, const PrintedDocument& d)
{
    for (int i = 0, n = qMax(1, DocumentCopies(d.doc)); i < n; ++i) {
        doc().KeepTicketCopy = false;
        DocBegin();
        WriteDocumentText(db, session, d);
        DocPrint();
    }
}
