/*
 * Builds a frameless, always-on-top tool window cut to a rounded balloon. It shows a red wait
 * message above a progress bar of seven steps, is centred on the primary screen, and is deleted
 * when closed.
 */
#include "app/forms/aguarde.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kIndent = 15; // the balloon's distance from the window's edge
constexpr int kRound = 20;

// Insets r by kIndent minus grow and rounds it with radius kRound plus grow. For example, grow 2
// on a 316×128 rect gives a 290×102 rectangle at (13,13) with radius 22, which is 2 px larger all
// round than the painted outline.
QPainterPath balloon(const QRect& r, int grow = 0)
{
    QPainterPath path;
    const int in = kIndent - grow;
    path.addRoundedRect(QRectF(r.adjusted(in, in, -in, -in)), kRound + grow, kRound + grow);
    return path;
}
} // namespace

Taguarde::Taguarde(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("aguarde"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(316, 128);
    // The window is cut to the balloon, border included.
    setMask(QRegion(balloon(rect(), 2).toFillPolygon().toPolygon()));

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

    auto* text = new QLabel(QStringLiteral("Aguarde por favor. Em processamento..."), this);
    text->setObjectName(QStringLiteral("texto"));
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(tp);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    text->setWordWrap(true);

    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 7);
    pb->setValue(0);
    pb->setTextVisible(false);
    pb->setFixedHeight(14);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    // The margins build on kIndent, so the message and bar lie inside the balloon and not in the
    // masked-off edge.
    layout->setContentsMargins(kIndent + 12, kIndent + 6, kIndent + 12, kIndent + 10);
    layout->setSpacing(4);
    layout->addLayout(row);
    layout->addWidget(pb);

    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Taguarde::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    // The outline is drawn without grow; the mask, 2 px wider, leaves room for the outer half of
    // the 2 px pen.
    p.drawPath(balloon(rect()));
}
