#include "till/forms/saldoinicial.h"

#include "app/globals.h"
#include "till/sale.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int OpeningWidth = 9;
}

Tsaldoinicial::Tsaldoinicial(QWidget* parent)
    : StepKeypadDialog(2, OpeningWidth, parent), m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), OpeningWidth))
{
    setObjectName(QStringLiteral("saldoinicial"));
    setWindowTitle(QStringLiteral("Saldo Inicial da Caixa"));

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Saldo Inicial da Caixa")));
    left->addWidget(Touch::note(
        this, QStringLiteral("Nesta opção deverá indicar o valor de fundo maneio com que vai começar o dia.")));
    left->addStretch();
    left->addWidget(m_lcdpreco);
    left->addStretch();

    placeBesideKeypad(left);
    setMinimumSize(720, 340);
    m_entry.startAtZero();
    refresh();
}

bool Tsaldoinicial::ask(QWidget* parent)
{
    Tsaldoinicial d(parent);
    d.exec();
    return run().DialogOk;
}

void Tsaldoinicial::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        run().DialogOk = false;
        m_entry.startAtZero();
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void Tsaldoinicial::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), OpeningWidth);
}

void Tsaldoinicial::okKey()
{
    sale().CashAmount = m_entry.value();
    run().DialogOk = true;
    accept();
}
