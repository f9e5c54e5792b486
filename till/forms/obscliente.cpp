/*
 * Builds a read-only window for a customer's notes: a large white text area with its scroll bar
 * always on, and a "Fechar" button that accepts. The constructor leaves the text empty; it is
 * reached through memo().
 */
#include "till/forms/obscliente.h"

#include "till/forms/touchkeypad.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

Tobscliente::Tobscliente(QWidget* parent) : QDialog(parent), m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("obscliente"));
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Observações do cliente"));
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setStyleSheet(QStringLiteral("font-size: 15pt; background: white;"));
    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("Fechar"), 160, 60);
    // A fixed size policy stops the layout from stretching the button, and it is then aligned to
    // the right.
    ok->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->addWidget(Touch::heading(this, QStringLiteral("Observações do cliente")));
    main->addWidget(m_memo, 1);
    main->addWidget(ok, 0, Qt::AlignRight);
    Touch::setLeastSize(this, 560, 340);
}
