/*
 * Builds the cash confirmation without change on PaymentConfirmDialog: a total LED, and the paper
 * toggle to the left of Cancel and OK. The overriding ok() records the paper choice in m_print
 * before the base class's ok() runs. answer() then yields the total as handed over exactly, with
 * zero change and that choice, but only when the base class reports an answer.
 */
#include "till/forms/pagnum2.h"

#include "till/forms/pagnum.h"
#include "till/forms/touchkeypad.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

Tpagnum2::Tpagnum2(Money due, QWidget* parent)
    : PaymentConfirmDialog(due, parent, QStringLiteral("Fecho de Conta - NUMERÁRIO"))
{
    setObjectName(QStringLiteral("pagnum2"));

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
    Touch::setLeastSize(this, 620, 260);
}

void Tpagnum2::ok()
{
    m_print = !m_paperon->isHidden();
    PaymentConfirmDialog::ok();
}

std::optional<CashPayment> Tpagnum2::answer() const
{
    // A dialog the base class gives no answer for, such as a cancelled one, yields no payment,
    // whatever m_print holds.
    if (!PaymentConfirmDialog::answer())
        return std::nullopt;
    return CashPayment{m_due, Money(), m_print};
}
