/*
 * Sets up the VAT rates code table: a master list over the iva table ordered by code, with extra
 * sorts by description and by factor. The row editor adds one factor field beside a % sign.
 * showRow and row move the factor between the VatRow and the text field, and checkFields refuses a
 * row with no factor.
 */
#include "masterdata/forms/iva.h"

#include "app/dm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
MasterListDesc vatListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Iva");
    d.heading = QStringLiteral("Iva");
    d.explanation = QStringLiteral("Nesta opção poderá definir os tipos de Iva existentes.");
    d.sql = QStringLiteral("select * from iva order by codigo");
    // Each sort names its caption and the full query the list runs when that sort is chosen.
    d.sorts = {{QStringLiteral("Descrição"), QString(), 4, QStringLiteral("select * from iva order by descricao")},
               {QStringLiteral("Factor"), QString(), 5, QStringLiteral("select * from iva order by factor")}};
    d.columns = {{QStringLiteral("descricao"), QStringLiteral("Descrição")},
                 {QStringLiteral("factor"), QStringLiteral("Factor"), 80}};
    d.addHint = QStringLiteral("Adicionar um novo iva");
    d.modifyHint = QStringLiteral("Modificar o iva seleccionado");
    d.removeHint = QStringLiteral("Remover o iva seleccionado");
    d.help = {QStringLiteral("Iva, neste menu poderá gerir os ivas que estão agregadas aos produtos."),
              QStringLiteral("Exemplo - \"IVA 19%\"")};
    d.removeQuestion = QStringLiteral("Deseja remover este iva?");
    return d;
}
} // namespace

Tiva::Tiva(QWidget* parent) : TMasterList(Db(Tdm::MainConnection), CodeTables::iva(), vatListDesc(), parent)
{
    setObjectName(QStringLiteral("Tiva"));
}

TMasterEditor* Tiva::createEditor()
{
    return new Teditiva(this);
}

Teditiva::Teditiva(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), CodeTables::iva(),
                       {QStringLiteral("Propriedades de Iva"), QStringLiteral("Edição de Iva"),
                        QStringLiteral("Tem de inserir uma descrição para o Iva."), false, false},
                       parent)
{
    setObjectName(QStringLiteral("Teditiva"));
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    factor = new QLineEdit(box);
    factor->setObjectName(QStringLiteral("factor"));
    factor->setMaxLength(3);
    factor->setMaximumWidth(60);
    // At most three digits are accepted, so the factor ranges from 0 to 999; for example, "23" is
    // stored as 23.
    factor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), factor));
    row->addWidget(factor);
    row->addWidget(new QLabel(QStringLiteral("%"), box));
    row->addStretch();
    // Focus given to the field goes to the factor edit.
    box->setFocusProxy(factor);
    addField(QStringLiteral("Factor"), box, QStringLiteral("factor"));
}

void Teditiva::showRow(const VatRow& row)
{
    // A row with no factor shows an empty field, which checkFields refuses.
    factor->setText(row.factor ? QString::number(*row.factor) : QString());
}

VatRow Teditiva::row() const
{
    // An empty factor would give 0 from toInt; checkFields stops that case.
    return {codigo->text().toInt(), descricao->text(), factor->text().toInt()};
}

bool Teditiva::checkFields()
{
    // The validator ensures the text is digits, so emptiness is the only case left to check.
    if (factor->text().isEmpty())
        return refuse(QStringLiteral("Tem de inserir um factor para o Iva."), factor);
    return true;
}
