/*
 * Lists sub-families filtered by the family chosen above the grid and edits them in a row editor
 * that adds a family box to the base fields. The list's box holds "Todas" with data 0, then the
 * families with their codes as item data. queryParams turns the chosen entry into a code range for
 * the query's two placeholders, and createEditor passes the same data so a new sub-family starts
 * in the family shown.
 */
#include "masterdata/forms/subfamilias.h"

#include "app/dm.h"
#include "app/ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
MasterListDesc subfamiliesListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("SubFamílias");
    d.heading = QStringLiteral("Sub-Famílias");
    d.explanation = QStringLiteral("Nesta opção poderá definir as sub-famílias de produtos.");
    // The two placeholders take the range from queryParams; codigo > 0 leaves sub-family 0 out.
    d.sql = QStringLiteral("select * from subfamilias where familia >= ? and familia <= ? and codigo > 0 "
                           "order by descricao");
    d.columns = {{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
                 {QStringLiteral("descricao"), QStringLiteral("Descrição")}};
    d.addHint = QStringLiteral("Adicionar uma nova subfamília");
    d.modifyHint = QStringLiteral("Modificar a subfamília seleccionada");
    d.removeHint = QStringLiteral("Remover a subfamília seleccionada");
    d.help = {QStringLiteral("SubFamílias, neste menu poderá gerir as subfamílias que estão agregadas às famílias."),
              QStringLiteral("Exemplo - Família : \"Águas\""), QStringLiteral("Exemplo - SubFamília : \"Sem Gás\"")};
    d.removeQuestion = QStringLiteral("Deseja remover esta subfamília?");
    return d;
}

// Each entry carries its family code as item data, read back with findData and currentData by both
// boxes.
void fillFamilies(QComboBox* box)
{
    for (const auto& [code, name] : CodeTables::familyChoices(Db(Tdm::MainConnection)))
        box->addItem(name, code);
}
} // namespace

Tsubfamilias::Tsubfamilias(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::subfamilias(), subfamiliesListDesc(), parent)
{
    setObjectName(QStringLiteral("Tsubfamilias"));
    familia = new QComboBox(this);
    familia->setObjectName(QStringLiteral("familia"));
    familia->setMinimumWidth(260);
    // Added before the families, so it is index 0 with data 0.
    familia->addItem(QStringLiteral("Todas"), 0);
    Ui::guarded([this] { fillFamilies(familia); });
    auto* row = new QFormLayout;
    row->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    row->addRow(QStringLiteral("Família"), familia);
    m_top->addLayout(row);
    // Connected after the box is filled, so building it reopens nothing; each later change of
    // family rereads the list.
    connect(familia, &QComboBox::currentIndexChanged, this, [this] { Ui::guarded([this] { reopen(); }); });
}

QVariantList Tsubfamilias::queryParams() const
{
    const int code = familia->currentData().toInt();
    // "Todas" covers every family but the placeholder 0.
    return code > 0 ? QVariantList{code, code} : QVariantList{1, 999999};
}

TMasterEditor* Tsubfamilias::createEditor()
{
    // The editor receives the family the list shows, 0 under "Todas".
    return new Teditsubfamilias(familia->currentData().toInt(), this);
}

Teditsubfamilias::Teditsubfamilias(int preselected, QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), CodeTables::subfamilias(),
                       {QStringLiteral("Propriedades de SubFamília"), QStringLiteral("Edição de Sub-Famílias"),
                        QStringLiteral("Tem de inserir uma descrição para a subfamília.")},
                       parent),
      m_preselected(preselected)
{
    setObjectName(QStringLiteral("Teditsubfamilias"));
    familia = new QComboBox(this);
    familia->setObjectName(QStringLiteral("familia"));
    // This box has no "Todas" entry.
    fillFamilies(familia);
    addField(QStringLiteral("Família"), familia, QStringLiteral("familia"));
}

void Teditsubfamilias::prepareAdd()
{
    const int i = familia->findData(m_preselected);
    // When findData misses (e.g. 0 with no family of that code), the first family is chosen, or
    // none (-1) in an empty box, which checkFields then refuses.
    familia->setCurrentIndex(i >= 0 ? i : (familia->count() > 0 ? 0 : -1));
}

void Teditsubfamilias::showRow(const SubfamilyRow& row)
{
    // A family code not in the box makes findData answer -1, leaving no family chosen, so saving
    // without choosing one is refused by checkFields.
    familia->setCurrentIndex(familia->findData(row.familia));
}

SubfamilyRow Teditsubfamilias::row() const
{
    // codigo and descricao are the base editor's fields; the family is the box's item data.
    return {codigo->text().toInt(), descricao->text(), familia->currentData().toInt()};
}

bool Teditsubfamilias::checkFields()
{
    if (familia->currentIndex() < 0)
        return refuse(QStringLiteral("Tem de escolher a família da subfamília."), familia);
    return true;
}
