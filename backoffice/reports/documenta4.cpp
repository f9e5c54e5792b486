#include "backoffice/reports/documenta4.h"

#include "app/settings.h"
#include "backoffice/reports/rptdoc.h"
#include "till/receipt.h"

#include <QSqlRecord>

namespace {

QString paymentText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Pago em Numerário");
    case 2: return QStringLiteral("Pago por Cheque");
    case 3: return QStringLiteral("Pago por Cartão de Débito");
    case 4: return QStringLiteral("Pago por Cartão de Crédito");
    case 5: return QStringLiteral("Adicionado na sua Conta Cliente");
    case 6: return QStringLiteral("Adicionado na Conta de Consumo");
    case 8: return QStringLiteral("Pago por Nota(s) de Crédito");
    default: return QString();
    }
}

void printReceipt(const Db& db, const PrintedDocument& d)
{
    ReceiptContent c;
    c.number = d.numero;
    c.day = d.data;
    c.customer = d.cliente;
    c.total = d.total;
    for (const auto& [fa, valor] : SettledInvoices(db, d.numero))
        c.invoices << QPair<int, std::optional<Money>>(fa, valor);
    // What was handed over, from the receipt's payment parts.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT tipo, valor FROM docpag WHERE doc = 'RC' AND numero = ?"), {d.numero})) {
        const Money v = Money::fromSql(r.value(1));
        switch (r.value(0).toInt()) {
        case 1: c.cash += v; break;
        case 2: c.cheque += v; break;
        case 3: c.debitCard += v; break;
        case 4: c.creditCard += v; break;
        case 8: c.creditNotes += v; break;
        default: break;
        }
    }
    PrintReceiptA4(c, db);
}

} // namespace

void PrintDocumentA4(const Db& db, int session, const PrintedDocument& d)
{
    if (d.doc == QLatin1String("RC")) {
        printReceipt(db, d);
        return;
    }
    const Settings& s = settings();
    TrptDOC2 r;
    const QString title = d.doc == QLatin1String("TK")   ? QStringLiteral("TALÃO DE VENDA Nº")
                          : d.doc == QLatin1String("VD") ? QStringLiteral("VENDA A DINHEIRO Nº")
                          : d.doc == QLatin1String("NC") ? QStringLiteral("NOTA DE CRÉDITO Nº")
                                                         : QStringLiteral("FACTURA Nº");
    r.label(QStringLiteral("lbtipodoc")).setText(title);
    r.label(QStringLiteral("numero")).setText(QString::number(d.numero));
    r.label(QStringLiteral("data")).setText(d.data.toString(QStringLiteral("dd/MM/yyyy")));
    r.setTransport(d.doc != QLatin1String("TK") && s.TransportGuides);
    if (d.doc != QLatin1String("TK"))
        r.setCustomer(db, d.cliente, d.nome, d.morada, d.contribuinte);
    r.setSummaryFromWorkTables(db, session, d.doc == QLatin1String("FA") ? Money() : d.dcomercial);
    r.label(QStringLiteral("obsf")).setText(paymentText(d.pagamento));
    r.label(QStringLiteral("empresa")).setText(s.CompanyName);
    r.label(QStringLiteral("contrib")).setText(s.CompanyTaxNo);
    r.setLines(db, session);
    r.setCopies(qMax(1, DocumentCopies(d.doc)));
    r.R.print();
}
