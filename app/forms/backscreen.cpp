/*
 * Builds a frameless navy window. A label stretches the configured background picture over the
 * whole window, and a yellow-on-black title stays above it in the top-left corner.
 */
#include "app/forms/backscreen.h"

#include "app/settings.h"
#include "app/startup.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

Tbackscreen::Tbackscreen(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("backscreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128)); // navy
    setPalette(pal);

    fill = new QLabel(this);
    fill->setObjectName(QStringLiteral("fill"));
    fill->setScaledContents(true);

    title = new QLabel(QStringLiteral("Orvane Tavix FrontOffice"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setAutoFillBackground(true);
    QPalette tp = title->palette();
    tp.setColor(QPalette::Window, Qt::black);
    tp.setColor(QPalette::WindowText, Qt::yellow);
    title->setPalette(tp);
    QFont f = title->font();
    f.setPointSize(14);
    f.setBold(true);
    f.setItalic(true);
    title->setFont(f);
    title->setMargin(4);
    title->adjustSize();
    title->move(0, 0);
}

void Tbackscreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    // The picture is loaded on each show the program asks for, so a changed BackgroundPicture
    // takes effect on the next show. A blank or missing path leaves any earlier picture on fill in
    // place.
    const QString file = LocalFileName(settings().BackgroundPicture);
    if (!file.trimmed().isEmpty() && QFileInfo(file).isFile()) {
        const QPixmap pm(file);
        if (!pm.isNull()) // one that does not load leaves the window navy
            fill->setPixmap(pm);
    }
    // The title is raised above fill each time, so the picture never covers it.
    title->raise();
}

void Tbackscreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // fill follows every resize, so the picture always covers the whole window.
    fill->setGeometry(rect());
}
