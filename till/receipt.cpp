#include "till/receipt.h"

#include "app/clock.h"
#include "app/devices/amountinwords.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/rptticketfolhaservico.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QHash>
#include <QSqlRecord>

namespace {

TillDocumentA4Printer& a4Printer()
{
    static TillDocumentA4Printer p;
    return p;
}

// Amounts on receipts: two decimals, the decimal comma, no grouping.
QString amount(Money m) { return m.toPlain(2); }
QString price(Money m) { return m.toPlain(qBound(0, settings().PriceDecimals, 4)); }

// The workstation's regional formats (Portugal): short date and long time.
QString shortDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString longTime() { return Clock::now().time().toString(QStringLiteral("HH:mm:ss")); }

struct Customer
{
    QString nome, morada, codpostal, codpostal1, localidade, contribuinte, obs;
};

Customer readCustomer(const Db& db, int code)
{
    Customer c;
    QSqlQuery q = db.query(QStringLiteral("SELECT nome, morada, codpostal, codpostal1, localidade, contribuinte, obs "
                                          "FROM clientes WHERE codigo = ?"),
                           {code});
    if (q.next()) {
        c.nome = q.value(0).toString();
        c.morada = q.value(1).toString();
        c.codpostal = q.value(2).toString();
        c.codpostal1 = q.value(3).toString();
        c.localidade = q.value(4).toString();
        c.contribuinte = q.value(5).toString();
        c.obs = q.value(6).toString();
    }
    return c;
}

void customerLines(const Customer& c)
{
    DocLine(c.nome);
    DocLine(c.morada);
    DocLine(c.codpostal + u' ' + c.codpostal1 + u' ' + c.localidade);
    DocLine(QStringLiteral("Contribuinte: ") + c.contribuinte);
}

void headerLines()
{
    if (!settings().DocTitle.isEmpty()) {
        DocBoldOn();
        DocLine(settings().DocTitle);
        DocBoldOff();
    }
    DocText(settings().DocHeader);
}

void titleLines(const QDate& day, const QString& label, int number)
{
    DocLine(PadRight(shortDate(day), 10) + label + PadLeft(settings().SeriesLetter + QString::number(number), 8));
    DocLine(QStringLiteral("Hora : ") + longTime());
    DocSeparator();
}

QString noteLine(int numero, const QString& value)
{
    return QStringLiteral("  NC: ") + PadRight(QString::number(numero), 9) + QStringLiteral(" Valor: ") +
           PadLeft(value, 10);
}

void creditNoteList(const Db& db, int session)
{
    for (const auto& [numero, valor] : ListedCreditNotes(db, session))
        DocLine(noteLine(numero, amount(valor)));
}

void splitLines(const Db& db, const SaleInput& in)
{
    for (const QString& l : ReceiptOfPaidPart(in, RecordedSale(), db).paymentLines(amount))
        DocLine(l);
}

QString titleLabel(const QString& doc)
{
    if (doc == QLatin1String("VD"))
        return QStringLiteral("  VENDA A DINHEIRO N: ");
    if (doc == QLatin1String("NC"))
        return QStringLiteral("   NOTA DE CREDITO N: ");
    if (doc == QLatin1String("FA"))
        return QStringLiteral("           FACTURA N: ");
    return QStringLiteral("            TICKET N: ");
}

int copiesOf(const QString& doc)
{
    const Settings& s = settings();
    if (doc == QLatin1String("VD"))
        return s.CopiesVD;
    if (doc == QLatin1String("FA"))
        return s.CopiesFA;
    if (doc == QLatin1String("NC"))
        return s.CopiesNC;
    return s.CopiesTK;
}

// The receipt of the part of an invoice paid at once, after the invoice in the same file.
void receiptOfPaidPart(const Db& db, const SaleInput& in, const RecordedSale& r)
{
    WriteReceiptRC(ReceiptOfPaidPart(in, r, db), db);
    DocLine(QString());
    DocCut();
}

} // namespace

QStringList ReceiptContent::invoiceLines(const std::function<QString(Money)>& amount) const
{
    QStringList out{QStringLiteral("Para pagamento dos seguintes documentos:")};
    for (const auto& [numero, settled] : invoices)
        out << QStringLiteral("FA - ") + QString::number(numero) +
                   (settled ? QStringLiteral(": ") + amount(*settled) : QString());
    return out;
}

QStringList ReceiptContent::paymentLines(const std::function<QString(Money)>& amount) const
{
    const std::pair<const char*, Money> parts[] = {{" Numerário    : ", cash},
                                                   {" Cheque       : ", cheque},
                                                   {" C. Débito    : ", debitCard},
                                                   {" C. Crédito   : ", creditCard},
                                                   {" Notas Crédito: ", creditNotes}};
    QStringList out;
    for (const auto& [label, part] : parts)
        if (part > Money())
            out << QString::fromUtf8(label) + PadLeft(amount(part), 10);
    for (const auto& [numero, valor] : notes)
        out << noteLine(numero, amount(valor));
    return out;
}

ReceiptContent ReceiptOfPaidPart(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    ReceiptContent c;
    c.number = r.receiptNumber;
    c.day = in.WorkDate;
    c.customer = in.DocCustomerCode;
    c.total = in.AmountTendered;
    c.invoices << QPair<int, std::optional<Money>>(r.number, std::nullopt);
    c.cash = in.SplitCash;
    c.cheque = in.SplitCheque;
    c.debitCard = in.SplitDebitCard;
    c.creditCard = in.SplitCreditCard;
    c.creditNotes = in.SplitCreditNotes;
    c.notes = ListedCreditNotes(db, in.SessionId);
    return c;
}

QList<QPair<int, Money>> ListedCreditNotes(const Db& db, int session)
{
    QList<QPair<int, Money>> out;
    QSqlQuery q =
        db.query(QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? ORDER BY numero"), {session});
    while (q.next())
        out << QPair<int, Money>(q.value(0).toInt(), Money::fromSql(q.value(1)));
    return out;
}

void WriteReceiptRC(const ReceiptContent& c, const Db& db)
{
    headerLines();
    DocSeparator();
    titleLines(c.day, QStringLiteral("            RECIBO N: "), c.number);
    customerLines(readCustomer(db, c.customer));
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("     TOTAL DO RECIBO:") + PadLeft(amount(c.total), 12));
    DocBoldOff();
    DocLine(QStringLiteral("Recebemos de VExas. a quantia de:"));
    DocLine(AmountInWords(amount(c.total)));
    for (const QString& l : c.invoiceLines(amount))
        DocLine(l);
    DocSeparator();
    DocLine(QStringLiteral("Valores entregues:"));
    for (const QString& l : c.paymentLines(amount))
        DocLine(l);
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    DocLine(QString());
    DocText(settings().DocFooter);
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
}

void SetTillDocumentA4Printer(TillDocumentA4Printer printer)
{
    a4Printer() = std::move(printer);
}

bool PrintsOnA4(const QString& docType)
{
    const Settings& s = settings();
    return (docType == QLatin1String("TK") && s.FormatTK == 1) || (docType == QLatin1String("VD") && s.FormatVD == 1) ||
           (docType == QLatin1String("FA") && s.FormatFA == 1) || (docType == QLatin1String("NC") && s.FormatNC == 1);
}

void WriteTillReceipt(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    const Settings& s = settings();
    const QString type = in.CurrentDocType;
    const bool nc = in.isCreditNote();
    const bool customer = in.DocCustomerCode > 1;

    DocOpenDrawer();
    headerLines();
    DocSeparator();
    Customer client;
    if (customer)
        client = readCustomer(db, in.DocCustomerCode);
    if (s.ShowDocNotes == 1 && customer) {
        DocLine(client.obs);
        DocSeparator();
    }
    titleLines(in.WorkDate, titleLabel(type), r.number);

    if (type == QLatin1String("FA") || type == QLatin1String("VD") || nc) {
        if (customer) {
            DocLine(QStringLiteral("Cliente Nr. ") + QString::number(in.DocCustomerCode));
            customerLines(client);
        } else {
            DocLine(in.DocCustomerName);
            DocLine(in.DocCustomerAddress);
            DocLine(QStringLiteral("Contribuinte: ") + in.DocCustomerTaxNo);
        }
        DocSeparator();
    }
    if ((type == QLatin1String("FA") || type == QLatin1String("VD")) && s.TransportGuides) {
        DocLine(QStringLiteral("LOCAL CARGA: ") + PadRight(s.LoadingPlace, 20) + QStringLiteral("___:___"));
        DocLine(QStringLiteral("LOCAL DESC.: ") + PadRight(QStringLiteral("MORADA DO CLIENTE"), 20) +
                QStringLiteral("___:___"));
        DocLine(QStringLiteral("MODO EXP.: V/Viatura ") + in.SaleVehicle);
        DocSeparator();
    }

    if (r.lines.isEmpty()) {
        DocBoldOn();
        DocLine(QStringLiteral("  TOTAL DO DOCUMENTO:") + PadLeft(amount(sale().NewCreditNoteValue), 12));
        DocBoldOff();
    } else {
        QHash<int, QString> units;
        QSqlQuery q = db.query(QStringLiteral("SELECT codigo, descricao FROM unidades"));
        while (q.next())
            units.insert(q.value(0).toInt(), q.value(1).toString());

        Money discountTotal;
        Money individualTotal;
        DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
        for (const SaleLine& l : r.lines) {
            if (l.qtd.isZero())
                continue;
            const Money value = s.NetPricesOnTicket ? l.net() : l.valor;
            DocLine(PadRight(l.descricao, 25) + u' ' + PadLeft(QString::number(l.iva), 2) + QStringLiteral("% ") +
                    PadLeft(price(value), 10));
            if (l.qtd != Money::fromUnits(1)) {
                const __int128 den = __int128(l.qtd.raw()) * (s.NetPricesOnTicket ? l.iva + 100 : 100);
                const Money unitPrice = Money::fromRatio(__int128(l.valor.raw()) * 100, den);
                const auto unit = units.constFind(l.unid1);
                DocLine(u' ' + GeneralNumber(l.qtd) +
                        (unit != units.cend() ? u' ' + *unit + QStringLiteral(" x ") : QStringLiteral(" Un x ")) +
                        price(unitPrice));
            }
            if (l.qtd2 > Money()) {
                const auto unit2 = units.constFind(l.unid2);
                if (unit2 != units.cend())
                    DocLine(u' ' + GeneralNumber(l.qtd2) + u' ' + *unit2);
            }
            if (l.desconto + l.dcomercial > Money()) {
                discountTotal += l.discount();
                if (l.desconto > Money()) {
                    const Money gross = Money::mul(l.preco, l.qtd);
                    const Money off = Money::fromRatio(__int128(gross.raw()) * l.desconto.raw(),
                                                       __int128(Money::Scale) * Money::Scale * 100);
                    DocLine(QStringLiteral(" Desconto no artigo: ") + PadLeft(GeneralNumber(l.desconto), 9) +
                            u'%');
                    DocLine(QStringLiteral(" Valor do desconto : ") + PadLeft(amount(off), 10));
                    individualTotal += off;
                }
            }
            if (!l.comentario.isEmpty())
                DocLine(l.comentario);
        }

        DocSeparator();
        DocLine(QStringLiteral("INCIDENCIAS             VALOR        IVA"));
        Money baseSum;
        Money vatSum;
        for (const Incidence& i : r.incidences) {
            DocLine(PadRight(PadLeft(QString::number(i.ivacod), 2) + QStringLiteral("% ") + i.descricao, 18) + u' ' +
                    PadLeft(amount(i.incidencia), 10) + u' ' + PadLeft(amount(i.ivaval), 10));
            baseSum += i.incidencia;
            vatSum += i.ivaval;
        }
        DocLine(QString());
        DocLine(QStringLiteral("TOTAL INCIDENCIAS: ") + PadLeft(amount(baseSum), 10) + u' ' + PadLeft(amount(vatSum), 10));
        DocSeparator();

        if (discountTotal > Money()) {
            DocLine(QStringLiteral("             TOTAL ILIQUIDO:") + PadLeft(amount(r.gross + discountTotal), 12));
            if (!individualTotal.isZero())
                DocLine(QStringLiteral("      DESCONTOS INDIVIDUAIS:") + PadLeft(amount(individualTotal), 12));
            if (!in.CommercialDiscount.isZero())
                DocLine(QStringLiteral(" DESCONTO COMERCIAL: ") + PadLeft(amount(in.CommercialDiscount), 6) + u'%' +
                        PadLeft(amount(discountTotal - individualTotal), 12));
            DocLine(QStringLiteral("         TOTAL DE DESCONTOS:") + PadLeft(amount(discountTotal), 12));
            DocLine(QString());
        }
        DocBoldOn();
        DocLine(QStringLiteral("  TOTAL DO DOCUMENTO:") + PadLeft(amount(r.gross), 12));
        DocBoldOff();
    }

    DocSeparator();
    if (s.PrintSeller > 0) {
        DocLine((nc ? QStringLiteral("Emitido por: ") : QStringLiteral("Vendido por: ")) + op().CurrentOperatorName);
        DocSeparator();
    }
    switch (in.PaymentCode) {
    case 1:
        DocLine(QStringLiteral("Pago em Numerário"));
        if (s.CheckChange > 0) {
            DocLine(QStringLiteral("Valor entregue: ") + PadLeft(amount(in.AmountTendered), 10));
            DocLine(QStringLiteral("         Troco: ") + PadLeft(amount(in.ChangeDue), 10));
        }
        break;
    case 2:
        DocLine(QStringLiteral("Pago por Cheque"));
        break;
    case 3:
        DocLine(QStringLiteral("Pago por Cartão de Débito"));
        break;
    case 4:
        DocLine(QStringLiteral("Pago por Cartão de Crédito"));
        break;
    case 5:
        DocLine(QStringLiteral("Adicionado na sua Conta Cliente"));
        break;
    case 6:
        DocLine(QStringLiteral("Adicionado na Conta de Consumo"));
        break;
    case 8:
        DocLine(QStringLiteral("Pago por Nota(s) de Crédito"));
        creditNoteList(db, in.SessionId);
        break;
    case 9:
        if (type != QLatin1String("FA")) {
            DocLine(QStringLiteral("Pago por:"));
            splitLines(db, in);
        }
        break;
    default:
        break;
    }

    DocLine(QStringLiteral("               Processado por computador"));
    if (type == QLatin1String("TK"))
        DocLine(QStringLiteral("                  Não serve como factura"));
    DocLine(QString());
    if (nc) {
        DocText(s.CreditNoteFooter);
        DocLine(QStringLiteral("De acordo com"));
        DocLine(QStringLiteral("o numero 5 do art. 71 do CIVA"));
        DocSeparator();
        DocLine(QStringLiteral("__-__-____  ____________________________"));
        DocLine(QStringLiteral("Data        Cliente"));
        DocLine(QString());
    } else {
        DocText(s.DocFooter);
    }
    if (s.BarcodeOnTicket) {
        doc().DocBarcodeText = QString::number(r.number);
        DocBarcode();
    }
    DocSeparator();
    if (s.ShowDocNotes == 2 && customer) {
        DocLine(client.obs);
        DocSeparator();
    }
    DocLine(QStringLiteral("Tavix - Orvane"));
    for (int i = 0; i < 3; ++i)
        DocLine(QString());
    DocCut();

    if (in.hasReceipt())
        receiptOfPaidPart(db, in, r);
}

void PrintTillReceipt(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    if (PrintsOnA4(in.CurrentDocType) && a4Printer()) {
        a4Printer()(in, r);
        return;
    }
    doc().KeepTicketCopy = true;
    DocBegin();
    WriteTillReceipt(in, r, db);
    DocPrint();
    for (int n = copiesOf(in.CurrentDocType) - 1; n > 0; --n) {
        WaitMs(2000);
        DocReprintLast();
    }
}

void PrintServiceSheet(const Db& db)
{
    doc().KeepTicketCopy = true;
    DocBegin();
    DocBoldOn();
    DocLine(QStringLiteral("FOLHA DE SERVICOS"));
    DocBoldOff();
    DocLine(QStringLiteral("Data: ") + shortDate(Clock::today()) + u' ' + longTime());
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("LISTA DE SERVICOS DISPONIVEIS"));
    DocBoldOff();
    DocLine(QString());
    QSqlQuery q = db.query(ServiceSheetQuery);
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (q.value(3).toInt() != 0)
            DocLine(PadRight(name, 26) + PadLeft(amount(Money::fromSql(q.value(4))), 8) + QStringLiteral(" [___]"));
        else
            DocLine(PadRight(name, 34) + QStringLiteral(" [___]"));
    }
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
    for (int i = 0; i < 4; ++i)
        DocLine(QString());
    DocCut();
    DocPrint();
}
