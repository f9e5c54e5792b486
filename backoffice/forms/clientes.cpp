/*
 * Manages the customer file in two parts: a master list of customers, whose sort order is kept in
 * a function-static query string for the rest of the run, and a three-tab editor for one customer.
 * The list hands editing to Teditclientes through createEditor, and its only task opens the
 * payment form Tpagcli and then reads the list again. The editor fills its fields from a
 * CustomerRow in showRow, checks them in checkFields and builds a CustomerRow back in row(). The
 * debt and movement values are shown read-only and are not put back into the row.
 */
#include "backoffice/forms/clientes.h"

#include "app/controls/euroedit.h"
#include "app/controls/exbar.h"
#include "app/dm.h"
#include "app/money.h"
#include "app/ui.h"
#include "backoffice/forms/pagcli.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// The order chosen last stays for the rest of the run.
QString& lastOrder()
{
    // Starts as the by-name query, the same SQL as the second sort entry, so a list opened before
    // any sort choice is ordered by name.
    static QString sql = Customers::listQuery(QStringLiteral("nome"));
    return sql;
}

MasterListDesc listDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Clientes");
    d.heading = QStringLiteral("Clientes");
    d.explanation = QStringLiteral("Nesta opção poderá gerir os clientes e a sua conta corrente.");
    // Read each time a list is built, so a new Clientes list opens in the order last picked in any
    // earlier one.
    d.sql = lastOrder();
    d.sorts = {{QStringLiteral("Código"), QStringLiteral("Ordenar lista por código"), 4,
                Customers::listQuery(QStringLiteral("codigo"))},
               {QStringLiteral("Nome"), QStringLiteral("Ordenar lista por nome"), 5,
                Customers::listQuery(QStringLiteral("nome"))},
               {QStringLiteral("Dívida"), QStringLiteral("Ordenar lista por valor de dívida"), 6,
                Customers::listQuery(QStringLiteral("valordivida desc"))}};
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 70},
                 {QStringLiteral("nome"), QStringLiteral("Nome")},
                 {QStringLiteral("telefone"), QStringLiteral("Telefone"), 110},
                 {QStringLiteral("divida"), QStringLiteral("Dívida"), 100}};
    d.addHint = QStringLiteral("Adicionar um novo cliente");
    d.modifyHint = QStringLiteral("Modificar o cliente seleccionado");
    d.removeHint = QStringLiteral("Remover o cliente seleccionado");
    d.tasks = {{QStringLiteral("Conta Corrente"),
                QStringLiteral("Pagamento e visualização da conta corrente do cliente seleccionado"), 18, 4}};
    d.help = {QStringLiteral("Clientes, neste menu poderá gerir os clientes e a sua conta corrente.")};
    d.removeQuestion = QStringLiteral("Deseja remover este cliente?");
    return d;
}

// A line edit whose validator takes only digits, up to `length` of them; the empty text also
// passes, so checks for emptiness are made elsewhere. The validator is parented to the edit and is
// destroyed with it.
QLineEdit* digits(QWidget* parent, const char* name, int length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QLineEdit* text(QWidget* parent, const char* name, int length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    return e;
}
} // namespace

Tclientes::Tclientes(QWidget* parent) : TMasterList(Db(Tdm::MainConnection), Customers::table(), listDesc(), parent)
{
    setObjectName(QStringLiteral("Tclientes"));
    // Menu ids 5 to 7 stand for the three sorts in listDesc's order: id 5 picks sorts[0] (by code)
    // and id 7 picks sorts[2] (by debt, largest first). listDesc() is rebuilt here only to read
    // that SQL, which then goes to lastOrder for lists built later.
    connect(bar, &TExBar::MenuItemClick, this, [this](int id) {
        if (id >= 5 && id <= 7)
            lastOrder() = listDesc().sorts[id - 5].sql;
    });
}

TMasterEditor* Tclientes::createEditor()
{
    return new Teditclientes(this);
}

void Tclientes::taskClick(int id)
{
    // Only task 4 is handled, and only while a row is selected in a list that is not empty.
    if (id != 4 || lista->currentRow() < 0 || lista->rowCount() == 0)
        return;
    const int code = currentCode();
    Tpagcli form(code, currentRow().value(QStringLiteral("nome")).toString(), this);
    form.exec();
    // The list is read again at the same code once the payment form closes, so whatever that form
    // did to the account shows in the list.
    reopen(code);
}

Teditclientes::Teditclientes(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), Customers::table(),
                       {QStringLiteral("Propriedades de Cliente"), QStringLiteral("Edição de Clientes"),
                        QStringLiteral("Tem de inserir um nome para o cliente."), true, true, QStringLiteral("Nome")},
                       parent)
{
    setObjectName(QStringLiteral("Teditclientes"));
    QFormLayout* form = formLayout();
    // takeRow detaches the base layout's rows for codigo and descricao and only their labels are
    // deleted, so the two edits stay alive and are placed again in the first tab below.
    delete form->takeRow(codigo).labelItem->widget();
    delete form->takeRow(descricao).labelItem->widget();

    pcontrol = new QTabWidget(this);
    pcontrol->setObjectName(QStringLiteral("pcontrol"));

    auto* dados = new QWidget(pcontrol);
    auto* f1 = new QFormLayout(dados);
    // The code is made editable here, up to six digits. ClickFocus keeps it out of the Tab chain,
    // so it is reached only with the mouse.
    codigo->setReadOnly(false);
    codigo->setFocusPolicy(Qt::ClickFocus);
    codigo->setMaxLength(6);
    codigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), codigo));
    f1->addRow(QStringLiteral("Código"), codigo);
    descricao->setObjectName(QStringLiteral("nome"));
    f1->addRow(QStringLiteral("Nome"), descricao);
    morada = text(dados, "morada", 50);
    f1->addRow(QStringLiteral("Morada"), morada);
    codpostal = digits(dados, "codpostal", 4);
    codpostal->setMaximumWidth(50);
    codpostal1 = digits(dados, "codpostal1", 3);
    codpostal1->setMaximumWidth(40);
    localidade = text(dados, "localidade", 50);
    // The postal code is laid out as four digits, a dash and three digits, and the locality takes
    // the remaining width.
    auto* postRow = new QHBoxLayout;
    postRow->addWidget(codpostal);
    postRow->addWidget(new QLabel(QStringLiteral("-"), dados));
    postRow->addWidget(codpostal1);
    postRow->addWidget(localidade, 1);
    f1->addRow(QStringLiteral("Cód. Postal"), postRow);
    // As wide as the column, and the invoicing program's: a text longer than the box would be cut when shown.
    contribuinte = digits(dados, "contribuinte", 16);
    contribuinte->setMaximumWidth(130);
    f1->addRow(QStringLiteral("Contribuinte"), contribuinte);
    pcontrol->addTab(dados, QStringLiteral("Dados do Cliente"));

    auto* contactos = new QWidget(pcontrol);
    auto* f2 = new QFormLayout(contactos);
    telefone = digits(contactos, "telefone", 16);
    fax = digits(contactos, "fax", 50);
    telemovel = digits(contactos, "telemovel", 16);
    email = text(contactos, "email", 50);
    web = text(contactos, "web", 50);
    // The date field allows digits and the separators /, . and -; checkDate turns any of them into
    // the dd/MM/yyyy form.
    datacriacao = text(contactos, "datacriacao", 15);
    datacriacao->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.-]*")), datacriacao));
    f2->addRow(QStringLiteral("Telefone"), telefone);
    f2->addRow(QStringLiteral("Fax"), fax);
    f2->addRow(QStringLiteral("Telemóvel"), telemovel);
    f2->addRow(QStringLiteral("Email"), email);
    f2->addRow(QStringLiteral("Web"), web);
    f2->addRow(QStringLiteral("Data Criação"), datacriacao);
    pcontrol->addTab(contactos, QStringLiteral("Contactos"));

    auto* outras = new QWidget(pcontrol);
    auto* f3 = new QFormLayout(outras);
    // valormov is hidden and read-only; showRow and prepareAdd still set it, but row() does not
    // read it.
    valormov = new TEuroEdit(outras);
    valormov->setObjectName(QStringLiteral("valormov"));
    valormov->setReadOnly(true);
    valormov->hide();
    // valordivida is for display only: row() leaves the debt out of the CustomerRow it builds.
    valordivida = new TEuroEdit(outras);
    valordivida->setObjectName(QStringLiteral("valordivida"));
    valordivida->setReadOnly(true);
    valordivida->setMaximumWidth(120);
    auto* debtRow = new QHBoxLayout;
    debtRow->addWidget(valordivida);
    debtRow->addWidget(new QLabel(QStringLiteral("€"), outras));
    debtRow->addStretch();
    f3->addRow(QStringLiteral("Valor Dívida"), debtRow);
    observacoes = new QPlainTextEdit(outras);
    // Tab leaves a memo, as in every field of the editor; Enter writes a new line.
    observacoes->setTabChangesFocus(true);
    observacoes->setObjectName(QStringLiteral("observacoes"));
    f3->addRow(QStringLiteral("Observações"), observacoes);
    pcontrol->addTab(outras, QStringLiteral("Outras Informações"));

    form->addRow(pcontrol);
    setMinimumWidth(480);

    // Checking on editingFinished rewrites a good date at once; checkFields runs the same check
    // again before saving.
    connect(datacriacao, &QLineEdit::editingFinished, this, [this] { Ui::guarded([this] { checkDate(); }); });
}

// An empty date is accepted. Otherwise dd/MM/yyyy is tried on the text as typed, then again with
// every dash and dot turned into a slash, so text that uses - or . between the same two-digit day,
// two-digit month and four-digit year also passes. On failure the Contactos tab (index 1) is
// brought forward before refusing; on success the text is rewritten in dd/MM/yyyy.
bool Teditclientes::checkDate()
{
    const QString t = datacriacao->text().trimmed();
    if (t.isEmpty())
        return true;
    QDate d = QDate::fromString(t, kDateFormat);
    if (!d.isValid())
        d = QDate::fromString(
            QString(t).replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('.'), QLatin1Char('/')),
            kDateFormat);
    if (!d.isValid()) {
        pcontrol->setCurrentIndex(1);
        return refuse(QStringLiteral("Data Inválida."), datacriacao);
    }
    datacriacao->setText(d.toString(kDateFormat));
    return true;
}

void Teditclientes::startAddWith(int nextCode)
{
    // The offered code lasts for one add only: prepareAdd consumes it and sets it back to 0.
    m_nextCode = nextCode;
    startAdd();
}

void Teditclientes::prepareAdd()
{
    // A positive offer wins; zero or a negative value falls back to Customers::NextCode on the
    // editor's connection.
    codigo->setText(QString::number(m_nextCode > 0 ? m_nextCode : Customers::NextCode(m_db)));
    m_nextCode = 0;
    // clearFields does not touch datacriacao, so today's date goes in only when the field is
    // empty.
    if (datacriacao->text().isEmpty())
        datacriacao->setText(QDate::currentDate().toString(kDateFormat));
    valormov->setText(QStringLiteral("0"));
    valordivida->setText(QStringLiteral("0"));
    pcontrol->setCurrentIndex(0);
}

void Teditclientes::showRow(const CustomerRow& row)
{
    descricao->setText(row.nome);
    morada->setText(row.morada);
    codpostal->setText(row.codpostal);
    codpostal1->setText(row.codpostal1);
    localidade->setText(row.localidade);
    contribuinte->setText(row.contribuinte);
    telefone->setText(row.telefone);
    fax->setText(row.fax);
    telemovel->setText(row.telemovel);
    email->setText(row.email);
    web->setText(row.web);
    observacoes->setPlainText(row.obs);
    // A null or invalid date shows as an empty field.
    datacriacao->setText(row.datacriacao.isValid() ? row.datacriacao.toString(kDateFormat) : QString());
    valormov->setText(row.valormov.toPlain());
    valordivida->setText(row.valordivida.toPlain());
    pcontrol->setCurrentIndex(0);
}

// Checks run in tab order and stop at the first failure, switching to the tab of the refused
// field: an empty code on tab 0, observations over 50 characters on tab 2, then the date on tab 1.
bool Teditclientes::checkFields()
{
    if (codigo->text().isEmpty()) {
        pcontrol->setCurrentIndex(0);
        return refuse(QStringLiteral("Tem de inserir um código para o cliente."), codigo);
    }
    if (observacoes->toPlainText().size() > 50) {
        pcontrol->setCurrentIndex(2);
        return refuse(QStringLiteral("As observações não podem ter mais de 50 caracteres."), observacoes);
    }
    return checkDate();
}

CustomerRow Teditclientes::row() const
{
    CustomerRow r;
    // toInt of an empty text gives 0, but checkFields refuses an empty code before saving.
    r.codigo = codigo->text().toInt();
    r.nome = descricao->text();
    r.morada = morada->text();
    r.codpostal = codpostal->text();
    r.codpostal1 = codpostal1->text();
    r.localidade = localidade->text();
    r.contribuinte = contribuinte->text();
    r.telefone = telefone->text();
    r.fax = fax->text();
    r.telemovel = telemovel->text();
    r.email = email->text();
    r.web = web->text();
    // Parsed strictly as dd/MM/yyyy, the form that checkDate leaves; an empty field gives a null
    // QDate.
    r.datacriacao = QDate::fromString(datacriacao->text(), kDateFormat);
    r.obs = observacoes->toPlainText();
    return r;
}

void Teditclientes::clearFields()
{
    // The code, name, date and money fields are not cleared here; prepareAdd sets the code, the
    // money fields and, when it is empty, the date.
    for (QLineEdit* e : {morada, codpostal, codpostal1, localidade, contribuinte, telefone, fax, telemovel, email, web})
        e->clear();
    observacoes->clear();
}
