/*
 * Edits one edition of a product. The constructor reads the product's code, name and sale price.
 * Adding, it proposes the next edition number and that sale price. Modifying, it loads the stored
 * edition and its stock and locks the number. confirmClick checks the number, lets
 * Editions::withDefaults fill the blanks from the work date and the loaded edition, and saves with
 * the stock held before, then accepts. Both price boxes are StoredEuroEdit, so an amount is
 * rounded only when typed.
 */
#include "masterdata/forms/editprodedicoes.h"

#include "app/controls/euroedit.h"
#include "app/controls/ezform.h"
#include "app/dbrow.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/mastertable.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/editions.h"
#include "masterdata/fieldrules.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/edithooks.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A price box that leaves a stored amount as it was shown: only what the user typed is rounded to the
// program's price decimals, so passing through a field changes nothing.
class StoredEuroEdit : public TEuroEdit
{
public:
    using TEuroEdit::TEuroEdit;

protected:
    // QLineEdit's modified flag is set by typing and cleared by setText, so amounts the
    // constructor loaded count as unmodified and skip the base rounding.
    void DoExit() override
    {
        if (isModified())
            TEuroEdit::DoExit();
        else
            Q_EMIT OnExit();
    }
};

// The system's date picker; the field keeps its text when it is cancelled.
void pickDate(QWidget* parent, QLineEdit* field)
{
    // The field is overwritten only when the picker returns a day.
    if (const auto day = Tcalendario::pick(parent))
        field->setText(ShortDate(*day));
}

} // namespace

// Edition 0 means adding. The six boxes made in the initializer list exist before the body styles
// and lays them out.
Teditprodedicoes::Teditprodedicoes(QWidget* parent, int product, int edition)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_product(product), m_adding(edition == 0),
      m_codigo(new QLineEdit(this)), m_descricao(new QLineEdit(this)), m_edicao(new QLineEdit(this)),
      m_preco(new StoredEuroEdit(this)), m_precocompra(new StoredEuroEdit(this)), m_emstock(new QLineEdit(this))
{
    setObjectName(QStringLiteral("editprodedicoes"));
    setWindowTitle(QStringLiteral("Produtos com edições"));
    const QString cream = QStringLiteral("background: #fff8dc;");
    // Code and description only show the product; they take no focus.
    for (QLineEdit* e : {m_codigo, m_descricao}) {
        e->setReadOnly(true);
        e->setStyleSheet(cream);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_codigo->setObjectName(QStringLiteral("codigo"));
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_edicao->setObjectName(QStringLiteral("edicao"));
    m_edicao->setMaxLength(9);
    SetKeyFilter(m_edicao, FilterDigitKey);
    // The edition number must read as a whole number when the field is left, or the message shows.
    SetLeaveCheck(m_edicao, [](const QString& t) { return Reported(WholeNumber(t), "Nº de edição incorrecto!"); });
    m_preco->setObjectName(QStringLiteral("preco"));
    m_precocompra->setObjectName(QStringLiteral("precocompra"));
    // The purchase price starts at "0". Modifying overwrites it from the stored edition; adding
    // leaves it.
    m_precocompra->setText(QStringLiteral("0"));
    m_criacao = dateField(QStringLiteral("criacao"));
    m_iniciodev = dateField(QStringLiteral("iniciodev"));
    m_fimdev = dateField(QStringLiteral("fimdev"));
    m_emstock->setObjectName(QStringLiteral("emstock"));
    m_emstock->setMaxLength(9);
    m_emstock->setAlignment(Qt::AlignRight);
    // The stock is shown and typed with its decimals, so a fraction stored there survives a confirm.
    SetKeyFilter(m_emstock, FilterDecimalKey);
    SetLeaveCheck(m_emstock,
                  [](const QString& t) { return Reported(ShortestAmount(t), "Quantidade em stock incorrecta"); });
    // An emptied stock box becomes "0" when editing ends.
    connect(m_emstock, &QLineEdit::editingFinished, this, [this] {
        if (m_emstock->text().trimmed().isEmpty())
            m_emstock->setText(QStringLiteral("0"));
    });

    auto* head = new QGroupBox(QStringLiteral("Dados do Produto com Edição"), this);
    auto* hg = new QGridLayout(head);
    hg->addWidget(new QLabel(QStringLiteral("Código"), head), 0, 0);
    hg->addWidget(m_codigo, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("Descrição"), head), 1, 0);
    hg->addWidget(m_descricao, 1, 1, 1, 3);
    hg->addWidget(new QLabel(QStringLiteral("Edição nº"), head), 2, 0);
    hg->addWidget(m_edicao, 2, 1);
    auto* prices = new QGroupBox(QStringLiteral("Preços"), this);
    auto* pg = new QGridLayout(prices);
    pg->addWidget(new QLabel(QStringLiteral("Preço Venda"), prices), 0, 0);
    pg->addWidget(m_preco, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Preço de Compra"), prices), 0, 2);
    pg->addWidget(m_precocompra, 0, 3);
    auto* other = new QGroupBox(QStringLiteral("Outras Informações"), this);
    auto* og = new QGridLayout(other);
    // Wraps a date box with a "..." button named "cal" plus the box's name, e.g. "caliniciodev".
    // The creation date gets no button.
    auto withCalendar = [this, other](QLineEdit* e) {
        auto* w = new QWidget(other);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        auto* b = new QToolButton(w);
        b->setText(QStringLiteral("..."));
        b->setObjectName(QStringLiteral("cal") + e->objectName());
        connect(b, &QToolButton::clicked, this, [this, e] { Ui::guarded([this, e] { pickDate(this, e); }); });
        h->addWidget(b);
        return w;
    };
    og->addWidget(new QLabel(QStringLiteral("Criado em"), other), 0, 0);
    og->addWidget(m_criacao, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Devolver entre"), other), 1, 0);
    og->addWidget(withCalendar(m_iniciodev), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("e"), other), 1, 2);
    QWidget* fimdev = withCalendar(m_fimdev);
    og->addWidget(fimdev, 1, 3);
    og->addWidget(new QLabel(QStringLiteral("Quant. em stock"), other), 2, 0);
    og->addWidget(m_emstock, 2, 1);
    // Confirming goes to confirmClick.
    QHBoxLayout* buttons = ConfirmRow(this, [this] { confirmClick(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(head);
    v->addWidget(prices);
    v->addWidget(other);
    v->addLayout(buttons);
    // The fields are made before the rows that show them.
    FollowLayoutOrder(this);

    Ui::guarded([&] {
        const QList<QSqlRecord> p =
            m_db.rows(QStringLiteral("SELECT codigo, descricao, precovenda FROM produtos WHERE codigo=?"), {product});
        // With no product row, code and description stay empty and, when adding, the sale price
        // starts at "0".
        if (!p.isEmpty()) {
            const DbRow r(p[0]);
            m_codigo->setText(r.toString(QStringLiteral("codigo")));
            m_descricao->setText(r.toString(QStringLiteral("descricao")));
        }
        if (m_adding) {
            m_edicao->setText(QString::number(Editions::nextNumber(m_db, product)));
            // A new edition starts at the product's sale price, shown in the currency's decimals.
            m_preco->setText(p.isEmpty() ? QStringLiteral("0")
                                         : Editions::amountText(DbRow(p[0]).toMoney(QStringLiteral("precovenda")),
                                                                CurrencyDecimals()));
            return;
        }
        // Modifying: the edition number is the key of the row being changed, so it is made
        // read-only.
        m_currentCode = edition;
        m_edicao->setText(QString::number(edition));
        m_edicao->setReadOnly(true);
        m_edicao->setStyleSheet(cream);
        // When the edition is gone, m_loaded stays empty and the boxes stay blank; confirmClick
        // then refuses.
        m_loaded = Editions::load(m_db, product, edition);
        if (m_loaded) {
            const EditionInput shown = Editions::fieldsOf(*m_loaded, CurrencyDecimals());
            m_preco->setText(shown.preco);
            m_precocompra->setText(shown.precocompra);
            m_criacao->setText(shown.criacao);
            m_iniciodev->setText(shown.iniciodev);
            m_fimdev->setText(shown.fimdev);
        }
        // m_loadedStock is the base confirmClick hands to save; it is read even when the edition
        // row was not found.
        m_loadedStock = Editions::stock(m_db, product, edition);
        m_emstock->setText(Editions::amountText(m_loadedStock, 0));
    });
    EZSetup();
}

// Makes a date box with a leave check that rewrites the text as a normalised date or shows "Data
// incorrecta!".
QLineEdit* Teditprodedicoes::dateField(const QString& name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMaxLength(10); // a full short date, also when typed
    e->setFixedWidth(100);
    SetKeyFilter(e, FilterDateKey);
    SetLeaveCheck(e, [](const QString& t) { return Reported(NormalisedDate(t), "Data incorrecta!"); });
    return e;
}

// Only a show the program asked for moves the focus, not one from the window system. Adding, the
// focus goes to the edition number; modifying, that number is read-only, so it goes to the sale
// price.
void Teditprodedicoes::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (!e->spontaneous())
        (m_adding ? static_cast<QWidget*>(m_edicao) : m_preco)->setFocus();
}

// Saves only after two checks: the edition number is present, and in modify mode the edition still
// existed when the editor opened. currentCode() then reports the saved number.
void Teditprodedicoes::confirmClick()
{
    if (m_edicao->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Falta introduzir o número da edição"));
        m_edicao->setFocus();
        return;
    }
    // Gone when the editor opened: nothing the update could go to.
    if (!m_adding && !m_loaded) {
        Ui::error(VanishedRowMessage);
        return;
    }
    const Edition e = Editions::withDefaults(
        EditionInput{m_product, m_edicao->text(), m_preco->text(), m_precocompra->text(), m_criacao->text(),
                     m_iniciodev->text(), m_fimdev->text(), m_emstock->text()},
        run().workDateOrToday(), m_loaded ? &*m_loaded : nullptr, CurrencyDecimals());
    // A number typed over an existing edition updates it: its stock moves from what it holds.
    const Money loaded = m_adding ? Editions::stock(m_db, m_product, e.edicao) : m_loadedStock;
    // The product's description goes along with the edition, and so does m_loaded, which is empty
    // when adding.
    Editions::save(m_db, e, loaded, m_descricao->text(), m_loaded);
    m_currentCode = e.edicao;
    m_recordSaved = true;
    accept();
}
