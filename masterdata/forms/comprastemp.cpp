/*
 * Edits the size-and-colour split rows of one product inside a Purchase held by reference. The
 * constructor builds the entry fields, buttons and grid, and loads the product's sizes and colours
 * into two combos with parallel code lists. Add, modify and delete each check or pick a row, write
 * it into the shared Purchase through putSplitRow or removeSplitRow, reload the grid from
 * m_p.split and clear the entry fields. Each grid cell carries its split row's key, which is how
 * modify, delete and double-click find the row. Changes land in the Purchase at once, so Fechar
 * only closes.
 */
#include "masterdata/forms/comprastemp.h"

#include "app/controls/euroedit.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Codes are appended in step with the combo items, so index i means the same entry in both. This
// appends to what is already there. With no rows the combo is left with no selection (-1), which
// typedRow reports as missing.
void fillList(QComboBox* combo, QList<int>& codes, const QList<std::pair<int, QString>>& rows)
{
    for (const auto& [code, text] : rows) {
        codes << code;
        combo->addItem(text);
    }
    combo->setCurrentIndex(rows.isEmpty() ? -1 : 0);
}

} // namespace

Tcomprastemp::Tcomprastemp(const Db& db, Purchase& purchase, int produto, QWidget* parent)
    : TcsEZForm(parent), m_p(purchase), m_produto(produto)
{
    setObjectName(QStringLiteral("Tcomprastemp"));
    setWindowTitle(QStringLiteral("Desdobramento de compra"));
    resize(720, 400);
    auto* top = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    qtd = new QLineEdit(this);
    qtd->setObjectName(QStringLiteral("qtd"));
    qtd->setMaximumWidth(70);
    qtd->setAlignment(Qt::AlignRight);
    tamdesc = new QComboBox(this);
    tamdesc->setObjectName(QStringLiteral("tamdesc"));
    cordesc = new QComboBox(this);
    cordesc->setObjectName(QStringLiteral("cordesc"));
    auto euro = [this](const QString& name) {
        auto* e = new TEuroEdit(this);
        e->setObjectName(name);
        e->setMaximumWidth(90);
        return e;
    };
    preco = euro(QStringLiteral("preco"));
    pvp1 = euro(QStringLiteral("pvp1"));
    pvp2 = euro(QStringLiteral("pvp2"));
    pvp3 = euro(QStringLiteral("pvp3"));
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("Quant."), qtd},         {QStringLiteral("Tamanho"), tamdesc}, {QStringLiteral("Côr"), cordesc},
        {QStringLiteral("Preço compra"), preco}, {QStringLiteral("PVP 1"), pvp1},      {QStringLiteral("PVP 2"), pvp2},
        {QStringLiteral("PVP 3"), pvp3}};
    int c = 0;
    // Each caption sits on row 0 and its field below it on row 1, one grid column per pair, seven
    // in all.
    for (const auto& [caption, w] : fields) {
        g->addWidget(new QLabel(caption, this), 0, c);
        g->addWidget(w, 1, c++);
    }
    top->addLayout(g);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btadd = button(QStringLiteral("btadd"), QStringLiteral("Adicionar"));
    btmod = button(QStringLiteral("btmod"), QStringLiteral("Modificar"));
    btdel = button(QStringLiteral("btdel"), QStringLiteral("Apagar"));
    btclean = button(QStringLiteral("btclean"), QStringLiteral("Limpar"));
    buttons->addStretch();
    btok = button(QStringLiteral("btok"), QStringLiteral("Fechar"));
    top->addLayout(buttons);

    // The seven columns follow the order of the entry fields and of the texts built in reload.
    lista = new QTableWidget(0, 7, this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels({QStringLiteral("Quant."), QStringLiteral("Tamanho"), QStringLiteral("Côr"),
                                      QStringLiteral("Preço compra"), QStringLiteral("PVP 1"), QStringLiteral("PVP 2"),
                                      QStringLiteral("PVP 3")});
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->verticalHeader()->hide();
    lista->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    top->addWidget(lista, 1);

    // The quantity field accepts only the keys FilterDecimalKey lets through.
    SetKeyFilter(qtd, FilterDecimalKey);
    fillList(cordesc, m_cor, Purchases::productColours(db, produto));
    fillList(tamdesc, m_tamanho, Purchases::productSizes(db, produto));
    connect(btadd, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btaddClick(); }); });
    connect(btmod, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(btdel, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btdelClick(); }); });
    connect(btclean, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btcleanClick(); }); });
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { listaDblClick(); }); });
    connect(btok, &QPushButton::clicked, this, &QDialog::accept);
    // reload(0) selects the row with key 0 if there is one; otherwise it selects the first row.
    reload(0);
    EZSetup();
    qtd->setFocus();
}

int Tcomprastemp::currentKey() const
{
    const int row = lista->currentRow();
    // 0 stands for no current row, or no item in column 0. Every caller treats 0 as nothing to act
    // on.
    return row >= 0 && lista->item(row, 0) ? lista->item(row, 0)->data(Qt::UserRole).toInt() : 0;
}

void Tcomprastemp::reload(int selectKey)
{
    // Rows whose size or colour the product no longer has are not listed; they still count and are saved.
    QList<PurchaseSplitRow> rows;
    for (const PurchaseSplitRow& r : m_p.split(m_produto))
        if (m_tamanho.contains(r.tamanho) && m_cor.contains(r.cor))
            rows << r;
    lista->setRowCount(int(rows.size()));
    int select = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i) {
        const PurchaseSplitRow& r = rows[i];
        // The filter above guarantees both codes are in the parallel lists, so both indexOf
        // results name real combo items.
        const QString texts[] = {QuantityText(r.qtd),
                                 tamdesc->itemText(int(m_tamanho.indexOf(r.tamanho))),
                                 cordesc->itemText(int(m_cor.indexOf(r.cor))),
                                 r.preco.formatEuro(),
                                 r.pvp1.formatEuro(),
                                 r.pvp2.formatEuro(),
                                 r.pvp3.formatEuro()};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // The quantity and the four amounts are right-aligned; size and colour keep the
            // default alignment.
            if (c == 0 || c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // currentKey reads the key from column 0; the other cells carry the same key.
            item->setData(Qt::UserRole, r.key);
            lista->setItem(i, c, item);
        }
        if (r.key == selectKey)
            select = i;
    }
    // If no row has selectKey, the first row stays selected. After an add, putSplitRow's returned
    // key becomes selectKey, so the new row is selected.
    if (select >= 0)
        lista->setCurrentCell(select, 0);
}

std::optional<PurchaseSplitRow> Tcomprastemp::typedRow()
{
    // Shows the message, moves focus to the field at fault and returns no row.
    auto fail = [](QWidget* w, const char* message) {
        Ui::error(QString::fromUtf8(message));
        w->setFocus();
        return std::nullopt;
    };
    if (qtd->text().trimmed().isEmpty())
        return fail(qtd, "Falta definir a quantidade!");
    if (tamdesc->currentIndex() < 0)
        return fail(tamdesc, "Falta definir o tamanho!");
    if (cordesc->currentIndex() < 0)
        return fail(cordesc, "Falta definir a côr!");
    if (preco->text().trimmed().isEmpty())
        return fail(preco, "Falta definir o preço de compra!");
    if (pvp1->text().trimmed().isEmpty())
        return fail(pvp1, "Falta definir o 1º preço de venda!");
    // An empty PVP 2 copies PVP 1, and an empty PVP 3 then copies PVP 2. The copies are written
    // into the fields. Example: with PVP 1 at 12.50 and the other two empty, all three become
    // 12.50.
    if (pvp2->text().trimmed().isEmpty())
        pvp2->setText(pvp1->text());
    if (pvp3->text().trimmed().isEmpty())
        pvp3->setText(pvp2->text());
    PurchaseSplitRow r;
    r.produto = m_produto;
    r.tamanho = m_tamanho.value(tamdesc->currentIndex());
    r.cor = m_cor.value(cordesc->currentIndex());
    // The quantity goes through the same Money parser as the four prices. The first text that
    // fails to parse stops the row.
    const std::pair<QLineEdit*, Money*> amounts[] = {
        {qtd, &r.qtd}, {preco, &r.preco}, {pvp1, &r.pvp1}, {pvp2, &r.pvp2}, {pvp3, &r.pvp3}};
    for (const auto& [e, out] : amounts) {
        const std::optional<Money> v = Money::parse(e->text().trimmed());
        if (!v)
            return fail(e, "Valor incorrecto!");
        *out = *v;
    }
    return r;
}

void Tcomprastemp::btaddClick()
{
    std::optional<PurchaseSplitRow> r = typedRow();
    if (!r)
        return;
    // typedRow sets no key, so the row goes to putSplitRow with whatever key a new
    // PurchaseSplitRow holds. The key it returns is the row reload selects.
    reload(m_p.putSplitRow(*r));
    btcleanClick();
}

void Tcomprastemp::btmodClick()
{
    const int key = currentKey();
    if (key == 0)
        return;
    std::optional<PurchaseSplitRow> r = typedRow();
    if (!r)
        return;
    // The selected row's key is kept, so putSplitRow writes over that row.
    r->key = key;
    reload(m_p.putSplitRow(*r));
    btcleanClick();
}

void Tcomprastemp::btdelClick()
{
    const int key = currentKey();
    if (key == 0)
        return;
    // The position is taken before removing, so the selection can stay where it was. Example: with
    // three rows, deleting index 2 leaves two, and min(2, 1) selects index 1.
    const int row = lista->currentRow();
    m_p.removeSplitRow(key);
    reload(-1);
    if (lista->rowCount() > 0)
        lista->setCurrentCell(qMin(row, lista->rowCount() - 1), 0);
    btcleanClick();
}

void Tcomprastemp::listaDblClick()
{
    const int key = currentKey();
    // This searches every split row of the product, including ones hidden by the size and colour
    // filter. Only the row whose key matches fills the fields; with no match nothing changes
    // except focus.
    for (const PurchaseSplitRow& r : m_p.split(m_produto)) {
        if (r.key != key)
            continue;
        qtd->setText(QuantityText(r.qtd));
        tamdesc->setCurrentIndex(int(m_tamanho.indexOf(r.tamanho)));
        cordesc->setCurrentIndex(int(m_cor.indexOf(r.cor)));
        // Amounts are written as plain two-decimal text for the euro edits.
        preco->setText(r.preco.toPlain(2));
        pvp1->setText(r.pvp1.toPlain(2));
        pvp2->setText(r.pvp2.toPlain(2));
        pvp3->setText(r.pvp3.toPlain(2));
    }
    qtd->setFocus();
}

void Tcomprastemp::btcleanClick()
{
    for (QLineEdit* e : {qtd, static_cast<QLineEdit*>(preco), static_cast<QLineEdit*>(pvp1),
                         static_cast<QLineEdit*>(pvp2), static_cast<QLineEdit*>(pvp3)})
        e->clear();
    // The combos go back to the first size and colour, or to none when the product has none.
    tamdesc->setCurrentIndex(tamdesc->count() > 0 ? 0 : -1);
    cordesc->setCurrentIndex(cordesc->count() > 0 ? 0 : -1);
    qtd->setFocus();
}
