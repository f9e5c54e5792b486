#include "backoffice/forms/recalc.h"

#include "app/dm.h"
#include "app/controls/listingfields.h"
#include "app/ui.h"
#include "backoffice/recalculation.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Trecalc::Trecalc(bool creditNotes, QWidget* parent)
    : QDialog(parent),
      m_creditNotes(creditNotes),
      m_datainicial(new ListingDateField(QStringLiteral("datainicial"), QStringLiteral("Data inválida"), this)),
      m_datafinal(new ListingDateField(QStringLiteral("datafinal"), QStringLiteral("Data inválida"), this)),
      m_pb(new QProgressBar(this)),
      m_confirmar(new QPushButton(QStringLiteral("&Confirmar"), this))
{
    setObjectName(creditNotes ? QStringLiteral("TrecalcNC") : QStringLiteral("Trecalc"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(creditNotes ? QStringLiteral("Recalcular notas de crédito") : QStringLiteral("Recalcular totais"));
    auto* form = new QFormLayout;
    m_datainicial->setFixedWidth(110);
    m_datafinal->setFixedWidth(110);
    form->addRow(QStringLiteral("Data Inicial"), m_datainicial);
    form->addRow(QStringLiteral("Data Final"), m_datafinal);
    if (creditNotes) {
        m_nciva = new QLineEdit(this);
        m_nciva->setObjectName(QStringLiteral("nciva"));
        m_nciva->setMaxLength(2);
        m_nciva->setFixedWidth(50);
        m_nciva->setValidator(new QIntValidator(0, 99, m_nciva));
        form->addRow(QStringLiteral("Taxa de IVA (%)"), m_nciva);
    }
    auto* group = new QGroupBox(creditNotes ? QString() : QStringLiteral("Introdução de datas"), this);
    group->setLayout(form);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->hide();
    m_confirmar->setObjectName(QStringLiteral("confirmar"));
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("cancelar"));
    connect(m_confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([&] { confirmarClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirmar);
    buttons->addWidget(sair);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addWidget(m_pb);
    main->addLayout(buttons);
}

void Trecalc::confirmarClick()
{
    const auto period = ReadDateRange(m_datainicial, m_datafinal);
    if (!period)
        return;
    const auto [from, to] = *period;
    bool ok = true;
    const int rate = m_creditNotes ? m_nciva->text().trimmed().toInt(&ok) : 0;
    if (!ok) {
        Ui::error(QStringLiteral("Taxa de iva incorrecta!"));
        m_nciva->setFocus();
        return;
    }
    const Db db(Tdm::MainConnection);
    m_confirmar->setEnabled(false);
    m_pb->setRange(0, int(from.daysTo(to)) + 1);
    m_pb->setValue(0);
    m_pb->show();
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        m_pb->setValue(m_pb->value() + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (m_creditNotes)
            RecalculateDayCreditNotes(db, d, rate);
        else
            RecalculateDayTotals(db, d);
    }
    m_pb->hide();
    Ui::info(m_creditNotes ? QStringLiteral("Notas de Crédito recalculadas com sucesso!")
                           : QStringLiteral("Totais recalculados com sucesso!"));
    m_confirmar->setEnabled(true);
}
