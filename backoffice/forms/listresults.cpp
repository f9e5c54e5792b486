/*
 * One dialog serves two listings, chosen by Kind. Cancelled documents are queried and previewed at
 * once. Periodic results are first computed day by day into storage keyed by run().SessionId, then
 * previewed and cleared, and the destructor clears them once more. Every database step goes
 * through the main connection.
 */
#include "backoffice/forms/listresults.h"

#include "app/controls/listingfields.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "backoffice/periodicresults.h"
#include "backoffice/reports/rptresults.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
Db resultsDb()
{
    return Db(Tdm::MainConnection);
}
} // namespace

Tlistresults::Tlistresults(Kind kind, QWidget* parent)
    : DayRangeDialog(QStringLiteral("Confirmar"), QStringLiteral("Sair"), parent), m_kind(kind)
{
    // The kind decides both the object name and the window title, so the two listings show as
    // separate forms.
    const bool periodic = kind == Kind::Periodic;
    setObjectName(periodic ? QStringLiteral("Tlistresperiodicos") : QStringLiteral("Tlistdocanulados"));
    setWindowTitle(periodic ? QStringLiteral("Listagem de Resultados")
                            : QStringLiteral("Listagem de Documentos Anulados"));
    auto* group = new QGroupBox(QStringLiteral("Datas de Consulta"), this);
    auto* gl = new QGridLayout(group);
    gl->addWidget(new QLabel(QStringLiteral("Por Favor indique as datas para consulta."), group), 0, 0, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Data Inicial"), group), 1, 0);
    gl->addWidget(new QLabel(QStringLiteral("Data Final"), group), 1, 1);
    // The two date editors come from DayRangeDialog and are only placed in this group here.
    gl->addWidget(m_datainicial, 2, 0);
    gl->addWidget(m_datafinal, 2, 1);
    gl->setColumnStretch(2, 1);
    setFields(group);
}

Tlistresults::~Tlistresults()
{
    // Clears the session's periodic results again when the dialog closes, so results left behind
    // when confirmarClick stopped before its own clear are also removed.
    if (m_kind == Kind::Periodic)
        Ui::guarded([&] { ClearPeriodicResults(resultsDb(), run().SessionId); });
}

void Tlistresults::confirmarClick()
{
    const bool periodic = m_kind == Kind::Periodic;
    DateRangeMessages messages;
    // The two kinds word their date errors differently; for cancelled documents, a reversed range
    // puts focus on the final date.
    if (periodic) {
        messages.emptySuffix = QStringLiteral(" para a consulta");
    } else {
        messages.reversed = QStringLiteral("Atenção, a data final não pode ser inferior à data inicial");
        messages.reversedFocusesFinal = true;
    }
    const auto period = ReadDateRange(m_datainicial, m_datafinal, messages);
    // ReadDateRange returns nothing when the dates fail its checks, and the click then ends.
    if (!period)
        return;
    const auto [from, to] = *period;
    const Db db = resultsDb();
    if (!periodic) {
        const auto report = CancelledDocumentsReport(db, from, to);
        if (report->rows().isEmpty()) {
            Ui::error(QStringLiteral("Não existem dados para processar"));
            return;
        }
        report->preview();
        return;
    }
    // beginDays and stepDay, called once per computed day, drive the progress bar, which is hidden
    // once all days are done.
    beginDays(from, to);
    const QList<PeriodicRate> summary = ComputePeriodicResults(db, run().SessionId, from, to, [this] { stepDay(); });
    m_pb->hide();
    PeriodicResultsReport(db, run().SessionId, from, to, summary)->preview();
    // The results are cleared right after the preview, and the Confirmar button is enabled again
    // at the end.
    ClearPeriodicResults(db, run().SessionId);
    m_confirmar->setEnabled(true);
}
