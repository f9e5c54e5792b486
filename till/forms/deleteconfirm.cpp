/*
 * Asks whether to remove a product from the sale list, showing the product's name under a red
 * question. OK or Enter sets the answer to true and accepts. Cancel or Esc rejects and leaves the
 * answer false.
 */
#include "till/forms/deleteconfirm.h"

#include "till/forms/touchkeypad.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

Tdeleteconfirm::Tdeleteconfirm(const QString& product, QWidget* parent)
    : QDialog(parent), m_product(product), m_nomeprod(new QLabel(this))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Confirmação"));
    m_nomeprod->setObjectName(QStringLiteral("nomeprod"));
    m_nomeprod->setAlignment(Qt::AlignCenter);
    // Long product names wrap instead of widening the dialog.
    m_nomeprod->setWordWrap(true);
    m_nomeprod->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));

    auto* question = new QLabel(QStringLiteral("DESEJA REALMENTE APAGAR ESTE PRODUTO?"), this);
    question->setAlignment(Qt::AlignCenter);
    question->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: #b00000;"));

    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 180, 70);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 180, 70);
    connect(ok, &QPushButton::clicked, this, &Tdeleteconfirm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 16, 20, 20);
    main->setSpacing(12);
    main->addWidget(Touch::heading(this, QStringLiteral("Remoção de Produto")));
    main->addWidget(Touch::note(this, QStringLiteral("Por favor confirme a eliminação do produto da lista de venda.")));
    main->addStretch();
    main->addWidget(question);
    main->addWidget(m_nomeprod);
    main->addStretch();
    main->addLayout(buttons);
    Touch::setLeastSize(this, 520, 320);
}

void Tdeleteconfirm::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        // Each programmatic show starts unanswered and shows the name given at construction, so a
        // reused dialog holds nothing from an earlier show.
        m_answer = false;
        m_nomeprod->setText(m_product);
    }
    QDialog::showEvent(e);
}

void Tdeleteconfirm::confirm()
{
    m_answer = true;
    accept();
}

void Tdeleteconfirm::keyPressEvent(QKeyEvent* e)
{
    // Return and the keypad's Enter both confirm, the same as pressing OK.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        confirm();
    else
        QDialog::keyPressEvent(e); // Esc cancels
}
