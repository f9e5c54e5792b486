/*
 * Writes a sales document (ticket, cash sale, invoice, credit note or receipt) line by line
 * through the document device calls. WriteSalesDocumentText builds a Writer over a DocumentText
 * and runs write. write lays down the header and customer block, then either a receipt body or the
 * transport, item lines, seller and payment lines, and always the footer. The Writer caches the
 * units table and the last customer row it read, so the customer block and the notes share one
 * query. DocVatSummary, DocDocumentTotal and the payment text helpers can also be called outside
 * the Writer.
 */
#include "till/documenttext.h"

#include "app/amounttext.h"
#include "app/clock.h"
#include "app/dbrow.h"
#include "app/devices/amountinwords.h"
#include "app/devices/document.h"
#include "app/settings.h"
#include "app/text.h"

#include <QHash>
#include <QSqlRecord>

namespace {

// Amounts: two decimals, the decimal comma, no grouping; prices and line values with the price decimals.
QString amount(Money m)
{
    return m.toPlain(2);
}
QString price(Money m)
{
    // PriceDecimals is clamped to 0..4, so a setting of 6 prints four decimals and a negative one
    // prints none.
    return m.toPlain(qBound(0, settings().PriceDecimals, 4));
}
Money abs(Money m)
{
    // Lets stored negative credit note amounts print without sign.
    return m < Money() ? Money() - m : m;
}

// The number is padded to 9 and the value to 10 columns, so note lines align both in the payment
// block and in receipts.
QString noteLine(int numero, const QString& value)
{
    return QStringLiteral("  NC: ") + PadRight(QString::number(numero), 9) + QStringLiteral(" Valor: ") +
           PadLeft(value, 10);
}

struct CustomerFile
{
    QString nome, morada, codpostal, codpostal1, localidade, contribuinte, obs;
};

// An unknown code gives a CustomerFile of empty fields, so the customer lines still print, blank.
CustomerFile readCustomer(const Db& db, int code)
{
    CustomerFile c;
    const QList<QSqlRecord> r = db.rows(QStringLiteral("SELECT nome, morada, codpostal, codpostal1, localidade, "
                                                       "contribuinte, obs FROM clientes WHERE codigo = ?"),
                                        {code});
    if (!r.isEmpty()) {
        const DbRow row(r[0]);
        c.nome = row.toString(QStringLiteral("nome"));
        c.morada = row.toString(QStringLiteral("morada"));
        c.codpostal = row.toString(QStringLiteral("codpostal"));
        c.codpostal1 = row.toString(QStringLiteral("codpostal1"));
        c.localidade = row.toString(QStringLiteral("localidade"));
        c.contribuinte = row.toString(QStringLiteral("contribuinte"));
        c.obs = row.toString(QStringLiteral("obs"));
    }
    return c;
}

// Every label is 22 characters wide, so the number column lines up. Any kind not listed prints as
// a ticket.
QString titleLabel(DocKind kind)
{
    if (kind == DocKind::CashSale)
        return QStringLiteral("  VENDA A DINHEIRO N: ");
    if (kind == DocKind::CreditNote)
        return QStringLiteral("   NOTA DE CREDITO N: ");
    if (kind == DocKind::Invoice)
        return QStringLiteral("           FACTURA N: ");
    if (kind == DocKind::Receipt)
        return QStringLiteral("            RECIBO N: ");
    return QStringLiteral("            TICKET N: ");
}

class Writer
{
public:
    Writer(const DocumentText& d, const Db& db) : m_d(d), m_db(db) {}

    // A receipt replaces everything between the customer block and the footer. Otherwise bareTotal
    // prints just the bold total in place of the item lines, and the units table is read only when
    // item lines are printed.
    void write()
    {
        header();
        customer();
        if (m_d.receipt) {
            receiptBody(*m_d.receipt);
        } else {
            transport();
            if (m_d.bareTotal) {
                boldTotal(*m_d.bareTotal);
            } else {
                readUnits();
                if (m_d.lines == DocumentText::Lines::Sale)
                    saleLines();
                else
                    invoiceLines();
            }
            DocSeparator();
            if (m_d.seller) {
                DocLine((m_d.doc == DocKind::CreditNote ? QStringLiteral("Emitido por: ")
                                                        : QStringLiteral("Vendido por: ")) +
                        m_d.operatorName);
                DocSeparator();
            }
            for (const QString& l : m_d.payment)
                DocLine(l);
            if (m_d.separatorAfterPayment)
                DocSeparator();
        }
        footer();
    }

private:
    const CustomerFile& file(int code)
    {
        // Re-reads only when the code differs from the cached one, so a customer block and its
        // notes for the same customer cost one query.
        if (!m_file || m_fileCode != code) {
            m_file = readCustomer(m_db, code);
            m_fileCode = code;
        }
        return *m_file;
    }

    void customerNotes(int when)
    {
        // when is 1 from the header and 2 from the ending block, matching ShowDocNotes. Codes 0
        // and 1 have no clientes row to take notes from.
        if (settings().ShowDocNotes == when && m_d.notesCustomer > 1) {
            DocLine(file(m_d.notesCustomer).obs);
            DocSeparator();
        }
    }

    void header()
    {
        const Settings& s = settings();
        if (m_d.drawer)
            DocOpenDrawer();
        // The title prints only when requested and set, with the bold marks around that line
        // alone.
        if (m_d.title && !s.DocTitle.isEmpty()) {
            DocBoldOn();
            DocLine(s.DocTitle);
            DocBoldOff();
        }
        DocText(s.DocHeader);
        DocSeparator();
        customerNotes(1);
        // The date is padded to 10, followed by the 22-wide label, then the number right-aligned
        // in 8 with the series letter in front when requested. That makes a 40-column line, the
        // width of the item header.
        DocLine(PadRight(m_d.data.toString(QStringLiteral("dd/MM/yyyy")), 10) + titleLabel(m_d.doc) +
                PadLeft((m_d.seriesLetter ? s.SeriesLetter : QString()) + QString::number(m_d.numero), 8));
        if (m_d.time)
            DocLine(QStringLiteral("Hora : ") + Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
        DocSeparator();
    }

    void customer()
    {
        if (!m_d.customerCodeLine.isEmpty())
            DocLine(m_d.customerCodeLine);
        // Typed prints the name, address and tax number held in the DocumentText, File reads them
        // from clientes by cliente, and Form prints blank labels to fill by hand. None also skips
        // the separators below.
        switch (m_d.customer) {
        case DocumentText::Customer::None:
            return;
        case DocumentText::Customer::Typed:
            DocLine(m_d.nome);
            DocLine(m_d.morada);
            DocLine(QStringLiteral("Contribuinte: ") + m_d.contribuinte);
            break;
        case DocumentText::Customer::File: {
            const CustomerFile& c = file(m_d.cliente);
            DocLine(c.nome);
            DocLine(c.morada);
            DocLine(c.codpostal + u' ' + c.codpostal1 + u' ' + c.localidade);
            DocLine(QStringLiteral("Contribuinte: ") + c.contribuinte);
            break;
        }
        case DocumentText::Customer::Form:
            for (const char* l : {"Nome:", "Morada:", "", "", "Contribuinte: "})
                DocLine(QString::fromLatin1(l));
            break;
        }
        for (int i = 0; i < m_d.customerSeparators; ++i)
            DocSeparator();
    }

    void transport()
    {
        if (!m_d.transport)
            return;
        // The loading place comes from settings and the unloading place is fixed text. Each is
        // padded to 20 columns, with a blank time to fill in.
        DocLine(QStringLiteral("LOCAL CARGA: ") + PadRight(settings().LoadingPlace, 20) + QStringLiteral("___:___"));
        DocLine(QStringLiteral("LOCAL DESC.: ") + PadRight(QStringLiteral("MORADA DO CLIENTE"), 20) +
                QStringLiteral("___:___"));
        DocLine(QStringLiteral("MODO EXP.: V/Viatura ") + m_d.vehicle);
        DocSeparator();
    }

    void readUnits()
    {
        // Read once per document into m_units, keyed by unit code.
        for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT codigo, descricao FROM unidades"))) {
            const DbRow row(r);
            m_units.insert(row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")));
        }
    }

    // The line's unit price, net of VAT when asked; a line without quantity shows its price before discounts.
    static Money unitPrice(const DocumentTextLine& l, bool net)
    {
        // Without a quantity, total divided by quantity would divide by zero, so listPrice is used
        // instead. Its net form is price times 100 over iva+100: 12.30 at 23% gives 10.00.
        if (l.qtd.isZero())
            return net ? Money::mulDiv(l.listPrice, Money::fromUnits(100), Money::fromUnits(l.iva + 100)) : l.listPrice;
        // Otherwise the unit price is total over quantity, computed in 128 bits so the scaled
        // product cannot overflow. With net, iva+100 joins the divisor: total 24.60, qtd 2 and iva
        // 23 give 10.00.
        return Money::fromRatio(__int128(l.total.raw()) * 100, __int128(l.qtd.raw()) * (net ? l.iva + 100 : 100));
    }

    void itemLine(const DocumentTextLine& l, const QString& value)
    {
        // The description is padded to 25, the rate to 2 and the value to 10, making 40 columns
        // under the header.
        DocLine(PadRight(l.descricao, 25) + u' ' + PadLeft(QString::number(l.iva), 2) + QStringLiteral("% ") +
                PadLeft(value, 10));
    }

    void quantityLines(const DocumentTextLine& l, bool quantity, Money unit)
    {
        if (quantity) {
            // An unknown unit1 prints as "Un". A second quantity prints on its own line only when
            // it is positive and its unit2 is known.
            const auto u1 = m_units.constFind(l.unit1);
            DocLine(u' ' + GeneralNumber(l.qtd) +
                    (u1 != m_units.cend() ? u' ' + *u1 + QStringLiteral(" x ") : QStringLiteral(" Un x ")) +
                    price(unit));
        }
        const auto u2 = m_units.constFind(l.unit2);
        if (l.qtd2 > Money() && u2 != m_units.cend())
            DocLine(u' ' + GeneralNumber(l.qtd2) + u' ' + *u2);
    }

    void vatSummary(bool absolute) { DocVatSummary(m_d.vat, absolute); }

    static void boldTotal(Money total) { DocDocumentTotal(total); }

    // The receipt of a sale: quantity lines where the quantity is not 1, the line discounts, and the block of
    // the gross total and the individual and commercial discounts.
    void saleLines()
    {
        const bool net = settings().NetPricesOnTicket;
        DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
        Money discounts, individual, documentTotal;
        for (const DocumentTextLine& l : m_d.items) {
            // Every line counts toward documentTotal, including those skipped below for zero
            // quantity, so the bold total includes them.
            documentTotal += l.total;
            if (m_d.skipZeroQuantity && l.qtd.isZero())
                continue;
            // With NetPricesOnTicket, the value shown is net of VAT (12.30 at 23% shows 10.00),
            // but documentTotal still adds the gross total.
            const Money value =
                net ? Money::mulDiv(l.total, Money::fromUnits(100), Money::fromUnits(l.iva + 100)) : l.total;
            itemLine(l, price(value));
            quantityLines(l, l.qtd != Money::fromUnits(1), unitPrice(l, net));
            // off is the gross line value minus the charged total. For example, list price 10.00
            // times 3 charged at 27.00 gives 3.00.
            if (l.percent + l.commercial > Money()) {
                const Money off = Money::mul(l.listPrice, l.qtd) - l.total;
                // A negative off counts only with signedDiscount; otherwise it adds nothing.
                discounts += m_d.signedDiscount || off > Money() ? off : Money();
                if (!l.percent.isZero()) {
                    // The individual share is the percentage of the gross line value. The rest of
                    // the discounts, discounts minus individual, prints below as the commercial
                    // discount.
                    const Money own = Money::percentOf(Money::mul(l.listPrice, l.qtd), l.percent);
                    individual += own;
                    DocLine(QStringLiteral(" Desconto no artigo: ") + PadLeft(GeneralNumber(l.percent), 9) + u'%');
                    DocLine(QStringLiteral(" Valor do desconto : ") + PadLeft(amount(own), 10));
                }
            }
            if (!l.comentario.isEmpty())
                DocLine(l.comentario);
        }
        vatSummary(false);
        // The gross total is rebuilt as documentTotal plus discounts, and the block prints only
        // when discounts are positive.
        if (discounts > Money()) {
            DocLine(QStringLiteral("             TOTAL ILIQUIDO:") + PadLeft(amount(documentTotal + discounts), 12));
            if (!individual.isZero())
                DocLine(QStringLiteral("      DESCONTOS INDIVIDUAIS:") + PadLeft(amount(individual), 12));
            if (!m_d.commercialDiscount.isZero())
                DocLine(QStringLiteral(" DESCONTO COMERCIAL: ") + PadLeft(amount(m_d.commercialDiscount), 6) + u'%' +
                        PadLeft(amount(discounts - individual), 12));
            DocLine(QStringLiteral("         TOTAL DE DESCONTOS:") + PadLeft(amount(discounts), 12));
            DocLine(QString());
        }
        boldTotal(documentTotal);
    }

    // The back office's invoice (a quantity line under every line, the discount amounts) and credit note (its
    // stored negative amounts printed without sign).
    void invoiceLines()
    {
        const bool nc = m_d.lines == DocumentText::Lines::CreditNote;
        DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
        Money discounts, documentTotal;
        for (const DocumentTextLine& l : m_d.items) {
            if (nc) {
                // Credit note amounts print through abs, and every line discount is summed.
                // Invoices sum only positive discounts.
                itemLine(l, amount(abs(l.total)));
                // Credit notes show the quantity line only when the quantity is not 1, without
                // unit names. Invoices always show it through quantityLines.
                if (l.qtd != Money::fromUnits(1))
                    DocLine(QStringLiteral("    ") + GeneralNumber(l.qtd) + QStringLiteral(" x ") +
                            amount(abs(unitPrice(l, false))));
                if (!l.discount.isZero())
                    DocLine(QStringLiteral(" Desconto no valor de ") + amount(abs(l.discount)));
                discounts += l.discount;
            } else {
                itemLine(l, price(l.total));
                quantityLines(l, true, unitPrice(l, false));
                if (l.discount > Money()) {
                    DocLine(QStringLiteral(" Desconto no valor de ") + amount(l.discount));
                    discounts += l.discount;
                }
                if (!l.comentario.isEmpty())
                    DocLine(l.comentario);
            }
            documentTotal += l.total;
        }
        // For credit notes, the VAT totals print without sign.
        vatSummary(nc);
        if (discounts > Money())
            DocLine(QStringLiteral("                  DESCONTOS:") + PadLeft(amount(abs(discounts)), 12));
        // A credit note's total prints unsigned and not in bold; an invoice gets the bold total.
        if (nc)
            DocLine(QStringLiteral("         TOTAL DO DOCUMENTO:") + PadLeft(amount(abs(documentTotal)), 12));
        else
            boldTotal(documentTotal);
    }

    void receiptBody(const ReceiptContent& c)
    {
        DocBoldOn();
        DocLine(QStringLiteral("     TOTAL DO RECIBO:") + PadLeft(amount(c.total), 12));
        DocBoldOff();
        DocLine(QStringLiteral("Recebemos de VExas. a quantia de:"));
        // The same two-decimal text printed as the figure above is spelt out in words.
        DocLine(AmountInWords(amount(c.total)));
        // Both ReceiptContent helpers take the formatter as a parameter; the two-decimal amount is
        // passed here.
        for (const QString& l : c.invoiceLines(amount))
            DocLine(l);
        DocSeparator();
        if (m_d.receiptPayments) {
            DocLine(QStringLiteral("Valores entregues:"));
            for (const QString& l : c.paymentLines(amount))
                DocLine(l);
            DocSeparator();
        }
    }

    void footer()
    {
        const Settings& s = settings();
        DocLine(QStringLiteral("               Processado por computador"));
        // Only tickets carry the line saying the document does not serve as an invoice.
        if (m_d.doc == DocKind::Ticket)
            DocLine(QStringLiteral("                  Não serve como factura"));
        DocLine(QString());
        // Credit notes replace the usual footer with their own text, the legal reference and a
        // signature line for the date and customer.
        if (m_d.doc == DocKind::CreditNote) {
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
        if (m_d.barcode) {
            // The barcode text is the document number, set on doc() before DocBarcode prints it.
            doc().DocBarcodeText = QString::number(m_d.numero);
            DocBarcode();
        }
        // Any ending but None prints the separator, the end-position notes and the closing line.
        // Company also adds the company's name and tax number.
        if (m_d.ending != DocumentText::Ending::None) {
            DocSeparator();
            customerNotes(2);
            if (m_d.ending == DocumentText::Ending::Company) {
                DocLine(s.CompanyName);
                DocLine(QStringLiteral("Contribuinte : ") + s.CompanyTaxNo);
            }
            DocLine(QStringLiteral("Tavix - Orvane"));
        }
        // Blank lines before the cut.
        for (int i = 0; i < m_d.blankLines; ++i)
            DocLine(QString());
        DocCut();
    }

    const DocumentText& m_d;
    const Db& m_db;
    // Unit code to description, filled by readUnits.
    QHash<int, QString> m_units;
    // The optional tells an unread cache apart from a cached code 0, which m_fileCode alone could
    // not.
    std::optional<CustomerFile> m_file;
    int m_fileCode = 0;
};

} // namespace

void DocVatSummary(const QList<DocumentTextVat>& vat, bool absolute)
{
    DocSeparator();
    DocLine(QStringLiteral("INCIDENCIAS             VALOR        IVA"));
    // Printed in cents that add up to the document's printed total.
    QList<Money> bases, taxes;
    for (const DocumentTextVat& r : vat) {
        bases << r.incidencia;
        taxes << r.ivaval;
    }
    // The rows are printed from bases and taxes after SummaryCents, not from each row's own
    // values.
    SummaryCents(bases, taxes);
    Money base, tax;
    for (qsizetype i = 0; i < vat.size(); ++i) {
        const DocumentTextVat& r = vat[i];
        // The code is padded to 2 and, with the description, fills 18 columns; the base and tax
        // take 10 each, making 40 columns.
        DocLine(PadRight(PadLeft(QString::number(r.ivacod), 2) + QStringLiteral("% ") + r.descricao, 18) + u' ' +
                PadLeft(amount(bases[i]), 10) + u' ' + PadLeft(amount(taxes[i]), 10));
        base += bases[i];
        tax += taxes[i];
    }
    DocLine(QString());
    // Only the totals lose their sign; each row keeps it.
    if (absolute) {
        base = abs(base);
        tax = abs(tax);
    }
    DocLine(QStringLiteral("TOTAL INCIDENCIAS: ") + PadLeft(amount(base), 10) + u' ' + PadLeft(amount(tax), 10));
    DocSeparator();
}

void DocDocumentTotal(Money total)
{
    DocBoldOn();
    DocLine(QStringLiteral("  TOTAL DO DOCUMENTO:") + PadLeft(amount(total), 12));
    DocBoldOff();
}

QString PaymentText(PaymentKind kind)
{
    static constexpr std::pair<PaymentKind, const char*> texts[] = {
        {PaymentKind::Cash, "Pago em Numerário"},
        {PaymentKind::Cheque, "Pago por Cheque"},
        {PaymentKind::DebitCard, "Pago por Cartão de Débito"},
        {PaymentKind::CreditCard, "Pago por Cartão de Crédito"},
        {PaymentKind::CustomerAccount, "Adicionado na sua Conta Cliente"},
        {PaymentKind::InternalConsumption, "Adicionado na Conta de Consumo"},
        {PaymentKind::CreditNotes, "Pago por Nota(s) de Crédito"}};
    for (const auto& [k, text] : texts)
        if (k == kind)
            return QString::fromUtf8(text);
    // A kind not in the table gives an empty text.
    return QString();
}

QString CreditNotePaymentLine(int numero, Money valor)
{
    return noteLine(numero, amount(valor));
}

QStringList ReceiptContent::invoiceLines(const std::function<QString(Money)>& amount) const
{
    QStringList out{QStringLiteral("Para pagamento dos seguintes documentos:")};
    // Each invoice number pairs with an optional settled amount; without one, only the number
    // prints.
    for (const auto& [numero, settled] : invoices)
        out << QStringLiteral("FA - ") + QString::number(numero) +
                   (settled ? QStringLiteral(": ") + amount(*settled) : QString());
    return out;
}

QStringList ReceiptContent::paymentLines(const std::function<QString(Money)>& amount) const
{
    // Only positive parts print, in this fixed order, followed by one line per credit note used.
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

void WriteSalesDocumentText(const DocumentText& d, const Db& db)
{
    Writer(d, db).write();
}
