/*
 * Holds the employee dialogs: sales listings over an employee code range and period, the
 * commission of one employee, and the time-clock listing. Each reads its fields through the
 * ListingDialog helpers, which stop the action with a message on a missing or bad value. The
 * finished report goes out through deliver. In Tcomissoes all checking and computing sits in
 * calculate, which both the "Calcular" button and the two print buttons call. Because of that, a
 * printed slip always reflects the fields as they stand.
 */
#include "backoffice/forms/listemp.h"

#include "app/dates.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "backoffice/employeelistings.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/listingreports.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both arrays are indexed by int(Kind), so their order must follow the enum: Products, Documents,
// Totals.
const char* const classNames[] = {"Tresemppro", "Tlistempdet", "Tlistemp"};
const char* const captions[] = {"Resultados de Produtos Vendidos por Empregado",
                                "Listagem de Vendas Detalhadas por Empregado", "Escolha de Empregados para Listagem"};

// Code and name pairs from the employees table, used to fill the employee combos.
QList<std::pair<int, QString>> employees()
{
    return codeNames(ListingDialog::db(), QStringLiteral("empregados"));
}

} // namespace

QString Tlistemp::className(Kind kind)
{
    // Kind must be one of the enum's three values, or the index runs past the array.
    return QLatin1String(classNames[int(kind)]);
}

Tlistemp::Tlistemp(Kind kind, QWidget* parent)
    : ListingDialog(className(kind), QString::fromUtf8(captions[int(kind)]), parent), m_kind(kind)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data inválida"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), QStringLiteral("Data inválida"));
    auto* heading = new QLabel(QStringLiteral("Empregado / Operador"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    addWide(heading);
    // The placeholder shows beside a code field until the code resolves to a name.
    const QString placeholder = QStringLiteral("<                             NOME DO EMPREGADO                    >");
    const QString unknown = QStringLiteral("Não existe nenhum empregado com o código indicado");
    // Each code field resolves its typed code to a name through this lookup. Unknown codes show
    // the "unknown" text instead.
    auto lookup = [](int code) { return employeeName(db(), code); };
    addCode(QStringLiteral("codigoinicial"), QStringLiteral("Código Inicial"), QStringLiteral("nomeinicial"),
            placeholder, lookup, unknown);
    addCode(QStringLiteral("codigofinal"), QStringLiteral("Código Final"), QStringLiteral("nomefinal"), placeholder,
            lookup, unknown);
    addButtons();
}

void Tlistemp::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    // Equal dates are accepted; only a start after the end is refused.
    if (from > to)
        fail(dateField(QStringLiteral("datainicial")),
             QStringLiteral("A data inicial não pode ser superior à data final"));
    const int e1 = requireCode(QStringLiteral("codigoinicial"), QStringLiteral("Tem de inserir o empregado inicial"));
    const int e2 = requireCode(QStringLiteral("codigofinal"), QStringLiteral("Tem de inserir o empregado final"));
    // The documents may be many: the report reads them as it prints, once it knows there are some.
    ReportSource rows;
    // The documents listing keeps a live query rather than loaded rows. Emptiness is therefore
    // checked on the query itself before the report starts reading it.
    if (m_kind == Kind::Documents) {
        rows = employeeDocumentsQuery(db(), from, to, e1, e2);
        requireRows(hasRows(*rows.query));
    } else {
        // Products and totals load their rows up front, so an empty list is checked directly.
        rows = m_kind == Kind::Products ? employeeProducts(db(), from, to, e1, e2)
                                        : employeeTotals(db(), std::pair{from, to}, std::pair{e1, e2});
        requireRows(!rows.rows.isEmpty());
    }
    // The report builder is chosen by the same kind as the data, so the source's shape always
    // matches the report that reads it.
    ReportPtr r = m_kind == Kind::Products    ? employeeProductsReport(std::move(rows))
                  : m_kind == Kind::Documents ? employeeDocumentsReport(std::move(rows))
                                              : employeeTotalsReport(std::move(rows), false);
    deliver(*r);
}

Tcomissoes::Tcomissoes(QWidget* parent)
    : ListingDialog(QStringLiteral("Tcomissoes"), QStringLiteral("Comissões de Empregados"), parent)
{
    addDate(QStringLiteral("datai"), QStringLiteral("Data inicial"), QStringLiteral("Data inválida"));
    addDate(QStringLiteral("dataf"), QStringLiteral("Data final"), QStringLiteral("Data inválida"));
    QComboBox* list = addCombo(QStringLiteral("emplist"), QStringLiteral("Empregado"), {});
    // fill puts an "all" entry with code 0 first. Removing it from both the combo and the codes
    // keeps combo index i matched to codes[i].
    m_employees.fill(list, {}, 0, employees());
    // Names only: no "all" entry and nothing chosen at first.
    list->removeItem(0);
    m_employees.codes.removeFirst();
    // With index -1, calculate refuses to run until an employee is picked.
    list->setCurrentIndex(-1);
    auto* percentRow = new QWidget(this);
    auto* h = new QHBoxLayout(percentRow);
    h->setContentsMargins(0, 0, 0, 0);
    m_percent = new QLineEdit(QStringLiteral("0"), percentRow);
    m_percent->setObjectName(QStringLiteral("comval"));
    m_percent->setMaxLength(2);
    // The validator and max length keep the percentage a whole number from 0 to 99.
    m_percent->setValidator(new QIntValidator(0, 99, m_percent));
    m_percent->setFixedWidth(50);
    h->addWidget(m_percent);
    h->addWidget(new QLabel(QStringLiteral("%"), percentRow));
    h->addStretch(1);
    addRow(QStringLiteral("Comissão"), percentRow);
    auto* results = new QGroupBox(QStringLiteral("Resultados:"), this);
    auto* g = new QGridLayout(results);
    m_sales = new QLineEdit(results);
    m_sales->setObjectName(QStringLiteral("vendasval"));
    m_commission = new QLineEdit(results);
    m_commission->setObjectName(QStringLiteral("comissaoval"));
    for (QLineEdit* e : {m_sales, m_commission}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    g->addWidget(new QLabel(QStringLiteral("Vendas"), results), 0, 0);
    g->addWidget(m_sales, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Comissão"), results), 1, 0);
    g->addWidget(m_commission, 1, 1);
    addWide(results);
    // addButtons returns the confirm button, which is renamed here as the calculate button.
    addButtons(QStringLiteral("Calcular"), {{QStringLiteral("printa4"), QStringLiteral("&Imprimir A4")},
                                            {QStringLiteral("printatk"), QStringLiteral("I&mprimir Ticket")}})
        ->setObjectName(QStringLiteral("btcalc"));
    // Both print buttons start disabled and are enabled only once calculate has succeeded. Each
    // click runs through runListing, with a flag choosing the A4 report or the ticket.
    for (const char* name : {"printa4", "printatk"}) {
        QPushButton* b = button(QLatin1String(name));
        b->setEnabled(false);
        const bool a4 = QLatin1String(name) == QLatin1String("printa4");
        connect(b, &QPushButton::clicked, this,
                [this, b, a4] { runListing(b, [this, a4] { a4 ? printA4() : printTicket(); }); });
    }
}

Tcomissoes::Figures Tcomissoes::calculate()
{
    const QDate from = requireDate(QStringLiteral("datai"), QStringLiteral("Por favor seleccione a data inicial!"));
    const QDate to = requireDate(QStringLiteral("dataf"), QStringLiteral("Por favor seleccione a data final!"));
    // An empty field is refused here rather than read as 0 by toInt.
    if (m_percent->text().trimmed().isEmpty())
        fail(m_percent, QStringLiteral("Por favor indique o valor da comissão a calcular!"));
    QComboBox* list = combo(QStringLiteral("emplist"));
    // Index -1 means nothing has been chosen since the constructor cleared the selection.
    if (list->currentIndex() < 0)
        fail(list, QStringLiteral("Por favor indique o empregado a calcular!"));
    const int percent = m_percent->text().toInt();
    // at maps the combo's current index to its employee code, relying on the alignment set up in
    // the constructor.
    const Commission c = employeeCommission(db(), m_employees.at(list), from, to, percent);
    m_sales->setText(c.sales.formatEuro());
    m_commission->setText(c.commission.formatEuro());
    // Enabled only after a successful computation, because every failure above leaves through fail
    // first.
    button(QStringLiteral("printa4"))->setEnabled(true);
    button(QStringLiteral("printatk"))->setEnabled(true);
    // The returned texts are the ones just shown on screen, so the slip and the dialog never
    // disagree.
    return {ShortDate(from),          ShortDate(to),   list->currentText(),
            QString::number(percent), m_sales->text(), m_commission->text()};
}

void Tcomissoes::confirm()
{
    // The computed figures are only shown on screen here; nothing is printed.
    calculate();
}

// A slip is computed afresh from the fields as they stand: the dates, the employee or the percentage may have
// changed since "Calcular", and a slip names only figures that are theirs.
void Tcomissoes::printA4()
{
    const Figures f = calculate();
    ReportPtr r = commissionReport(f.from, f.to, f.employee, f.percent + QStringLiteral(" %"), f.sales, f.commission);
    deliver(*r);
}

void Tcomissoes::printTicket()
{
    const Figures f = calculate();
    printCommissionTicket(f.from, f.to, f.employee, f.percent, f.sales, f.commission);
}

Tlistponto::Tlistponto(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistponto"), QStringLiteral("Listagem de marcações de ponto"), parent)
{
    const QDate work = run().workDateOrToday();
    // The period defaults to the first day of the working month through to the working date
    // itself. For example, a working date of the 17th gives the 1st to the 17th.
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data inicial"), QStringLiteral("Data incorrecta!"))
        ->setDate(QDate(work.year(), work.month(), 1));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data final"), QStringLiteral("Data incorrecta!"))
        ->setDate(work);
    m_employees.fill(addCombo(QStringLiteral("listnome"), QStringLiteral("Empregado"), {}), QStringLiteral("Todos"), 0,
                     employees());
    addCombo(QStringLiteral("ordmode"), QStringLiteral("Ordenado por"),
             {QStringLiteral("Nome"), QStringLiteral("Data")});
    addButtons()->setObjectName(QStringLiteral("btprint"));
}

void Tlistponto::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Falta definir a data inicial!"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Falta definir a data final!"));
    if (to < from)
        fail(dateField(QStringLiteral("datafinal")),
             QStringLiteral("A data final não pode ser inferior à data inicial!"));
    const auto [e1, e2] = m_employees.range(combo(QStringLiteral("listnome")), 0, 999999999);
    // Index 1 is "Data"; any other index sorts by name.
    const bool byDate = combo(QStringLiteral("ordmode"))->currentIndex() == 1;
    ReportPtr r = timeClockReport(timeClock(db(), from, to, e1, e2, byDate), ShortDate(from), ShortDate(to), byDate);
    deliver(*r);
}
