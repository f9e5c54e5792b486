/*
 * Builds the cheque payment confirmation on a shared base that shows the amount due and waits for
 * OK or cancel. The short constructor only sets the title and creates the amount display, leaving
 * the layout to a subclass. The Look constructor lays out the heading, an optional notice, the
 * label with the amount, and the two buttons. Each show made by the code clears the accepted flag
 * and writes the amount, so answer() is true only after ok() in that same showing.
 */
#include "till/forms/pagcheque.h"

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

PaymentConfirmDialog::PaymentConfirmDialog(Money due, QWidget* parent, const QString& caption)
    : QDialog(parent), m_due(due), m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9, 34))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(caption);
}

PaymentConfirmDialog::PaymentConfirmDialog(Money due, QWidget* parent, const Look& look)
    : PaymentConfirmDialog(due, parent, look.caption)
{
    if (!look.border)
        setWindowFlag(Qt::FramelessWindowHint);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // Picture buttons carry the standard apply and cancel icons, with their words only as
    // tooltips.
    if (look.pictureButtons) {
        ok = Touch::key(this, QStringLiteral("btok"), QString(), 120, 80);
        cancel = Touch::key(this, QStringLiteral("btcancel"), QString(), 120, 80);
        ok->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        ok->setIconSize(QSize(44, 44));
        cancel->setIconSize(QSize(44, 44));
        ok->setToolTip(QStringLiteral("OK"));
        cancel->setToolTip(QStringLiteral("Cancelar"));
    } else {
        ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 160, 64);
        cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 160, 64);
    }
    connect(ok, &QPushButton::clicked, this, &PaymentConfirmDialog::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 20, 20, 20);
    main->setSpacing(14);
    main->addWidget(Touch::heading(this, look.caption));
    if (!look.notice.isEmpty()) {
        auto* n = Touch::note(this, look.notice);
        n->setObjectName(QStringLiteral("aviso"));
        n->setStyleSheet(QStringLiteral("color: #9b1c1c; font-weight: bold;"));
        main->addWidget(n);
    }
    auto* amount = new QHBoxLayout;
    auto* label = new QLabel(look.label, this);
    label->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    amount->addWidget(label);
    amount->addStretch();
    amount->addWidget(m_lcdtotal);
    main->addLayout(amount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Cancel is added before OK, so OK ends up at the right edge.
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    main->addLayout(buttons);
    // A notice adds 60 pixels to the least height: 300 instead of 240.
    Touch::setLeastSize(this, 580, look.notice.isEmpty() ? 240 : 300);
}

void PaymentConfirmDialog::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        // The flag is reset here, so a dialog shown again does not report a previous OK.
        m_accepted = false;
        m_lcdtotal->setText(LedAmount(m_due));
    }
    QDialog::showEvent(e);
}

void PaymentConfirmDialog::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Return and Enter both go through ok(), so the answer is set as if OK had been touched. Other
    // keys go to QDialog.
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

void PaymentConfirmDialog::ok()
{
    // The flag is set before accept(), so answer() is already true when exec() returns.
    m_accepted = true;
    accept();
}

Tpagcheque::Tpagcheque(Money due, QWidget* parent)
    : PaymentConfirmDialog(due, parent,
                           {QStringLiteral("Fecho de Conta - CHEQUE"), QStringLiteral("CHEQUE"), QString()})
{
    setObjectName(QStringLiteral("pagcheque"));
}
