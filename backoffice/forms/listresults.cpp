#include "backoffice/forms/listresults.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/controls/listingfields.h"
#include "app/ui.h"
#include "backoffice/periodicresults.h"
#include "backoffice/reports/rptresults.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Db mainDb() { return Db(Tdm::MainConnection); }
} // namespace

Tlistresults::Tlistresults(Kind kind, QWidget* parent)
    : QDialog(parent),
      m_kind(kind),
      m_datainicial(new ListingDateField(QStringLiteral("datainicial"), QStringLiteral("Data inválida"), this)),
      m_datafinal(new ListingDateField(QStringLiteral("datafinal"), QStringLiteral("Data inválida"), this)),
      m_pb(new QProgressBar(this)),
      m_confirmar(new QPushButton(QStringLiteral("Confirmar"), this))
{
    const bool periodic = kind == Kind::Periodic;
    setObjectName(periodic ? QStringLiteral("Tlistresperiodicos") : QStringLiteral("Tlistdocanulados"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(periodic ? QStringLiteral("Listagem de Resultados") : QStringLiteral("Listagem de Documentos Anulados"));
    auto* group = new QGroupBox(QStringLiteral("Datas de Consulta"), this);
    auto* gl = new QGridLayout(group);
    gl->addWidget(new QLabel(QStringLiteral("Por Favor indique as datas para consulta."), group), 0, 0, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Data Inicial"), group), 1, 0);
    gl->addWidget(new QLabel(QStringLiteral("Data Final"), group), 1, 1);
    gl->addWidget(m_datainicial, 2, 0);
    gl->addWidget(m_datafinal, 2, 1);
    gl->setColumnStretch(2, 1);
    m_datainicial->setFixedWidth(110);
    m_datafinal->setFixedWidth(110);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->hide();
    m_confirmar->setObjectName(QStringLiteral("confirmar"));
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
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

Tlistresults::~Tlistresults()
{
    if (m_kind == Kind::Periodic)
        Ui::guarded([&] { ClearPeriodicResults(mainDb(), run().SessionId); });
}

void Tlistresults::confirmarClick()
{
    const bool periodic = m_kind == Kind::Periodic;
    DateRangeMessages messages;
    if (periodic) {
        messages.emptySuffix = QStringLiteral(" para a consulta");
    } else {
        messages.reversed = QStringLiteral("Atenção, a data final não pode ser inferior à data inicial");
        messages.reversedFocusesFinal = true;
    }
    const auto period = ReadDateRange(m_datainicial, m_datafinal, messages);
    if (!period)
        return;
    const auto [from, to] = *period;
    const Db db = mainDb();
    if (!periodic) {
        const auto report = CancelledDocumentsReport(db, from, to);
        if (report->rows().isEmpty()) {
            Ui::error(QStringLiteral("Não existem dados para processar"));
            return;
        }
        report->preview();
        return;
    }
    m_confirmar->setEnabled(false);
    m_pb->setRange(0, int(from.daysTo(to)) + 1);
    m_pb->setValue(0);
    m_pb->show();
    const QList<PeriodicRate> summary = ComputePeriodicResults(db, run().SessionId, from, to, [this] {
        m_pb->setValue(m_pb->value() + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_pb->hide();
    PeriodicResultsReport(db, run().SessionId, from, to, summary)->preview();
    ClearPeriodicResults(db, run().SessionId);
    m_confirmar->setEnabled(true);
}
