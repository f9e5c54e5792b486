/*
 * Builds the fixed-size about dialog. A painted program mark sits beside the product name, purpose
 * and version, and a centred OK button accepts the dialog.
 */
#include "app/forms/about.h"

#include "app/startup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The program's mark: a blue rounded square with a white "T".
QPixmap programPicture()
{
    // Drawn on a transparent 72×72 pixmap, so the antialiased rounded corners show the dialog's
    // background behind them.
    QPixmap pm(72, 72);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x68));
    p.drawRoundedRect(QRectF(2, 2, 68, 68), 12, 12);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Sans"), 36, QFont::Bold);
    p.setFont(f);
    // The letter is drawn in the same inset rectangle as the square, so AlignCenter puts it at the
    // square's centre.
    p.drawText(QRectF(2, 2, 68, 68), Qt::AlignCenter, QStringLiteral("T"));
    return pm;
}

} // namespace

Tabout::Tabout(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("Acerca do Orvane Tavix"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setPixmap(programPicture());
    auto* product = new QLabel(QStringLiteral("Tavix (PostgreSQL Edition)"), this);
    QFont pf = product->font();
    pf.setPointSize(pf.pointSize() + 4);
    pf.setBold(true);
    product->setFont(pf);
    auto* purpose = new QLabel(QStringLiteral("Gestão de Vendas a Retalho"), this);
    // vv1 takes its text from Startup::version() once, at construction.
    vv1 = new QLabel(Startup::version(), this);
    vv1->setObjectName(QStringLiteral("vv1"));
    auto* version = new QHBoxLayout;
    version->addWidget(new QLabel(QStringLiteral("Versão :"), this));
    version->addWidget(vv1);
    version->addStretch();

    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(purpose);
    texts->addSpacing(12);
    texts->addLayout(version);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // setFixedSize comes after EZSetup, so this 407×347 size is the one left in force.
    EZSetup();
    setFixedSize(407, 347);
}
