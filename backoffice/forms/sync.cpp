/*
 * Runs the start-up import from the invoicing database inside a frameless wait dialog. The first
 * show schedules ttTimer, which checks the link file, opens the invoicing connection and runs the
 * import while the bar follows its steps. Any failure marks the link down for this run. The dialog
 * is accepted before the error message is shown.
 */
#include "backoffice/forms/sync.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/invoicing.h"
#include "app/settings.h"
#include "app/ui.h"
#include "backoffice/invoicingimport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

Tsync::Tsync(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Tsync"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Aguarde por favor... sincronização da base de dados em curso."), this));
    progress = new QProgressBar(this);
    // The import reports progress as a fractional step count, scaled here by 100; step 2.5 puts
    // the bar at 250.
    progress->setRange(0, InvoicingImport::Steps * 100);
    progress->setValue(0);
    top->addWidget(progress);
    setFixedWidth(420);
}

void Tsync::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_started) {
        m_started = true;
        // Painted before the work starts.
        QTimer::singleShot(500, this, [this] { ttTimer(); });
    }
}

void Tsync::ttTimer()
{
    QString failure;
    if (!QFileInfo::exists(invoicingLinkFile())) {
        failure = InvoicingImport::MissingLinkMessage;
    } else {
        Db fact;
        try {
            fact = invoicingDb();
        } catch (const DbError&) {
            failure = InvoicingImport::ConnectionMessage;
        }
        if (failure.isEmpty()) {
            try {
                const bool withVat = settings().InvoicingVatIncluded;
                InvoicingImport::Run(Db(Tdm::MainConnection), fact, withVat, [this](double step) {
                    progress->setValue(qRound(step * 100));
                    // Lets the bar repaint during the long import without letting user input reach
                    // the window.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                });
            } catch (const DbError& e) {
                failure = InvoicingImport::failureMessage(e);
            }
        }
    }
    // The setting stays as stored: the next start tries again.
    if (!failure.isEmpty())
        run().InvoicingLinkDown = true;
    accept();
    if (!failure.isEmpty())
        Ui::error(failure);
}
