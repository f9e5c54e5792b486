/*
 * Implements several listing dialogs on one pattern. Each constructor adds its date, code and
 * combo fields under a name. Each confirm reads them back by that name, checks them, runs a query
 * and hands the built report to deliver. Renaming a field means changing both its add call and
 * every lookup of it.
 */
#include "backoffice/forms/resvenpag.h"

#include "app/dates.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "backoffice/employeelistings.h"
#include "backoffice/reports/listingreports.h"
#include "backoffice/salelistings.h"

#include <QComboBox>

namespace {

// The invalid-date message given to most date fields here. Tselvendas passes its own.
const QString InvalidDate = QStringLiteral("Data inválida");
// Index 0 means every kind. Indexes 1 to 4 are taken by position from SalesDocTypes through
// typesOf, so these names must keep that list's order.
const QStringList DocChoices = {QStringLiteral("Todos"), QStringLiteral("Tickets"), QStringLiteral("Vendas a Dinheiro"),
                                QStringLiteral("Facturas"), QStringLiteral("Notas de Crédito")};

// The document kinds of an entry of DocChoices.
QList<DocKind> typesOf(int index)
{
    // Index 0, or -1 with nothing selected, gives all kinds. Index 3 (Facturas) gives
    // SalesDocTypes[2] alone.
    return index <= 0 ? SalesDocTypes : QList<DocKind>{SalesDocTypes[index - 1]};
}

} // namespace

Tresvenpag::Tresvenpag(QWidget* parent)
    : ListingDialog(QStringLiteral("Tresvenpag"), QStringLiteral("Listagem de Totais por Tipo de Pagamento"), parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), InvalidDate);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), InvalidDate);
    addCombo(QStringLiteral("tipo"), QStringLiteral("Pagamento"),
             {QStringLiteral("Todos"), QStringLiteral("Dinheiro"), QStringLiteral("Cheque"),
              QStringLiteral("Multibanco"), QStringLiteral("Cartão Crédito"), QStringLiteral("Conta Corrente Clientes"),
              QStringLiteral("Consumo Interno")});
    addButtons();
}

void Tresvenpag::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    const int k = combo(QStringLiteral("tipo"))->currentIndex();
    ReportRows rows = paymentTotals(db(), from, to, k <= 0 ? 1 : k, k <= 0 ? 999999 : k);
    requireRows(!rows.isEmpty());
    ReportPtr r = paymentTotalsReport(std::move(rows), ShortDate(from), ShortDate(to),
                                      combo(QStringLiteral("tipo"))->currentText());
    deliver(*r);
}

Tresveniva::Tresveniva(QWidget* parent)
    : ListingDialog(QStringLiteral("Tresveniva"), QStringLiteral("Resumo de Vendas por Taxa de Iva"), parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), InvalidDate);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), InvalidDate);
    addCombo(QStringLiteral("tipo"), QStringLiteral("Documento"), DocChoices);
    addButtons();
}

void Tresveniva::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    const int k = combo(QStringLiteral("tipo"))->currentIndex();
    ReportPtr r = vatSummaryReport(vatSummary(db(), from, to, typesOf(k)), ShortDate(from), ShortDate(to),
                                   k <= 0 ? QStringLiteral("Todos os documentos de venda") : DocChoices[k]);
    deliver(*r);
}

Tconsinternosgeral::Tconsinternosgeral(bool customers, QWidget* parent)
    : ListingDialog(customers ? QStringLiteral("Tlistclientes") : QStringLiteral("Tconsinternosgeral"),
                    customers ? QStringLiteral("Escolha de Clientes para Listagem")
                              : QStringLiteral("Consumos Internos entre Datas"),
                    parent),
      m_customers(customers)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), InvalidDate);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), InvalidDate);
    const QString placeholder =
        customers ? QStringLiteral("<                             NOME DO CLIENTE                       >")
                  : QStringLiteral("<                             NOME DO EMPREGADO                    >");
    const QString unknown = customers ? QStringLiteral("Não existe nenhum cliente com o código indicado")
                                      : QStringLiteral("Não existe nenhum empregado com o código indicado");
    // The lambda captures only the mode, so both code fields resolve names from customers or from
    // employees, as the dialog was built.
    auto lookup = [customers](int code) { return customers ? customerName(db(), code) : employeeName(db(), code); };
    addCode(QStringLiteral("codigoinicial"), QStringLiteral("Código Inicial"), QStringLiteral("nomeinicial"),
            placeholder, lookup, unknown);
    addCode(QStringLiteral("codigofinal"), QStringLiteral("Código Final"), QStringLiteral("nomefinal"), placeholder,
            lookup, unknown);
    addCombo(QStringLiteral("ordenacao"), QStringLiteral("Ordenação"),
             customers ? QStringList{QStringLiteral("Nº Documento"), QStringLiteral("Cliente"), QStringLiteral("Data"),
                                     QStringLiteral("Total"), QStringLiteral("Documentos em Dívida"),
                                     QStringLiteral("Documentos Pagos")}
                       : QStringList{QStringLiteral("Nº Documento"), QStringLiteral("Empregado"),
                                     QStringLiteral("Data"), QStringLiteral("Total"), QStringLiteral("Consumos Pagos"),
                                     QStringLiteral("Consumos em Dívida")});
    addButtons();
}

void Tconsinternosgeral::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    // Both dates are read before this comparison. An equal start and end is accepted and lists a
    // single day.
    if (from > to)
        fail(dateField(QStringLiteral("datainicial")),
             QStringLiteral("A data inicial não pode ser superior à data final"));
    const QString who = m_customers ? QStringLiteral("cliente") : QStringLiteral("empregado");
    const int c1 = requireCode(QStringLiteral("codigoinicial"), QStringLiteral("Tem de inserir o %1 inicial").arg(who));
    const int c2 = requireCode(QStringLiteral("codigofinal"), QStringLiteral("Tem de inserir o %1 final").arg(who));
    int k = combo(QStringLiteral("ordenacao"))->currentIndex();
    // The customers' list names the unpaid documents before the paid ones.
    if (m_customers && k >= 4)
        k = k == 4 ? 5 : 4;
    // std::max turns -1 (no selection) into order 0. For customers, Documentos em Dívida (4)
    // becomes 5 and Documentos Pagos (5) becomes 4. The employee combo already has Consumos Pagos
    // at 4 and Consumos em Dívida at 5, so each order value means the same in both lists.
    const auto order = ConsumptionOrder(std::max(0, k));
    ReportRows rows = m_customers ? customerAccounts(db(), from, to, c1, c2, order)
                                  : internalConsumption(db(), from, to, c1, c2, order);
    requireRows(!rows.isEmpty());
    // The customer report gets only the rows and false. The consumption report also gets the range
    // and the chosen order's text.
    ReportPtr r = m_customers ? customerAccountsReport(std::move(rows), false)
                              : internalConsumptionReport(std::move(rows), ShortDate(from), ShortDate(to),
                                                          combo(QStringLiteral("ordenacao"))->currentText());
    deliver(*r);
}

Tlistdoc::Tlistdoc(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistdoc"), QStringLiteral("Listagem de Documentos"), parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), InvalidDate);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), InvalidDate);
    addCombo(QStringLiteral("tipodoc"), QStringLiteral("Documento"), DocChoices);
    addButtons();
}

void Tlistdoc::confirm()
{
    const QDate from =
        requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir uma data inicial para a consulta"));
    const QDate to =
        requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir uma data final para a consulta"));
    if (from > to)
        fail(dateField(QStringLiteral("datainicial")),
             QStringLiteral("A data inicial não pode ser superior à data final"));
    QComboBox* type = combo(QStringLiteral("tipodoc"));
    // The document choice goes through typesOf as in the VAT summary, and its combo text becomes
    // the heading.
    ReportPtr r = documentsIssuedReport(documentsIssuedQuery(db(), from, to, typesOf(type->currentIndex())),
                                        ShortDate(from), ShortDate(to), type->currentText());
    deliver(*r);
}

Tselvendas::Tselvendas(QWidget* parent)
    : ListingDialog(QStringLiteral("Tselvendas"), QStringLiteral("Listagem de Vendas Detalhadas"), parent)
{
    addCombo(QStringLiteral("tipodoc"), QStringLiteral("Tipo de Documentos"),
             {QStringLiteral("Tickets"), QStringLiteral("Vendas a Dinheiro"), QStringLiteral("Notas de Crédito"),
              QStringLiteral("Facturas")});
    // The range defaults to the first of January of the work date's year through the work date
    // itself, so it covers the year so far.
    const QDate work = run().workDateOrToday();
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data inicial"), QStringLiteral("Data incorrecta!"))
        ->setDate(QDate(work.year(), 1, 1));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data final"), QStringLiteral("Data incorrecta!"))
        ->setDate(work);
    QComboBox* c = addCombo(QStringLiteral("cliente"), QStringLiteral("Cliente"), {});
    m_customers.fill(c, QStringLiteral("Todos"), 0, codeNames(db(), QStringLiteral("clientes")));
    addCombo(QStringLiteral("liq"), QStringLiteral("Estado"),
             {QStringLiteral("Não interessa"), QStringLiteral("Pago"), QStringLiteral("Por pagar")});
    addButtons(QStringLiteral("OK"))->setObjectName(QStringLiteral("btok"));
}

void Tselvendas::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Falta a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Falta a data final"));
    if (to < from)
        fail(dateField(QStringLiteral("datafinal")),
             QStringLiteral("A data final não pode ser inferior à data inicial"));
    // Taken by position from the tipodoc combo, which puts Notas de Crédito before Facturas,
    // unlike DocChoices.
    static constexpr DocKind docs[] = {DocKind::Ticket, DocKind::CashSale, DocKind::CreditNote, DocKind::Invoice};
    QComboBox* type = combo(QStringLiteral("tipodoc"));
    QComboBox* customer = combo(QStringLiteral("cliente"));
    QComboBox* state = combo(QStringLiteral("liq"));
    // The customer choice becomes the pair c1 and c2, with 0 and 999999999 given to range as the
    // bounds of the whole list.
    const auto [c1, c2] = m_customers.range(customer, 0, 999999999);
    // Pago gives 1 and Por pagar gives 0. Não interessa, or no selection, gives -1.
    const int paid = state->currentIndex() == 1 ? 1 : state->currentIndex() == 2 ? 0 : -1;
    // std::max keeps index -1 on the first kind, Ticket.
    ReportQuery rows = detailedSalesQuery(db(), docs[std::max(0, type->currentIndex())], from, to, c1, c2, paid);
    // The header repeats each filter's shown text, so the listing states what it was made from.
    ReportPtr r = detailedSalesReport(
        std::move(rows), {{QStringLiteral("Data:"), ShortDate(from) + QStringLiteral(" a ") + ShortDate(to)},
                          {QStringLiteral("Cliente:"), customer->currentText()},
                          {QStringLiteral("Tipo de Documento:"), type->currentText()},
                          {QStringLiteral("Estado:"), state->currentText()}});
    deliver(*r);
}
