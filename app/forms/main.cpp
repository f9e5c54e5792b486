#include "app/forms/main.h"

#include "app/db.h"
#include "app/dm.h"
#include "app/forms/startuphooks.h"
#include "app/forms/startupwindows.h"
#include "app/globals.h"
#include "app/startup.h"
#include "app/ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

Tmain* mainForm = nullptr;

void TBackgroundFill::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TBackgroundFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_picture.isNull()) {
        const QSize s = m_picture.deviceIndependentSize().toSize();
        p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_picture);
    }
}

Tmain::Tmain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("### TAVIX ###"));
    if (!mainForm)
        mainForm = this;

    panofundo = new TBackgroundFill(this);
    panofundo->setObjectName(QStringLiteral("panofundo"));
    setCentralWidget(panofundo);

    auto* sbar = statusBar();
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);
    auto panel = [&](const QString& text, int width) {
        auto* l = new QLabel(text, sbar);
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        sbar->addWidget(l);
        return l;
    };
    panel(QStringLiteral("ORVANE"), 125)->setFixedWidth(125);
    panel(QStringLiteral("Tavix SQL - Gestão de Vendas a Retalho"), 300)->setFixedWidth(300);
    loginPanel = panel(QString(), 50);
    loginPanel->setObjectName(QStringLiteral("loginPanel"));

    m_ttlancamento.setInterval(2000);
    m_ttclose.setInterval(1000);
    m_ttclose.setSingleShot(true);
    connect(&m_ttclose, &QTimer::timeout, this, &Tmain::ttcloseTimer);
}

void Tmain::setBackground(const QString& file)
{
    const QPixmap pm(file);
    if (!pm.isNull())
        panofundo->setPicture(pm);
}

void Tmain::FormShow()
{
    FormsStartupWindows windows(this);
    Startup startup(*dm, windows);
    switch (startup.run()) {
    case Startup::Result::Ended:
        Q_EMIT closed(startup.exitCode());
        break;
    case Startup::Result::BackOffice:
        // The screen's size first, for window managers that do not maximise.
        if (const QScreen* s = screen())
            setGeometry(s->availableGeometry());
        showMaximized();
        break;
    case Startup::Result::TillDone:
        break; // the main window has been told to close
    }
}

void Tmain::closeEvent(QCloseEvent* e)
{
    if (!MainCloseQuery()) {
        // The customer waiting window was opened in this run: close it first and come back a second later.
        if (run().SpotShowing && startupHooks().closeSpot)
            startupHooks().closeSpot();
        e->ignore();
        m_ttclose.start();
        return;
    }
    try {
        if (dm)
            dm->DeleteSession();
    } catch (const DbError& err) {
        Ui::error(err.message());
    }
    e->accept();
    Q_EMIT closed(0);
}

void Tmain::ttcloseTimer()
{
    run().CloseRetry = true;
    close();
}
