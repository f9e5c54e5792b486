/*
 * Lists the cash sessions between two dates in a seven-column table with five money totals below
 * it, and lets the user close one again or see its detail. btokClick reads CashSessionsBetween
 * into m_rows, and table row r always shows m_rows[r], so current() can map the selected row back
 * to a session. The first show loads the list once. fechoClick closes the selected session through
 * CashClosing behind a progress window, prints its ticket, then reloads the list and selects the
 * same session again. Tdetfechocaixa shows one CashSessionRow in read-only fields.
 */
#include "backoffice/forms/fechocaixa.h"

#include "app/clock.h"
#include "app/controls/ezform.h"
#include "app/controls/listingfields.h"
#include "app/dm.h"
#include "app/forms/aguarde.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/ui.h"
#include "backoffice/reports/rptresults.h"
#include "till/cashdocument.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString ClosingDateFormat = QStringLiteral("dd/MM/yyyy");

Db closingDb()
{
    return Db(Tdm::MainConnection);
}

// Two decimals followed by a space and the euro sign, as used in the table cells.
QString euro(Money m)
{
    return m.toPlain(2) + QStringLiteral(" €");
}

QTableWidgetItem* closingCell(const QString& text, Qt::Alignment a = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(a);
    return i;
}

// An unparsable entry comes back as an invalid QDate, which btokClick tests before querying.
QDate parse(const ListingDateField* e)
{
    return e->date();
}

} // namespace

Tfechocaixa::Tfechocaixa(QWidget* parent)
    : QDialog(parent),
      m_datainicial(new ListingDateField(QStringLiteral("datainicial"), QStringLiteral("Data inválida"), this)),
      m_datafinal(new ListingDateField(QStringLiteral("datafinal"), QStringLiteral("Data inválida"), this)),
      m_lista(new QTableWidget(0, 7, this))
{
    setObjectName(QStringLiteral("Tfechocaixa"));
    // The dialog deletes itself when closed, so an opener must not use the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Fechos de Caixa"));
    resize(960, 480);

    m_datainicial->setFixedWidth(110);
    m_datafinal->setFixedWidth(110);
    auto* btok = new QPushButton(QStringLiteral("Listar"), this);
    btok->setObjectName(QStringLiteral("btok"));
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([&] { btokClick(); }); });
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Data Inicial"), this));
    top->addWidget(m_datainicial);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Data Final"), this));
    top->addWidget(m_datafinal);
    top->addWidget(btok);
    top->addStretch(1);

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Caixa"),
                                        QStringLiteral("Vendas a Dinheiro"), QStringLiteral("Tickets"),
                                        QStringLiteral("Conta Corrente"), QStringLiteral("Consumo Interno"),
                                        QStringLiteral("Movimento")});
    m_lista->verticalHeader()->hide();
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_lista->horizontalHeader()->setMinimumSectionSize(125);
    m_lista->verticalHeader()->setDefaultSectionSize(22);

    // The columns share the width equally: each total sits under its own column.
    auto* totals = new QHBoxLayout;
    totals->setSpacing(0);
    totals->setContentsMargins(1, 0, 1, 0);
    // With seven equal columns, this stretch of 2 spans Data and Caixa, and the five weight-1
    // fields that follow fall under the five money columns.
    totals->addStretch(2);
    for (const char* name : {"totvd", "totticket", "totcc", "totci", "totmovimento"}) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(60);
        totals->addWidget(e, 1);
        // m_totals keeps the order VD, TK, CC, CI, movimento, the same order as the values array
        // in btokClick.
        m_totals << e;
    }

    auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    connect(imprimir, &QPushButton::clicked, this, [this] {
        // The report takes the dates as typed, not the rows in m_rows, so it can differ from the
        // list if the dates were changed without "Listar".
        Ui::guarded([&] { CashClosingsReport(closingDb(), parse(m_datainicial), parse(m_datafinal))->preview(); });
    });
    auto* fecho = new QPushButton(QStringLiteral("&Fechar"), this);
    fecho->setObjectName(QStringLiteral("fecho"));
    auto* detalhe = new QPushButton(QStringLiteral("Detalhe"), this);
    detalhe->setObjectName(QStringLiteral("confirmar"));
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("Cancelar"));
    connect(fecho, &QPushButton::clicked, this, [this] { Ui::guarded([&] { fechoClick(); }); });
    connect(detalhe, &QPushButton::clicked, this, [this] { Ui::guarded([&] { confirmarClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(imprimir);
    buttons->addWidget(fecho);
    buttons->addWidget(detalhe);
    buttons->addWidget(sair);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_lista, 1);
    main->addLayout(totals);
    main->addLayout(buttons);
    // The dates' "Confirmar" sits beside them, above the list it fills.
    FollowLayoutOrder(this);
}

void Tfechocaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show loads the list; showing the dialog again keeps the rows and the
    // selection.
    if (!m_shown) {
        m_shown = true;
        Ui::guarded([&] { btokClick(); });
    }
}

void Tfechocaixa::acceptFilter(const ListingFilter& filter)
{
    if (filter.period) {
        m_datainicial->setDate(filter.period->first);
        m_datafinal->setDate(filter.period->second);
    }
}

void Tfechocaixa::btokClick()
{
    const QDate from = parse(m_datainicial);
    const QDate to = parse(m_datafinal);
    if (!from.isValid() || !to.isValid()) {
        // Both the rows and the table are emptied, so current() finds no session and "&Fechar"
        // reports that none is selected.
        m_rows.clear();
        m_lista->setRowCount(0);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when the query throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_rows = CashSessionsBetween(closingDb(), from, to);
    m_lista->setRowCount(m_rows.size());
    Money sums[5];
    for (int r = 0; r < m_rows.size(); ++r) {
        const CashSessionRow& s = m_rows[r];
        m_lista->setItem(r, 0, closingCell(s.data.toString(ClosingDateFormat), Qt::AlignCenter));
        m_lista->setItem(
            r, 1, closingCell(QString::number(s.idcx) + (s.status == 1 ? QStringLiteral(" (aberta)") : QString())));
        // The index c maps values[c] to table column c + 2 and to m_totals[c]; for example, CC
        // lands in column 4 and in the third total.
        const Money values[5] = {s.VD, s.TK, s.CC, s.CI, s.movimento};
        for (int c = 0; c < 5; ++c) {
            m_lista->setItem(r, c + 2, closingCell(euro(values[c])));
            sums[c] += values[c];
        }
    }
    for (int c = 0; c < 5; ++c)
        m_totals[c]->setText(sums[c].toPlain(2) + QStringLiteral("€"));
    // Selecting the first row lets "&Fechar" and "Detalhe" work without a click.
    if (!m_rows.isEmpty())
        m_lista->setCurrentCell(0, 0);
}

std::optional<CashSessionRow> Tfechocaixa::current() const
{
    const int r = m_lista->currentRow();
    // currentRow is -1 with no selection; the upper bound guards against a table and an m_rows
    // list of different sizes.
    if (r < 0 || r >= m_rows.size())
        return std::nullopt;
    return m_rows[r];
}

void Tfechocaixa::locate(int idcx, const QDate& day)
{
    // A session is matched by both idcx and day, and the loop does not stop, so the last matching
    // row ends up current.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].idcx == idcx && m_rows[r].data == day)
            m_lista->setCurrentCell(r, 0);
}

void Tfechocaixa::fechoClick()
{
    const std::optional<CashSessionRow> s = current();
    if (!s) {
        Ui::error(QStringLiteral("Não existe nenhuma caixa seleccionada"));
        return;
    }
    // A session still open at a till is closed under its feet: say so before asking.
    const QString question = s->status == 1
                                 ? QStringLiteral("Esta caixa ainda está aberta num posto de venda. Deseja fechá-la?")
                                 : QStringLiteral("Deseja fechar esta caixa?");
    if (!Ui::confirm(question))
        return;
    // The back-office user's name is preferred; the operator name is used when no user name is
    // set.
    const QString closer = run().CurrentUserName.isEmpty() ? op().CurrentOperatorName : run().CurrentUserName;
    // The wait window's bar moves with the closing's steps, then once more for the ticket.
    auto wait = std::make_unique<Taguarde>(this);
    wait->pb->setMaximum(10);
    wait->pb->setValue(0);
    wait->show();
    QApplication::processEvents();
    // step captures the wait window by reference and processes events so the bar repaints between
    // the closing's steps.
    const auto step = [&wait] {
        wait->pb->setValue(wait->pb->value() + 1);
        QApplication::processEvents();
    };
    const CashClosing closing(closingDb(), s->idcx, s->data, CashDesk::BackOffice);
    closing.close(closer, Clock::now(), CashClosing::WhenClosed::Recompute, step);
    step();
    const Notice closed = ClosedSessionNotice([&] {
        const QStringList ticket =
            closing.ticket(settings().ClosingFamily, settings().CompanyName, settings().CompanyTaxNo);
        if (!ticket.isEmpty())
            PrintCashDocument(ticket, false);
    });
    // The wait window goes away before the notice, so the message is not hidden behind it.
    wait.reset();
    QApplication::processEvents();
    Ui::tell(closed);
    // The list read again after the commit: its failure is said as the list's.
    try {
        btokClick();
        // The reload selects row 0, so the closed session is found again by its idcx and day.
        locate(s->idcx, s->data);
    } catch (const DbError& e) {
        Ui::error(QStringLiteral("A caixa foi fechada, mas a lista não foi lida de novo:\n") + e.message());
    }
}

void Tfechocaixa::confirmarClick()
{
    const std::optional<CashSessionRow> s = current();
    // With no selection nothing happens, unlike fechoClick, which shows an error.
    if (!s)
        return;
    // Modal and on the stack, so the detail dialog is destroyed when exec returns.
    Tdetfechocaixa d(*s, this);
    d.exec();
}

Tdetfechocaixa::Tdetfechocaixa(const CashSessionRow& row, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdetfechocaixa"));
    setWindowTitle(QStringLiteral("Detalhe de Fecho de Caixa"));
    auto* form = new QFormLayout;
    const auto add = [&](const char* name, const QString& caption, const QString& value) {
        auto* e = new QLineEdit(value, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setMinimumWidth(180);
        form->addRow(caption, e);
    };
    // The same two-decimal format as euro() in the list.
    const auto money = [](Money m) -> QString { return m.toPlain(2) + QStringLiteral(" €"); };
    add("data", QStringLiteral("Data Abertura"), row.dataopen.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    add("operador", QStringLiteral("Operador"), row.opencx);
    add("saldoinicial", QStringLiteral("Saldo Inicial"), money(row.saldoinicial));
    add("saldofinal", QStringLiteral("Saldo Final"), money(row.saldofinal));
    add("saidascx", QStringLiteral("Saídas de Caixa"), money(row.saidascx));
    add("numerario", QStringLiteral("Numerário"), money(row.num));
    add("cheque", QStringLiteral("Cheque"), money(row.chq));
    add("multibanco", QStringLiteral("Multibanco"), money(row.deb));
    add("cartaocredito", QStringLiteral("Cartão Crédito"), money(row.crd));
    add("movimento", QStringLiteral("Movimento"), money(row.movimento));
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    connect(sair, &QPushButton::clicked, this, &QDialog::accept);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(sair, 0, Qt::AlignRight);
}
