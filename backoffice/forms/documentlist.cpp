/*
 * Lists sales documents of one kind over a date range, with a DocumentListKind supplying the
 * columns, sort items, captions and questions. Confirmar checks the dates in readDates, and reload
 * passes DocumentListQuery to the base form's load, which asks cell for each grid cell of a
 * SalesDocument built from the record. Each row change updates Anular and Activar, plus the
 * payment label for tickets or the settled-invoices grid for receipts. The detail opens through a
 * replaceable function-static opener. Cancelling and reactivating ask first, call the store and
 * then reload at the same document.
 */
#include "backoffice/forms/documentlist.h"

#include "app/controls/datefield.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "backoffice/forms/documentdetail.h"

#include <QApplication>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("dd/MM/yyyy");
Db listDb()
{
    return Db(Tdm::MainConnection);
}

// Receipts have no detail dialog and are reprinted straight away; other kinds open TDocumentDetail
// modally. The return value says whether a ticket became a cash sale, which makes the caller
// reload.
bool openDetail(const SalesDocument& d, QWidget* parent)
{
    if (d.doc == DocKind::Receipt) {
        ReprintSalesDocument(PrintedDocument::of(d));
        return false;
    }
    TDocumentDetail detail(d, parent);
    detail.exec();
    return detail.converted();
}

TDocumentList::DetailOpener& detailOpener()
{
    static TDocumentList::DetailOpener opener = openDetail;
    return opener;
}

QTableWidgetItem* item(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(align);
    return i;
}

// The grid's columns: fields with a check mark and the number are narrow, the customer's name takes the rest.
QList<DocumentColumn> gridColumns(const DocumentListKind& kind)
{
    QList<DocumentColumn> out;
    for (const auto& [caption, field] : kind.columns) {
        const bool flag = field == QLatin1String("anulado") || field == QLatin1String("pago");
        const bool number = field == QLatin1String("numero");
        // Example widths and alignments: nome gets 0; anulado or pago get 60, centred; numero gets
        // 70, right-aligned; data gets 90, centred; total gets 90, right-aligned; any other field
        // gets 90, left-aligned.
        const int width = field == QLatin1String("nome") ? 0 : flag ? 60 : number ? 70 : 90;
        const Qt::Alignment align = flag || field == QLatin1String("data")      ? Qt::AlignCenter
                                    : number || field == QLatin1String("total") ? Qt::AlignRight | Qt::AlignVCenter
                                                                                : Qt::AlignLeft | Qt::AlignVCenter;
        out.append({caption, width, align});
    }
    return out;
}

QString paymentName(PaymentKind kind)
{
    static const char* const names[] = {
        "NUMERÁRIO", "CHEQUE", "MULTIBANCO", "CARTÃO DE CRÉDITO", "CONTA CORRENTE DE CLIENTE", "CONSUMO INTERNO"};
    // toSql values 1 to 6 index the names in order, so 3 gives MULTIBANCO. Any other value gives
    // an empty name, which rowChanged does not show.
    const int code = kind.toSql();
    return code >= 1 && code <= 6 ? QString::fromUtf8(names[code - 1]) : QString();
}

} // namespace

void TDocumentList::setDetailOpener(DetailOpener opener)
{
    // Setting an empty opener puts openDetail back.
    detailOpener() = opener ? std::move(opener) : openDetail;
}

// The grid columns come from gridColumns before the base form is built. Each date field keeps its
// own invalid-date message, which readDates shows through invalidMessage.
TDocumentList::TDocumentList(const DocumentListKind& kind, QWidget* parent)
    : TDocumentListForm(gridColumns(kind), parent), m_kind(kind),
      // The start field of most lists says "Data Inválida"; the tickets list and every end field "Data inválida".
      m_datainicial(new TDateField(
          kind.doc == DocKind::Ticket ? QStringLiteral("Data inválida") : QStringLiteral("Data Inválida"), this)),
      m_datafinal(new TDateField(QStringLiteral("Data inválida"), this))
{
    buildGrid(QStringLiteral("lista"));
    m_ordenacao = new QComboBox(this);
    m_confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    m_detalhe = new QPushButton(kind.detailButton, this);
    m_anular = new QPushButton(QStringLiteral("&Anular"), this);
    m_activar = new QPushButton(QStringLiteral("&Activar"), this);
    setObjectName(kind.className);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kind.caption);
    // Lists with the customer's name are wider, so the name shows.
    const bool named = std::any_of(kind.columns.cbegin(), kind.columns.cend(),
                                   [](const auto& c) { return c.second == QLatin1String("nome"); });
    resize(named ? 700 : 600, 520);

    m_datainicial->setObjectName(QStringLiteral("datainicial"));
    m_datafinal->setObjectName(QStringLiteral("datafinal"));
    for (TDateField* e : {m_datainicial, m_datafinal}) {
        e->setMaxLength(10);
        e->setFixedWidth(110);
    }

    auto* dates = new QGroupBox(QStringLiteral("Datas"), this);
    auto* dl = new QGridLayout(dates);
    dl->addWidget(new QLabel(QStringLiteral("Data Inicial"), dates), 0, 0);
    dl->addWidget(m_datainicial, 1, 0);
    dl->addWidget(new QLabel(QStringLiteral("Data Final"), dates), 0, 1);
    dl->addWidget(m_datafinal, 1, 1);
    dl->setColumnStretch(2, 1);

    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Without a column captioned Cliente, the last column takes the spare width.
    if (std::none_of(kind.columns.cbegin(), kind.columns.cend(),
                     [](const auto& c) { return c.first == QLatin1String("Cliente"); }))
        m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* group = new QGroupBox(kind.group, this);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(m_grid);
    // Only receipts get the settled-documents grid and only tickets get the payment label;
    // rowChanged fills each one only where it was made.
    if (kind.doc == DocKind::Receipt) {
        m_pag = new QTableWidget(0, 4, group);
        m_pag->setObjectName(QStringLiteral("pag"));
        m_pag->setHorizontalHeaderLabels(
            {QStringLiteral("RC"), QStringLiteral("FA"), QStringLiteral("Valor"), QStringLiteral("Data")});
        m_pag->verticalHeader()->hide();
        m_pag->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pag->horizontalHeader()->setStretchLastSection(true);
        m_pag->setMaximumHeight(120);
        gl->addWidget(new QLabel(QStringLiteral("Documentos liquidados"), group));
        gl->addWidget(m_pag);
    }
    if (kind.doc == DocKind::Ticket) {
        m_pagamento = new QLabel(QStringLiteral("< TIPO DE PAGAMENTO >"), group);
        m_pagamento->setObjectName(QStringLiteral("pagamento"));
        auto* caption = new QLabel(QStringLiteral("Pagamento : "), group);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        m_pagamento->setFont(bold);
        auto* pl = new QHBoxLayout;
        pl->addWidget(caption);
        pl->addWidget(m_pagamento, 1);
        gl->addLayout(pl);
    }

    m_ordenacao->setObjectName(QStringLiteral("ordenacao"));
    m_ordenacao->addItems(kind.sortItems);
    m_ordenacao->setCurrentIndex(0);
    // activated fires only on a user's choice, so the setCurrentIndex(0) above does not reload.
    connect(m_ordenacao, &QComboBox::activated, this, [this](int i) { Ui::guarded([&] { ordenacaoChange(i); }); });

    m_confirmar->setObjectName(QStringLiteral("confirmar"));
    m_detalhe->setObjectName(QStringLiteral("detalhe"));
    m_anular->setObjectName(QStringLiteral("anular"));
    m_activar->setObjectName(QStringLiteral("activar"));
    // Detalhe stays disabled until a load finds rows, and Activar appears only when rowChanged
    // meets a cancelled document.
    m_detalhe->setEnabled(false);
    m_activar->hide();
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("Cancelar"));
    connect(m_confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([&] { confirmarClick(); }); });
    connect(m_detalhe, &QPushButton::clicked, this, [this] { Ui::guarded([&] { detalheClick(); }); });
    connect(m_anular, &QPushButton::clicked, this, [this] { Ui::guarded([&] { anularClick(); }); });
    connect(m_activar, &QPushButton::clicked, this, [this] { Ui::guarded([&] { activarClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Ordenação"), this));
    buttons->addWidget(m_ordenacao);
    buttons->addSpacing(12);
    for (QPushButton* b : {m_confirmar, m_detalhe, m_anular, m_activar})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(sair);

    auto* left = new QVBoxLayout;
    left->addWidget(dates);
    left->addWidget(group, 1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    // The order stands at the top of the buttons' column, level with the dates: it comes before the list.
    setTabOrder(m_datafinal, m_ordenacao);
    EZSetup();
}

// Only a filter with a period sets the dates; nothing is loaded until confirmarClick runs.
void TDocumentList::acceptFilter(const ListingFilter& filter)
{
    if (filter.period) {
        m_datainicial->setDate(filter.period->first);
        m_datafinal->setDate(filter.period->second);
    }
}

// The checks stop at the first problem and focus the field at fault: an empty start, an empty end,
// an unreadable date (the start is blamed when both are unreadable), then a start after the end.
// Equal dates pass.
bool TDocumentList::readDates(QDate& from, QDate& to)
{
    if (m_datainicial->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Tem de inserir a data inicial"));
        m_datainicial->setFocus();
        return false;
    }
    if (m_datafinal->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Tem de inserir a data final"));
        m_datafinal->setFocus();
        return false;
    }
    from = m_datainicial->date();
    to = m_datafinal->date();
    if (!from.isValid() || !to.isValid()) {
        TDateField* bad = from.isValid() ? m_datafinal : m_datainicial;
        Ui::error(bad->invalidMessage());
        bad->setFocus();
        return false;
    }
    if (from > to) {
        Ui::error(QStringLiteral("A data inicial não pode ser superior à data final"));
        m_datainicial->setFocus();
        return false;
    }
    return true;
}

void TDocumentList::confirmarClick()
{
    QDate from, to;
    if (!readDates(from, to))
        return;
    // A wait cursor and a disabled Confirmar cover the load. The local Restore's destructor undoes
    // both on every way out, including the early return and an exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_confirmar->setEnabled(false);
    struct Restore
    {
        TDocumentList* f;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            f->m_confirmar->setEnabled(true);
        }
    } restore{this};
    // From here on, a change of order reloads the list at once.
    m_loaded = true;
    reload(0);
    // Kinds without emptyMessage stay quiet on an empty period and only leave Detalhe disabled.
    if (isEmpty() && m_kind.emptyMessage) {
        m_detalhe->setEnabled(false);
        Ui::error(QStringLiteral("Não existem dados para processar"));
        return;
    }
    m_detalhe->setEnabled(!isEmpty());
}

void TDocumentList::ordenacaoChange(int index)
{
    // The order is kept even before the first load, and DocumentListQuery uses it on the next
    // Confirmar.
    m_order = index;
    QDate from, to;
    if (!m_loaded || !readDates(from, to))
        return;
    reload(0);
    m_detalhe->setEnabled(!isEmpty());
}

// Reads the list again and moves to the document `locate` (0: the first row).
void TDocumentList::reload(int locate)
{
    load(DocumentListQuery(m_kind, m_datainicial->date(), m_datafinal->date(), m_order), locate, 0);
}

QTableWidgetItem* TDocumentList::cell(const QSqlRecord& row, int column) const
{
    const SalesDocument d = SalesDocumentOf(row);
    // The cell is built by the column's field name. Any field not matched above is treated as a
    // flag: anulado reads the cancelled state and any other field reads the paid state.
    const QString& f = m_kind.columns[column].second;
    if (f == QLatin1String("data"))
        return textCell(d.data.toString(DateFormat), column);
    if (f == QLatin1String("numero"))
        return textCell(QString::number(d.numero), column);
    if (f == QLatin1String("nome"))
        return textCell(d.nome, column);
    if (f == QLatin1String("total"))
        return textCell(d.total.toPlain(2) + QStringLiteral(" €"), column);
    // A set flag shows a check mark, red for cancelled and green for paid.
    const bool cancelled = f == QLatin1String("anulado");
    QTableWidgetItem* i = textCell((cancelled ? d.anulado : d.pago) ? QStringLiteral("✔") : QString(), column);
    i->setForeground(cancelled ? QColor(Qt::red) : QColor(0, 150, 0));
    return i;
}

QList<SalesDocument> TDocumentList::documents() const
{
    QList<SalesDocument> out;
    out.reserve(records().size());
    for (const QSqlRecord& r : records())
        out << SalesDocumentOf(r);
    return out;
}

// An empty record, meaning no current row, gives no document.
std::optional<SalesDocument> TDocumentList::current() const
{
    const QSqlRecord r = currentRecord();
    if (r.isEmpty())
        return std::nullopt;
    return SalesDocumentOf(r);
}

void TDocumentList::rowActivated()
{
    // Activating a row opens the detail only while Detalhe is enabled, that is, after a load that
    // found rows.
    if (m_detalhe->isEnabled())
        detalheClick();
}

// With no row, Anular stays visible but disabled and Activar is hidden. The payment label keeps
// its last text when the payment has no name.
void TDocumentList::rowChanged()
{
    const std::optional<SalesDocument> d = current();
    m_anular->setVisible(!d || !d->anulado);
    m_activar->setVisible(d && d->anulado);
    m_anular->setEnabled(d.has_value());
    if (m_pagamento && d && !paymentName(d->pagamento).isEmpty())
        m_pagamento->setText(paymentName(d->pagamento));
    // For receipts, the settled-invoices grid is emptied, then refilled from SettledInvoices with
    // the receipt number, each invoice's number and amount, and the receipt's date on every row.
    if (m_pag) {
        m_pag->setRowCount(0);
        if (!d)
            return;
        const QList<QPair<int, Money>> invoices = SettledInvoices(listDb(), d->numero);
        m_pag->setRowCount(invoices.size());
        for (int r = 0; r < invoices.size(); ++r) {
            m_pag->setItem(r, 0, item(QString::number(d->numero)));
            m_pag->setItem(r, 1, item(QString::number(invoices[r].first)));
            m_pag->setItem(
                r, 2, item(invoices[r].second.toPlain(2) + QStringLiteral(" €"), Qt::AlignRight | Qt::AlignVCenter));
            m_pag->setItem(r, 3, item(d->data.toString(DateFormat)));
        }
    }
}

// Nothing opens without a current document.
void TDocumentList::detalheClick()
{
    const std::optional<SalesDocument> d = current();
    if (!d)
        return;
    // Reloads at the same number only when the opener reports a conversion.
    if (detailOpener()(*d, this))
        reload(d->numero);
}

namespace {

// The stock question of a cancellation (back into stock) or a reactivation (out of stock).
bool askStock(bool back)
{
    Ui::Message m;
    m.title = QStringLiteral("Confirmação");
    m.text = back ? QStringLiteral("Deseja que os produtos constantes sejam repostos em stock?")
                  : QStringLiteral("Deseja que os produtos constantes sejam retirados ao stock?");
    m.icon = Ui::Icon::Information;
    m.buttons = Ui::Buttons::OkCancel;
    return Ui::show(m) == Ui::Answer::Ok;
}

bool askOk(const QString& text)
{
    Ui::Message m;
    m.title = QStringLiteral("Confirmação");
    m.text = text;
    m.icon = Ui::Icon::Question;
    m.buttons = Ui::Buttons::OkCancel;
    return Ui::show(m) == Ui::Answer::Ok;
}

} // namespace

void TDocumentList::anularClick()
{
    const std::optional<SalesDocument> d = current();
    // Nothing happens without a row or on a document that is already cancelled; declining the
    // first question stops before the stock question.
    if (!d || d->anulado)
        return;
    if (!askOk(m_kind.cancelQuestion))
        return;
    // Both answers first, then one transaction.
    const bool stock = m_kind.doc.restocksOnCancel() && askStock(true);
    // A refused cancellation shows its message, and the list is reloaded at the same number either
    // way.
    try {
        CancelDocument(listDb(), d->doc, d->numero, stock, run().workDateOrToday());
    } catch (const DocumentRefused& e) {
        Ui::error(e.message());
    }
    reload(d->numero);
}

void TDocumentList::activarClick()
{
    const std::optional<SalesDocument> d = current();
    if (!d || !d->anulado)
        return;
    // A cancelled ticket that became a cash sale, for which TicketSale gives a non-zero number, is
    // not reactivated.
    if (d->doc == DocKind::Ticket)
        if (const int vd = TicketSale(listDb(), d->numero)) {
            Ui::error(TicketNotReactivated(vd));
            return;
        }
    if (!askOk(m_kind.reactivateQuestion))
        return;
    // Here the stock question asks about taking the products out of stock again, the reverse of a
    // cancellation.
    const bool stock = m_kind.doc.restocksOnCancel() && askStock(false);
    try {
        ReactivateDocument(listDb(), d->doc, d->numero, stock);
    } catch (const DocumentRefused& e) {
        Ui::error(e.message());
    }
    reload(d->numero);
}

// A number below 1 opens the list of tickets or cash sales for the work date, loads it at once and
// shows it modally; the list deletes itself on close. Otherwise the document is read and opened
// through the detail opener, and the conversion answer it returns is not used here.
void OpenSalesDocumentFromTill(DocKind doc, int number, QWidget* parent)
{
    const bool tk = doc == DocKind::Ticket;
    if (number < 1) {
        auto* list =
            new TDocumentList(*DocumentListKindOf(tk ? QStringLiteral("Ttickets") : QStringLiteral("Tvd")), parent);
        list->acceptFilter({.period = std::pair(run().WorkDate, run().WorkDate)});
        list->confirmarClick();
        list->exec();
        return;
    }
    const std::optional<SalesDocument> d = ReadDocument(listDb(), doc, number);
    if (!d) {
        Ui::error(tk ? QStringLiteral("Este ticket ainda não foi criado")
                     : QStringLiteral("Esta V. Dinheiro ainda não foi criada"));
        return;
    }
    detailOpener()(*d, parent);
}
