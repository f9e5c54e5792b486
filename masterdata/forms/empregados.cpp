/*
 * Lists the employees and edits one at a time, through a generic master list and row editor over
 * the Employees table. employeesListDesc gives the list its queries, sort orders, columns, hints
 * and one task, and taskClick routes id 4 to the internal-consumption account dialog.
 * Teditempregados lays out its extra fields below the base editor's fields. It fills them from an
 * EmployeeRow in showRow and builds one back in row(). The PIN is kept only as a hash, and
 * m_hasPin, set by prepareAdd and showRow, lets checkFields and row() tell an empty box that keeps
 * the stored hash from one that must set it.
 */
#include "masterdata/forms/empregados.h"

#include "app/clock.h"
#include "app/controls/datefield.h"
#include "app/controls/picturefield.h"
#include "app/dm.h"
#include "app/passwordhash.h"
#include "app/ui.h"
#include "masterdata/forms/listsupport.h"
#include "masterdata/forms/pagemp.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {
MasterListDesc employeesListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Empregados");
    d.heading = QStringLiteral("Empregados");
    d.explanation = QStringLiteral("Nesta opção poderá parametrizar os empregados.");
    d.sql = QStringLiteral("select * from empregados order by nome");
    // The default sql is the same query as the Nome sort, so the list opens ordered by name.
    d.sorts = {{QStringLiteral("Código"), QStringLiteral("Ordenar lista por código"), 4,
                QStringLiteral("select * from empregados order by codigo")},
               {QStringLiteral("Nome"), QStringLiteral("Ordenar lista por nome"), 5,
                QStringLiteral("select * from empregados order by nome")}};
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
                 {QStringLiteral("nome"), QStringLiteral("Nome")}};
    d.addHint = QStringLiteral("Adicionar um novo empregado");
    d.modifyHint = QStringLiteral("Modificar o empregado seleccionado");
    d.removeHint = QStringLiteral("Remover o empregado seleccionado");
    d.tasks = {
        {QStringLiteral("Consumo Interno"), QStringLiteral("Gestão do consumo interno feito pelo empregao"), 18, 4}};
    d.help = {QStringLiteral("Empregados, neste menu poderá gerir os empregados que estão agregados a cada venda.")};
    d.removeQuestion = QStringLiteral("Deseja remover este empregado?");
    return d;
}

// The object name comes from a C string through Latin-1, so the names passed must be plain ASCII.
QCheckBox* check(const QString& caption, const char* name, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// A masked box limited by SetDigitsOnly to 6, matching the note shown under the PIN fields.
QLineEdit* pinEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaximumWidth(120);
    SetDigitsOnly(e, 6);
    return e;
}
} // namespace

Tempregados::Tempregados(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), Employees::table(), employeesListDesc(), parent)
{
    setObjectName(QStringLiteral("Tempregados"));
}

TMasterEditor* Tempregados::createEditor()
{
    return new Teditempregados(this);
}

void Tempregados::taskClick(int id)
{
    // Only id 4 does anything; any other task id is ignored.
    if (id == 4)
        btccClick();
}

void Tempregados::btccClick()
{
    // Nothing is opened with an empty list or with no row selected.
    if (lista->rowCount() == 0 || lista->currentRow() < 0)
        return;
    // The code is taken before the dialog runs, so the list can be reopened on the same employee
    // afterwards.
    const int owner = currentCode();
    // Runs modally on the same connection, with the selected row's code and nome.
    Tpagemp account(m_db, owner, currentRow().value(QStringLiteral("nome")).toString(), this);
    account.exec();
    // Refreshes the list after the account dialog, reopening at the employee whose account was
    // shown.
    reopen(owner);
}

// The braces pass the base editor its two captions, the empty-name message, two flags, the label
// for the name box and the section title.
Teditempregados::Teditempregados(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), Employees::table(),
                       {QStringLiteral("Propriedades do Empregado"), QStringLiteral("Propriedades do Empregado"),
                        QStringLiteral("Tem de inserir um nome para o empregado."), false, true, QStringLiteral("Nome"),
                        QStringLiteral("Dados do Empregado")},
                       parent)
{
    setObjectName(QStringLiteral("Teditempregados"));
    datacriacao = new TDateField(QStringLiteral("Data incorrecta!"), this);
    datacriacao->setObjectName(QStringLiteral("datacriacao"));
    datacriacao->setMaximumWidth(120);
    addField(QStringLiteral("Data Criação"), datacriacao, QStringLiteral("datacriacao"));
    bloqueado = check(QStringLiteral("Bloqueado"), "bloqueado", this);
    addField(QString(), bloqueado);
    observacoes = new QPlainTextEdit(this);
    observacoes->setObjectName(QStringLiteral("observacoes"));
    observacoes->setFixedHeight(60);
    // Tab leaves a memo, as in every field of the editor; Enter writes a new line.
    observacoes->setTabChangesFocus(true);
    addField(QStringLiteral("Observações"), observacoes);

    addSection(QStringLiteral("Passwords de Acesso"));
    // Both PIN boxes are masked and digits only, but only the first is given the password column
    // name in addField.
    password = pinEdit("password", this);
    confirmacao = pinEdit("confirmacao", this);
    addField(QStringLiteral("Password"), password, QStringLiteral("password"));
    addField(QStringLiteral("Confirmação"), confirmacao);
    auto* note = new QLabel(QStringLiteral(" ( A password só podem ser números e o máximo são 6 )"), this);
    addField(QString(), note);

    addSection(QStringLiteral("Permissões e Foto"));
    fgaveta = check(QStringLiteral("Abrir a gaveta"), "fgaveta", this);
    fmudarpreco = check(QStringLiteral("Modificar preço dos produtos"), "fmudarpreco", this);
    ffazerdesconto = check(QStringLiteral("Fazer descontos"), "ffazerdesconto", this);
    fgestaocaixa = check(QStringLiteral("Gestão de caixa"), "fgestaocaixa", this);
    fapagarprod = check(QStringLiteral("Apagar produtos"), "fapagarprod", this);
    for (QCheckBox* c : {fgaveta, fmudarpreco, ffazerdesconto, fgestaocaixa, fapagarprod})
        addField(QString(), c);
    imagem = new TPictureField(this);
    addField(QStringLiteral("Foto"), imagem);
    EZSetup();
}

void Teditempregados::prepareAdd()
{
    // A new employee starts dated today and with no stored PIN, so an empty PIN box triggers the
    // warning in checkFields.
    datacriacao->setDate(Clock::today());
    m_hasPin = false;
}

void Teditempregados::showRow(const EmployeeRow& row)
{
    // The stored PIN is a hash and is never shown: empty fields keep it.
    m_hasPin = !row.password.value_or(QString()).isEmpty();
    // An empty box with this placeholder tells the user the current PIN is kept.
    password->setPlaceholderText(m_hasPin ? QStringLiteral("(inalterada)") : QString());
    datacriacao->setDate(row.datacriacao);
    bloqueado->setChecked(row.bloqueado);
    observacoes->setPlainText(row.obs);
    fgaveta->setChecked(row.gaveta);
    fmudarpreco->setChecked(row.mudarpreco);
    ffazerdesconto->setChecked(row.fazerdesconto);
    fgestaocaixa->setChecked(row.gestaocaixa);
    fapagarprod->setChecked(row.apagarprod);
    imagem->setBytes(row.foto);
}

bool Teditempregados::checkFields()
{
    // Only a warning: with no PIN typed for a new employee, or for one that had none, the message
    // shows but the checks go on.
    if (password->text().isEmpty() && (Adding || !m_hasPin))
        Ui::error(QStringLiteral("Atenção, se não utilizar password neste empregado pode constituir uma falha de "
                                 "segurança."));
    // Compared as typed, so two empty boxes pass; a mismatch refuses with focus on the
    // confirmation box.
    if (confirmacao->text() != password->text())
        return refuse(QStringLiteral("Atenção, a confirmação tem de ser igual à password."), confirmacao);
    return datacriacao->validate();
}

EmployeeRow Teditempregados::row() const
{
    EmployeeRow r;
    // toInt gives 0 for empty or non-numeric text in the base codigo box.
    r.codigo = codigo->text().toInt();
    r.nome = descricao->text();
    // For a modified employee, an empty box leaves r.password unset so the stored hash stays.
    // Adding always stores a hash, even of an empty text.
    if (Adding || !password->text().isEmpty())
        r.password = PasswordHash::forStorage(password->text());
    r.datacriacao = datacriacao->date();
    r.bloqueado = bloqueado->isChecked();
    r.gaveta = fgaveta->isChecked();
    r.mudarpreco = fmudarpreco->isChecked();
    r.fazerdesconto = ffazerdesconto->isChecked();
    r.gestaocaixa = fgestaocaixa->isChecked();
    r.apagarprod = fapagarprod->isChecked();
    r.foto = imagem->bytes();
    r.obs = observacoes->toPlainText();
    return r;
}
