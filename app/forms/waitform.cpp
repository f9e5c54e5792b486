/*
 * A frameless, always-on-top tool window that shows a network icon and a bold navy message on a
 * tooltip-yellow rounded panel with a drop shadow, centred on the primary screen. The constructor
 * cuts the window's mask to the union of the rounded body and the same shape shifted by kShadow.
 * paintEvent fills those same two shapes. Both must derive the body rectangle the same way, or
 * painting and mask stop matching. The window deletes itself when closed.
 */
#include "app/forms/waitform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace {
// Pixels the shadow sits right of and below the body; the body gives up this much on those two
// sides and the layout margins leave it free.
constexpr int kShadow = 5;
constexpr int kWaitRound = 10;
const QColor kTooltipYellow(255, 255, 225);

QPainterPath rounded(const QRect& r)
{
    QPainterPath path;
    // addRoundedRect takes radii, so half of kWaitRound: 10 gives corners of radius 5.
    path.addRoundedRect(QRectF(r), kWaitRound / 2.0, kWaitRound / 2.0);
    return path;
}
} // namespace

Twaitform::Twaitform(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("waitform"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(365, 48);
    // From the fixed 365 by 48 rect this leaves a 360 by 43 body at the origin, the shadow filling
    // the last 5 pixels right and below.
    const QRect body = rect().adjusted(0, 0, -kShadow, -kShadow);
    // Rounded corners without a compositor: the window is cut to the body and its shadow.
    setMask(QRegion(rounded(body).toFillPolygon().toPolygon())
                .united(QRegion(rounded(body.translated(kShadow, kShadow)).toFillPolygon().toPolygon())));

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(24, 24));
    auto* text = new QLabel(QStringLiteral("Aguarde, em comunicação pela internet..."), this);
    text->setObjectName(QStringLiteral("texto"));
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, QColor(0, 0, 128));
    text->setPalette(tp);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);

    auto* row = new QHBoxLayout(this);
    // The extra kShadow on the right and bottom keeps the labels over the body and off the shadow.
    row->setContentsMargins(10, 0, 10 + kShadow, kShadow);
    row->addWidget(picture);
    row->addWidget(text, 1);

    // With no primary screen the window is not moved; otherwise its centre is placed on the centre
    // of the screen's available area.
    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Twaitform::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect body = rect().adjusted(0, 0, -kShadow, -kShadow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawPath(rounded(body.translated(kShadow, kShadow)));
    p.setBrush(kTooltipYellow);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // One pixel smaller, so the 1-pixel grey outline falls inside the body and inside the mask.
    p.drawPath(rounded(body.adjusted(0, 0, -1, -1)));
}
