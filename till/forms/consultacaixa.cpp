/*
 * A modal three-choice cash-management menu: query the till, close the session, or cancel. ask
 * builds the dialog, sets whether the query is allowed, runs it and returns the Choice. The answer
 * resets to Cancel on each program show, so any close that bypasses the buttons answers Cancel.
 */
#include "till/forms/consultacaixa.h"

#include "till/forms/touchkeypad.h"

#include <QShowEvent>
#include <QVBoxLayout>

Tconsultacaixa::Tconsultacaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("consultacaixa"));
    setWindowTitle(QStringLiteral("Gestão de Caixa"));
    setModal(true);
    Touch::styleDialog(this);

    m_btcons = Touch::key(this, QStringLiteral("btcons"), QStringLiteral("Consulta Caixa"), 300, 64);
    auto* btfech = Touch::key(this, QStringLiteral("btfech"), QStringLiteral("Fechar Sessão"), 300, 64);
    auto* btcancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 300, 64);
    connect(m_btcons, &QPushButton::clicked, this, [this] { choose(CashHost::Choice::Query); });
    connect(btfech, &QPushButton::clicked, this, [this] { choose(CashHost::Choice::Close); });
    connect(btcancel, &QPushButton::clicked, this, [this] { choose(CashHost::Choice::Cancel); });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 16, 20, 20);
    main->setSpacing(12);
    main->addWidget(Touch::heading(this, QStringLiteral("Opções")));
    main->addWidget(Touch::note(this, QStringLiteral("Por favor seleccione a opcao desejada")));
    main->addSpacing(6);
    main->addWidget(m_btcons);
    main->addWidget(btfech);
    main->addWidget(btcancel);
    setMinimumWidth(380);
}

void Tconsultacaixa::setQueryEnabled(bool enabled)
{
    // A disabled query button cannot be clicked, so ask never returns Query when queryEnabled is
    // false.
    m_btcons->setEnabled(enabled);
}

CashHost::Choice Tconsultacaixa::ask(QWidget* parent, bool queryEnabled)
{
    Tconsultacaixa d(parent);
    d.setQueryEnabled(queryEnabled);
    // exec's result is ignored; the choice comes from answer().
    d.exec();
    return d.answer();
}

void Tconsultacaixa::showEvent(QShowEvent* e)
{
    // Closing the window or pressing Esc rejects without passing through choose, so the answer
    // stays Cancel.
    if (!e->spontaneous())
        m_answer = CashHost::Choice::Cancel;
    QDialog::showEvent(e);
}

void Tconsultacaixa::choose(CashHost::Choice choice)
{
    m_answer = choice;
    // Cancel rejects and the other choices accept, so exec's result agrees with the answer.
    if (choice == CashHost::Choice::Cancel)
        reject();
    else
        accept();
}
