#include "till/forms/pagnum2.h"

#include "app/globals.h"
#include "app/settings.h"
#include "till/forms/pagnum.h"
#include "till/forms/touchkeypad.h"
#include "till/payment.h"
#include "till/sale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

Tpagnum2::Tpagnum2(QWidget* parent) : QDialog(parent), m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9, 34))
{
    setObjectName(QStringLiteral("pagnum2"));
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Fecho de Conta - NUMERÁRIO"));

    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 170, 64);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 170, 64);
    connect(ok, &QPushButton::clicked, this, &Tpagnum2::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 20, 20, 20);
    main->setSpacing(14);
    main->addWidget(Touch::heading(this, QStringLiteral("Total")));
    main->addWidget(m_lcdtotal);
    auto* row = new QHBoxLayout;
    row->addWidget(PaperToggle::make(this, m_paperon, m_paperoff));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    main->addLayout(row);
    setMinimumSize(620, 260);
}

void Tpagnum2::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        settings().PrintEnabled = true;
        run().DialogOk = false;
        m_lcdtotal->setText(LedAmount(sale().SaleTotal));
    }
    QDialog::showEvent(e);
}

void Tpagnum2::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ok();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Tpagnum2::ok()
{
    settings().PrintEnabled = !m_paperon->isHidden();
    run().DialogOk = true;
    accept();
}
