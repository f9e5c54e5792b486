/*
 * Describes the empregados master table to the generic MasterTable machinery, and moves one
 * employee between a database row (EmployeeRow::read) and the values a save binds
 * (EmployeeRow::values). The rest handles the internal-consumption account. PendingConsumption
 * lists an employee's unpaid internal-consumption tickets. PayConsumption settles chosen ones in
 * one transaction, after re-checking that each is still pending at the listed total.
 * PrintConsumptionPayment prints the receipt. The list, the payment and the receipt all work from
 * the same ConsumptionLine values, so what is paid and printed is what the window listed.
 */
#include "masterdata/employees.h"

#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/dockind.h"
#include "app/globals.h"
#include "app/listeddocument.h"
#include "app/settings.h"
#include "app/text.h"
#include "masterdata/sqlvalues.h"

const MasterTable& Employees::table()
{
    // Of the two count queries, each paired with its message, the first returns 1 only when the
    // code is the table's only row, which keeps the last employee. The second counts the documents
    // that name the employee.
    static const MasterTable t{
        QStringLiteral("empregados"),
        {QStringLiteral("nome"), QStringLiteral("password"), QStringLiteral("datacriacao"), QStringLiteral("bloqueado"),
         QStringLiteral("gaveta"), QStringLiteral("mudarpreco"), QStringLiteral("fazerdesconto"),
         QStringLiteral("gestaocaixa"), QStringLiteral("apagarprod"), QStringLiteral("foto"), QStringLiteral("obs")},
        {},
        QStringLiteral("Atenção, existe um empregado com o mesmo código."),
        QStringLiteral("nome"),
        {{QStringLiteral("SELECT COUNT(*) FROM empregados WHERE codigo=? AND (SELECT COUNT(*) FROM empregados) = 1"),
          QStringLiteral("Pelo menos um empregado tem de constar no programa")},
         {QStringLiteral("SELECT COUNT(*) FROM documentos WHERE emp=?"),
          QStringLiteral("Este empregado não pode ser eliminado, porque tem vendas agregadas")}},
        std::nullopt,
        {},
        {},
        QStringLiteral("nome"),
        {},
        {{QStringLiteral("nome"), QStringLiteral("Nome")},
         {QStringLiteral("password"), QStringLiteral("Password")},
         {QStringLiteral("datacriacao"), QStringLiteral("Data Criação")},
         {QStringLiteral("bloqueado"), QStringLiteral("Bloqueado")},
         {QStringLiteral("gaveta"), QStringLiteral("Abrir a gaveta")},
         {QStringLiteral("mudarpreco"), QStringLiteral("Modificar preço dos produtos")},
         {QStringLiteral("fazerdesconto"), QStringLiteral("Fazer descontos")},
         {QStringLiteral("gestaocaixa"), QStringLiteral("Gestão de caixa")},
         {QStringLiteral("apagarprod"), QStringLiteral("Apagar produtos")},
         {QStringLiteral("foto"), QStringLiteral("Foto")},
         {QStringLiteral("obs"), QStringLiteral("Observações")}},
        {QStringLiteral("password")},
        // One without documents may go; the lines, sessions, cash movements and clockings that name it keep its code,
        // which no new employee takes.
        {QStringLiteral("SELECT MAX(emp) FROM documentos"), QStringLiteral("SELECT MAX(empid) FROM vendas"),
         QStringLiteral("SELECT MAX(empid) FROM marcacoes"), QStringLiteral("SELECT MAX(empid) FROM caixa"),
         QStringLiteral("SELECT MAX(empid) FROM saidascaixa"), QStringLiteral("SELECT MAX(empid) FROM entradascaixa"),
         QStringLiteral("SELECT MAX(empid) FROM suspenso"), QStringLiteral("SELECT MAX(empid) FROM suspext"),
         QStringLiteral("SELECT MAX(empid) FROM consumo")},
    };
    return t;
}

EmployeeRow EmployeeRow::read(const DbRow& r)
{
    // The values follow EmployeeRow's member order, because the braces initialise the aggregate
    // positionally.
    return {r.toInt(QStringLiteral("codigo")),
            r.toString(QStringLiteral("nome")),
            r.toString(QStringLiteral("password")),
            r.toDate(QStringLiteral("datacriacao")),
            r.toBool(QStringLiteral("bloqueado")),
            r.toBool(QStringLiteral("gaveta")),
            r.toBool(QStringLiteral("mudarpreco")),
            r.toBool(QStringLiteral("fazerdesconto")),
            r.toBool(QStringLiteral("gestaocaixa")),
            r.toBool(QStringLiteral("apagarprod")),
            r.value(QStringLiteral("foto")).toByteArray(),
            r.toString(QStringLiteral("obs"))};
}

QVariantMap EmployeeRow::values() const
{
    // Bound whole: a member added to the row and not written below does not compile.
    [[maybe_unused]] const auto& [c, n, p, d, b, g, m, f, k, a, i, o] = *this;
    // The flags are written as 0 and 1, not as booleans.
    const auto bit = [](bool on) { return on ? 1 : 0; };
    QVariantMap v{{QStringLiteral("codigo"), codigo},
                  {QStringLiteral("nome"), nome},
                  {QStringLiteral("datacriacao"), dateVar(datacriacao)},
                  {QStringLiteral("bloqueado"), bit(bloqueado)},
                  {QStringLiteral("gaveta"), bit(gaveta)},
                  {QStringLiteral("mudarpreco"), bit(mudarpreco)},
                  {QStringLiteral("fazerdesconto"), bit(fazerdesconto)},
                  {QStringLiteral("gestaocaixa"), bit(gestaocaixa)},
                  {QStringLiteral("apagarprod"), bit(apagarprod)},
                  {QStringLiteral("foto"), foto},
                  {QStringLiteral("obs"), obs}};
    // With no password the key is left out of the map rather than bound as NULL, so the write
    // leaves the column alone.
    if (password)
        v.insert(QStringLiteral("password"), *password);
    return v;
}

namespace {
QString dateText(const QDate& d)
{
    // An invalid date, such as a NULL datapag, prints as blank.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

QList<ConsumptionLine> PendingConsumption(const Db& db, int employee)
{
    // Only tickets: paying settles tickets, so the account lists nothing it could not pay.
    QList<ConsumptionLine> out;
    // The filter binds the ticket kind and the internal-consumption payment kind, and keeps only
    // rows not cancelled and not paid, ordered by ticket number.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT numero, total, datapag FROM documentos "
                                                      "WHERE emp=? AND doc=? AND anulado=0 AND pago=0 "
                                                      "AND pagamento=? ORDER BY numero, datapag"),
                                       {employee, DocKind::Ticket.code(), PaymentKind::InternalConsumption.toSql()})) {
        const DbRow row(r);
        out << ConsumptionLine{row.toInt(QStringLiteral("numero")), row.toDate(QStringLiteral("datapag")),
                               row.toMoney(QStringLiteral("total"))};
    }
    return out;
}

QString ConsumptionListText(const ConsumptionLine& line)
{
    // Amounts use format(2) here, while the receipt uses toPlain(2).
    return PadLeft(QString::number(line.numero), 9) + PadLeft(dateText(line.datapag), 12) +
           PadLeft(line.total.format(2), 18);
}

QString PayConsumption(const Db& db, int employee, const QList<ConsumptionLine>& chosen, const QDate& workDate)
{
    // A refusal returns before t.commit(), so no ticket handled earlier in this call is paid.
    Transaction t(db);
    // Each ticket is paid at the total the window listed, while it is still pending on the employee at that total.
    const ListedAs pending{DocKind::Ticket,
                           QStringLiteral("emp = ? AND pagamento = ? AND pago = 0 AND anulado = 0"),
                           {employee, PaymentKind::InternalConsumption.toSql()},
                           QStringLiteral("total"),
                           QStringLiteral("pagamento, tipo")};
    for (const ConsumptionLine& l : chosen) {
        // LockListed checks the ticket against pending's filter and the total the window listed.
        // The row it returns carries pagamento and tipo, the columns pending names last, read
        // before the UPDATE below changes tipo.
        const ListedRow was = LockListed(db, pending, l.numero, l.total);
        if (was.state == ListedState::Changed)
            return QStringLiteral("Atenção, o valor do documento %1 foi alterado depois de esta janela ter sido "
                                  "aberta: feche-a e abra-a de novo. Nada foi pago.")
                .arg(l.numero);
        if (was.state != ListedState::AsListed)
            return QStringLiteral("Atenção, o documento %1 já não está pendente: a conta foi alterada noutro posto. "
                                  "Nada foi pago.")
                .arg(l.numero);
        // What the ticket was, so that its day keeps counting it as consumption owed (no means of payment: the
        // payment's day counts no money).
        db.exec(QStringLiteral("INSERT INTO pagtickets (TK, data, pagamento, VD, valor, divida, tkpagamento, tktipo) "
                               "VALUES (?, ?, NULL, 0, ?, 0, ?, ?)"),
                {l.numero, workDate, l.total.toVariant(), was.row->value(QStringLiteral("pagamento")),
                 was.row->value(QStringLiteral("tipo"))});
        // The history row above must be written first, because this UPDATE overwrites tipo with 0.
        db.exec(QStringLiteral("UPDATE documentos SET pago=1, tipo=0 WHERE doc=? AND numero=?"),
                {DocKind::Ticket.code(), l.numero});
    }
    t.commit();
    return {};
}

void PrintConsumptionPayment(const QString& employeeName, const QList<ConsumptionLine>& chosen)
{
    const Settings& s = settings();
    // The total is the sum of the listed totals, the same amounts PayConsumption paid.
    Money total;
    for (const ConsumptionLine& l : chosen)
        total += l.total;
    doc().KeepTicketCopy = true;
    DocBegin();
    DocOpenDrawer();
    if (!s.DocTitle.isEmpty()) {
        DocBoldOn();
        DocLine(s.DocTitle);
        DocBoldOff();
    }
    DocText(s.DocHeader);
    DocSeparator();
    // The heading carries the working date padded to 10 characters, not the tickets' own dates.
    DocLine(PadRight(dateText(run().WorkDate), 10) + QStringLiteral(" PAGAMENTO DE CONSUMO INTERNO"));
    DocSeparator();
    DocLine(employeeName);
    DocSeparator();
    DocLine(QStringLiteral("DOCUMENTO       DATA               VALOR"));
    // Columns of 9, 15 and 16 line up under the heading above, unlike the on-screen list's 9, 12
    // and 18.
    for (const ConsumptionLine& l : chosen)
        DocLine(PadLeft(QString::number(l.numero), 9) + PadLeft(dateText(l.datapag), 15) +
                PadLeft(l.total.toPlain(2), 16));
    DocLine(QString());
    DocSeparator();
    DocBoldOn();
    // The total is padded to 12 so it ends in the same column as the lines above.
    DocLine(QStringLiteral("  TOTAL DO PAGAMENTO:") + PadLeft(total.toPlain(2), 12));
    DocBoldOff();
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    DocLine(QStringLiteral("                  Não serve como factura"));
    DocLine(QString());
    DocText(s.DocFooter);
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
    DocLine(QString());
    DocCut();
    DocPrint();
}
