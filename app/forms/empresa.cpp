/*
 * Builds the company-data dialog, fills each field from LoadCompany and, on Confirmar, passes
 * SaveCompany three versions of the data: the row as loaded, the fields as first shown, and the
 * fields as now typed. gather reads every field back into a CompanyData. It fails only when the
 * capital field holds no amount. The constructor calls it once to record m_shown, and
 * confirmarClick calls it again before saving. A refused save shows its refusal and keeps the
 * dialog open.
 */
#include "app/forms/empresa.h"

#include "app/company.h"
#include "app/controls/euroedit.h"
#include "app/dm.h"
#include "app/ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Tempresa::Tempresa(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("empresa"));
    setWindowTitle(QStringLiteral("Dados da Empresa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Each field is a child of the dialog, so it is freed with the dialog, and its object name
    // matches its member name.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    designacao = edit("designacao");
    morada = edit("morada");
    codpostal = edit("codpostal");
    localidade = edit("localidade");
    actividade = edit("actividade");
    capsocial = new TEuroEdit(this);
    capsocial->setObjectName(QStringLiteral("capsocial"));
    telefone = edit("telefone");
    fax = edit("fax");
    contribuinte = edit("contribuinte");
    email = edit("email");
    web = edit("web");
    // Telephone and fax take digits only.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // The pattern ends in *, so an empty number stays valid. Each validator is parented to the
    // field it checks.
    telefone->setValidator(new QRegularExpressionValidator(digits, telefone));
    fax->setValidator(new QRegularExpressionValidator(digits, fax));
    codpostal->setMaximumWidth(90);

    auto* group = new QGroupBox(QStringLiteral("Dados da Empresa"), this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    // Puts a label in column 0 and the control in column 1 of the current row, then moves to the
    // next row. Rows built by hand below must advance row the same way.
    auto line = [&](const QString& label, QWidget* w) {
        grid->addWidget(new QLabel(label, group), row, 0);
        grid->addWidget(w, row++, 1);
    };
    line(QStringLiteral("Designação"), designacao);
    line(QStringLiteral("Morada"), morada);
    // Postal code and locality share one grid row. The locality takes the spare width, while
    // codpostal is capped at 90 px.
    auto* postal = new QHBoxLayout;
    postal->addWidget(codpostal);
    postal->addWidget(localidade, 1);
    grid->addWidget(new QLabel(QStringLiteral("Código Postal"), group), row, 0);
    grid->addLayout(postal, row++, 1);
    line(QStringLiteral("Actividade"), actividade);
    // The amount and the euro sign sit together, and the stretch keeps them at the left of the
    // row.
    auto* capital = new QHBoxLayout;
    capital->addWidget(capsocial);
    capital->addWidget(new QLabel(QStringLiteral("€"), group));
    capital->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Capital Social"), group), row, 0);
    grid->addLayout(capital, row++, 1);
    line(QStringLiteral("Telefone"), telefone);
    line(QStringLiteral("Fax"), fax);
    line(QStringLiteral("Contribuinte"), contribuinte);
    line(QStringLiteral("Email"), email);
    line(QStringLiteral("Web"), web);

    confirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    // Neither button is auto-default, so Enter in a field does not press either of them through
    // QDialog's default-button handling.
    cancelar->setAutoDefault(false);
    confirmar->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmar);
    buttons->addWidget(cancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    // Cancelar only rejects, so nothing is written.
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // m_loaded keeps the row exactly as read, so the save can compare against it.
    m_loaded = LoadCompany(dm->cn);
    const CompanyData& c = m_loaded;
    designacao->setText(c.designacao);
    morada->setText(c.morada);
    codpostal->setText(c.codpostal);
    localidade->setText(c.localidade);
    actividade->setText(c.actividade);
    // The capital is shown with two decimals.
    capsocial->setText(c.capsocial.toPlain(2));
    telefone->setText(c.telefone);
    fax->setText(c.fax);
    contribuinte->setText(c.contribuinte);
    email->setText(c.email);
    web->setText(c.web);
    // Recorded after the fields are filled, so it holds what the controls really show. If the
    // capital text does not parse as an amount, the loaded row is used instead.
    m_shown = gather().value_or(m_loaded);

    EZSetup();
    // The dialog is at least 399 by 305 and grows only when the layout asks for more.
    setFixedSize(qMax(399, sizeHint().width()), qMax(305, sizeHint().height()));
}

std::optional<CompanyData> Tempresa::gather() const
{
    // The capital is the only field that can fail. Amount gives nothing when the text is not an
    // amount.
    const std::optional<Money> capital = capsocial->Amount();
    if (!capital)
        return std::nullopt;
    CompanyData c;
    c.designacao = designacao->text();
    c.morada = morada->text();
    c.codpostal = codpostal->text();
    c.localidade = localidade->text();
    c.actividade = actividade->text();
    c.capsocial = *capital;
    c.telefone = telefone->text();
    c.fax = fax->text();
    c.contribuinte = contribuinte->text();
    c.email = email->text();
    c.web = web->text();
    return c;
}

void Tempresa::confirmarClick()
{
    const std::optional<CompanyData> c = gather();
    if (!c) {
        // The message quotes the typed capital text. Focus returns to that field and nothing is
        // saved.
        Ui::error(QStringLiteral("'%1' não é um valor válido.").arg(capsocial->text()));
        capsocial->setFocus();
        return;
    }
    if (const SharedRowSaved saved = SaveCompany(dm->cn, m_loaded, m_shown, *c); !saved) {
        Ui::error(saved.refusal);
        return;
    }
    // Accepts only after the save succeeded.
    accept();
}
