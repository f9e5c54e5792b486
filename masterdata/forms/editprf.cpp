/*
 * Builds the dialog that keys purchase lines into a Purchase the caller owns, and drives it from
 * the product code field. Leaving the code runs codigoExit, which looks the product up with
 * Purchases::findProduct. Through choose and chooseProduct it then fills the description, the VAT
 * labels and, for a plain product, the empty price boxes. A product flagged tamcor switches the
 * form to split mode: quantity and prices turn read-only and are filled only from the purchase's
 * split summary after the Cores e Tamanhos dialog. Confirming checks the boxes, computes the
 * line's amounts with ComputePurchaseLine and writes the line with putLine. m_chosenText remembers
 * which code text the current product came from, so an unchanged code is not looked up again.
 */
#include "masterdata/forms/editprf.h"

#include "app/controls/euroedit.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/comprastemp.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/editprodutos.h"
#include "masterdata/forms/procprodutos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The cream of the fields only the split fills.
const QColor SplitColour(0xFF, 0xFB, 0xF0);

// An absent amount gives an empty text rather than a number. chooseProduct passes
// value_or(Money()), so there a missing product price shows as the default Money in two decimals.
QString fixed2(const std::optional<Money>& m)
{
    return m ? m->toPlain(2) : QString();
}

// Runs the product search modally and returns its code only when the search was confirmed. The 0
// returned otherwise tells getprodClick that nothing was chosen.
int defaultSearch(QWidget* parent)
{
    Tsrxprod s(parent);
    s.exec();
    return s.searchOk() ? s.searchCode() : 0;
}

// Opens the product editor in add mode (code 0). In add mode that editor stays open after each
// save, so the lambda keeps only the code productSaved reported last. Capturing `saved` by
// reference is sound because exec blocks until the dialog closes. 0 means no product was saved.
int defaultAddProduct(QWidget* parent)
{
    Teditprodutos e(parent, 0);
    int saved = 0;
    QObject::connect(&e, &Teditprodutos::productSaved, &e, [&saved](int code, bool) { saved = code; });
    e.exec();
    return saved;
}

} // namespace

// Lays the boxes out in one group box and then wires them. codigo and dpercent accept digits only
// and qtd accepts decimals. Leaving codigo goes through a leave check that returns the code text
// when codigoExit accepts it and nullopt when codigoExit refused it and already showed why.
TeditPRF::TeditPRF(const Db& db, Purchase& purchase, bool adding, QWidget* parent)
    : TcsEZForm(parent), m_db(db), m_p(purchase), m_adding(adding)
{
    setObjectName(QStringLiteral("TeditPRF"));
    setWindowTitle(QStringLiteral("Produtos de Fornecedores"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Inserção de Produtos"), this);
    auto* g = new QGridLayout(box);
    // A maxLength of 0 keeps the line edit's own limit; the read-only boxes use it.
    auto edit = [box](const QString& name, int maxLength) {
        auto* e = new QLineEdit(box);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    // Every price box shares the same 11-character limit and 110-pixel width.
    auto euro = [box](const QString& name) {
        auto* e = new TEuroEdit(box);
        e->setObjectName(name);
        e->setMaxLength(11);
        e->setMaximumWidth(110);
        return e;
    };
    codigo = edit(QStringLiteral("codigo"), 13);
    codigo->setAlignment(Qt::AlignRight);
    codigo->setMaximumWidth(130);
    // getprod takes no focus and is not an auto-default button, so Enter in a box never presses
    // it. The Insert key reaches the same search through OnKeyDown.
    getprod = new QPushButton(QStringLiteral("(INS)"), box);
    getprod->setObjectName(QStringLiteral("getprod"));
    getprod->setAutoDefault(false);
    getprod->setFocusPolicy(Qt::NoFocus);
    descricao = edit(QStringLiteral("descricao"), 0);
    descricao->setReadOnly(true);
    descricao->setFocusPolicy(Qt::NoFocus);
    descforn = edit(QStringLiteral("descforn"), 50);
    // This hidden box is filled by loadLine and cleared after each confirmed line, but the line's
    // referencia is read from refprod.
    referencia = edit(QStringLiteral("referencia"), 0);
    referencia->setReadOnly(true);
    referencia->hide();
    refforn = edit(QStringLiteral("refforn"), 50);
    preco = euro(QStringLiteral("preco"));
    qtd = edit(QStringLiteral("qtd"), 9);
    // A new line starts at quantity 1; the split clears the quantity for colour-and-size products.
    qtd->setText(QStringLiteral("1"));
    qtd->setAlignment(Qt::AlignRight);
    qtd->setMaximumWidth(90);
    pvp1 = euro(QStringLiteral("pvp1"));
    pvp2 = euro(QStringLiteral("pvp2"));
    pvp3 = euro(QStringLiteral("pvp3"));
    // Two digits at most, so the discount typed is 0 to 99.
    dpercent = edit(QStringLiteral("dpercent"), 2);
    dpercent->setText(QStringLiteral("0"));
    dpercent->setAlignment(Qt::AlignRight);
    dpercent->setMaximumWidth(40);
    obs = new QPlainTextEdit(box);
    obs->setObjectName(QStringLiteral("obs"));
    obs->setMaximumHeight(60);
    obs->setTabChangesFocus(true);
    // Shows the chosen product's reference. It is disabled because the line stores it as it comes
    // from the product.
    refprod = edit(QStringLiteral("refprod"), 0);
    refprod->setReadOnly(true);
    refprod->setEnabled(false);
    iva = new QLabel(QStringLiteral("0"), box);
    iva->setObjectName(QStringLiteral("iva"));
    ivavenda = new QLabel(QStringLiteral("0"), box);
    ivavenda->setObjectName(QStringLiteral("ivavenda"));

    // Each row's last addWidget or addLayout call post-increments `row`, so the next label starts
    // a new grid row.
    int row = 0;
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(codigo);
    codeRow->addWidget(getprod);
    codeRow->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Código"), box), row, 0);
    g->addLayout(codeRow, row++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Designação"), box), row, 0);
    g->addWidget(descricao, row++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Design. Fornecedor"), box), row, 0);
    g->addWidget(descforn, row++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Refer. Fornecedor"), box), row, 0);
    g->addWidget(refforn, row, 1);
    g->addWidget(new QLabel(QStringLiteral("Referência"), box), row, 2);
    g->addWidget(refprod, row++, 3);
    g->addWidget(new QLabel(QStringLiteral("Preço de Compra"), box), row, 0);
    g->addWidget(preco, row, 1);
    g->addWidget(new QLabel(QStringLiteral("Quantidade"), box), row, 2);
    g->addWidget(qtd, row++, 3);
    auto* sale = new QGroupBox(QStringLiteral("Preços de Venda"), box);
    auto* sl = new QHBoxLayout(sale);
    for (TEuroEdit* e : {pvp1, pvp2, pvp3})
        sl->addWidget(e);
    g->addWidget(sale, row++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Desconto %"), box), row, 0);
    g->addWidget(dpercent, row, 1);
    auto* vat = new QHBoxLayout;
    vat->addWidget(new QLabel(QStringLiteral("IVA Compra"), box));
    vat->addWidget(iva);
    vat->addSpacing(12);
    vat->addWidget(new QLabel(QStringLiteral("IVA Venda"), box));
    vat->addWidget(ivavenda);
    vat->addStretch();
    g->addLayout(vat, row++, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Observações"), box), row, 0);
    g->addWidget(obs, row++, 1, 1, 3);
    // Columns 1 and 3 hold the boxes; columns 0 and 2 hold only labels and keep their size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    top->addWidget(box);

    auto* buttons = new QHBoxLayout;
    btaddprod = new QPushButton(QStringLiteral("&Adicionar Produto"), this);
    btaddprod->setObjectName(QStringLiteral("btaddprod"));
    btct = new QPushButton(QStringLiteral("Cores e Tamanhos"), this);
    btct->setObjectName(QStringLiteral("btct"));
    btct->hide();
    btok = new QPushButton(QStringLiteral("&Confirmar"), this);
    btok->setObjectName(QStringLiteral("btok"));
    btcancel = new QPushButton(QStringLiteral("&Sair"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    buttons->addWidget(btaddprod);
    buttons->addWidget(btct);
    buttons->addStretch();
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);
    // No button is an auto-default, so Enter in a box neither confirms nor closes the dialog.
    for (QPushButton* b : {btaddprod, btct, btok, btcancel})
        b->setAutoDefault(false);
    top->addLayout(buttons);

    SetKeyFilter(codigo, FilterDigitKey);
    SetKeyFilter(qtd, FilterDecimalKey);
    SetKeyFilter(dpercent, FilterDigitKey);
    SetLeaveCheck(codigo, [this](const QString&) -> std::optional<QString> {
        if (codigoExit())
            return codigo->text();
        return std::nullopt;
    });
    // An emptied code also clears the product's boxes when editing ends, through the guarded
    // codeExitEmpty.
    connect(codigo, &QLineEdit::editingFinished, this, [this] {
        if (codigo->text().trimmed().isEmpty())
            Ui::guarded([this] { codeExitEmpty(); });
    });
    // Rewrites the discount as a plain number: "05" becomes "5". Text that is not a number is
    // emptied, and btokClick then reports the discount as missing.
    connect(dpercent, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int v = dpercent->text().trimmed().toInt(&ok);
        dpercent->setText(ok ? QString::number(v) : QString());
    });
    connect(getprod, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getprodClick(); }); });
    connect(btaddprod, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btaddprodClick(); }); });
    connect(btct, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btctClick(); }); });
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    // Sair rejects at once, with no checks and nothing written.
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    // Insert opens the product search from anywhere in the form. Setting the key to 0 marks it as
    // handled.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Insert) {
            key = 0;
            Ui::guarded([this] { getprodClick(); });
        }
    };
    EZSetup();
    codigo->setFocus();
}

// Forgets the product: clears m_chosenText so the next code is looked up, and empties the
// description and prices. descforn, refforn, qtd, dpercent and obs keep what was typed.
void TeditPRF::codeExitEmpty()
{
    m_chosenText.clear();
    for (QLineEdit* e : {descricao, referencia, static_cast<QLineEdit*>(preco), static_cast<QLineEdit*>(pvp1),
                         static_cast<QLineEdit*>(pvp2), static_cast<QLineEdit*>(pvp3)})
        e->clear();
}

// Modify mode: fills every box from a stored line. CurrentCode keeps the line's key so that
// btokClick rewrites that same line. m_ddoc carries the line's ddoc back unchanged.
void TeditPRF::loadLine(const PurchaseLine& l)
{
    CurrentCode = l.key;
    m_ddoc = l.ddoc;
    codigo->setText(QString::number(l.codigo));
    descricao->setText(l.descricao);
    descforn->setText(l.descforn);
    referencia->setText(l.referencia);
    refprod->setText(l.referencia);
    refforn->setText(l.refforn);
    preco->setText(l.preco.toPlain(2));
    pvp1->setText(l.pvp1.toPlain(2));
    pvp2->setText(l.pvp2.toPlain(2));
    pvp3->setText(l.pvp3.toPlain(2));
    qtd->setText(QuantityText(l.qtd));
    iva->setText(QString::number(l.iva));
    ivavenda->setText(QString::number(l.ivavenda));
    dpercent->setText(QString::number(l.dpercent.units()));
    obs->setPlainText(l.obs);
    // With the code remembered, leaving codigo unchanged is a no-op, so the line's stored prices
    // are not replaced by the product's.
    m_chosenText = codigo->text();
    // The line's product decides whether quantity and prices come from the split; the values stay.
    if (const auto p = Purchases::findProduct(m_db, codigo->text()); p && p->codigo == l.codigo) {
        // Split mode follows only when the product is still found under the same code. Otherwise
        // the boxes stay editable and m_colourSizeProduct stays 0, so btctClick does nothing.
        m_colourSizeProduct = p->tamcor ? p->codigo : 0;
        setSplitMode(p->tamcor);
    }
}

// Returns an empty string when the product was taken, or the message to show when it was not.
QString TeditPRF::choose(const QString& text)
{
    const std::optional<Purchases::LineProduct> p = Purchases::findProduct(m_db, text);
    if (!p)
        return QStringLiteral("Código desconhecido!");
    // Its split belongs to the product: a second line of it would count the split twice.
    if (p->tamcor)
        if (const QString refused = m_p.splitLineRefusal(p->codigo, m_adding ? 0 : CurrentCode); !refused.isEmpty())
            return refused;
    // Prices are filled from the product here, but chooseProduct still keeps any the user already
    // typed.
    chooseProduct(*p, true);
    return {};
}

// The product's ivacompra goes to the purchase VAT label and its iva goes to the sale VAT label.
// The code box is rewritten as the plain number, so a barcode typed there is replaced by the
// product code.
void TeditPRF::chooseProduct(const Purchases::LineProduct& p, bool fillPrices)
{
    codigo->setText(QString::number(p.codigo));
    m_chosenText = codigo->text();
    descricao->setText(p.descricao);
    refprod->setText(p.referencia);
    iva->setText(QString::number(p.ivacompra));
    ivavenda->setText(QString::number(p.iva));
    if (p.tamcor) {
        // Quantity and prices can only come from the split now.
        for (QLineEdit* e : {static_cast<QLineEdit*>(preco), static_cast<QLineEdit*>(pvp1),
                             static_cast<QLineEdit*>(pvp2), static_cast<QLineEdit*>(pvp3), qtd})
            e->clear();
        // Remembers which product the split dialog and the summary belong to.
        m_colourSizeProduct = p.codigo;
    } else if (fillPrices) {
        // A price the user already typed stays.
        const std::pair<TEuroEdit*, std::optional<Money>> prices[] = {
            {preco, p.precocompra}, {pvp1, p.precovenda}, {pvp2, p.precovenda2}, {pvp3, p.precovenda3}};
        // For example, a typed preco of "3.50" stays, while an empty pvp1 gets the product's
        // precovenda in two decimals.
        for (const auto& [e, v] : prices)
            if (e->text().trimmed().isEmpty())
                e->setText(fixed2(v.value_or(Money())));
        m_colourSizeProduct = 0;
    }
    // Runs for both kinds of product, so choosing a plain product after a split one makes the
    // boxes editable again.
    setSplitMode(p.tamcor);
}

// While on, the five boxes are read-only on the cream background. Off, they go back to the
// dialog's own base colour. The Cores e Tamanhos button shows only while on.
void TeditPRF::setSplitMode(bool on)
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(preco), static_cast<QLineEdit*>(pvp1), static_cast<QLineEdit*>(pvp2),
                         static_cast<QLineEdit*>(pvp3), qtd}) {
        e->setReadOnly(on);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, on ? SplitColour : palette().color(QPalette::Base));
        e->setPalette(pal);
    }
    btct->setVisible(on);
}

// Returns true when the line can keep going: empty text, an unchanged code, or a product that was
// taken. It returns false after showing the error and putting the focus back on codigo.
bool TeditPRF::codigoExit()
{
    const QString text = codigo->text().trimmed();
    if (text.isEmpty()) {
        codeExitEmpty();
        return true;
    }
    // A remembered code or barcode left unchanged keeps the line as it stands.
    if (text == m_chosenText)
        return true;
    // Up to nine characters the text must read as an int, and nine digits always fit one. Longer
    // text, such as a 13-digit barcode, goes to the lookup with no number check.
    bool isNumber = false;
    if (text.size() <= 9)
        text.toInt(&isNumber);
    const QString message = text.size() <= 9 && !isNumber ? QStringLiteral("Código incorrecto!") : choose(text);
    if (message.isEmpty())
        return true;
    Ui::error(message);
    codigo->setFocus();
    return false;
}

// Focus goes to codigo first so that the code's own leave check is where the user lands. setText
// does not run that check, so codigoExit is called directly, and its errors show there.
void TeditPRF::getprodClick()
{
    codigo->setFocus();
    // The static SearchProduct hook replaces the search when it is set; tests use it.
    const int code = (SearchProduct ? SearchProduct : defaultSearch)(this);
    if (code <= 0)
        return;
    codigo->setText(QString::number(code));
    codigoExit();
}

void TeditPRF::btaddprodClick()
{
    // The new product's code goes through the same lookup as a typed code.
    const int code = (AddProduct ? AddProduct : defaultAddProduct)(this);
    if (code <= 0)
        return;
    codigo->setText(QString::number(code));
    codigoExit();
}

// Runs the colour-and-size dialog on the purchase itself, then copies the split's totals into the
// read-only boxes.
void TeditPRF::btctClick()
{
    // Nothing to split until a tamcor product has been chosen or loaded.
    if (m_colourSizeProduct <= 0)
        return;
    Tcomprastemp split(m_db, m_p, m_colourSizeProduct, this);
    split.exec();
    const std::optional<Purchase::SplitSummary> s = m_p.splitSummary(m_colourSizeProduct);
    // With no summary the quantity is emptied and the prices become the default Money. btokClick
    // then refuses the empty quantity.
    qtd->setText(s ? QuantityText(s->qtd) : QString());
    preco->setText(s ? s->preco.toPlain(2) : Money().toPlain(2));
    pvp1->setText(s ? s->pvp1.toPlain(2) : Money().toPlain(2));
    pvp2->setText(s ? s->pvp2.toPlain(2) : Money().toPlain(2));
    pvp3->setText(s ? s->pvp3.toPlain(2) : Money().toPlain(2));
}

// The checks run in this order: product, purchase price, quantity, discount. The first empty box
// gets the message and the focus, and nothing is written.
bool TeditPRF::btokClick()
{
    const std::pair<QWidget*, QString> checks[] = {
        {codigo, codigo->text().trimmed().isEmpty() ? QStringLiteral("Por favor introduza o produto!") : QString()},
        {preco, preco->text().trimmed().isEmpty()
                    ? QStringLiteral("Por favor introduza o preço unitário (sem IVA) do produto!")
                    : QString()},
        {qtd, qtd->text().trimmed().isEmpty() ? QStringLiteral("Por favor introduza a quantidade!") : QString()},
        {dpercent,
         dpercent->text().trimmed().isEmpty() ? QStringLiteral("Falta indicar o desconto do produto!") : QString()},
    };
    for (const auto& [field, message] : checks) {
        if (!message.isEmpty()) {
            Ui::error(message);
            field->setFocus();
            return false;
        }
    }
    // A value that is not a number stops the confirmation; nothing is written.
    auto amount = [this](QLineEdit* e, Money& out) {
        const std::optional<Money> v =
            Money::parse(e->text().trimmed().isEmpty() ? QStringLiteral("0") : e->text().trimmed());
        if (!v) {
            Ui::error(QStringLiteral("'%1' não é um valor válido!").arg(e->text()));
            e->setFocus();
            return false;
        }
        out = *v;
        return true;
    };
    PurchaseLine l;
    if (!amount(preco, l.preco) || !amount(qtd, l.qtd) || !amount(pvp1, l.pvp1) || !amount(pvp2, l.pvp2) ||
        !amount(pvp3, l.pvp3))
        return false;
    // Add mode uses key 0 and modify mode uses the edited line's key. putLine's result becomes
    // CurrentCode, which OnLineAdded receives.
    l.key = m_adding ? 0 : CurrentCode;
    l.codigo = codigo->text().toInt();
    l.descricao = descricao->text();
    l.descforn = descforn->text();
    l.iva = iva->text().toInt();
    l.ivavenda = ivavenda->text().toInt();
    // The discount box holds whole percent, so "5" goes in as Money::fromUnits(5).
    l.dpercent = Money::fromUnits(dpercent->text().toInt());
    // SupplierDiscount and VatIncluded come from the editor that opened the dialog; the line's
    // other amounts are derived here.
    const PurchaseLineValues v = ComputePurchaseLine(l.preco, l.qtd, l.iva, SupplierDiscount, l.dpercent, VatIncluded);
    l.dextenso = v.dextenso;
    l.valor = v.valor;
    l.desconto = v.desconto;
    l.total = v.total;
    l.referencia = refprod->text();
    l.refforn = refforn->text();
    l.obs = obs->toPlainText();
    // Only a modified line keeps its ddoc; a new line starts without one.
    l.ddoc = m_adding ? std::nullopt : m_ddoc;
    CurrentCode = m_p.putLine(l);
    RecordSaved = true;
    // Modify mode closes with Accepted. Add mode stays open and clears the boxes for the next
    // line.
    if (!m_adding) {
        accept();
        return true;
    }
    // The quantity, the VAT labels and the split look stay until the next product is chosen.
    for (QLineEdit* e : {codigo, descricao, refprod, descforn, referencia, refforn, static_cast<QLineEdit*>(preco),
                         static_cast<QLineEdit*>(pvp1), static_cast<QLineEdit*>(pvp2), static_cast<QLineEdit*>(pvp3)})
        e->clear();
    obs->clear();
    dpercent->setText(QStringLiteral("0"));
    // Clearing m_chosenText makes the next code be looked up, even when the same code is typed
    // again.
    m_chosenText.clear();
    if (OnLineAdded)
        OnLineAdded(CurrentCode);
    codigo->setFocus();
    return true;
}
