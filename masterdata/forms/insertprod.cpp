/*
 * Runs the direct product entry dialog against an entry session identified by run().SessionId. The
 * user types a code, which is checked on leaving the field, or picks one through RunSearch;
 * showProduct then fills the description, the price and the default counts. Add validates the
 * input and stores a line with DirectEntry::add, after which reopen reloads m_lines and the table
 * from the database. The table rows and m_lines share indexes, which Remove relies on.
 * DirectEntry::start runs on the first show and again in the destructor; OK hands the lines to
 * DirectEntry::confirm and prints labels from its outcome.
 */
#include "masterdata/forms/insertprod.h"

#include "app/controls/euroedit.h"
#include "app/controls/ezform.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/procprodutos.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shown in the description after Limpar clears the form.
const QString NoProductToInsert = QStringLiteral("< Introduza o Código do Produto >");

// Normalises a whole-number field: it trims the text and answers the fallback when the text is
// empty or not an integer. For example, " 007 " gives "7", while "12a" and "" give the fallback.
QString wholeNumber(const QString& text, const QString& empty)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return empty;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QString::number(n) : empty;
}

// Auto-default is off, so these buttons never become the default on focus and Enter in an edit box
// does not click them.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

Tinsertprod::Tinsertprod(QWidget* parent)
    : TcsEZForm(parent), codigo(new QLineEdit(this)), descricao(new QLabel(this)), pvp(new TEuroEdit(this)),
      qtd(new QLineEdit(this)), etiq(new QLineEdit(this)), etiqini(new QLineEdit(this)), lista(new QTableWidget(this)),
      m_db(Tdm::MainConnection)
{
    setObjectName(QStringLiteral("Tinsertprod"));
    setWindowTitle(QStringLiteral("Inserção Directa de Produtos"));
    codigo->setObjectName(QStringLiteral("codigo"));
    codigo->setMaxLength(10);
    codigo->setFixedWidth(110);
    SetKeyFilter(codigo, FilterDigitKey);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setText(QStringLiteral("< Introduza o Código de Produto >"));
    descricao->setMinimumWidth(320);
    pvp->setObjectName(QStringLiteral("pvp"));
    pvp->setFixedWidth(110);
    qtd->setObjectName(QStringLiteral("qtd"));
    qtd->setMaxLength(9);
    qtd->setFixedWidth(110);
    SetKeyFilter(qtd, FilterDecimalKey);
    etiq->setObjectName(QStringLiteral("etiq"));
    etiq->setMaxLength(9);
    etiq->setFixedWidth(110);
    SetKeyFilter(etiq, FilterDigitKey);
    etiqini->setObjectName(QStringLiteral("etiqini"));
    etiqini->setMaxLength(2);
    etiqini->setFixedWidth(50);
    SetKeyFilter(etiqini, FilterDigitKey);
    for (QLineEdit* e : {qtd, etiq, etiqini})
        e->setAlignment(Qt::AlignRight);
    // Leaving the code field looks the product up and fills the form.
    SetLeaveAction(codigo, [this] { codigoExit(); });
    // An emptied quantity becomes 0, which btaddClick accepts as long as labels are given.
    SetLeaveAction(qtd, [this] {
        if (qtd->text().trimmed().isEmpty())
            qtd->setText(QStringLiteral("0"));
    });
    // Labels default to 0 and the starting label to 1; for example, "" in etiqini becomes "1" and
    // "03" becomes "3".
    SetLeaveAction(etiq, [this] { etiq->setText(wholeNumber(etiq->text(), QStringLiteral("0"))); });
    SetLeaveAction(etiqini, [this] { etiqini->setText(wholeNumber(etiqini->text(), QStringLiteral("1"))); });

    auto* procurar = pushButton(this, "procurar", QStringLiteral("&Procurar"));
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(codigo);
    codeRow->addWidget(procurar);
    codeRow->addWidget(descricao, 1);
    form->addLayout(codeRow, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Preço de Venda"), this), 1, 0);
    form->addWidget(pvp, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Quantidade"), this), 2, 0);
    form->addWidget(qtd, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Etiquetas"), this), 3, 0);
    form->addWidget(etiq, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Etiqueta inicial"), this), 3, 2, Qt::AlignRight);
    form->addWidget(etiqini, 3, 3, Qt::AlignLeft);
    form->setColumnStretch(3, 1);

    auto* listButtons = new QHBoxLayout;
    auto* btadd = pushButton(this, "btadd", QStringLiteral("&Adicionar"));
    auto* btrem = pushButton(this, "btrem", QStringLiteral("&Remover"));
    auto* btlimpar = pushButton(this, "btlimpar", QStringLiteral("&Limpar"));
    listButtons->addWidget(btadd);
    listButtons->addWidget(btrem);
    listButtons->addWidget(btlimpar);
    listButtons->addStretch();

    lista->setObjectName(QStringLiteral("lista"));
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->verticalHeader()->hide();
    lista->setColumnCount(4);
    lista->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade"), QStringLiteral("Preço")});
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lista->setColumnWidth(0, 80);
    lista->setColumnWidth(2, 90);
    lista->setColumnWidth(3, 90);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* btok = pushButton(this, "btok", QStringLiteral("&OK"));
    auto* btcancel = pushButton(this, "btcancel", QStringLiteral("&Cancel"));
    bottom->addWidget(btok);
    bottom->addWidget(btcancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(listButtons);
    v->addWidget(lista, 1);
    v->addLayout(bottom);
    resize(640, 460);

    // The default search opens Tsrxprod modally; its code is used only when the search reports
    // success.
    RunSearch = [this] {
        Tsrxprod search(this);
        search.exec();
        return search.searchOk() ? search.searchCode() : 0;
    };
    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { procurarClick(); }); });
    connect(btadd, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btaddClick(); }); });
    connect(btrem, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btremClick(); }); });
    connect(btlimpar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btlimparClick(); }); });
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    // Cancel closes without confirming; the lines stay in the session until it is started again.
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fields are made before the rows that show them.
    FollowLayoutOrder(this);
    EZSetup();
}

// A dialog that was never shown never started a session, so there is nothing to reset.
Tinsertprod::~Tinsertprod()
{
    // The session's list and labels serve no one once the dialog is gone.
    if (!m_started)
        return;
    // A DbError escaping a destructor would terminate the program, so it is caught here.
    try {
        DirectEntry::start(m_db, run().SessionId);
    } catch (const DbError&) {
        // emptied again when the dialog next opens
    }
}

// Runs the setup only once: m_started stops a later show from restarting the session and losing
// its lines.
void Tinsertprod::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (m_started)
        return;
    // Set before the database calls, so the destructor resets the session even when those calls
    // fail.
    m_started = true;
    Ui::guarded([this] {
        DirectEntry::start(m_db, run().SessionId);
        // Loads whatever lines the session holds; 0 is passed as the line to select.
        reopen(0);
    });
    codigo->setFocus();
}

// A found product starts with one unit and one label, which the user may change before Add.
void Tinsertprod::showProduct(int code, const DirectEntry::Product& p)
{
    codigo->setText(QString::number(code));
    descricao->setText(p.descricao);
    pvp->setText(p.precovenda.toPlain(2));
    qtd->setText(QStringLiteral("1"));
    etiq->setText(QStringLiteral("1"));
}

void Tinsertprod::codigoExit()
{
    // The trimmed code is written back, so later reads see it without spaces.
    codigo->setText(codigo->text().trimmed());
    if (codigo->text().isEmpty())
        return;
    bool ok = false;
    // Codes that toInt rejects are reported as unknown without a query. For example, 9999999999
    // (ten digits, above the int maximum 2147483647) is rejected.
    const int code = codigo->text().toInt(&ok);
    const std::optional<DirectEntry::Product> p =
        ok ? DirectEntry::findProduct(m_db, code) : std::optional<DirectEntry::Product>();
    if (!p) {
        Ui::error(QStringLiteral("Código desconhecido!"));
        // Focus goes back to the code for another try.
        codigo->setFocus();
        return;
    }
    showProduct(code, *p);
}

void Tinsertprod::procurarClick()
{
    const int code = RunSearch();
    // A value of 0 or less means the search was cancelled or gave no code, so the form is left as
    // it was.
    if (code <= 0)
        return;
    if (const std::optional<DirectEntry::Product> p = DirectEntry::findProduct(m_db, code)) {
        showProduct(code, *p);
        // Code and description are now set, so input moves on to the price.
        pvp->setFocus();
    }
}

void Tinsertprod::reopen(int selectAutof)
{
    // The table is rebuilt from the database each time, so it and m_lines match row for row.
    m_lines = DirectEntry::lines(m_db, run().SessionId);
    lista->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const DirectEntry::Line& l = m_lines[r];
        auto right = [](const QString& t) {
            auto* i = new QTableWidgetItem(t);
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return i;
        };
        lista->setItem(r, 0, right(QString::number(l.codigo)));
        lista->setItem(r, 1, new QTableWidgetItem(l.descricao));
        // Whole quantities show no decimals and others show three: 2 shows as "2" and 2.5 as
        // "2.500".
        lista->setItem(r, 2, right(l.qtd.toPlain(l.qtd.rounded(0) == l.qtd ? 0 : 3)));
        lista->setItem(r, 3, right(l.pvp.formatEuro()));
        // Passing the id that DirectEntry::add returned selects the new line; reopen(0) selects
        // nothing unless a line has id 0.
        if (l.autof == selectAutof)
            lista->selectRow(r);
    }
}

void Tinsertprod::btaddClick()
{
    if (codigo->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Falta introduzir o código do produto!"));
        codigo->setFocus();
        return;
    }
    if (pvp->text().trimmed().isEmpty()) {
        Ui::error(QStringLiteral("Falta introduzir o preço de venda!"));
        pvp->setFocus();
        return;
    }
    // Quantity text that does not parse counts as zero, as does an empty field.
    const Money quantity = Money::parse(qtd->text().trimmed()).value_or(Money());
    const int labels = wholeNumber(etiq->text(), QStringLiteral("0")).toInt();
    // A line needs a quantity, labels, or both: qtd 0 with etiq 0 is refused, while qtd 0 with
    // etiq 3 is accepted.
    if (quantity.isZero() && labels == 0) {
        Ui::error(QStringLiteral("Deve introduzir o nº de etiquetas ou a quantidade!"));
        qtd->setFocus();
        return;
    }
    DirectEntry::Line l;
    l.codigo = codigo->text().trimmed().toInt();
    // The description is taken from the label as shown, so it is whatever the last lookup filled
    // in.
    l.descricao = descricao->text();
    l.pvp = pvp->Amount().value_or(Money());
    l.qtd = quantity;
    l.etiquetas = labels;
    // add answers the new line's id, which reopen selects.
    reopen(DirectEntry::add(m_db, run().SessionId, l));
    // Clearing afterwards readies the form for the next product; etiqini is kept.
    btlimparClick();
}

void Tinsertprod::btlimparClick()
{
    descricao->setText(NoProductToInsert);
    // The cast gives the braced list a single element type. etiqini is left alone, so the starting
    // label holds for the whole batch.
    for (QLineEdit* e : {static_cast<QLineEdit*>(pvp), codigo, qtd, etiq})
        e->clear();
    codigo->setFocus();
}

void Tinsertprod::btremClick()
{
    // currentRow is -1 when nothing is selected. The bounds check uses m_lines because its indexes
    // match the table rows.
    const int r = lista->currentRow();
    if (m_lines.isEmpty() || r < 0 || r >= m_lines.size())
        return;
    if (!Ui::confirmOk(QStringLiteral("Deseja retirar o produto seleccionado da lista?")))
        return;
    // Lines are removed by their id, not by their position.
    DirectEntry::remove(m_db, run().SessionId, m_lines[r].autof);
    reopen(0);
}

void Tinsertprod::btokClick()
{
    if (m_lines.isEmpty()) {
        Ui::error(QStringLiteral("Não existem produtos introduzidos!"));
        codigo->setFocus();
        return;
    }
    // The first label position; it is 1 when the field is empty or not a number.
    const int start = wholeNumber(etiqini->text(), QStringLiteral("1")).toInt();
    const LabelSettings s = ReadLabelSettings(IniFile(SettingsFilePath()), m_db);
    // print works from the outcome that confirm returns.
    const DirectEntry::Outcome o = DirectEntry::confirm(m_db, run().SessionId, s, start, run().workDateOrToday());
    // Prices and stock are written: the dialog closes whatever the printer does.
    accept();
    if (!DirectEntry::print(m_db, run().SessionId, s, o))
        Ui::error(QStringLiteral("Não foi possível imprimir as etiquetas."));
}
