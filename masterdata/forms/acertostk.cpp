/*
 * A stock-adjustment dialog. The user types a product code, sees its balance, types a quantity to
 * add and a date, and confirms; the adjustments recorded for that date fill the table below.
 * codigoExit looks up the product through StockAdjustment, offers to start managing stock for a
 * product without it, and records the code it showed in m_shownCode. confirmarClick validates the
 * fields, repeats the lookup when the typed code is not the one shown, applies the adjustment,
 * refreshes the list, selects the product's row and clears the fields for the next one. Handlers
 * run their work inside Ui::guarded.
 */
#include "masterdata/forms/acertostk.h"

#include "app/controls/datefield.h"
#include "app/controls/euroedit.h"
#include "app/controls/listingfields.h"
#include "app/dm.h"
#include "app/ui.h"
#include "masterdata/stockadjustment.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// This is the label text once a product is cleared; codigoExit and confirmarClick rely on
// m_shownCode, not on this text.
const QString NoProduct = QStringLiteral("<PRODUTO>");

// Runs `fn` each time the watched control takes the focus.
class FocusInWatcher : public QObject
{
public:
    // The watcher is parented to the watched control, so it is deleted with it.
    FocusInWatcher(QObject* watched, std::function<void()> fn) : QObject(watched), m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            m_fn();
        // Returning false lets the focus event still reach the control.
        return false;
    }

private:
    std::function<void()> m_fn;
};

Money amountOf(const QString& text)
{
    // Empty or unparsable text counts as 0.
    return Money::parse(text.trimmed()).value_or(Money());
}

// A balance or a quantity added: a weight shows its grams.
QString quantity(const Money& q)
{
    return TQuantityEdit::Shown(q.toPlain(4));
}

void focusLater(QWidget* w)
{
    // The focus is set from a queued call, so it runs once control returns to the event loop
    // rather than during the current handler.
    QMetaObject::invokeMethod(
        w, [w] { w->setFocus(); }, Qt::QueuedConnection);
}

} // namespace

// Every lookup and write of this dialog goes through m_db, the main connection.
Tacertostk::Tacertostk(QWidget* parent) : TcsEZForm(parent), m_db(Tdm::MainConnection)
{
    setObjectName(QStringLiteral("Tacertostk"));
    setWindowTitle(QStringLiteral("Acerto de Stock"));
    resize(620, 520);
    auto* top = new QVBoxLayout(this);

    auto* produto = new QGroupBox(QStringLiteral("Produto"), this);
    produto->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(produto);
    auto* heading = new QLabel(QStringLiteral("Acerto ao Stock"), produto);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    g->addWidget(heading, 0, 0, 1, 4);

    codigo = new ListingCodeField(QStringLiteral("codigo"), produto);
    lbldescricao = new QLabel(QStringLiteral("< PRODUTO >"), produto);
    lbldescricao->setObjectName(QStringLiteral("lbldescricao"));
    lbldescricao->setMinimumWidth(260);
    stock = new QLineEdit(produto);
    stock->setObjectName(QStringLiteral("stock"));
    stock->setReadOnly(true);
    stock->setAlignment(Qt::AlignRight);
    adicional = new TQuantityEdit(produto);
    adicional->setObjectName(QStringLiteral("adicional"));
    adicional->setText(QStringLiteral("0"));
    total = new QLineEdit(produto);
    total->setObjectName(QStringLiteral("total"));
    total->setReadOnly(true);
    total->setAlignment(Qt::AlignRight);
    data = new TDateField(QStringLiteral("Data inválida"), produto);
    data->setObjectName(QStringLiteral("data"));
    for (QLineEdit* e : {static_cast<QLineEdit*>(codigo), stock, static_cast<QLineEdit*>(adicional), total,
                         static_cast<QLineEdit*>(data)})
        e->setFixedWidth(110);
    // The read-only boxes are also taken out of the focus chain.
    stock->setFocusPolicy(Qt::NoFocus);
    total->setFocusPolicy(Qt::NoFocus);

    auto caption = [produto](const QString& text) { return new QLabel(text, produto); };
    g->addWidget(caption(QStringLiteral("Código")), 1, 0);
    g->addWidget(codigo, 1, 1);
    g->addWidget(lbldescricao, 1, 2, 1, 2);
    g->addWidget(caption(QStringLiteral("Stock")), 2, 0);
    g->addWidget(stock, 2, 1);
    g->addWidget(caption(QStringLiteral("Adicional")), 3, 0);
    g->addWidget(adicional, 3, 1);
    g->addWidget(caption(QStringLiteral("Total")), 4, 0);
    g->addWidget(total, 4, 1);
    g->addWidget(caption(QStringLiteral("Data Acerto")), 5, 0);
    g->addWidget(data, 5, 1);
    confirmar = new QPushButton(QStringLiteral("&Confirmar Entrada"), produto);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    g->addWidget(confirmar, 5, 3, Qt::AlignRight);
    g->setColumnStretch(2, 1);
    top->addWidget(produto);

    auto* resultado = new QGroupBox(QStringLiteral("Resultado"), this);
    resultado->setObjectName(QStringLiteral("GroupBox2"));
    auto* r = new QVBoxLayout(resultado);
    lista = new QTableWidget(0, 5, resultado);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                      QStringLiteral("Stk Inicial"), QStringLiteral("Adicional"),
                                      QStringLiteral("Total")});
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->verticalHeader()->hide();
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lista->setColumnWidth(0, 70);
    for (int c = 2; c < 5; ++c)
        lista->setColumnWidth(c, 90);
    r->addWidget(lista);
    top->addWidget(resultado, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    buttons->addWidget(sair);
    top->addLayout(buttons);

    codigo->lookup = [this](int) { return codigoExit(); };
    // Entering the quantity clears the total, so a stale total is not shown until OnExit
    // recomputes it.
    new FocusInWatcher(adicional, [this] { total->setText(QStringLiteral("0")); });
    connect(adicional, &TQuantityEdit::OnExit, this, [this] { Ui::guarded([this] { updateTotal(); }); });
    connect(confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    EZSetup();
}

// Only a date from the filter is taken; the list follows it the next time refreshList runs.
void Tacertostk::acceptFilter(const ListingFilter& filter)
{
    if (filter.date)
        data->setDate(*filter.date);
}

void Tacertostk::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    // The list fills when the dialog is shown, for the date in the date field.
    Ui::guarded([this] { refreshList(); });
}

void Tacertostk::resetProduct()
{
    // -1 means no product is looked up; confirmarClick compares the typed code against it.
    m_shownCode = -1;
    lbldescricao->setText(NoProduct);
}

bool Tacertostk::codigoExit()
{
    const QString text = codigo->text().trimmed();
    // An empty code is accepted without a lookup.
    if (text.isEmpty())
        return true;
    // A code that does not convert becomes 0 and is looked up as such.
    const int code = text.toInt();
    const auto product = StockAdjustment::lookup(m_db, code);
    if (!product) {
        resetProduct();
        stock->clear();
        Ui::error(QStringLiteral("Atenção, não existe nenhum produto com esse código"));
        focusLater(codigo);
        return false;
    }
    lbldescricao->setText(product->descricao);
    std::optional<Money> balance = product->existencia;
    // A product with no balance does not manage stock. The user is warned, and then asked whether
    // to start managing it.
    if (!balance) {
        Ui::show({QStringLiteral("Aviso"), QStringLiteral("Atenção, este produto não movimenta stocks!!")});
        const Ui::Answer a =
            Ui::show({QStringLiteral("Informação"), QStringLiteral("Deseja que este produto movimente stock?"),
                      Ui::Icon::Question, Ui::Buttons::OkCancel});
        if (a != Ui::Answer::Ok) {
            // Resetting m_shownCode makes confirmarClick repeat the lookup, and so the question,
            // before anything is applied.
            m_shownCode = -1;
            stock->setText(QStringLiteral("0"));
            adicional->setText(QStringLiteral("0"));
            focusLater(codigo);
            return false;
        }
        StockAdjustment::enableStock(m_db, code, product->descricao);
        // The balance is read again after enabling. If that lookup finds nothing, it stays nothing
        // and shows as 0.
        balance = StockAdjustment::lookup(m_db, code).value_or(StockAdjustment::ProductStock{}).existencia;
    }
    m_shownCode = code;
    stock->setText(quantity(balance.value_or(Money())));
    return true;
}

void Tacertostk::updateTotal()
{
    // An empty or invalid quantity adds 0. Example: a stock of 5 plus 2.5 shows 7.5.
    total->setText(quantity(amountOf(stock->text()) + adicional->Amount().value_or(Money())));
}

void Tacertostk::confirmarClick()
{
    const auto stop = [](QWidget* w, const QString& message) {
        Ui::error(message);
        focusLater(w);
    };
    // The checks run in this order: date, code, quantity, then the lookup. Each stop puts the
    // focus on the field at fault.
    if (data->text().trimmed().isEmpty())
        return stop(data, QStringLiteral("Por favor, indique a data de acerto ao stock"));
    // A date that fails validate stops here without a message from this method.
    if (!data->validate())
        return;
    if (codigo->text().trimmed().isEmpty())
        return stop(codigo, QStringLiteral("Tem de inserir um código para o produto"));
    const std::optional<Money> added = adicional->Amount();
    // Both an empty quantity and one that does not parse are refused.
    if (adicional->text().trimmed().isEmpty() || !added)
        return stop(adicional, QStringLiteral("Tem de inserir um valor \"adicional\" para o stock"));
    // A code typed but not yet looked up (or one whose stock the user left unmanaged) is looked up now.
    const int code = codigo->text().trimmed().toInt();
    // Example: the user looked up 7, then typed 12 and clicked without leaving the code box. 12
    // differs from 7, so codigoExit runs for 12 first.
    if (code != m_shownCode && !codigoExit())
        return;

    // The label's description goes with the code. apply gives nothing when the product does not
    // manage stock.
    const auto done = StockAdjustment::apply(m_db, data->date(), code, lbldescricao->text(), *added);
    if (!done)
        return stop(codigo, QStringLiteral("Atenção, este produto não movimenta stocks!!"));
    total->setText(quantity(done->total));

    refreshList();
    // The search runs from the bottom, so the last row with this code is selected when the code
    // appears more than once.
    for (int row = lista->rowCount() - 1; row >= 0; --row) {
        if (lista->item(row, 0)->text().toInt() == code) {
            lista->selectRow(row);
            break;
        }
    }
    // The code, label and amounts are cleared for the next product.
    codigo->clear();
    resetProduct();
    for (QLineEdit* e : {stock, static_cast<QLineEdit*>(adicional), total})
        e->setText(QStringLiteral("0"));
    focusLater(codigo);
}

void Tacertostk::refreshList()
{
    // The table is emptied first, so an invalid date leaves it empty.
    lista->setRowCount(0);
    const QDate day = data->date();
    if (!day.isValid())
        return;
    const QList<StockAdjustment::Record> records = StockAdjustment::forDate(m_db, day);
    lista->setRowCount(int(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        const StockAdjustment::Record& rec = records[i];
        // Amounts are formatted with 4 decimals and then passed through TQuantityEdit::Shown, like
        // the boxes above.
        const QStringList cells{
            QString::number(rec.codigo), rec.descricao, TQuantityEdit::Shown(rec.stkinicial.format(4)),
            TQuantityEdit::Shown(rec.adicional.format(4)), TQuantityEdit::Shown(rec.total.format(4))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every column except the description is right-aligned.
            if (c != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lista->setItem(i, c, item);
        }
    }
}
