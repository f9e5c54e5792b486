/*
 * Edits a product across eight tabs, saves it with ProductStore, then copies it to the invoicing
 * database. Each page builder makes its own widgets, plus PickList wrappers that map combo rows to
 * codes. The constructor fills those lists, then proposes the next code when adding or loads the
 * stored ProductData. The size grid and the characteristic table are views over m_sizes and
 * m_characteristics. confirm checks the input, gathers the form into ProductData and hands the
 * store the data as opened and as first shown; in add mode the form then resets for the next
 * product.
 */
#include "masterdata/forms/editprodutos.h"

#include "app/clock.h"
#include "app/controls/alignedit.h"
#include "app/controls/euroedit.h"
#include "app/dbrow.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/invoicing.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/fieldrules.h"
#include "masterdata/forms/editcar.h"
#include "masterdata/forms/listatamanhos.h"
#include "masterdata/productchecks.h"
#include "masterdata/productlabel.h"
#include "masterdata/productmirror.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An absent amount shows as "0"; a present one shows with the PriceDecimals setting.
QString money(const std::optional<Money>& m)
{
    return m ? m->toPlain(settings().PriceDecimals) : QStringLiteral("0");
}

// Empty text, or text ShortestAmount refuses, gives nullopt, which gather stores as no amount.
// Otherwise the shortened text is parsed.
std::optional<Money> amount(const QString& text)
{
    const std::optional<QString> s = ShortestAmount(text);
    if (text.trimmed().isEmpty() || !s)
        return std::nullopt;
    return Money::parse(*s);
}

// Text that is not a short date gives a null QDate.
QDate date(const QString& text)
{
    return ParseShortDate(text).value_or(QDate());
}

// Price cells of the size grid take decimal keys only.
class DecimalDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every cell editor is right-aligned and accepts decimal keys only.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setAlignment(Qt::AlignRight);
        SetKeyFilter(e, FilterDecimalKey);
        return e;
    }
};

// Leaving the box rewrites it as the product's rules for `field` want, or shows why they refuse it.
void checkOnLeave(QLineEdit* e, const QString& field)
{
    // Returns the text CheckProductField rewrote, or nullopt after showing its message.
    SetLeaveCheck(e, [field](const QString& t) -> std::optional<QString> {
        const FieldCheck c = CheckProductField(field, t);
        if (c.message) {
            Ui::error(*c.message);
            return std::nullopt;
        }
        return c.text;
    });
}

// The box is named after the product's field it holds.
QLineEdit* dateEdit(QWidget* parent, const QString& field)
{
    // The object name equals the product field, so confirm's findChild(f->field) finds this box
    // when a check names it.
    auto* e = new QLineEdit(parent);
    e->setObjectName(field);
    e->setMaxLength(10);
    e->setFixedWidth(100);
    SetKeyFilter(e, FilterDateKey);
    checkOnLeave(e, field);
    return e;
}

// Price boxes start at "0".
TEuroEdit* euro(QWidget* parent, const QString& name)
{
    auto* e = new TEuroEdit(parent);
    e->setObjectName(name);
    e->setText(QStringLiteral("0"));
    e->setFixedWidth(110);
    return e;
}

TAlignEdit* quantity(QWidget* parent, const QString& field)
{
    auto* e = new TAlignEdit(parent);
    e->setObjectName(field);
    e->SetAlignment(taRightJustify);
    e->setText(QStringLiteral("0"));
    e->setFixedWidth(110);
    SetKeyFilter(e, FilterDecimalKey);
    checkOnLeave(e, field);
    return e;
}

QComboBox* combo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(220);
    return c;
}

// The wrapper has no parent until the form layout's addRow takes it.
QWidget* withSuffix(QWidget* edit, const QString& suffix)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    h->addWidget(new QLabel(suffix, w));
    h->addStretch();
    return w;
}

} // namespace

// Adding when code is 0; otherwise m_originalCode is the row that is updated.
Teditprodutos::Teditprodutos(QWidget* parent, int code)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_adding(code == 0), m_originalCode(code),
      m_pcontrol(new QTabWidget(this))
{
    setObjectName(QStringLiteral("editprodutos"));
    setWindowTitle(QStringLiteral("Propriedades de Produto"));
    // Closing must not delete the dialog: callers such as defaultAddProduct create it on the
    // stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_pcontrol->setObjectName(QStringLiteral("pcontrol"));
    m_pcontrol->addTab(principalPage(), QStringLiteral("Principal"));
    m_pcontrol->addTab(fornecedorPage(), QStringLiteral("Fornecedor"));
    m_pcontrol->addTab(outrosPage(), QStringLiteral("Outros dados"));
    m_pcontrol->addTab(existenciasPage(), QStringLiteral("Existências"));
    m_pcontrol->addTab(etiquetaPage(), QStringLiteral("Etiqueta"));
    m_pcontrol->addTab(caracteristicasPage(), QStringLiteral("Caracteristicas"));
    m_pcontrol->addTab(tamanhosPage(), QStringLiteral("Tamanhos"));
    m_pcontrol->addTab(coresPage(), QStringLiteral("Cores"));
    // The label is redrawn each time its tab opens. Leaving for any tab but Tamanhos reads the
    // grid's prices back into m_sizes, so typed prices are not lost.
    connect(m_pcontrol, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == PageEtiqueta)
            Ui::guarded([this] { showLabel(); });
        if (i != PageTamanhos)
            takeSizesFromGrid();
    });

    QHBoxLayout* buttons = ConfirmRow(this, [this] { confirm(); });
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pcontrol);
    main->addLayout(buttons);
    resize(760, 560);

    // The picture chooser is a hook; by default it opens a file dialog in "imagens".
    PictureFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Fotografia"), QStringLiteral("imagens"),
                                            QStringLiteral("Ficheiros com imagens (*.bmp *.jpg *.jpeg *.pcx)"));
    };

    Ui::guarded([this, code] {
        fillLists();
        if (m_adding) {
            // A new product gets the next free code and today's date. familiaChange with no family
            // lists the subfamilies of all families.
            m_codigo->setText(QString::number(ProductStore::nextCode(m_db)));
            m_datacriacao->setText(ShortDate(Clock::today()));
            familiaChange();
            return;
        }
        m_codigo->setReadOnly(true); // the update goes by the code opened, so the code is not editable
        m_currentCode = code;
        const std::optional<ProductData> d = ProductStore::load(m_db, code);
        // With the product gone, m_opened and m_shown stay empty, so confirm saves nothing and
        // reports it missing.
        if (!d) {
            Ui::error(QStringLiteral("O produto já não existe."));
            return;
        }
        loadProduct(*d);
        m_opened = d;
        // m_shown is the form as first displayed, read back through gather, so it carries the same
        // defaults a save would.
        m_shown = gather();
    });
    if (settings().StockEnabled)
        m_stocks->setChecked(true);
    // Called directly because toggled fires only on a change: an unchecked box must still disable
    // the three quantities, and devolucaoClick must still hide the return date.
    stocksClick();
    devolucaoClick();
    EZSetup();
}

QWidget* Teditprodutos::principalPage()
{
    auto* p = new QWidget;
    m_codigo = new QLineEdit(p);
    m_codigo->setObjectName(QStringLiteral("codigo"));
    m_codigo->setMaxLength(9);
    m_codigo->setFixedWidth(110);
    // ClickFocus keeps the code out of the Tab order; it is reached only by clicking.
    m_codigo->setFocusPolicy(Qt::ClickFocus);
    SetKeyFilter(m_codigo, FilterDigitKey);
    m_descricao = new QLineEdit(p);
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setMaxLength(50);
    m_referencia = new QLineEdit(p);
    m_referencia->setObjectName(QStringLiteral("referencia"));
    m_referencia->setMaxLength(40);
    m_familia = combo(p, QStringLiteral("familia"));
    m_subfamilia = combo(p, QStringLiteral("subfamilia"));
    m_unidade = combo(p, QStringLiteral("unidade"));
    m_iva = combo(p, QStringLiteral("iva"));
    m_pfamilia = std::make_unique<PickList>(m_familia);
    m_psubfamilia = std::make_unique<PickList>(m_subfamilia);
    m_punidade = std::make_unique<PickList>(m_unidade);
    m_piva = std::make_unique<PickList>(m_iva);
    // activated fires only on a user's choice, so loadProduct's choose calls do not refill the
    // subfamilies.
    connect(m_familia, &QComboBox::activated, this, [this] { Ui::guarded([this] { familiaChange(); }); });
    m_precovenda = euro(p, QStringLiteral("precovenda"));
    m_precovenda2 = euro(p, QStringLiteral("precovenda2"));
    m_precovenda3 = euro(p, QStringLiteral("precovenda3"));
    m_datacriacao = dateEdit(p, QStringLiteral("datacriacao"));
    m_codbarras = new QLineEdit(p);
    m_codbarras->setObjectName(QStringLiteral("codbarras"));
    m_codbarras->setMaxLength(20);
    m_codbarras->setFixedWidth(180);
    // Only letters, digits, Backspace and Enter pass; a null QChar refuses the key.
    SetKeyFilter(m_codbarras, [](QChar c) -> QChar {
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        c == KeyBackspace || c == KeyEnter;
        return ok ? c : QChar();
    });
    auto* autocodbar = new QPushButton(QStringLiteral("(Auto)"), p);
    autocodbar->setObjectName(QStringLiteral("autocodbar"));
    connect(autocodbar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { autoBarcode(); }); });
    m_retalho = new QCheckBox(QStringLiteral("Retalho (vendido no frontoffice)"), p);
    m_retalho->setObjectName(QStringLiteral("retalho"));
    // A new product starts as sold at retail.
    m_retalho->setChecked(true);
    m_top = new QCheckBox(QStringLiteral("Incluir na lista de mais vendidos"), p);
    m_top->setObjectName(QStringLiteral("top"));
    m_balanca = new QCheckBox(QStringLiteral("Balança"), p);
    m_balanca->setObjectName(QStringLiteral("fbalanca"));

    auto* f = new QFormLayout(p);
    f->addRow(QStringLiteral("Código"), m_codigo);
    f->addRow(QStringLiteral("Descrição"), m_descricao);
    f->addRow(QStringLiteral("Referência"), m_referencia);
    f->addRow(QStringLiteral("Família"), m_familia);
    f->addRow(QStringLiteral("SubFamília"), m_subfamilia);
    f->addRow(QStringLiteral("Unidade"), m_unidade);
    f->addRow(QStringLiteral("Iva"), m_iva);
    auto* prices = new QWidget(p);
    auto* ph = new QHBoxLayout(prices);
    ph->setContentsMargins(0, 0, 0, 0);
    for (TEuroEdit* e : {m_precovenda, m_precovenda2, m_precovenda3}) {
        ph->addWidget(e);
        ph->addWidget(new QLabel(QStringLiteral("€"), prices));
    }
    ph->addStretch();
    f->addRow(QStringLiteral("Preço Venda"), prices);
    f->addRow(QStringLiteral("Data Criação"), m_datacriacao);
    auto* bar = new QWidget(p);
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->addWidget(m_codbarras);
    bh->addWidget(autocodbar);
    bh->addStretch();
    f->addRow(QStringLiteral("Código Barras"), bar);
    f->addRow(QString(), m_retalho);
    f->addRow(QString(), m_top);
    f->addRow(QString(), m_balanca);
    return p;
}

QWidget* Teditprodutos::fornecedorPage()
{
    auto* p = new QWidget;
    m_fornecedor = combo(p, QStringLiteral("fornecedor"));
    m_ivacompra = combo(p, QStringLiteral("ivacompra"));
    m_pfornecedor = std::make_unique<PickList>(m_fornecedor);
    m_pivacompra = std::make_unique<PickList>(m_ivacompra);
    m_precocompra = euro(p, QStringLiteral("precocompra"));
    m_ultprecocompra = euro(p, QStringLiteral("ultprecocompra"));
    m_ultprecovenda = euro(p, QStringLiteral("ultprecovenda"));
    m_ultprecovenda->setReadOnly(true); // only the start-up import fills it
    m_dataultcompra = dateEdit(p, QStringLiteral("dataultcompra"));
    auto* f = new QFormLayout(p);
    f->addRow(QStringLiteral("Fornecedor"), m_fornecedor);
    f->addRow(QStringLiteral("Preço Compra"), withSuffix(m_precocompra, QStringLiteral("€")));
    f->addRow(QStringLiteral("Preço Compra Anterior"), withSuffix(m_ultprecocompra, QStringLiteral("€")));
    f->addRow(QStringLiteral("Data Últ. Compra"), m_dataultcompra);
    f->addRow(QStringLiteral("Últ. Preço Venda"), withSuffix(m_ultprecovenda, QStringLiteral("€")));
    f->addRow(QStringLiteral("Iva Compra"), m_ivacompra);
    // Made in another order than shown: Tab and Enter go down the page.
    QWidget::setTabOrder(m_fornecedor, m_precocompra);
    QWidget::setTabOrder(m_precocompra, m_ultprecocompra);
    QWidget::setTabOrder(m_ultprecocompra, m_dataultcompra);
    QWidget::setTabOrder(m_dataultcompra, m_ultprecovenda);
    QWidget::setTabOrder(m_ultprecovenda, m_ivacompra);
    return p;
}

QWidget* Teditprodutos::outrosPage()
{
    auto* p = new QWidget;
    m_imagem = new QLabel(p);
    m_imagem->setObjectName(QStringLiteral("imagem"));
    m_imagem->setFixedSize(200, 160);
    m_imagem->setFrameShape(QFrame::Box);
    m_imagem->setAlignment(Qt::AlignCenter);
    auto* btget = new QPushButton(QStringLiteral("Carregar"), p);
    btget->setObjectName(QStringLiteral("btget"));
    auto* btdel = new QPushButton(QStringLiteral("Limpar"), p);
    btdel->setObjectName(QStringLiteral("btdel"));
    connect(btget, &QPushButton::clicked, this, [this] { Ui::guarded([this] { pictureGet(); }); });
    // Clearing touches no database, so it needs no guard.
    connect(btdel, &QPushButton::clicked, this, &Teditprodutos::pictureDel);
    m_observacoes = new QPlainTextEdit(p);
    m_observacoes->setObjectName(QStringLiteral("observacoes"));
    // Tab leaves a memo, as in every field of the editor; Enter writes a new line.
    m_observacoes->setTabChangesFocus(true);
    m_devolucao = new QCheckBox(QStringLiteral("Com prazo de devolução"), p);
    m_devolucao->setObjectName(QStringLiteral("devolucao"));
    // The return flag is hidden, but it is still loaded, saved and drives the return date's
    // visibility.
    m_devolucao->hide();
    m_datadevolucaoLabel = new QLabel(QStringLiteral("Data a devolver"), p);
    m_datadevolucao = dateEdit(p, QStringLiteral("datadevolucao"));
    m_composto = new QCheckBox(QStringLiteral("Composto"), p);
    m_composto->setObjectName(QStringLiteral("composto"));
    m_composto->hide();
    m_edicoes = new QCheckBox(QStringLiteral("Com números de edição"), p);
    m_edicoes->setObjectName(QStringLiteral("edicoes"));
    connect(m_devolucao, &QCheckBox::toggled, this, &Teditprodutos::devolucaoClick);
    // devolucaoClick reads only m_devolucao; ticking edicoes just reruns it.
    connect(m_edicoes, &QCheckBox::toggled, this, &Teditprodutos::devolucaoClick);
    m_precovariavel = combo(p, QStringLiteral("precovariavel"));
    // The row index is what gets stored: 0, 1 or 2. loadProduct clamps a stored value into that
    // range.
    m_precovariavel->addItems(
        {QStringLiteral("Não"), QStringLiteral("Sim - valor positivo"), QStringLiteral("Sim - valor negativo")});
    m_promocao = combo(p, QStringLiteral("promocao"));
    m_promocao->setMinimumWidth(90);
    m_promocao->addItems({QStringLiteral("Não"), QStringLiteral("Sim")});
    m_inicioprom = dateEdit(p, QStringLiteral("inicioprom"));
    m_fimprom = dateEdit(p, QStringLiteral("fimprom"));
    m_percentprom = new TAlignEdit(p);
    m_percentprom->setObjectName(QStringLiteral("percentprom"));
    m_percentprom->SetAlignment(taRightJustify);
    // Three digits at most, so the promotion percentage typed is 0 to 999 before its leave check.
    m_percentprom->setMaxLength(3);
    m_percentprom->setFixedWidth(60);
    SetKeyFilter(m_percentprom, FilterDigitKey);
    checkOnLeave(m_percentprom, QStringLiteral("percentprom"));

    auto* picture = new QGroupBox(QStringLiteral("Fotografia"), p);
    auto* pv = new QGridLayout(picture);
    pv->addWidget(m_imagem, 0, 0, 1, 2);
    pv->addWidget(btget, 1, 0);
    pv->addWidget(btdel, 1, 1);
    auto* obs = new QGroupBox(QStringLiteral("Observações"), p);
    (new QVBoxLayout(obs))->addWidget(m_observacoes);
    auto* opts = new QFormLayout;
    opts->addRow(m_devolucao);
    opts->addRow(m_datadevolucaoLabel, m_datadevolucao);
    opts->addRow(m_composto);
    opts->addRow(m_edicoes);
    opts->addRow(QStringLiteral("Preço variável"), m_precovariavel);
    auto* promo = new QGroupBox(QStringLiteral("Promoção"), p);
    auto* pf = new QGridLayout(promo);
    pf->addWidget(new QLabel(QStringLiteral("Em promoção"), promo), 0, 0);
    pf->addWidget(m_promocao, 0, 1);
    pf->addWidget(new QLabel(QStringLiteral("Inicio"), promo), 1, 0);
    pf->addWidget(m_inicioprom, 1, 1);
    pf->addWidget(new QLabel(QStringLiteral("Fim"), promo), 1, 2);
    pf->addWidget(m_fimprom, 1, 3);
    pf->addWidget(new QLabel(QStringLiteral("Desconto (%)"), promo), 2, 0);
    pf->addWidget(m_percentprom, 2, 1);
    pf->setColumnStretch(4, 1);
    auto* g = new QGridLayout(p);
    g->addWidget(picture, 0, 0);
    g->addWidget(obs, 0, 1);
    g->addLayout(opts, 1, 0);
    g->addWidget(promo, 1, 1);
    g->setColumnStretch(1, 1);
    return p;
}

QWidget* Teditprodutos::existenciasPage()
{
    auto* p = new QWidget;
    m_stocks = new QCheckBox(QStringLiteral("Faz Gestão de Existências"), p);
    m_stocks->setObjectName(QStringLiteral("stocks"));
    connect(m_stocks, &QCheckBox::toggled, this, &Teditprodutos::stocksClick);
    m_stkmin = quantity(p, QStringLiteral("stkmin"));
    m_stkmax = quantity(p, QStringLiteral("stkmax"));
    m_existencia = quantity(p, QStringLiteral("existencia"));
    auto* f = new QFormLayout(p);
    f->addRow(m_stocks);
    f->addRow(QStringLiteral("Existência Mínima"), m_stkmin);
    f->addRow(QStringLiteral("Reposição"), m_stkmax);
    f->addRow(QStringLiteral("Existência actual"), m_existencia);
    return p;
}

QWidget* Teditprodutos::etiquetaPage()
{
    auto* p = new QWidget;
    m_etiqueta = new QLabel(p);
    m_etiqueta->setObjectName(QStringLiteral("etiqueta"));
    m_etiqueta->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(p))->addWidget(m_etiqueta);
    return p;
}

QWidget* Teditprodutos::caracteristicasPage()
{
    auto* p = new QWidget;
    m_listaprop = new QTableWidget(0, 2, p);
    m_listaprop->setObjectName(QStringLiteral("listaprop"));
    m_listaprop->setHorizontalHeaderLabels({QStringLiteral("Característica"), QStringLiteral("Informação")});
    // Cells are not edited in place: values change only through the Teditcar dialog or Remover.
    m_listaprop->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listaprop->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listaprop->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listaprop->horizontalHeader()->setStretchLastSection(true);
    m_listaprop->setColumnWidth(0, 280);
    m_listaprop->verticalHeader()->hide();
    connect(m_listaprop, &QTableWidget::cellDoubleClicked, this,
            [this] { Ui::guarded([this] { characteristicEdit(false); }); });
    auto* v = new QVBoxLayout(p);
    v->addWidget(m_listaprop);
    auto* h = new QHBoxLayout;
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {"Adicionar", [this] { characteristicEdit(true); }},
        {"Modificar", [this] { characteristicEdit(false); }},
        {"Remover", [this] { characteristicRemove(); }}};
    for (const auto& [caption, fn] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(caption), p);
        // Object names are "bt" plus the lower-cased caption: "btadicionar", "btmodificar",
        // "btremover".
        b->setObjectName(QStringLiteral("bt") + QString::fromUtf8(caption).toLower());
        connect(b, &QPushButton::clicked, this, [fn] { Ui::guarded(fn); });
        h->addWidget(b);
    }
    h->addStretch();
    v->addLayout(h);
    return p;
}

QWidget* Teditprodutos::tamanhosPage()
{
    auto* p = new QWidget;
    m_lsttamanhos = new QTableWidget(0, 5, p);
    m_lsttamanhos->setObjectName(QStringLiteral("lsttamanhos"));
    m_lsttamanhos->setHorizontalHeaderLabels({QStringLiteral("Tamanho"), QStringLiteral("Pr. Venda 1"),
                                              QStringLiteral("Pr. Venda 2"), QStringLiteral("Pr. Venda 3"),
                                              QStringLiteral("Pr. compra")});
    // The delegate covers every column, but refillSizes makes the name cells not editable.
    m_lsttamanhos->setItemDelegate(new DecimalDelegate(m_lsttamanhos));
    m_lsttamanhos->verticalHeader()->hide();
    m_lsttamanhos->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A price cell is rewritten with ShortestAmount's form of its text. The blocker keeps that
    // setText from calling this slot again. Text that is not an amount empties the cell and shows
    // "Valor incorrecto!".
    connect(m_lsttamanhos, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0 || item->text().isEmpty())
            return;
        const std::optional<QString> s = ShortestAmount(item->text());
        const QSignalBlocker block(m_lsttamanhos);
        item->setText(s ? *s : QString());
        if (!s)
            Ui::error(QStringLiteral("Valor incorrecto!"));
    });
    auto* choose = new QPushButton(QStringLiteral("Seleccionar tamanhos"), p);
    choose->setObjectName(QStringLiteral("seltamanhos"));
    connect(choose, &QPushButton::clicked, this, [this] { Ui::guarded([this] { chooseSizes(); }); });
    auto* v = new QVBoxLayout(p);
    v->addWidget(m_lsttamanhos);
    auto* h = new QHBoxLayout;
    h->addWidget(choose);
    h->addStretch();
    v->addLayout(h);
    return p;
}

QWidget* Teditprodutos::coresPage()
{
    auto* p = new QWidget;
    m_listacores = new QListWidget(p);
    m_listacores->setObjectName(QStringLiteral("listacores"));
    m_cor = new QFrame(p);
    m_cor->setObjectName(QStringLiteral("cor"));
    m_cor->setFixedSize(120, 60);
    m_cor->setFrameShape(QFrame::Box);
    m_cor->setAutoFillBackground(true);
    // Colours, codes and values fill together in fillLists, so the list row indexes
    // m_colourValues; -1 (no row) is skipped.
    connect(m_listacores, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= m_colourValues.size())
            return;
        const int v = m_colourValues[row]; // a Windows colour value: blue in the high byte
        QPalette pal = m_cor->palette();
        pal.setColor(QPalette::Window, QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
        m_cor->setPalette(pal);
    });
    auto* g = new QGridLayout(p);
    g->addWidget(m_listacores, 0, 0, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Côr seleccionada"), p), 0, 1);
    g->addWidget(m_cor, 1, 1);
    g->setRowStretch(2, 1);
    g->setColumnStretch(0, 1);
    return p;
}

void Teditprodutos::fillLists()
{
    // Purchase and sale VAT use the same table but have their own lists and PickLists.
    m_piva->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM iva ORDER BY codigo")));
    m_pivacompra->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM iva ORDER BY codigo")));
    m_pfamilia->fill(
        m_db.rows(QStringLiteral("SELECT codigo, descricao FROM familias WHERE codigo > 0 ORDER BY descricao")));
    m_punidade->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM unidades ORDER BY descricao ASC")));
    m_pfornecedor->fill(
        m_db.rows(QStringLiteral("SELECT codigo, nome AS descricao FROM fornecedores ORDER BY nome ASC")));
    // The colour rows, m_colourCodes and m_colourValues are rebuilt together so that row i
    // describes colour i in all three.
    m_listacores->clear();
    m_colourCodes.clear();
    m_colourValues.clear();
    for (const QSqlRecord& rec :
         m_db.rows(QStringLiteral("SELECT codigo, descricao, cor FROM cores ORDER BY descricao"))) {
        const DbRow r(rec);
        auto* item = new QListWidgetItem(r.toString(QStringLiteral("descricao")), m_listacores);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_colourCodes << r.toInt(QStringLiteral("codigo"));
        m_colourValues << r.toInt(QStringLiteral("cor"));
    }
}

// With no family chosen the range 0 to 9999 lists every family's subfamilies. For family 3 the
// range is 3 to 3.
void Teditprodutos::familiaChange()
{
    const bool none = m_pfamilia->isEmpty();
    const int f = m_pfamilia->code();
    m_psubfamilia->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM subfamilias WHERE familia >= ? AND "
                                                 "familia <= ? AND codigo > 0 ORDER BY descricao"),
                                  {none ? 0 : f, none ? 9999 : f}));
}

// Fills every page from the stored product. m_loaded keeps the record because gather copies
// ultprecovenda back from it.
void Teditprodutos::loadProduct(const ProductData& d)
{
    const ProductRecord& r = d.rec;
    m_loaded = r;
    m_codigo->setText(QString::number(r.codigo));
    m_descricao->setText(r.descricao);
    m_pfamilia->choose(r.familia);
    // Subfamilies are filled for the stored family directly, so the stored subfamily can be chosen
    // even before the family list is checked.
    m_psubfamilia->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM subfamilias WHERE codigo > 0 AND "
                                                 "familia=? ORDER BY descricao"),
                                  {r.familia}));
    m_psubfamilia->choose(r.subfamilia);
    m_punidade->choose(r.unidade);
    m_piva->choose(r.iva);
    m_pivacompra->choose(r.ivacompra);
    m_pfornecedor->choose(r.fornecedor);
    // A non-empty list with no choice means the stored code is no longer among its rows. The user
    // is warned now, and confirm refuses until a new choice is made.
    QStringList missing;
    if (!m_pfamilia->isEmpty() && !m_pfamilia->hasChoice())
        missing << QStringLiteral("família");
    if (!m_punidade->isEmpty() && !m_punidade->hasChoice())
        missing << QStringLiteral("unidade");
    if (!m_piva->isEmpty() && !m_piva->hasChoice())
        missing << QStringLiteral("taxa de iva");
    if (!missing.isEmpty())
        Ui::warning(QStringLiteral("A %1 deste produto já não existe. Escolha outra antes de gravar.")
                        .arg(missing.join(QStringLiteral(", "))));
    m_foto = r.foto;
    loadPicture(m_foto);
    // Stock quantities are shown only when the product has a stock row, written with four decimals
    // and then shortened.
    if (d.stock) {
        m_stocks->setChecked(true);
        m_stkmin->setText(*ShortestAmount(d.stock->stkmin.toPlain(4)));
        m_stkmax->setText(*ShortestAmount(d.stock->stkmax.toPlain(4)));
        m_existencia->setText(*ShortestAmount(d.stock->existencia.toPlain(4)));
    }
    m_precocompra->setText(money(r.precocompra));
    m_ultprecocompra->setText(money(r.ultprecocompra));
    m_precovenda->setText(money(r.precovenda));
    m_precovenda2->setText(money(r.precovenda2));
    m_precovenda3->setText(money(r.precovenda3));
    m_ultprecovenda->setText(money(r.ultprecovenda));
    m_dataultcompra->setText(ShortDate(r.dataultcompra));
    m_datacriacao->setText(ShortDate(r.datacriacao));
    m_datadevolucao->setText(ShortDate(r.datadevolucao));
    m_observacoes->setPlainText(r.obs);
    m_retalho->setChecked(r.retalho);
    m_composto->setChecked(r.composto);
    m_top->setChecked(r.top);
    m_codbarras->setText(r.codbarras);
    m_devolucao->setChecked(r.devolucao);
    m_referencia->setText(r.referencia);
    m_balanca->setChecked(r.balanca);
    m_edicoes->setChecked(r.edicoes);
    m_precovariavel->setCurrentIndex(qBound(0, r.precovariavel, 2));
    // Promotion dates and percentage are filled only for a product in promotion; otherwise they
    // stay empty.
    if (r.promocao) {
        m_promocao->setCurrentIndex(1);
        m_inicioprom->setText(ShortDate(r.inicioprom));
        m_fimprom->setText(ShortDate(r.fimprom));
        m_percentprom->setText(r.percentprom ? *ShortestAmount(r.percentprom->toPlain(4)) : QString());
    }
    for (int i = 0; i < m_colourCodes.size(); ++i)
        if (d.colours.contains(m_colourCodes[i]))
            m_listacores->item(i)->setCheckState(Qt::Checked);
    // The grid and the table are filled from these lists when the dialog is shown.
    m_sizes = d.sizes;
    m_characteristics = d.characteristics;
}

// Only a show the program asked for refills the grid and the characteristics, opens Principal and
// focuses the description.
void Teditprodutos::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (e->spontaneous())
        return;
    refillSizes();
    Ui::guarded([this] { refillCharacteristics(); });
    m_pcontrol->setCurrentIndex(PagePrincipal);
    m_descricao->setFocus();
}

void Teditprodutos::stocksClick()
{
    for (QWidget* w :
         {static_cast<QWidget*>(m_stkmin), static_cast<QWidget*>(m_stkmax), static_cast<QWidget*>(m_existencia)})
        w->setEnabled(m_stocks->isChecked());
}

void Teditprodutos::devolucaoClick()
{
    m_datadevolucao->setVisible(m_devolucao->isChecked());
    m_datadevolucaoLabel->setVisible(m_devolucao->isChecked());
}

// Empty or unreadable bytes clear the picture. Otherwise it is scaled to the label less 4 pixels
// each way, which keeps it clear of the frame.
void Teditprodutos::loadPicture(const QByteArray& bytes)
{
    QPixmap pix;
    if (bytes.isEmpty() || !pix.loadFromData(bytes)) {
        m_imagem->clear();
        return;
    }
    m_imagem->setPixmap(pix.scaled(m_imagem->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A file that cannot be opened or is not an image shows "Imagem não suportada!" and leaves m_foto
// as it was.
void Teditprodutos::pictureGet()
{
    const QString path = PictureFile ? PictureFile() : QString();
    if (path.isEmpty())
        return;
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    QPixmap pix;
    if (bytes.isEmpty() || !pix.loadFromData(bytes)) {
        Ui::error(QStringLiteral("Imagem não suportada!"));
        return;
    }
    m_foto = bytes;
    // m_pictureChanged tells both the save and the invoicing copy that the picture has to be
    // written.
    m_pictureChanged = true;
    loadPicture(m_foto);
}

void Teditprodutos::pictureDel()
{
    m_foto.clear();
    m_pictureChanged = true;
    m_imagem->clear();
}

// The barcode is built from the code box, or from the next free code when that box reads as 0 or
// is empty. An empty result means the number has too many digits.
void Teditprodutos::autoBarcode()
{
    qint64 n = m_codigo->text().trimmed().toLongLong();
    if (n == 0)
        n = ProductStore::nextCode(m_db);
    const QString code = AutoBarcode(n);
    if (code.isEmpty()) {
        Ui::error(QStringLiteral("Não é possível o calculo automático! O número de dígitos é superior ao código de "
                                 "barras!"));
        return;
    }
    m_codbarras->setText(code);
}

// The preview uses the boxes as they stand, so unsaved edits show. Only the first page is drawn,
// at 200.
void Teditprodutos::showLabel()
{
    const ProductLabelData d{m_codigo->text(),    m_descricao->text(),  m_referencia->text(),
                             m_codbarras->text(), m_precovenda->text(), m_iva->currentText()};
    const std::unique_ptr<Report> r = ProductLabelReport(ReadLabelSettings(IniFile(SettingsFilePath()), m_db), d);
    const ReportDocument doc = r->prepare();
    if (doc.pageCount() > 0)
        m_etiqueta->setPixmap(QPixmap::fromImage(doc.pageImage(0, 200)));
}

// Drops values whose characteristic no longer exists, sorts the rest by characteristic name and
// rebuilds the table. The row whose prop equals `select` is selected.
void Teditprodutos::refillCharacteristics(int select)
{
    QHash<int, QString> names;
    for (const QSqlRecord& rec : m_db.rows(QStringLiteral("SELECT codigo, descricao FROM prop"))) {
        const DbRow r(rec);
        names.insert(r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")));
    }
    // Values of characteristics removed meanwhile are not shown and not saved.
    m_characteristics.removeIf([&](const ProductCharacteristic& c) { return !names.contains(c.prop); });
    std::sort(
        m_characteristics.begin(), m_characteristics.end(),
        [&](const ProductCharacteristic& a, const ProductCharacteristic& b) { return names[a.prop] < names[b.prop]; });
    m_listaprop->setRowCount(int(m_characteristics.size()));
    for (int i = 0; i < m_characteristics.size(); ++i) {
        m_listaprop->setItem(i, 0, new QTableWidgetItem(names[m_characteristics[i].prop]));
        m_listaprop->setItem(i, 1, new QTableWidgetItem(m_characteristics[i].valstr));
        if (m_characteristics[i].prop == select)
            m_listaprop->selectRow(i);
    }
}

void Teditprodutos::characteristicEdit(bool adding)
{
    const int row = m_listaprop->currentRow();
    // Modifying needs a selected row; adding passes an empty characteristic.
    if (!adding && (row < 0 || row >= m_characteristics.size()))
        return;
    Teditcar dlg(this, m_characteristics, adding ? ProductCharacteristic{} : m_characteristics[row]);
    if (dlg.exec() == QDialog::Accepted) {
        // The dialog returns the whole list, so its edit replaces m_characteristics, and its
        // chosen characteristic is selected again.
        m_characteristics = dlg.values();
        refillCharacteristics(dlg.chosen());
    }
}

void Teditprodutos::characteristicRemove()
{
    const int row = m_listaprop->currentRow();
    if (row < 0 || row >= m_characteristics.size())
        return;
    m_characteristics.removeAt(row);
    refillCharacteristics();
}

void Teditprodutos::refillSizes()
{
    // Blocking signals keeps the filling from reaching the itemChanged rewrite.
    const QSignalBlocker block(m_lsttamanhos);
    m_lsttamanhos->setRowCount(int(m_sizes.size()));
    for (int i = 0; i < m_sizes.size(); ++i) {
        const ProductSize& s = m_sizes[i];
        auto* name = new QTableWidgetItem(s.descricao);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_lsttamanhos->setItem(i, 0, name);
        int c = 1;
        for (const auto& price : {s.precovenda1, s.precovenda2, s.precovenda3, s.precocompra}) {
            // A price is written with four decimals and then shortened; no price leaves the cell
            // empty.
            auto* item = new QTableWidgetItem(price ? *ShortestAmount(price->toPlain(4)) : QString());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_lsttamanhos->setItem(i, c++, item);
        }
    }
}

// Reads only the four price columns back; the size names stay as m_sizes holds them. An empty or
// bad cell becomes no price.
void Teditprodutos::takeSizesFromGrid()
{
    for (int i = 0; i < m_sizes.size() && i < m_lsttamanhos->rowCount(); ++i) {
        auto cell = [&](int c) {
            return amount(m_lsttamanhos->item(i, c) ? m_lsttamanhos->item(i, c)->text() : QString());
        };
        m_sizes[i].precovenda1 = cell(1);
        m_sizes[i].precovenda2 = cell(2);
        m_sizes[i].precovenda3 = cell(3);
        m_sizes[i].precocompra = cell(4);
    }
}

void Teditprodutos::chooseSizes()
{
    // Typed prices are read first, so the size dialog receives them.
    takeSizesFromGrid();
    Tlistatamanhos dlg(this, m_sizes);
    if (dlg.exec() == QDialog::Accepted) {
        m_sizes = dlg.sizes();
        refillSizes();
    }
}

// Reads the whole form into ProductData without changing anything.
ProductData Teditprodutos::gather() const
{
    ProductData d;
    ProductRecord& r = d.rec;
    r.codigo = m_codigo->text().trimmed().toInt();
    r.descricao = m_descricao->text();
    r.familia = m_pfamilia->code(0);
    // An empty subfamily, purchase VAT or supplier text stores 0. An empty unit list stores unit
    // 1.
    r.subfamilia = m_subfamilia->currentText().isEmpty() ? 0 : m_psubfamilia->code(0);
    r.unidade = m_punidade->isEmpty() ? 1 : m_punidade->code(1);
    r.iva = m_piva->code(0);
    r.ivacompra = m_ivacompra->currentText().isEmpty() ? 0 : m_pivacompra->code(0);
    r.fornecedor = m_fornecedor->currentText().isEmpty() ? 0 : m_pfornecedor->code(0);
    r.foto = m_foto;
    r.precocompra = amount(m_precocompra->text());
    r.precovenda = amount(m_precovenda->text());
    r.precovenda2 = amount(m_precovenda2->text());
    r.precovenda3 = amount(m_precovenda3->text());
    r.ultprecocompra = amount(m_ultprecocompra->text());
    // The last sale price box is read-only, so the loaded value is stored again; adding, it comes
    // from the default record.
    r.ultprecovenda = m_loaded.ultprecovenda;
    r.dataultcompra = date(m_dataultcompra->text());
    r.datacriacao = date(m_datacriacao->text());
    r.obs = m_observacoes->toPlainText();
    r.retalho = m_retalho->isChecked();
    r.composto = m_composto->isChecked();
    r.top = m_top->isChecked();
    r.codbarras = m_codbarras->text();
    r.devolucao = m_devolucao->isChecked();
    r.datadevolucao = date(m_datadevolucao->text());
    r.referencia = m_referencia->text();
    r.balanca = m_balanca->isChecked();
    r.edicoes = m_edicoes->isChecked();
    // With no row selected the index is -1, so the value is stored as 0.
    r.precovariavel = qMax(0, m_precovariavel->currentIndex());
    r.promocao = m_promocao->currentIndex() == 1;
    r.inicioprom = date(m_inicioprom->text());
    r.fimprom = date(m_fimprom->text());
    r.percentprom = amount(m_percentprom->text());
    // Stock goes along only when stock management is ticked; an unreadable quantity becomes the
    // default Money.
    if (m_stocks->isChecked())
        d.stock = ProductStock{amount(m_stkmin->text()).value_or(Money()), amount(m_stkmax->text()).value_or(Money()),
                               amount(m_existencia->text()).value_or(Money())};
    d.sizes = m_sizes;
    for (int i = 0; i < m_listacores->count(); ++i)
        if (m_listacores->item(i)->checkState() == Qt::Checked)
            d.colours << m_colourCodes[i];
    d.characteristics = m_characteristics;
    return d;
}

// A page of -1 leaves the current tab, and a null focus leaves the focus where it is.
void Teditprodutos::fail(int page, QWidget* focus, const QString& message)
{
    if (page >= 0)
        m_pcontrol->setCurrentIndex(page);
    Ui::error(message);
    if (focus)
        focus->setFocus();
}

bool Teditprodutos::confirm()
{
    // The grid is read first so that the size count checked and the prices saved are current.
    takeSizesFromGrid();
    int colours = 0;
    for (int i = 0; i < m_listacores->count(); ++i)
        colours += m_listacores->item(i)->checkState() == Qt::Checked;
    const ProductInput in{
        m_codigo->text(),     m_descricao->text(), int(m_sizes.size()),  colours, m_promocao->currentIndex() == 1,
        m_inicioprom->text(), m_fimprom->text(),   m_percentprom->text()};
    if (const std::optional<CheckFailure> f = CheckProductInput(in)) {
        // The failing field is found by its object name, which the page builders set to the
        // product field's name.
        fail(f->page, findChild<QWidget*>(f->field), f->message);
        return false;
    }
    // A stored family, unit or VAT rate no longer listed must be replaced before writing.
    const std::pair<PickList*, const char*> lists[] = {{m_pfamilia.get(), "Tem de seleccionar a família do produto."},
                                                       {m_punidade.get(), "Tem de seleccionar a unidade do produto."},
                                                       {m_piva.get(), "Tem de seleccionar a taxa de iva do produto."}};
    for (const auto& [list, message] : lists)
        if (!list->isEmpty() && !list->hasChoice()) {
            fail(PagePrincipal, list->combo(), QString::fromUtf8(message));
            return false;
        }

    const ProductData d = gather();
    // The wait cursor is restored on both paths; an exception from the save still propagates.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A product that was gone when the editor opened has no row to be saved onto.
    ProductSaveResult result = ProductSaveResult::Missing;
    try {
        // Without adding and without m_shown the result stays Missing, so nothing is written.
        if (m_adding || m_shown)
            result = ProductStore::save(
                m_db, d, ProductSaveRequest{m_adding, m_originalCode, m_pictureChanged, m_shown, m_opened});
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (result == ProductSaveResult::DuplicateCode) {
        fail(PagePrincipal, m_codigo, QStringLiteral("Atenção, já existe um produto com o mesmo código."));
        return false;
    }
    if (result == ProductSaveResult::Missing) {
        Ui::error(QStringLiteral("O produto já não existe: foi removido noutro posto."));
        return false;
    }
    m_recordSaved = true;
    // Adding, the key is the code typed; modifying, it is the code the editor opened with, since
    // that box is read-only.
    m_currentCode = m_adding ? d.rec.codigo : m_originalCode;
    // The invoicing copy follows the local commit; its failure is reported and the product stays saved.
    const int saved = m_currentCode;
    // The copy is marked new when adding, carries the picture when adding or when it changed, and
    // follows the invoicing VAT-included setting.
    const ProductMirror::Copy copy{m_adding, m_adding || m_pictureChanged, settings().InvoicingVatIncluded};
    runInvoicingMirror([&](const Db& fact) { ProductMirror::write(fact, m_db, saved, copy); });
    // defaultAddProduct listens to this signal to learn the new code.
    Q_EMIT productSaved(m_currentCode, m_adding);
    if (!m_adding) {
        accept();
        return true;
    }
    resetForNext();
    return true;
}

// Clears what belongs to one product and proposes the next code. Family, subfamily, unit, VAT,
// supplier, the second and third sale prices, creation date, stock and the tick boxes other than
// the return flag keep their values for the next product.
void Teditprodutos::resetForNext()
{
    m_sizes.clear();
    m_characteristics.clear();
    for (int i = 0; i < m_listacores->count(); ++i)
        m_listacores->item(i)->setCheckState(Qt::Unchecked);
    m_codigo->setText(QString::number(ProductStore::nextCode(m_db)));
    m_descricao->clear();
    pictureDel();
    // pictureDel marks the picture as changed; the reset marks it unchanged again, since no
    // product holds it yet.
    m_pictureChanged = false;
    m_currentCode = 0;
    m_ultprecocompra->setText(QStringLiteral("0"));
    m_dataultcompra->clear();
    m_precocompra->setText(QStringLiteral("0"));
    m_precovenda->setText(QStringLiteral("0"));
    m_codbarras->clear();
    m_observacoes->clear();
    m_devolucao->setChecked(false);
    m_datadevolucao->clear();
    devolucaoClick();
    m_referencia->clear();
    m_promocao->setCurrentIndex(0);
    m_inicioprom->clear();
    m_fimprom->clear();
    m_percentprom->clear();
    m_pcontrol->setCurrentIndex(PagePrincipal);
    refillCharacteristics();
    refillSizes();
    m_descricao->setFocus();
}
