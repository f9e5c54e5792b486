/*
 * A modal yes/no dialog showing the question given to its constructor. Its answer resets to false
 * on each program show and becomes true only through confirm, from the button or the Enter key.
 */
#include "till/forms/cleanconfirm.h"

#include "till/forms/touchkeypad.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

Tcleanconfirm::Tcleanconfirm(const QString& question, QWidget* parent)
    : QDialog(parent), m_question(question),
      m_texto(new QLabel(QStringLiteral("Deseja Realmente Limpar todo o Consumo?"), this))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Confirmação"));
    m_texto->setObjectName(QStringLiteral("texto"));
    m_texto->setWordWrap(true);
    m_texto->setAlignment(Qt::AlignCenter);
    m_texto->setProperty("heading", true);

    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("Confirmar"), 180, 70);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 180, 70);
    connect(ok, &QPushButton::clicked, this, &Tcleanconfirm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(20, 20, 20, 20);
    main->setSpacing(20);
    main->addWidget(m_texto, 1);
    main->addLayout(buttons);
    Touch::setLeastSize(this, 480, 240);
}

void Tcleanconfirm::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_texto->setText(m_question);
        // Resetting here keeps a dialog reused for several exec calls from reporting an earlier
        // "true".
        m_answer = false;
    }
    QDialog::showEvent(e);
}

void Tcleanconfirm::confirm()
{
    m_answer = true;
    accept();
}

void Tcleanconfirm::keyPressEvent(QKeyEvent* e)
{
    // Return and the keypad's Enter both confirm; every other key takes QDialog's default
    // handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        confirm();
    else
        QDialog::keyPressEvent(e); // Esc cancels
}
