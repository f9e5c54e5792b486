/*
 * Edits one characteristic: its description, label, format and length. Opened with code 0 it adds
 * a new one; otherwise it loads the characteristic of that code and modifies it. The constructor
 * builds the fields and fills the format combo from proptipos. When modifying, it also stores the
 * row as read, together with the fields as shown, in m_shown. confirmClick trims the texts and
 * checks them through CheckCharacteristic. It then hands the fields, the add flag and m_shown to
 * Characteristics::save and closes the dialog accepted.
 */
#include "masterdata/forms/editprop.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/characteristics.h"
#include "masterdata/forms/edithooks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QVBoxLayout>

Teditprop::Teditprop(QWidget* parent, int code)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_adding(code == 0), m_currentCode(code),
      m_descricao(new QLineEdit(this)), m_etiqueta(new QLineEdit(this)), m_digitos(new QLineEdit(this)),
      m_tipo(new QComboBox(this)), m_digitosLabel(new QLabel(QStringLiteral("Tamanho"), this))
{
    setObjectName(QStringLiteral("editprop"));
    setWindowTitle(QStringLiteral("Caracteristica ou Propriedades"));
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setMaxLength(50);
    m_etiqueta->setObjectName(QStringLiteral("etiqueta"));
    m_etiqueta->setMaxLength(20);
    m_tipo->setObjectName(QStringLiteral("tipo"));
    m_digitos->setObjectName(QStringLiteral("digitos"));
    // Two characters, digits only; a new characteristic starts at 9.
    m_digitos->setMaxLength(2);
    m_digitos->setFixedWidth(50);
    m_digitos->setText(QStringLiteral("9"));
    SetKeyFilter(m_digitos, FilterDigitKey);
    // Connected before the combo is filled, so the first addItem, which moves the index from -1 to
    // 0, already runs formatChange.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, &Teditprop::formatChange);

    auto* box = new QGroupBox(QStringLiteral("Geral"), this);
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Descrição"), box), 0, 0);
    g->addWidget(m_descricao, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Etiqueta"), box), 1, 0);
    g->addWidget(m_etiqueta, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Formato"), box), 2, 0);
    g->addWidget(m_tipo, 2, 1);
    g->addWidget(m_digitosLabel, 2, 2);
    g->addWidget(m_digitos, 2, 3);
    QHBoxLayout* buttons = ConfirmRow(
        this, [this] { confirmClick(); }, QStringLiteral("&Confirmar"), QStringLiteral("&Sair"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    resize(480, 200);

    // A loaded tipo is used directly as the row position in this list ordered by codigo, and
    // fields() writes the position back, so the order of proptipos rows must not change.
    Ui::guarded([this, code] {
        for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT codigo, descricao FROM proptipos ORDER BY codigo")))
            m_tipo->addItem(DbRow(r).toString(QStringLiteral("descricao")));
        if (m_adding)
            return;
        // If the code is no longer found, the fields stay as built and m_shown stays empty, which
        // confirmClick then refuses.
        if (const std::optional<Characteristic> c = Characteristics::load(m_db, code)) {
            m_descricao->setText(c->descricao);
            m_etiqueta->setText(c->etiqueta);
            m_digitos->setText(c->digitos);
            m_tipo->setCurrentIndex(c->tipo);
            // fields() here reads the controls just filled, so m_shown pairs the row as read with
            // exactly what the user is shown.
            m_shown = Characteristics::ShownCharacteristic{*c, fields()};
        }
    });
    // Run once more after loading, because with no proptipos rows the combo never emits and the
    // length box must still match the index.
    formatChange();
    EZSetup();
}

void Teditprop::formatChange()
{
    // Index 0 has no length; an empty combo's -1 hides the box as well.
    const bool length = m_tipo->currentIndex() > 0;
    m_digitos->setVisible(length);
    m_digitosLabel->setVisible(length);
}

Characteristic Teditprop::fields() const
{
    // qMax turns an empty combo's -1 into 0, so no negative tipo is written; m_currentCode is 0
    // while adding.
    return {m_currentCode, m_descricao->text(), qMax(0, m_tipo->currentIndex()), m_digitos->text(), m_etiqueta->text()};
}

void Teditprop::confirmClick()
{
    // Trimmed into the controls themselves, so the check, the save and the screen all see the same
    // text.
    m_descricao->setText(m_descricao->text().trimmed());
    m_etiqueta->setText(m_etiqueta->text().trimmed());
    const Characteristic c = fields();
    if (const std::optional<CheckFailure> f = CheckCharacteristic(c)) {
        Ui::error(f->message);
        // The failure names its field by object name, which is why the constructor names each box.
        if (auto* w = findChild<QWidget*>(f->field))
            w->setFocus();
        return;
    }
    // Gone when the editor opened: nothing the update could go to.
    if (!m_adding && !m_shown) {
        Ui::error(VanishedRowMessage);
        return;
    }
    // save answers the code the row now has; after an add this becomes the new code returned by
    // currentCode.
    m_currentCode = Characteristics::save(m_db, c, m_adding, m_shown);
    m_recordSaved = true;
    accept();
}
