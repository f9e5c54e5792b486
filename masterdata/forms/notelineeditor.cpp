/*
 * Provides the shared workings of a supplier note line editor. addPage builds the Confirmar and
 * Sair buttons and a single Geral tab, and returns that tab's grid for the caller to fill.
 * m_barcode remembers the last barcode looked up, so barcodeExit skips the lookup when it has not
 * changed, and nextLine forgets it. codbarras, codigo and descricao are used without checks, so
 * they must be set before these methods run.
 */
#include "masterdata/forms/notelineeditor.h"

#include "app/dm.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/suppliernotes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TNoteLineEditor::TNoteLineEditor(QWidget* parent, int supplier, bool adding)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_supplier(supplier), m_adding(adding)
{
}

QGridLayout* TNoteLineEditor::addPage()
{
    confirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    cancelar = new QPushButton(QStringLiteral("&Sair"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    // Sair is not auto-default, so it does not become the default button on focus.
    cancelar->setAutoDefault(false);
    connect(confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Geral"));
    auto* g = new QGridLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmar);
    buttons->addWidget(cancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addLayout(buttons);
    return g;
}

void TNoteLineEditor::showProduct(const QString& barcode, int code, const QString& description)
{
    codbarras->setText(barcode);
    codigo->setText(QString::number(code));
    descricao->setText(description);
    m_barcode = barcode;
}

std::optional<QString> TNoteLineEditor::barcodeExit(const QString& text,
                                                    const std::function<void(const SupplierProduct&)>& fill)
{
    const QString code = text.trimmed();
    // When the barcode matches the last lookup, there is no query and fill does not run again, so
    // values typed since then stay. For example, " 560 " entered after 560 was loaded trims to the
    // same code.
    if (code == m_barcode)
        return code;
    const std::optional<SupplierProduct> p = ShowNoteProduct(m_db, code, m_supplier, codigo, descricao);
    // An unknown barcode answers nullopt and leaves m_barcode as it was.
    if (!p)
        return std::nullopt;
    m_barcode = code;
    fill(*p);
    return code;
}

bool TNoteLineEditor::confirmed()
{
    // RecordSaved is set in both modes. When adding, true is answered and the dialog stays open
    // for another line; otherwise the dialog is accepted and false is answered.
    RecordSaved = true;
    if (m_adding)
        return true;
    accept();
    return false;
}

void TNoteLineEditor::nextLine(std::initializer_list<QLineEdit*> cleared)
{
    for (QLineEdit* e : cleared)
        e->clear();
    // Forgetting the barcode makes the next entry of any code, even the same one, a fresh lookup.
    m_barcode.clear();
    codbarras->setFocus();
}
