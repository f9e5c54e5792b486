#include "till/forms/saldoinicial.h"

#include "app/globals.h"
#include "till/sale.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int Width = 9;
}

Tsaldoinicial::Tsaldoinicial(QWidget* parent)
    : KeypadDialog(parent), m_entry(2, Width), m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), Width))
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

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(18);
    main->addLayout(left, 1);
    main->addWidget(buildKeypad());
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
    KeypadDialog::showEvent(e);
}

void Tsaldoinicial::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), Width);
}

void Tsaldoinicial::digitKey(int d)
{
    m_entry.digit(d);
    refresh();
}

void Tsaldoinicial::backKey()
{
    m_entry.back();
    refresh();
}

void Tsaldoinicial::clearKey()
{
    m_entry.clear();
    refresh();
}

void Tsaldoinicial::okKey()
{
    sale().CashAmount = m_entry.value();
    run().DialogOk = true;
    accept();
}
