/*
 * Sets up the colours code table: a master list over the cores table on the main connection, and a
 * row editor that adds a colour field to the base code and description. The list is ordered and
 * shown by description alone. The editor keeps the colour in m_colour, and setColour is the one
 * place here that changes it. setColour also repaints the sample and rewrites the value text, and
 * both the colour dialog and showRow go through it. row() reads the code and description from the
 * base editor's fields and adds m_colour.
 */
#include "masterdata/forms/frmcores.h"

#include "app/dm.h"
#include "app/ui.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
MasterListDesc coloursListDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Cores");
    d.heading = QStringLiteral("Cores");
    d.explanation = QStringLiteral("Nesta opção poderá definir as cores dos produtos.");
    d.sql = QStringLiteral("SELECT * FROM cores ORDER BY descricao");
    d.columns = {{QStringLiteral("descricao"), QStringLiteral("Descrição")}};
    // With only one column, the header is hidden.
    d.showHeader = false;
    d.addCaption = QStringLiteral("Adicionar Cor [INS]");
    d.modifyCaption = QStringLiteral("Modificar Cor [ENTER]");
    d.removeCaption = QStringLiteral("Remover Cor [DEL]");
    d.addHint = QStringLiteral("Adicionar uma nova cor");
    d.modifyHint = QStringLiteral("Modificar a cor seleccionada");
    d.removeHint = QStringLiteral("Remover a cor seleccionada");
    d.help = {QStringLiteral("Cores, neste menu poderá gerir as cores que estão agregadas aos produtos."),
              QStringLiteral("Exemplo - \"Amarelo\"")};
    d.removeQuestion = QStringLiteral("Deseja remover esta cor?");
    return d;
}
} // namespace

Tfrmcores::Tfrmcores(QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), CodeTables::cores(), coloursListDesc(), parent)
{
    setObjectName(QStringLiteral("Tfrmcores"));
}

TMasterEditor* Tfrmcores::createEditor()
{
    return new Teditcores(this);
}

Teditcores::Teditcores(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), CodeTables::cores(),
                       {QStringLiteral("Propriedades de Cor"), QStringLiteral("Edição de Cores"),
                        QStringLiteral("Tem de inserir uma descrição para a cor"), false},
                       parent)
{
    setObjectName(QStringLiteral("Teditcores"));
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    cor = new QLabel(box);
    cor->setObjectName(QStringLiteral("cor"));
    cor->setFixedSize(60, 24);
    cor->setFrameShape(QFrame::Box);
    // Without background fill, the label would not paint the Window colour that setColour puts on
    // its palette.
    cor->setAutoFillBackground(true);
    valor = new QLabel(box);
    valor->setObjectName(QStringLiteral("valor"));
    btcores = new QPushButton(QStringLiteral("Cores"), box);
    btcores->setObjectName(QStringLiteral("btcores"));
    btcores->setAutoDefault(false);
    row->addWidget(cor);
    row->addWidget(valor);
    row->addWidget(btcores);
    row->addStretch();
    // Focus given to the field goes to the button, the only control in the row that takes input.
    box->setFocusProxy(btcores);
    addField(QStringLiteral("Cor"), box);
    // Paints the sample and the text with the starting value (white), so they are right before any
    // row is shown.
    setColour(m_colour);
    connect(btcores, &QPushButton::clicked, this, [this] {
        Ui::guarded([this] {
            // The dialog opens on the current colour, converted from the stored Windows value to a
            // QColor.
            const QColor c = QColorDialog::getColor(FromWindowsColour(m_colour), this, QStringLiteral("Cores"));
            // A cancelled dialog gives an invalid colour, so the stored value stays as it was.
            if (c.isValid())
                setColour(WindowsColour(c));
        });
    });
}

void Teditcores::setColour(int value)
{
    m_colour = value;
    QPalette pal = cor->palette();
    pal.setColor(QPalette::Window, FromWindowsColour(value));
    cor->setPalette(pal);
    valor->setText(WindowsColourText(value));
}

void Teditcores::showRow(const ColourRow& row)
{
    setColour(row.cor);
}

ColourRow Teditcores::row() const
{
    // Code text that is not a number gives 0 through toInt.
    return {codigo->text().toInt(), descricao->text(), m_colour};
}
