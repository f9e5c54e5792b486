/*
 * Lists the suppliers and edits one through a row editor over the Suppliers table.
 * suppliersListDesc gives the list its queries, sorts and columns, and points it at a static
 * string that holds the chosen order. Teditfornecedores adds a VAT-mode combo, tax number,
 * address, postcode, contacts and a creation date below the base fields. The local text helper
 * records every line edit it makes in m_texts, which clearFields empties. showRow fills the fields
 * from a SupplierRow and row() builds one back from them.
 */
#include "masterdata/forms/fornecedores.h"

#include "app/clock.h"
#include "app/controls/datefield.h"
#include "app/dm.h"
#include "masterdata/forms/listsupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {
MasterListDesc suppliersListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Fornecedores");
    d.heading = QStringLiteral("Fornecedores");
    d.explanation = QStringLiteral("Nesta opção poderá definir os fornecedores.");
    d.sql = QStringLiteral("select * from fornecedores order by nome");
    d.sorts = {{QStringLiteral("Código"), QStringLiteral("Ordenar lista por código"), 4,
                QStringLiteral("select * from fornecedores order by codigo")},
               {QStringLiteral("Descrição"), QStringLiteral("Ordenar lista por descrição"), 5,
                QStringLiteral("select * from fornecedores order by nome")}};
    // The order chosen stays for the rest of the run, as the data module's shared query kept it.
    static QString runSql;
    // The list keeps this address, so the string outlives the function and is shared by every list
    // built from this description.
    d.runSql = &runSql;
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
                 {QStringLiteral("nome"), QStringLiteral("Nome")}};
    d.addHint = QStringLiteral("Adicionar um novo fornecedor");
    d.modifyHint = QStringLiteral("Modificar o fornecedor seleccionado");
    d.removeHint = QStringLiteral("Remover o fornecedor seleccionado");
    d.help = {
        QStringLiteral("Fornecedores, neste menu poderá gerir os fornecedores que estão agregados aos produtos.")};
    d.removeQuestion = QStringLiteral("Deseja remover este fornecedor?");
    return d;
}
} // namespace

Tfornecedores::Tfornecedores(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), Suppliers::table(), suppliersListDesc(), parent)
{
    setObjectName(QStringLiteral("Tfornecedores"));
}

TMasterEditor* Tfornecedores::createEditor()
{
    return new Teditfornecedores(this);
}

Teditfornecedores::Teditfornecedores(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), Suppliers::table(),
                       {QStringLiteral("Propriedades de Fornecedor"), QStringLiteral("Edição de Fornecedores"),
                        QStringLiteral("Tem de inserir um nome para o fornecedor."), true, true,
                        QStringLiteral("Nome")},
                       parent)
{
    setObjectName(QStringLiteral("Teditfornecedores"));
    // Each box is named after its column, then limited either to digits of up to length or to a
    // plain maximum length.
    const auto text = [this](const char* column, int length, bool digits) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(column));
        if (digits)
            SetDigitsOnly(e, length);
        else
            e->setMaxLength(length);
        // Only boxes made here go into m_texts, so clearFields never touches the VAT combo or the
        // date.
        m_texts << e;
        return e;
    };
    modoiva = new QComboBox(this);
    modoiva->setObjectName(QStringLiteral("modoiva"));
    // Index 0 means VAT not included and 1 included; showRow and row() map ivaincluido to and from
    // these two indexes.
    modoiva->addItems({QStringLiteral("IVA não incluido no preço dos produtos"),
                       QStringLiteral("IVA incluido no preço dos produtos")});
    addField(QStringLiteral("IVA"), modoiva);
    // Each box takes what its column holds, as wide as the invoicing program's: a box shorter than a text it shows
    // would cut it, and a save would write it back cut.
    contribuinte = text("contribuinte", 50, true);
    contribuinte->setMaximumWidth(160);
    addField(QStringLiteral("Contribuinte"), contribuinte);

    addSection(QStringLiteral("Morada"));
    morada = text("morada", 50, false);
    addField(QStringLiteral("Morada"), morada);
    auto* postcode = new QWidget(this);
    auto* row = new QHBoxLayout(postcode);
    row->setContentsMargins(0, 0, 0, 0);
    // The postcode is split into a four-digit and a three-digit part with a dash between them, and
    // the locality takes the rest of the row.
    codpostal = text("codpostal", 4, true);
    codpostal1 = text("codpostal1", 3, true);
    codpostal->setMaximumWidth(60);
    codpostal1->setMaximumWidth(50);
    localidade = text("localidade", 50, false);
    row->addWidget(codpostal);
    row->addWidget(new QLabel(QStringLiteral("-"), postcode));
    row->addWidget(codpostal1);
    row->addWidget(localidade, 1);
    addField(QStringLiteral("Cód. Postal"), postcode);

    addSection(QStringLiteral("Contactos"));
    // Phone, fax and mobile are digits only, up to 16 each.
    telefone = text("telefone", 16, true);
    fax = text("fax", 16, true);
    telemovel = text("telemovel", 16, true);
    email = text("email", 50, false);
    web = text("web", 50, false);
    addField(QStringLiteral("Telefone"), telefone);
    addField(QStringLiteral("Fax"), fax);
    addField(QStringLiteral("Telemóvel"), telemovel);
    addField(QStringLiteral("Email"), email);
    addField(QStringLiteral("Web"), web);
    datacriacao = new TDateField(QStringLiteral("Data incorrecta!"), this);
    datacriacao->setObjectName(QStringLiteral("datacriacao"));
    datacriacao->setMaximumWidth(120);
    addField(QStringLiteral("Data Criação"), datacriacao, QStringLiteral("datacriacao"));
    EZSetup();
}

void Teditfornecedores::prepareAdd()
{
    // The next supplier keeps the date and VAT mode of the one just added.
    if (datacriacao->text().isEmpty())
        datacriacao->setDate(Clock::today());
}

void Teditfornecedores::clearFields()
{
    // Empties every line edit made by the text helper; the VAT combo and the creation date keep
    // their values.
    for (QLineEdit* edit : m_texts)
        edit->clear();
}

void Teditfornecedores::showRow(const SupplierRow& row)
{
    morada->setText(row.morada);
    codpostal->setText(row.codpostal);
    codpostal1->setText(row.codpostal1);
    localidade->setText(row.localidade);
    telefone->setText(row.telefone);
    fax->setText(row.fax);
    telemovel->setText(row.telemovel);
    email->setText(row.email);
    web->setText(row.web);
    contribuinte->setText(row.contribuinte);
    datacriacao->setDate(row.datacriacao);
    // ivaincluido true selects index 1, false index 0.
    modoiva->setCurrentIndex(row.ivaincluido ? 1 : 0);
}

bool Teditfornecedores::checkFields()
{
    // The only check of its own is the date; the empty-name message is given to the base editor in
    // the constructor.
    return datacriacao->validate();
}

SupplierRow Teditfornecedores::row() const
{
    SupplierRow r;
    // toInt gives 0 for an empty code box.
    r.codigo = codigo->text().toInt();
    r.nome = descricao->text();
    r.morada = morada->text();
    r.codpostal = codpostal->text();
    r.codpostal1 = codpostal1->text();
    r.localidade = localidade->text();
    r.telefone = telefone->text();
    r.fax = fax->text();
    r.telemovel = telemovel->text();
    r.email = email->text();
    r.web = web->text();
    r.datacriacao = datacriacao->date();
    // Any index other than 1, including -1, writes VAT as not included.
    r.ivaincluido = modoiva->currentIndex() == 1;
    r.contribuinte = contribuinte->text();
    return r;
}
