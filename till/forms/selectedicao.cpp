#include "till/forms/selectedicao.h"

#include "app/globals.h"
#include "till/sale.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int EditionWidth = 5;
}

TselectEdicao::TselectEdicao(QWidget* parent)
    : StepKeypadDialog(0, EditionWidth, parent), m_lcdqtd(Touch::led(this, QStringLiteral("lcdqtd"), EditionWidth)),
      m_prodname(new QLabel(this)), m_error(this, QStringLiteral("Incorrecto: número de edição inválido"))
{
    setWindowTitle(QStringLiteral("Produto com número de edição"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Numero de edição")));
    left->addWidget(m_prodname);
    left->addStretch();
    left->addWidget(m_lcdqtd, 0, Qt::AlignLeft);
    left->addWidget(m_error.label());
    left->addStretch();

    placeBesideKeypad(left);
    setMinimumSize(680, 340);
}

void TselectEdicao::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        run().DialogOk = false;
        m_entry.start(sale().DialogQuantity, true);
        m_prodname->setText(sale().DialogPrompt);
        refresh();
    }
    StepKeypadDialog::showEvent(e);
}

void TselectEdicao::refresh()
{
    Touch::setLed(m_lcdqtd, m_entry.text(), EditionWidth);
}

void TselectEdicao::okKey()
{
    const auto edition = m_entry.value().units();
    if (edition == 0) {
        m_error.show();
        return;
    }
    sale().ChosenEdition = int(edition);
    run().DialogOk = true;
    accept();
}
