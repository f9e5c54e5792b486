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
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("dd/MM/yyyy");
constexpr int PageRows = 200;

Db listDb()
{
    return Db(Tdm::MainConnection);
}

bool openDetail(const SalesDocument& d, QWidget* parent)
{
    if (d.doc == QLatin1String("RC")) {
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

// A set flag shows a check mark, red for cancelled and green for paid.
QTableWidgetItem* flag(bool set, const QColor& colour)
{
    QTableWidgetItem* i = item(set ? QStringLiteral("✔") : QString(), Qt::AlignCenter);
    i->setForeground(colour);
    return i;
}

QString paymentName(int code)
{
    static const char* const names[] = {
        "NUMERÁRIO", "CHEQUE", "MULTIBANCO", "CARTÃO DE CRÉDITO", "CONTA CORRENTE DE CLIENTE", "CONSUMO INTERNO"};
    return code >= 1 && code <= 6 ? QString::fromUtf8(names[code - 1]) : QString();
}

} // namespace

void TDocumentList::setDetailOpener(DetailOpener opener)
{
    detailOpener() = opener ? std::move(opener) : openDetail;
}

TDocumentList::TDocumentList(const DocumentListKind& kind, QWidget* parent)
    : TcsEZForm(parent), m_kind(kind),
      // The start field of most lists says "Data Inválida"; the tickets list and every end field "Data inválida".
      m_datainicial(new TDateField(
          kind.doc == QLatin1String("TK") ? QStringLiteral("Data inválida") : QStringLiteral("Data Inválida"), this)),
      m_datafinal(new TDateField(QStringLiteral("Data inválida"), this)),
      m_lista(new QTableWidget(0, kind.columns.size(), this)), m_ordenacao(new QComboBox(this)),
      m_confirmar(new QPushButton(QStringLiteral("Confirmar"), this)),
      m_detalhe(new QPushButton(kind.detailButton, this)), m_anular(new QPushButton(QStringLiteral("&Anular"), this)),
      m_activar(new QPushButton(QStringLiteral("&Activar"), this))
{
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

    m_lista->setObjectName(QStringLiteral("lista"));
    QStringList headers;
    for (const auto& c : kind.columns)
        headers << c.first;
    m_lista->setHorizontalHeaderLabels(headers);
    m_lista->verticalHeader()->hide();
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < kind.columns.size(); ++c) {
        const QString& field = kind.columns[c].second;
        if (field == QLatin1String("nome"))
            m_lista->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        else
            m_lista->setColumnWidth(c, field == QLatin1String("anulado") || field == QLatin1String("pago") ? 60
                                       : field == QLatin1String("numero")                                  ? 70
                                                                                                           : 90);
    }
    if (!headers.contains(QStringLiteral("Cliente")))
        m_lista->horizontalHeader()->setStretchLastSection(true);
    connect(m_lista, &QTableWidget::currentCellChanged, this, [this](int row) {
        Ui::guarded([&] {
            // The next page comes as the user reaches the last row read.
            if (m_pages && !m_pages->atEnd() && row >= int(m_docs.size()) - 1)
                fetchMore();
            rowChanged();
        });
    });
    connect(m_lista->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_pages && !m_pages->atEnd() && value >= m_lista->verticalScrollBar()->maximum() - 2)
            Ui::guarded([&] { fetchMore(); });
    });
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_detalhe->isEnabled())
            Ui::guarded([&] { detalheClick(); });
    });

    auto* group = new QGroupBox(kind.group, this);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(m_lista);
    if (kind.doc == QLatin1String("RC")) {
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
    if (kind.doc == QLatin1String("TK")) {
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
    connect(m_ordenacao, &QComboBox::activated, this, [this](int i) { Ui::guarded([&] { ordenacaoChange(i); }); });

    m_confirmar->setObjectName(QStringLiteral("confirmar"));
    m_detalhe->setObjectName(QStringLiteral("detalhe"));
    m_anular->setObjectName(QStringLiteral("anular"));
    m_activar->setObjectName(QStringLiteral("activar"));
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
    EZSetup();
}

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
    m_loaded = true;
    reload(0);
    if (m_docs.isEmpty() && m_kind.emptyMessage) {
        m_detalhe->setEnabled(false);
        Ui::error(QStringLiteral("Não existem dados para processar"));
        return;
    }
    m_detalhe->setEnabled(!m_docs.isEmpty());
}

void TDocumentList::ordenacaoChange(int index)
{
    m_order = index;
    QDate from, to;
    if (!m_loaded || !readDates(from, to))
        return;
    reload(0);
    m_detalhe->setEnabled(!m_docs.isEmpty());
}

// Reads the list again and moves to the document `locate` (0: the first row).
void TDocumentList::reload(int locate)
{
    m_pages.emplace(m_kind, m_datainicial->date(), m_datafinal->date(), m_order);
    m_docs = m_pages->next(listDb(), PageRows);
    const QSignalBlocker block(m_lista);
    m_lista->setRowCount(0);
    showRows(0);
    const auto find = [&](qsizetype from) -> int {
        for (qsizetype r = from; r < m_docs.size(); ++r)
            if (m_docs[r].numero == locate)
                return int(r);
        return -1;
    };
    int row = locate ? find(0) : -1;
    // A document further down the list: read on until its row is there.
    while (locate && row < 0 && !m_pages->atEnd()) {
        const qsizetype from = m_docs.size();
        if (!fetchMore())
            break;
        row = find(from);
    }
    if (!m_docs.isEmpty())
        m_lista->setCurrentCell(row < 0 ? 0 : row, 0);
    rowChanged();
}

bool TDocumentList::fetchMore()
{
    if (!m_pages || m_pages->atEnd())
        return false;
    const QList<SalesDocument> next = m_pages->next(listDb(), PageRows);
    if (next.isEmpty())
        return false;
    const qsizetype from = m_docs.size();
    m_docs += next;
    const QSignalBlocker block(m_lista);
    showRows(from);
    return true;
}

void TDocumentList::showRows(qsizetype from)
{
    m_lista->setRowCount(int(m_docs.size()));
    for (qsizetype r = from; r < m_docs.size(); ++r) {
        const SalesDocument& d = m_docs[r];
        for (int c = 0; c < m_kind.columns.size(); ++c) {
            const QString& f = m_kind.columns[c].second;
            QTableWidgetItem* i = nullptr;
            if (f == QLatin1String("data"))
                i = item(d.data.toString(DateFormat), Qt::AlignCenter);
            else if (f == QLatin1String("numero"))
                i = item(QString::number(d.numero), Qt::AlignRight | Qt::AlignVCenter);
            else if (f == QLatin1String("nome"))
                i = item(d.nome);
            else if (f == QLatin1String("total"))
                i = item(d.total.toPlain(2) + QStringLiteral(" €"), Qt::AlignRight | Qt::AlignVCenter);
            else if (f == QLatin1String("anulado"))
                i = flag(d.anulado, Qt::red);
            else
                i = flag(d.pago, QColor(0, 150, 0));
            m_lista->setItem(int(r), c, i);
        }
    }
}

std::optional<SalesDocument> TDocumentList::current() const
{
    const int r = m_lista->currentRow();
    if (r < 0 || r >= m_docs.size())
        return std::nullopt;
    return m_docs[r];
}

void TDocumentList::rowChanged()
{
    const std::optional<SalesDocument> d = current();
    m_anular->setVisible(!d || !d->anulado);
    m_activar->setVisible(d && d->anulado);
    m_anular->setEnabled(d.has_value());
    if (m_pagamento && d && !paymentName(d->pagamento).isEmpty())
        m_pagamento->setText(paymentName(d->pagamento));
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

void TDocumentList::detalheClick()
{
    const std::optional<SalesDocument> d = current();
    if (!d)
        return;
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
    if (!d || d->anulado)
        return;
    if (!askOk(m_kind.cancelQuestion))
        return;
    // Both answers first, then one transaction.
    const bool stock = m_kind.stock && askStock(true);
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
    if (d->doc == QLatin1String("TK"))
        if (const int vd = TicketSale(listDb(), d->numero)) {
            Ui::error(TicketNotReactivated(vd));
            return;
        }
    if (!askOk(m_kind.reactivateQuestion))
        return;
    const bool stock = m_kind.stock && askStock(false);
    try {
        ReactivateDocument(listDb(), d->doc, d->numero, stock);
    } catch (const DocumentRefused& e) {
        Ui::error(e.message());
    }
    reload(d->numero);
}

void OpenSalesDocumentFromTill(const QString& doc, int number, QWidget* parent)
{
    const bool tk = doc == QLatin1String("TK");
    if (number < 1) {
        auto* list =
            new TDocumentList(*DocumentListKindOf(tk ? QStringLiteral("Ttickets") : QStringLiteral("Tvd")), parent);
        list->findChild<TDateField*>(QStringLiteral("datainicial"))->setDate(run().WorkDate);
        list->findChild<TDateField*>(QStringLiteral("datafinal"))->setDate(run().WorkDate);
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
