/*
 * Keeps the service sheet, a list of products keyed by product code. Each entry has its own
 * description, barcode, list position and show-price flag. Tfolhaservicos shows the sheet by
 * position, then description, and removes a row with its own confirmation. Teditfolhaservicos
 * reuses the base editor's codigo box as the product code and puts a search button and a price
 * label beside it. Every fill goes through ShowProduct, which reads the product itself while
 * adding and the sheet row while modifying. checkFields refuses a product already on the sheet
 * before row() builds the row to save.
 */
#include "masterdata/forms/folhaservicos.h"

#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/procprodutos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

MasterListDesc serviceSheetsListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Folha de serviços");
    d.heading = QStringLiteral("Folhas de Serviço");
    d.explanation = QStringLiteral("Nesta opção poderá definir as folhas de serviço.");
    d.sql =
        QStringLiteral("SELECT codigo, descricao, codbarras, posicao FROM folhaservicos ORDER BY posicao, descricao");
    d.columns = {{QStringLiteral("descricao"), QStringLiteral("Produto")},
                 {QStringLiteral("codbarras"), QStringLiteral("Código de Barras"), 170}};
    d.addCaption = QStringLiteral("Adicionar Produto [INS]");
    d.modifyCaption = QStringLiteral("Modificar Produto [ENTER]");
    d.removeCaption = QStringLiteral("Remover Produto [DEL]");
    d.addHint = QStringLiteral("Adicionar um novo produto");
    d.modifyHint = QStringLiteral("Modificar o produto seleccionado");
    d.removeHint = QStringLiteral("Remover o produto seleccionado");
    d.removeQuestion = QStringLiteral("Deseja apagar este registo?");
    return d;
}

// Text for the price label: the amount with two decimals and the euro sign.
QString euros(Money m)
{
    return m.toPlain(2) + QStringLiteral(" €");
}

} // namespace

Tfolhaservicos::Tfolhaservicos(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), ServiceSheets::table(), serviceSheetsListDesc(), parent)
{
    setObjectName(QStringLiteral("Tfolhaservicos"));
}

TMasterEditor* Tfolhaservicos::createEditor()
{
    return new Teditfolhaservicos(this);
}

void Tfolhaservicos::btdelClick()
{
    // With no selected row there is nothing to remove.
    if (currentRow().isEmpty())
        return;
    Ui::Message m{QStringLiteral("Confirmação"), QStringLiteral("Deseja apagar este registo?"), Ui::Icon::Question,
                  Ui::Buttons::OkCancel, true};
    if (Ui::show(m) != Ui::Answer::Ok)
        return;
    const int code = currentCode();
    // removeMasterRow answers an empty string when the row was removed, or otherwise the reason it
    // was not.
    if (const QString refusal = removeMasterRow(m_db, ServiceSheets::table(), code, shownName()); !refusal.isEmpty()) {
        Ui::error(refusal);
        // On a refusal the list is reopened at the same code, so the user is back on the row.
        reopen(code);
        return;
    }
    // After a removal the list is reopened with no code to return to.
    reopen();
}

Teditfolhaservicos::Teditfolhaservicos(QWidget* parent)
    : TMasterRowEditor(
          Db(Tdm::MainConnection), ServiceSheets::table(),
          {QStringLiteral("Editar folha de serviço"), QStringLiteral("Edição de Folhas de Serviço"), QString(), false},
          parent),
      procurar(new QPushButton(QStringLiteral("..."), this)), preco(new QLabel(this)), pos(new QSpinBox(this)),
      codbarras(new QLineEdit(this)), mostrapreco(new QCheckBox(QStringLiteral("Mostrar Preço"), this))
{
    setObjectName(QStringLiteral("Teditfolhaservicos"));
    // The base editor's codigo box becomes the product code box: renamed produto and limited to
    // digit keys.
    codigo->setObjectName(QStringLiteral("produto"));
    SetKeyFilter(codigo, FilterDigitKey);
    // On leaving the box while adding, the typed code is looked up; text that is not a number
    // passes -1, which empties the entry.
    SetLeaveAction(codigo, [this] {
        if (!Adding)
            return;
        bool ok = false;
        const int code = codigo->text().trimmed().toInt(&ok);
        ShowProduct(ok ? code : -1);
    });
    procurar->setObjectName(QStringLiteral("procurar"));
    procurar->setToolTip(QStringLiteral("Procurar produto"));
    procurar->setAutoDefault(false);
    procurar->setFixedWidth(32);
    preco->setObjectName(QStringLiteral("preco"));
    // The search button and the price beside the code.
    int row = 0;
    QFormLayout::ItemRole role;
    // Finds the row where the base editor placed codigo and replaces it with one row holding the
    // code, the search button and the price.
    formLayout()->getWidgetPosition(codigo, &row, &role);
    formLayout()->removeWidget(codigo);
    auto* codeRow = new QWidget(this);
    auto* h = new QHBoxLayout(codeRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(codigo);
    h->addWidget(procurar);
    h->addSpacing(20);
    h->addWidget(preco);
    h->addStretch();
    formLayout()->setWidget(row, QFormLayout::FieldRole, codeRow);

    pos->setObjectName(QStringLiteral("pos"));
    // Positions 0 to 200; clearEntry and an empty entry reset it to 0.
    pos->setRange(0, 200);
    pos->setFixedWidth(90);
    addField(QStringLiteral("Posição na lista"), pos, QStringLiteral("posicao"));
    codbarras->setObjectName(QStringLiteral("codbarras"));
    codbarras->setMaxLength(20);
    codbarras->setFixedWidth(200);
    addField(QStringLiteral("Código de Barras"), codbarras, QStringLiteral("codbarras"));
    mostrapreco->setObjectName(QStringLiteral("mostrapreco"));
    addField(QString(), mostrapreco, QStringLiteral("mostrapreco"));

    // The default search runs the product search dialog modally and answers 0 when nothing was
    // chosen; as a member it can be set to another search.
    RunSearch = [this] {
        Tsrxprod search(this);
        search.exec();
        return search.searchOk() ? search.searchCode() : 0;
    };
    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { procurarClick(); }); });
}

void Teditfolhaservicos::clearEntry()
{
    // Clears the product's own fields but leaves codigo and the price label alone, so a refused
    // code stays visible.
    descricao->clear();
    codbarras->clear();
    pos->setValue(0);
    mostrapreco->setChecked(false);
}

void Teditfolhaservicos::ShowProduct(int code)
{
    // Below 0: an empty, editable entry with a zero price, as used by prepareAdd and by a
    // non-numeric typed code.
    if (code < 0) {
        codigo->clear();
        codigo->setReadOnly(false);
        codigo->setFocusPolicy(Qt::StrongFocus);
        procurar->setEnabled(true);
        clearEntry();
        preco->setText(euros(Money()));
        return;
    }
    if (Adding) {
        // Adding reads the product itself. If it is not found, the code stays while the
        // description, barcode and price empty and Mostrar Preço is unchecked; the position is not
        // touched.
        const std::optional<ServiceSheets::Entry> e = ServiceSheets::fromProduct(m_db, code);
        codigo->setText(QString::number(code));
        descricao->setText(e ? e->descricao : QString());
        codbarras->setText(e ? e->codbarras : QString());
        preco->setText(euros(e ? e->precovenda : Money()));
        mostrapreco->setChecked(e.has_value());
        procurar->setEnabled(true);
        codigo->setReadOnly(false);
        return;
    }
    // The code keys the update: it is not changed here.
    const std::optional<ServiceSheets::Entry> e = ServiceSheets::fromSheet(m_db, code);
    codigo->setText(QString::number(code));
    codigo->setReadOnly(true);
    // A modified entry cannot change its product, so the search is disabled.
    procurar->setEnabled(false);
    // A sheet row not found leaves the description, barcode, position and price as they were.
    if (!e)
        return;
    descricao->setText(e->descricao);
    codbarras->setText(e->codbarras);
    pos->setValue(e->posicao);
    mostrapreco->setChecked(e->mostrapreco);
    preco->setText(euros(e->precovenda));
}

void Teditfolhaservicos::prepareAdd()
{
    ShowProduct(-1);
    // Focus is deferred until control returns to the event loop, rather than set during
    // preparation.
    QTimer::singleShot(0, codigo, [this] { codigo->setFocus(); });
}

void Teditfolhaservicos::loadRow(const QSqlRecord& row)
{
    // The list row gives only the code; ShowProduct reads the rest afresh, which loadedValues in
    // the header relies on.
    ShowProduct(row.value(QStringLiteral("codigo")).toInt());
}

void Teditfolhaservicos::procurarClick()
{
    const int code = RunSearch();
    // 0 or below means the search was left with no product.
    if (code <= 0)
        return;
    codigo->setText(QString::number(code));
    // Setting the text alone fills nothing else, so ShowProduct is called here.
    ShowProduct(code);
    codigo->setFocus();
    codigo->selectAll();
}

bool Teditfolhaservicos::checkFields()
{
    // An empty code is refused with focus on the code box.
    if (codigo->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Falta definir o código do produto!"), codigo);
    // Adding a product already on the sheet shows a warning, clears the entry fields and refuses;
    // the typed code stays.
    if (Adding && ServiceSheets::onSheet(m_db, codigo->text().trimmed().toInt())) {
        Ui::show({QStringLiteral("Aviso"), ServiceSheets::AlreadyOnSheet});
        clearEntry();
        return false;
    }
    return true;
}

ServiceSheetRow Teditfolhaservicos::row() const
{
    ServiceSheets::Entry e;
    e.codigo = codigo->text().trimmed().toInt();
    e.descricao = descricao->text();
    e.codbarras = codbarras->text();
    e.mostrapreco = mostrapreco->isChecked();
    e.posicao = pos->value();
    // The entry becomes a row through ServiceSheets::row in add or modify mode, following Adding.
    return ServiceSheets::row(e, Adding ? SaveMode::Add : SaveMode::Modify);
}
