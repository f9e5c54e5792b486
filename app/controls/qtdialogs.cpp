/*
 * An application-wide event filter resizes each QFileDialog once, on its first show.
 */
#include "app/controls/qtdialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

// Qt gives the dialog about 640 x 410 and its columns fixed widths that cut a type or a date.
void fitFileDialog(QFileDialog* d)
{
    // Show comes each time a dialog opens. The property stops a dialog that is reused from being
    // fitted again.
    if (d->property("tavixFitted").toBool())
        return;
    d->setProperty("tavixFitted", true);
    // The tree view is present only when Qt draws the dialog with its own widgets. Otherwise just
    // the size is set.
    if (auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* h = tree->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < h->count(); ++c)
            h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    const QRect room = d->screen()->availableGeometry();
    // On an available area of 1024 x 728 this gives 900 x 560.
    d->resize(qMin(900, room.width() - 40), qMin(560, room.height() - 80));
}

class QtDialogFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* d = qobject_cast<QFileDialog*>(watched))
                fitFileDialog(d);
        // Returning false lets every event carry on to its target.
        return false;
    }
};

} // namespace

void installQtDialogs()
{
    // A second call does nothing. The filter is a child of qApp and lives as long as it.
    static QtDialogFitter* fitter = nullptr;
    if (fitter)
        return;
    fitter = new QtDialogFitter(qApp);
    qApp->installEventFilter(fitter);
}
