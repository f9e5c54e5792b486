#pragma once

#include "app/controls/ezform.h"
#include "app/fonts.h"

#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

// The texts a shown window cuts short: labels, push buttons, check boxes and group titles with less room than
// their text needs, each as "objectName: text". The window title, drawn by the window manager beside its
// buttons, is listed when the window is narrower than the title.
inline QStringList cutTexts(const QWidget* window)
{
    QStringList cut;
    const auto note = [&cut](const QWidget* w, const QString& text) {
        cut << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                   QStringLiteral(": ") + text;
    };
    const auto shown = [window](const QWidget* w) {
        return w->isVisibleTo(window) && !w->visibleRegion().isEmpty() && w->width() > 0;
    };
    if (TitleWidth(window) > window->width())
        note(window, window->windowTitle());
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (!shown(l) || l->text().isEmpty())
            continue;
        const bool fits =
            l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                          : l->minimumSizeHint().width() <= l->width() && l->minimumSizeHint().height() <= l->height();
        if (!fits)
            note(l, l->text());
    }
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!shown(b) || b->text().isEmpty())
            continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        // A text that touches the border reads as cut, and a slightly wider font cuts it: some air is kept.
        QSize need = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        need.rwidth() += b->fontMetrics().height() / 4;
        if (!b->icon().isNull())
            need.rwidth() += b->iconSize().width() + 4;
        if (need.width() > room.width() || need.height() > room.height())
            note(b, b->text());
    }
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if ((qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) && shown(b) &&
            !b->text().isEmpty() && b->sizeHint().width() > b->width())
            note(b, b->text());
    }
    for (const QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (shown(g) && !g->title().isEmpty() && g->minimumSizeHint().width() > g->width())
            note(g, g->title());
    }
    return cut;
}

// The controls a shown window draws in a font the program does not name: one that fontconfig put in place of
// a family the machine lacks, or preferred for a generic name. Their texts were measured for other widths.
inline QStringList foreignFonts(const QWidget* window)
{
    QStringList found;
    const QStringList ours = {Fonts::sansFamily(), Fonts::monoFamily()};
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QString family = QFontInfo(w->font()).family();
        if (!ours.contains(family))
            found << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                         QStringLiteral(" is drawn in ") + family;
    }
    return found;
}

// With TAVIX_SHOTS naming a folder, saves the window there as "name-WxH.png" (the screen's size), to be looked at.
inline void saveShot(QWidget* window, const QString& name)
{
    const QString shots = qEnvironmentVariable("TAVIX_SHOTS");
    if (shots.isEmpty())
        return;
    const QSize screen = window->screen()->size();
    window->grab().save(
        QDir(shots).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
}
