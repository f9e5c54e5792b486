/*
 * Collects the customer for a personalised cash sale. The dialog has fields for tax number, name
 * and address, each with a "..." key that opens a touch keyboard. Finishing the tax number looks
 * it up in the main database and fills name and address. The customer code goes into the hidden
 * m_ncli label, which OK turns into the answer's code. Manual, a pick from the customer list, or
 * OK each set m_answer and accept. The keyboard and the list are replaceable std::function
 * members.
 */
#include "till/forms/dadoscliente.h"

#include "app/dm.h"
#include "app/ui.h"
#include "till/customerpickers.h"
#include "till/forms/alphapad.h"
#include "till/forms/memopad.h"
#include "till/forms/modalanswer.h"
#include "till/forms/srxclitouch.h"
#include "till/forms/touchkeypad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

// m_ncli starts at "0", so an answer typed in without a found tax number carries customer code 0.
Tdadoscliente::Tdadoscliente(QWidget* parent)
    : QDialog(parent), m_contrib(new QLineEdit(this)), m_nome(new QLineEdit(this)), m_morada(new QPlainTextEdit(this)),
      m_ncli(new QLabel(QStringLiteral("0"), this))
{
    setObjectName(QStringLiteral("dadoscliente"));
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Dados do Cliente"));
    // The default uses Tmemopad for the address and Talphapad otherwise. It overwrites text only
    // when the pad returns a value and reports whether it did.
    m_keyboard = [this](bool memo, const QString& title, QString& text) {
        const std::optional<QString> typed = memo ? Tmemopad(text, this).ask(title) : Talphapad(text, this).ask(title);
        if (typed)
            text = *typed;
        return typed.has_value();
    };
    m_list = [this] { return askModal<Tsrxclitouch>(this); };

    m_contrib->setObjectName(QStringLiteral("contrib"));
    m_contrib->setMaxLength(20);
    m_nome->setObjectName(QStringLiteral("nome"));
    m_nome->setMaxLength(50);
    m_morada->setObjectName(QStringLiteral("morada"));
    // Tab leaves the address instead of typing a tab into it.
    m_morada->setTabChangesFocus(true);
    m_ncli->setObjectName(QStringLiteral("ncli"));
    m_ncli->hide();
    const QString edits = QStringLiteral("font-size: 16pt; background: white; padding: 4px;");
    m_contrib->setStyleSheet(edits);
    m_nome->setStyleSheet(edits);
    m_morada->setStyleSheet(edits);
    m_morada->setMaximumHeight(110);
    // editingFinished fires on Return or when the field loses focus, and either one runs the
    // lookup.
    connect(m_contrib, &QLineEdit::editingFinished, this, &Tdadoscliente::contribExit);
    connect(m_nome, &QLineEdit::editingFinished, this, [this] { m_nome->setText(m_nome->text().trimmed()); });

    auto* getcontrib = Touch::key(this, QStringLiteral("getcontrib"), QStringLiteral("..."), 60, 44);
    auto* getnome = Touch::key(this, QStringLiteral("getnome"), QStringLiteral("..."), 60, 44);
    auto* getmorada = Touch::key(this, QStringLiteral("getmorada"), QStringLiteral("..."), 60, 44);
    // Fixed size keeps the three "..." keys at 60 by 44 inside the grid.
    for (QPushButton* b : {getcontrib, getnome, getmorada})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(getcontrib, &QPushButton::clicked, this, [this] { typeInto(m_contrib, true); });
    connect(getnome, &QPushButton::clicked, this, [this] { typeInto(m_nome, false); });
    connect(getmorada, &QPushButton::clicked, this, &Tdadoscliente::typeAddress);

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(8);
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        return l;
    };
    fields->addWidget(label(QStringLiteral("Contribuinte")), 0, 0);
    fields->addWidget(m_contrib, 0, 1);
    fields->addWidget(getcontrib, 0, 2);
    fields->addWidget(label(QStringLiteral("Nome")), 1, 0);
    fields->addWidget(m_nome, 1, 1);
    fields->addWidget(getnome, 1, 2);
    // The label and key align to the top beside the taller address box.
    fields->addWidget(label(QStringLiteral("Morada")), 2, 0, Qt::AlignTop);
    fields->addWidget(m_morada, 2, 1);
    fields->addWidget(getmorada, 2, 2, Qt::AlignTop);

    auto* btlimpo = Touch::key(this, QStringLiteral("btlimpo"), QStringLiteral("Manual"), 150, 60);
    auto* btclientes = Touch::key(this, QStringLiteral("btclientes"), QStringLiteral("Lista de Clientes"), 240, 60);
    auto* btok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 150, 60);
    auto* btcancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 150, 60);
    connect(btlimpo, &QPushButton::clicked, this, &Tdadoscliente::manualClick);
    connect(btclientes, &QPushButton::clicked, this, &Tdadoscliente::listClick);
    connect(btok, &QPushButton::clicked, this, &Tdadoscliente::okClick);
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btlimpo);
    buttons->addWidget(btclientes);
    buttons->addStretch();
    buttons->addWidget(btcancel);
    buttons->addWidget(btok);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(18, 18, 18, 18);
    main->setSpacing(12);
    main->addWidget(Touch::heading(this, QStringLiteral("Emissão de Venda a Dinheiro Personalizada")));
    main->addWidget(Touch::note(this, QStringLiteral("Por favor insira os dados do cliente")));
    main->addLayout(fields);
    main->addStretch();
    main->addLayout(buttons);
    Touch::setLeastSize(this, 860, 440); // a name of fifty letters reads whole
}

// Every widget exists before the prefill is typed in. m_ncli stays "0" unless a later lookup fills
// it.
Tdadoscliente::Tdadoscliente(const DocumentCustomer& prefill, QWidget* parent) : Tdadoscliente(parent)
{
    m_contrib->setText(prefill.taxNo);
    m_nome->setText(prefill.name);
    m_morada->setPlainText(prefill.address);
}

void Tdadoscliente::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Clearing the answer on each programmatic show keeps a reused dialog from answering with a
    // stale customer.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_contrib->setFocus();
    }
}

void Tdadoscliente::contribExit()
{
    // The trimmed text is written back. An empty tax number leaves name and address as they are.
    const QString contrib = m_contrib->text().trimmed();
    m_contrib->setText(contrib);
    if (contrib.isEmpty())
        return;
    try {
        // If the lookup fails, the error is shown and the fields keep what they held.
        const auto m = CustomerPickers::LookupTaxNumber(Db(Tdm::MainConnection), contrib);
        m_ncli->setText(QString::number(m.code));
        m_nome->setText(m.nome);
        m_morada->setPlainText(m.morada);
    } catch (const DbError& e) {
        Ui::error(e.message());
    }
}

void Tdadoscliente::typeInto(QLineEdit* edit, bool lookup)
{
    QString text;
    // The pad starts empty and untitled, so accepted text replaces the field. A cancelled pad
    // leaves the field unchanged.
    if (!m_keyboard(false, QString(), text))
        return;
    edit->setText(text.trimmed());
    // Only the tax number field asks for a lookup, and only when something was typed.
    if (lookup && !edit->text().isEmpty())
        contribExit();
}

void Tdadoscliente::typeAddress()
{
    QString text;
    if (!m_keyboard(true, QStringLiteral("Introduza a morada do cliente..."), text))
        return;
    m_morada->setPlainText(text.trimmed());
}

void Tdadoscliente::listClick()
{
    // The list's pick becomes the answer. With no pick, m_answer stays empty and the dialog stays
    // open.
    m_answer = m_list();
    if (m_answer)
        accept(); // the pick's customer stands as the answer
}

void Tdadoscliente::manualClick()
{
    // Code 0 with the other members left at their defaults, so the sale carries no customer data.
    m_answer = DocumentCustomer{0};
    accept();
}

void Tdadoscliente::okClick()
{
    // Trimming before the test makes fields of blanks count as empty.
    m_contrib->setText(m_contrib->text().trimmed());
    m_nome->setText(m_nome->text().trimmed());
    if (m_contrib->text().isEmpty() || m_nome->text().isEmpty()) {
        Ui::error(QStringLiteral("É necessário definir o nome e nº de contribuinte!"));
        (m_nome->text().isEmpty() ? m_nome : m_contrib)->setFocus();
        return;
    }
    // The address is optional. The code is whatever the last lookup put into m_ncli.
    m_answer = DocumentCustomer{m_ncli->text().toInt(), m_nome->text(), m_morada->toPlainText(), m_contrib->text()};
    accept();
}
