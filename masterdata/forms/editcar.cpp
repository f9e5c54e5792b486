/*
 * Builds the dialog that picks one product characteristic and sets its value, then puts that value
 * into the list of values it was given. Choosing a characteristic in the combo runs apply(), which
 * loads that characteristic and sets the input's length, alignment and key filter from its format.
 * For the colour format, apply() also shows a grid of 16 cells; a click on a cell sets both the
 * colour index and the colour's name in the read-only edit. valueExit() normalises the text when
 * the edit is left. okClick() normalises it again, refuses an empty value, and accepts only when
 * PutCharacteristicValue returns no message.
 */
#include "masterdata/forms/editcar.h"

#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/characteristics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {
// The colour grid's cells, in the order of ColourNames.
const QColor CellColours[16] = {Qt::black,         Qt::magenta,  Qt::green,     QColor(128, 128, 0),   Qt::darkBlue,
                                Qt::darkMagenta,   Qt::darkCyan, Qt::lightGray, Qt::darkGray,          Qt::red,
                                QColor(0, 255, 0), Qt::yellow,   Qt::blue,      QColor(255, 128, 192), Qt::cyan,
                                Qt::white};
} // namespace

Teditcar::Teditcar(QWidget* parent, const QList<ProductCharacteristic>& values, const ProductCharacteristic& editing)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_values(values), m_editing(editing.prop),
      m_carac(new QComboBox(this)), m_etiqueta(new QLabel(this)), m_valstr(new QLineEdit(this)),
      m_cor(new QWidget(this))
{
    setObjectName(QStringLiteral("editcar"));
    setWindowTitle(QStringLiteral("Características do produto"));
    m_carac->setObjectName(QStringLiteral("carac"));
    m_carac->setMinimumWidth(260);
    m_pcarac = std::make_unique<PickList>(m_carac);
    m_valstr->setObjectName(QStringLiteral("valstr"));
    m_valstr->hide();
    m_etiqueta->setObjectName(QStringLiteral("etiqueta"));
    m_cor->setObjectName(QStringLiteral("cor"));
    auto* grid = new QGridLayout(m_cor);
    grid->setSpacing(2);
    // The cells are laid out 8 to a row, so index i goes to row i/8, column i%8; for example, cell
    // 13 sits at row 1, column 5. Checkable auto-exclusive buttons under one parent leave only one
    // checked.
    for (int i = 0; i < 16; ++i) {
        auto* cell = new QPushButton(m_cor);
        cell->setObjectName(QStringLiteral("cor%1").arg(i));
        cell->setFixedSize(34, 24);
        cell->setCheckable(true);
        cell->setAutoExclusive(true);
        cell->setToolTip(ColourNames()[i]);
        cell->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid gray; } "
                                           "QPushButton:checked { border: 3px solid #3060c0; }")
                                .arg(CellColours[i].name()));
        // A click records the index that okClick stores, and writes the colour's name into the
        // read-only edit, which is the text okClick normalises.
        connect(cell, &QPushButton::clicked, this, [this, i] {
            m_colourIndex = i;
            m_valstr->setText(ColourNames()[i]);
        });
        grid->addWidget(cell, i / 8, i % 8);
    }
    m_cor->hide();
    connect(m_carac, &QComboBox::activated, this, [this] { Ui::guarded([this] { apply(); }); });
    connect(m_valstr, &QLineEdit::editingFinished, this, &Teditcar::valueExit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cancelar"));
    connect(ok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { okClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Característica"), this), 0, 0);
    form->addWidget(m_carac, 0, 1);
    form->addWidget(m_etiqueta, 1, 0);
    form->addWidget(m_valstr, 1, 1);
    form->addWidget(m_cor, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addStretch();
    v->addLayout(buttons);

    // Order matters here: apply() resets m_colourIndex to 0 and clears or overwrites the text, so
    // the edited value and its checked cell are restored only after apply().
    Ui::guarded([&] {
        m_pcarac->fill(m_db.rows(QStringLiteral("SELECT codigo, descricao FROM prop ORDER BY descricao, codigo")));
        if (m_editing != 0)
            m_pcarac->choose(m_editing);
        // With nothing chosen, the label, the edit and the grid stay hidden, and okClick returns
        // without doing anything.
        if (m_pcarac->hasChoice())
            apply();
        if (m_editing != 0) {
            m_valstr->setText(editing.valstr);
            m_colourIndex = editing.valcor;
            if (auto* cell = m_cor->findChild<QPushButton*>(QStringLiteral("cor%1").arg(editing.valcor)))
                cell->setChecked(true);
        }
    });
    EZSetup();
}

void Teditcar::apply()
{
    // When no characteristic loads for the code, the previous format and widgets are left as they
    // were.
    const std::optional<Characteristic> c = Characteristics::load(m_db, m_pcarac->code());
    if (!c)
        return;
    m_format = c->tipo;
    m_colourIndex = 0;
    // A digitos that is zero, negative or not a number falls back to 20 characters.
    m_valstr->setMaxLength(c->digitos.toInt() > 0 ? c->digitos.toInt() : 20);
    if (m_format == FormatColour) {
        m_valstr->setAlignment(Qt::AlignCenter);
        m_etiqueta->setText(QStringLiteral("Côr"));
        m_valstr->setReadOnly(true);
        m_valstr->setText(ColourNames()[0]);
        // Switching to colour always starts on the first cell, matching the index and the text set
        // just above.
        m_cor->findChild<QPushButton*>(QStringLiteral("cor0"))->setChecked(true);
        m_cor->show();
    } else {
        m_valstr->setAlignment(m_format == FormatText ? Qt::AlignLeft : Qt::AlignRight);
        m_etiqueta->setText(c->etiqueta);
        m_valstr->setReadOnly(false);
        m_valstr->clear();
        m_cor->hide();
    }
    // Only the whole and decimal formats restrict the keys that can be typed; any other format,
    // colour included, gets no filter.
    SetKeyFilter(m_valstr, m_format == FormatWhole     ? FilterDigitKey
                           : m_format == FormatDecimal ? FilterDecimalKey
                                                       : nullptr);
    m_valstr->show();
    m_etiqueta->show();
}

void Teditcar::valueExit()
{
    // When the value is refused, the text is left as typed and focus returns to the edit.
    const std::optional<QString> v = NormalisedCharacteristicValue(m_format, m_valstr->text());
    if (!v) {
        Ui::error(QStringLiteral("Valor incorrecto"));
        m_valstr->setFocus();
        return;
    }
    m_valstr->setText(*v);
}

void Teditcar::okClick()
{
    if (!m_pcarac->hasChoice())
        return;
    const std::optional<QString> v = NormalisedCharacteristicValue(m_format, m_valstr->text());
    if (!v) {
        Ui::error(QStringLiteral("Valor incorrecto"));
        m_valstr->setFocus();
        return;
    }
    // The emptiness check comes after normalisation, so a value that normalises to empty text is
    // refused too.
    if (v->isEmpty()) {
        Ui::error(QStringLiteral("Falta introduzir o valor de \"%1\"").arg(m_etiqueta->text()));
        m_valstr->setFocus();
        return;
    }
    // The colour index is kept only for colour characteristics; every other format stores 0.
    const ProductCharacteristic chosen{m_pcarac->code(), *v, m_format == FormatColour ? m_colourIndex : 0};
    // PutCharacteristicValue works on m_values, and m_editing decides whether an existing value is
    // replaced or a new one is added. A returned message means refusal, and the dialog stays open.
    if (const std::optional<QString> refused = PutCharacteristicValue(m_values, m_editing, chosen)) {
        Ui::error(*refused);
        return;
    }
    m_chosen = chosen.prop;
    accept();
}
