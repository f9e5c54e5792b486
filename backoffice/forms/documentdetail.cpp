/*
 * Shows one sales document in a modal dialog and acts on it. The constructor lays out the date,
 * the number, the lines grid, the comment box, the total and buttons that depend on the document
 * kind, then loadLines reads the lines from vendas. Printing goes through ReprintSalesDocument.
 * Converting a ticket and changing a cash sale's customer both ask through a customer dialog held
 * in a function-static std::function, which setCustomerDialog can replace. Both then reprint, and
 * a failed printout is reported without undoing the change already made.
 */
#include "backoffice/forms/documentdetail.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/ui.h"
#include "backoffice/reports/documenta4.h"
#include "till/documentworktables.h"
#include "till/forms/dadoscliente.h"
#include "till/forms/modalanswer.h"
#include "till/tillengine.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

Db mainDb()
{
    return Db(Tdm::MainConnection);
}

TDocumentDetail::CustomerDialog& customerDialog()
{
    // The default dialog treats no answer as a cancel, and raises a negative customer code to 0.
    static TDocumentDetail::CustomerDialog dialog = [](QWidget* parent, const DocumentCustomer& prefill,
                                                       DocumentCustomer& out) {
        const std::optional<DocumentCustomer> c = askModal<Tdadoscliente>(parent, prefill);
        if (!c)
            return false;
        out = *c;
        out.code = qMax(0, out.code);
        return true;
    };
    return dialog;
}

// Any kind other than ticket, cash sale or invoice, receipts included, gets the credit-note
// caption.
QString captionOf(DocKind doc)
{
    if (doc == DocKind::Ticket)
        return QStringLiteral("Detalhe de Vendas (TICKETS)");
    if (doc == DocKind::CashSale)
        return QStringLiteral("Detalhe de Vendas (VENDAS A DINHEIRO)");
    if (doc == DocKind::Invoice)
        return QStringLiteral("Detalhe de Vendas (FACTURAS)");
    return QStringLiteral("Detalhe de Vendas (NOTAS DE CRÉDITO)");
}

QTableWidgetItem* cell(const QString& text, bool right)
{
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return i;
}

} // namespace

void ReprintSalesDocument(const PrintedDocument& d)
{
    const Db db = mainDb();
    const int session = run().SessionId;
    // Receipts print without preparing the work tables; every other kind first fills them for this
    // session, kind and number.
    if (d.doc != DocKind::Receipt)
        DocumentWorkTables::Prepare(db, session, d.doc, d.numero);
    if (DocumentOnA4(d.doc))
        PrintDocumentA4(db, session, d);
    else
        PrintDocumentText(db, session, d);
}

// Replaces the dialog for every later convertVDClick and btmodClick in the process.
void TDocumentDetail::setCustomerDialog(CustomerDialog dialog)
{
    customerDialog() = std::move(dialog);
}

TDocumentDetail::TDocumentDetail(const SalesDocument& d, QWidget* parent)
    : QDialog(parent), m_doc(d), m_lista(new QTableWidget(0, 8, this)), m_comentario(new QPlainTextEdit(this)),
      m_total(new QLineEdit(this)), m_btprint(new QPushButton(QStringLiteral("Imprimir"), this))
{
    setObjectName(QStringLiteral("detalhe") + d.doc.code().toLower());
    setWindowTitle(captionOf(d.doc));
    resize(760, 480);

    auto* info = new QGroupBox(QStringLiteral("Informação"), this);
    auto* il = new QHBoxLayout(info);
    auto* data = new QLabel(d.data.toString(QStringLiteral("dd/MM/yyyy")), info);
    data->setObjectName(QStringLiteral("data"));
    auto* numero = new QLabel(QString::number(d.numero), info);
    numero->setObjectName(QStringLiteral("numero"));
    il->addWidget(new QLabel(QStringLiteral("Data :"), info));
    il->addWidget(data);
    il->addSpacing(30);
    il->addWidget(new QLabel(QStringLiteral("Número :"), info));
    il->addWidget(numero);
    il->addStretch(1);

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Iva"),
                                        QStringLiteral("Qtd"), QStringLiteral("Preço Unit."), QStringLiteral("Valor"),
                                        QStringLiteral("Desconto"), QStringLiteral("Total")});
    m_lista->verticalHeader()->hide();
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the description column stretches; code, VAT and quantity are fixed at 60 pixels.
    m_lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_lista->verticalHeader()->setDefaultSectionSize(22);
    for (int c : {0, 2, 3})
        m_lista->setColumnWidth(c, 60);
    // currentCellChanged passes the new row first; a row of -1, or one past the end of the
    // comments list, clears the box.
    connect(m_lista, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_comentario->setPlainText(row >= 0 && row < m_comments.size() ? m_comments[row] : QString());
    });
    auto* group =
        new QGroupBox(d.doc == DocKind::Ticket || d.doc == DocKind::CashSale ? QStringLiteral("Tickets Impressos")
                                                                             : QStringLiteral("Linhas do Documento"),
                      this);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(m_lista);
    m_comentario->setObjectName(QStringLiteral("comentario"));
    m_comentario->setReadOnly(true);
    m_comentario->setMaximumHeight(50);
    gl->addWidget(new QLabel(QStringLiteral("Observações"), group));
    gl->addWidget(m_comentario);

    m_total->setObjectName(QStringLiteral("total"));
    m_total->setReadOnly(true);
    m_total->setAlignment(Qt::AlignRight);
    m_total->setText(d.total.toPlain(2) + QStringLiteral(" €"));
    QFont big = m_total->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    m_total->setFont(big);
    m_total->setFixedWidth(160);

    auto* buttons = new QHBoxLayout;
    if (d.doc == DocKind::Ticket) {
        auto* obs = new QLabel(this);
        obs->setObjectName(QStringLiteral("obs"));
        obs->setWordWrap(true);
        obs->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        // The story is shown only for a cancelled ticket; conversion needs a paid ticket that is
        // not cancelled.
        if (d.anulado)
            obs->setText(TicketStory(mainDb(), d.numero));
        buttons->addWidget(obs, 1);
        auto* convert = new QPushButton(QStringLiteral("Converter em VD"), this);
        convert->setObjectName(QStringLiteral("convertVD"));
        convert->setEnabled(d.pago && !d.anulado);
        connect(convert, &QPushButton::clicked, this, [this] { Ui::guarded([&] { convertVDClick(); }); });
        buttons->addWidget(convert);
    } else {
        buttons->addStretch(1);
    }
    if (d.doc == DocKind::CashSale) {
        auto* mod = new QPushButton(QStringLiteral("Modificar cliente"), this);
        mod->setObjectName(QStringLiteral("btmod"));
        connect(mod, &QPushButton::clicked, this, [this] { Ui::guarded([&] { btmodClick(); }); });
        buttons->addWidget(mod);
    }
    m_btprint->setObjectName(QStringLiteral("btprint"));
    // A cancelled document cannot be printed from this dialog.
    m_btprint->setEnabled(!d.anulado);
    connect(m_btprint, &QPushButton::clicked, this, [this] { Ui::guarded([&] { btprintClick(); }); });
    buttons->addWidget(m_btprint);
    // Only the credit-note dialog gives Sair an Alt+S mnemonic.
    auto* sair = new QPushButton(d.doc == DocKind::CreditNote ? QStringLiteral("&Sair") : QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("cancelar"));
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(sair);

    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(new QLabel(QStringLiteral("TOTAL :"), this));
    totalRow->addWidget(m_total);

    auto* main = new QVBoxLayout(this);
    main->addWidget(info);
    main->addWidget(group, 1);
    main->addLayout(totalRow);
    main->addLayout(buttons);
    // The lines load last, once the grid exists, and run through Ui::guarded as the button
    // handlers do.
    Ui::guarded([&] { loadLines(); });
}

void TDocumentDetail::loadLines()
{
    // Price decimals are held to the range 0..4: a setting of 6 shows 4 places and a negative one
    // shows none. The discount column always uses 2.
    const int decimals = qBound(0, settings().PriceDecimals, 4);
    // The query is bound to the kind's code and the number. DbRow's next calls below read the nine
    // columns in SELECT order, so the column list and those calls must change together.
    const QList<QSqlRecord> rows =
        mainDb().rows(QStringLiteral("SELECT codigo, descricao, iva, qtd, punit, valor, desconto, total, comentario "
                                     "FROM vendas WHERE doc = ? AND numero = ? ORDER BY id"),
                      {m_doc.doc.code(), m_doc.numero});
    m_lista->setRowCount(rows.size());
    m_comments.clear();
    for (int r = 0; r < rows.size(); ++r) {
        // The grid's columns in the query's order.
        DbRow l(rows[r]);
        m_lista->setItem(r, 0, cell(l.nextString(), true));
        m_lista->setItem(r, 1, cell(l.nextString(), false));
        m_lista->setItem(r, 2, cell(l.nextString(), true));
        m_lista->setItem(r, 3, cell(GeneralNumber(l.nextMoney()), true));
        m_lista->setItem(r, 4, cell(l.nextMoney().toPlain(decimals) + QStringLiteral(" €"), true));
        m_lista->setItem(r, 5, cell(l.nextMoney().toPlain(decimals) + QStringLiteral(" €"), true));
        m_lista->setItem(r, 6, cell(l.nextMoney().toPlain(2) + QStringLiteral(" €"), true));
        m_lista->setItem(r, 7, cell(l.nextMoney().toPlain(decimals) + QStringLiteral(" €"), true));
        // m_comments runs parallel to the grid: index r holds row r's comment, which the
        // currentCellChanged handler reads.
        m_comments << l.nextString();
    }
    // Selecting the first cell fires currentCellChanged, so the first line's comment shows at
    // once.
    if (!rows.isEmpty())
        m_lista->setCurrentCell(0, 0);
}

void TDocumentDetail::btprintClick()
{
    ReprintSalesDocument(PrintedDocument::of(m_doc));
}

// Asks for a customer with nothing filled in, then converts the ticket into a cash sale dated with
// the work date or today, using the ticket's total. A refused conversion shows its message and
// closes the dialog, and a cancelled customer dialog also closes it. Every path ends with accept,
// and only a conversion that went through sets converted().
void TDocumentDetail::convertVDClick()
{
    DocumentCustomer customer;
    if (customerDialog()(this, DocumentCustomer(), customer)) {
        const QDate day = run().workDateOrToday();
        int vd = 0;
        try {
            vd = ConvertTicket(mainDb(), m_doc.numero, customer, day, Clock::now(), m_doc.total);
        } catch (const DocumentRefused& e) {
            Ui::error(e.message());
            accept();
            return;
        }
        m_converted = true;
        // Converted: a printout that fails says so, and nobody converts the ticket again.
        const std::optional<Notice> notPrinted = failureOf([vd] {
            // The new cash sale is read back by its number vd and printed with converted set; if
            // it cannot be read, nothing is printed.
            if (const std::optional<SalesDocument> sale = ReadDocument(mainDb(), DocKind::CashSale, vd)) {
                PrintedDocument p = PrintedDocument::of(*sale);
                p.converted = true;
                ReprintSalesDocument(p);
            }
        });
        if (notPrinted)
            Ui::error(QStringLiteral("O ticket foi convertido na venda a dinheiro nº %1, mas esta não foi impressa:\n")
                          .arg(vd) +
                      notPrinted->text);
    }
    accept();
}

// Prefills the dialog with the sale's current customer; cancelling leaves everything as it was.
// Only the name, address and tax number are written to the sale. The local copy's customer code
// becomes 0, so the reprint that follows uses the new details with customer code 0.
void TDocumentDetail::btmodClick()
{
    DocumentCustomer customer;
    if (!customerDialog()(this, DocumentCustomer{m_doc.cliente, m_doc.nome, m_doc.morada, m_doc.contribuinte},
                          customer))
        return;
    ChangeSaleCustomer(mainDb(), m_doc.numero, customer.name, customer.address, customer.taxNo);
    m_doc.cliente = 0;
    m_doc.nome = customer.name;
    m_doc.morada = customer.address;
    m_doc.contribuinte = customer.taxNo;
    if (const std::optional<Notice> notPrinted =
            failureOf([this] { ReprintSalesDocument(PrintedDocument::of(m_doc)); }))
        Ui::error(QStringLiteral("O cliente do documento foi alterado, mas o documento não foi impresso:\n") +
                  notPrinted->text);
}
