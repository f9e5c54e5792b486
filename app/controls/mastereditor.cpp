/*
 * Builds the editor for one row of a master table: a read-only code, the name field, and fields
 * that derived editors add into the current form section. startAdd or startModify sets the mode
 * and fills the fields before the user edits. confirmarClick validates, saves through
 * saveMasterRow, emits saved and then closes, or clears the form for another add. The state it
 * shares is Adding, RecordSaved, CurrentCode, the original code, and the snapshots of the row
 * taken when it was loaded.
 */
#include "app/controls/mastereditor.h"

#include "app/controls/ezform.h"
#include "app/ui.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMasterEditor::TMasterEditor(const Db& db, const MasterTable& table, const MasterEditorDesc& desc, QWidget* parent)
    : TcsEZForm(parent), m_db(db), m_table(table), m_desc(desc)
{
    setWindowTitle(desc.caption);
    auto* top = new QVBoxLayout(this);
    heading = new QLabel(desc.heading, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    top->addWidget(heading);

    m_sections = new QVBoxLayout;
    top->addLayout(m_sections);
    // Without a first section title the fields go into a plain form; otherwise they go into a
    // titled group box. m_form always points at the newest section.
    if (desc.firstSection.isEmpty()) {
        m_form = new QFormLayout;
        m_sections->addLayout(m_form);
    } else {
        addSection(desc.firstSection);
    }
    codigo = new QLineEdit(this);
    codigo->setObjectName(QStringLiteral("codigo"));
    codigo->setReadOnly(true);
    // The code is never typed; it comes from proposeCode or from the loaded row.
    codigo->setFocusPolicy(Qt::NoFocus);
    codigo->setMaximumWidth(90);
    if (desc.showCode)
        m_form->addRow(QStringLiteral("Código"), codigo);
    else
        codigo->hide();
    descricao = new QLineEdit(this);
    descricao->setObjectName(table.name);
    descricao->setMaxLength(50);
    descricao->setMinimumWidth(300);
    m_form->addRow(desc.nameCaption, descricao);
    // m_fields maps column names to widgets, so a save refusal can put the focus on the field it
    // names.
    m_fields.insert(table.name, descricao);
    top->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    sair->setAutoDefault(false);
    buttons->addWidget(confirmar);
    buttons->addWidget(sair);
    top->addLayout(buttons);

    connect(confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    // The fields of a derived editor are made after the buttons, and some are moved into pages or rows of their
    // own: once every field exists, Tab and Enter follow the layout, the buttons at its end.
    FollowLayoutOrderOnceBuilt(this);
}

void TMasterEditor::addField(const QString& caption, QWidget* field, const QString& name)
{
    m_form->addRow(caption, field);
    // A field added without a name can never receive the focus from a refusal.
    if (!name.isEmpty())
        m_fields.insert(name, field);
}

void TMasterEditor::addSection(const QString& title)
{
    auto* box = new QGroupBox(title, this);
    // After this call, addField puts its rows into the new box; earlier sections stay as they are.
    m_form = new QFormLayout(box);
    m_sections->addWidget(box);
}

void TMasterEditor::proposeCode()
{
    codigo->setText(QString::number(nextMasterCode(m_db, m_table)));
}

void TMasterEditor::startAdd()
{
    Adding = true;
    RecordSaved = false;
    m_originalCode = 0;
    // A table with codeFrom set gets no proposed code here.
    if (m_table.codeFrom.isEmpty())
        proposeCode();
    prepareAdd();
    descricao->setFocus();
}

void TMasterEditor::startModify(const QSqlRecord& row)
{
    Adding = false;
    RecordSaved = false;
    m_originalCode = row.value(QStringLiteral("codigo")).toInt();
    CurrentCode = m_originalCode;
    codigo->setText(QString::number(m_originalCode));
    m_shownName = row.value(m_table.name).toString();
    descricao->setText(m_shownName);
    loadRow(row);
    // Both snapshots are taken after loadRow, so m_shown holds what the fields showed before any
    // edit.
    m_loaded = loadedValues(row);
    m_shown = rowValues();
    descricao->setFocus();
}

bool TMasterEditor::refuse(const QString& message, QWidget* focus)
{
    Ui::error(message);
    if (focus)
        focus->setFocus();
    return false;
}

void TMasterEditor::confirmarClick()
{
    // A descriptor with no emptyDescription lets an empty name reach checkFields and the save.
    if (!m_desc.emptyDescription.isEmpty() && descricao->text().isEmpty()) {
        refuse(m_desc.emptyDescription, descricao);
        return;
    }
    if (!checkFields())
        return;
    // A modify goes by the code it showed, so it names the row it showed there, and writes what the user changed.
    const SaveOutcome out = Adding ? saveMasterRow(m_db, m_table, SaveMode::Add, m_originalCode, rowValues())
                                   : saveMasterRow(m_db, m_table, m_originalCode, rowValues(),
                                                   ShownRow{m_shownName, m_loaded, m_shown,
                                                            [this](const QSqlRecord& r) { return readValues(r); }});
    if (!out.saved) {
        // An empty out.field focuses the name field; a field name not in m_fields gives a null
        // focus, and then only the message is shown.
        refuse(out.refusal, m_fields.value(out.field.isEmpty() ? m_table.name : out.field));
        return;
    }
    RecordSaved = true;
    CurrentCode = out.code;
    Q_EMIT saved(out.code);
    // A modify always closes the dialog; an add closes it unless stayOpenOnAdd is set.
    if (!Adding || !m_desc.stayOpenOnAdd) {
        accept();
        return;
    }
    descricao->clear();
    clearFields();
    startAdd();
    RecordSaved = true; // the list still learns that rows were written
}
