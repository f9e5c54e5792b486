/*
 * Builds the fixed-size access dialog, where the operator checks the working date and picks the
 * till, the back office or leaving. Each show the program asks for resets run().StartMode to 0 and
 * run().WorkDate to Clock::today(). The arrow buttons move WorkDate one day back or forward and
 * redraw the LED read-out. The three big buttons store their mode in run().StartMode: 1 and 2
 * accept the dialog, and 0 rejects it. The caller therefore reads the choice from StartMode once
 * exec returns.
 */
#include "app/forms/acesso.h"

#include "app/clock.h"
#include "app/fonts.h"
#include "app/globals.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The picture at the top: a till drawn in the program's colours.
QPixmap tillPicture()
{
    // Shapes are drawn back to front, each painting over the earlier ones: the screen frame, the
    // dark display with a green 0,00, the body, the drawer, and a 2×6 grid of keys.
    QPixmap pm(96, 72);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x68), 2));
    p.setBrush(QColor(0xdc, 0xe6, 0xf5));
    p.drawRoundedRect(QRectF(20, 4, 56, 26), 4, 4); // screen
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRectF(26, 9, 44, 16));
    p.setPen(QColor(0x40, 0xff, 0x40));
    p.setFont(Fonts::mono(8, true));
    p.drawText(QRectF(26, 9, 44, 16), Qt::AlignCenter, QStringLiteral("0,00"));
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x68), 2));
    p.setBrush(QColor(0x9d, 0xb9, 0xeb));
    p.drawRoundedRect(QRectF(6, 34, 84, 26), 4, 4); // body
    p.setBrush(QColor(0x1f, 0x3a, 0x68));
    p.drawRect(QRectF(2, 60, 92, 9)); // drawer
    // Keys are 12 px apart across and 9 px apart down; for r=1, c=5 the key's rectangle starts at
    // (14+60, 39+9) = (74, 48).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            p.drawRect(QRectF(14 + c * 12, 39 + r * 9, 7, 5));
    return pm;
}

// Paints a filled 28×28 triangle, pointing left when back is true and right otherwise, and puts it
// on a 44×44 tool button so the icon has room around it.
QToolButton* arrowButton(bool back, const QString& name, QWidget* parent)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x68));
    const QPolygonF left{QPointF(5, 14), QPointF(22, 3), QPointF(22, 25)};
    const QPolygonF right{QPointF(23, 14), QPointF(6, 3), QPointF(6, 25)};
    p.drawPolygon(back ? left : right);
    // The painter is ended before the pixmap goes into the QIcon, so the drawing is complete when
    // the icon takes it.
    p.end();
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(QIcon(pm));
    b->setFixedSize(44, 44);
    b->setIconSize(QSize(28, 28));
    return b;
}

QPushButton* bigButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(56);
    QFont f = b->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    b->setFont(f);
    // With auto-default off, giving one of these buttons focus does not make it the button that
    // Enter presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

Tacesso::Tacesso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("acesso"));
    setWindowTitle(QStringLiteral("Opções de Acesso"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(314, 438);

    auto* picture = new QLabel(this);
    picture->setPixmap(tillPicture());
    picture->setAlignment(Qt::AlignCenter);

    auto* check = new QLabel(QStringLiteral("Verifique a data do sistema"), this);
    check->setAlignment(Qt::AlignCenter);

    appdata = new QLabel(this);
    appdata->setObjectName(QStringLiteral("appdata"));
    appdata->setAlignment(Qt::AlignCenter);
    appdata->setMinimumHeight(44);
    // LED-style read-out.
    appdata->setStyleSheet(QStringLiteral("QLabel { background: black; color: #ff3c28; border: 2px inset #404040;"
                                          " font-family: '%1'; font-size: 20pt; font-weight: bold; }")
                               .arg(Fonts::monoFamily()));
    btdec = arrowButton(true, QStringLiteral("btdec"), this);
    btinc = arrowButton(false, QStringLiteral("btinc"), this);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(btdec);
    dateRow->addWidget(appdata, 1);
    dateRow->addWidget(btinc);

    auto* question = new QLabel(QStringLiteral("Qual a sua opção ?"), this);
    question->setAlignment(Qt::AlignCenter);
    QFont qf = question->font();
    qf.setBold(true);
    question->setFont(qf);

    startPOS = bigButton(QStringLiteral("Entrada no Ponto Venda"), QStringLiteral("startPOS"), this);
    startBKO = bigButton(QStringLiteral("Entrada no BackOffice"), QStringLiteral("startBKO"), this);
    btcancel = bigButton(QStringLiteral("Sair da Aplicação"), QStringLiteral("btcancel"), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(picture);
    layout->addWidget(check);
    layout->addLayout(dateRow);
    layout->addSpacing(6);
    layout->addWidget(question);
    layout->addWidget(startPOS);
    layout->addWidget(startBKO);
    layout->addWidget(btcancel);

    connect(btdec, &QToolButton::clicked, this, &Tacesso::btdecClick);
    connect(btinc, &QToolButton::clicked, this, &Tacesso::btincClick);
    connect(startPOS, &QPushButton::clicked, this, [this] { choose(1); });
    connect(startBKO, &QPushButton::clicked, this, [this] { choose(2); });
    connect(btcancel, &QPushButton::clicked, this, [this] { choose(0); });

    // Centred on the primary screen's available area; skipped when no primary screen is reported.
    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tacesso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example restoring the window, so only a
    // show the program asks for resets the mode and date.
    if (e->spontaneous())
        return;
    // Resetting to 0 means that closing the dialog from its title bar, which rejects it, leaves
    // the mode at leaving the application.
    run().StartMode = 0;
    run().WorkDate = Clock::today();
    showDate();
}

void Tacesso::btdecClick()
{
    // addDays crosses month and year boundaries, so one step back from the first of a month lands
    // on the last day of the previous month.
    run().WorkDate = run().WorkDate.addDays(-1);
    showDate();
}

void Tacesso::btincClick()
{
    run().WorkDate = run().WorkDate.addDays(1);
    showDate();
}

void Tacesso::choose(int mode)
{
    // The mode is stored before accept or reject, so it is already set when exec returns to the
    // caller.
    run().StartMode = mode;
    if (mode == 0)
        reject();
    else
        accept();
}

void Tacesso::showDate()
{
    // WorkDate is shown as two-digit day, two-digit month and four-digit year.
    appdata->setText(run().WorkDate.toString(QStringLiteral("dd/MM/yyyy")));
}
