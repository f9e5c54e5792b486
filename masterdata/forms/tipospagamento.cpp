/*
 * Sets up the payment types list, read from tipospagamento ordered by description, and its row
 * editor, which adds a picture field to the code and description. The list hands a row to
 * Tedittipospagamento through createEditor. The editor puts the stored picture into its field in
 * showRow, and row() builds the row back from the code, description and picture fields.
 */
#include "masterdata/forms/tipospagamento.h"

#include "app/controls/picturefield.h"
#include "app/dm.h"
#include "masterdata/forms/listsupport.h"

namespace {
MasterListDesc paymentTypesListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Tipos de Pagamento");
    d.heading = QStringLiteral("Tipos de Pagamento");
    d.explanation = QStringLiteral("Nesta opção poderá definir os tipos de pagamento.");
    d.sql = QStringLiteral("select * from tipospagamento order by descricao");
    d.sorts = CodeDescriptionSorts(QStringLiteral("select * from tipospagamento"));
    d.columns = CodeDescriptionColumns();
    d.modifyHint = QStringLiteral("Modificar o tipo de pagamento seleccionado");
    d.removeHint = QStringLiteral("Remover o tipo de pagamento seleccionado");
    d.help = {QStringLiteral("Tipos de Pagamento, neste menu poderá gerir os tipos de pagamento."),
              QStringLiteral("Exemplo - \"MULTIBANCO\"")};
    d.removeQuestion = QStringLiteral("Deseja remover este tipo de pagamento?");
    return d;
}
} // namespace

Ttipospagamento::Ttipospagamento(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::tipospagamento(), paymentTypesListDesc(), parent)
{
    setObjectName(QStringLiteral("Ttipospagamento"));
}

TMasterEditor* Ttipospagamento::createEditor()
{
    return new Tedittipospagamento(this);
}

Tedittipospagamento::Tedittipospagamento(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), CodeTables::tipospagamento(),
                       {QStringLiteral("Tipos de Pagamento"), QStringLiteral("Dados do Tipo de Pagamento"),
                        QStringLiteral("Tem de inserir uma descrição o tipo de pagamento."), false},
                       parent)
{
    setObjectName(QStringLiteral("Tedittipospagamento"));
    imagem = new TPictureField(this);
    addField(QStringLiteral("Foto"), imagem);
}

void Tedittipospagamento::showRow(const PaymentTypeRow& row)
{
    // Only the picture is set here. This override leaves codigo and descricao untouched.
    imagem->setBytes(row.foto);
}

PaymentTypeRow Tedittipospagamento::row() const
{
    // A code field that does not hold a number gives 0, because that is what QString::toInt
    // returns when it fails.
    return {codigo->text().toInt(), descricao->text(), imagem->bytes()};
}
