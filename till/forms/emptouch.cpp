#include "till/forms/emptouch.h"

#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* keypadButton(QWidget* parent, const QString& caption, const QRect& r, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(16);
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

Temptouch::Temptouch(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("emptouch"));
    setWindowTitle(QStringLiteral("Controlo de Operador"));
    setFixedSize(356, 480);

    // Two rows of four employee panels; a silhouette until an employee's photo replaces it.
    QPixmap nobody(48, 56);
    nobody.fill(Qt::transparent);
    {
        QPainter p(&nobody);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9a, 0xa8, 0xb6));
        p.drawEllipse(QRectF(14, 4, 20, 20));
        p.drawRoundedRect(QRectF(4, 28, 40, 26), 12, 12);
    }
    for (int i = 0; i < OperatorSignIn::Panels; ++i) {
        auto* p = new QFrame(this);
        p->setObjectName(QStringLiteral("p%1").arg(i + 1));
        p->setFrameShape(QFrame::StyledPanel);
        p->setAutoFillBackground(true);
        p->setGeometry(6 + (i % 4) * 86, 6 + (i / 4) * 112, 84, 108);
        auto* img = new QLabel(p);
        img->setObjectName(QStringLiteral("i%1").arg(i + 1));
        img->setGeometry(4, 4, 76, 62);
        img->setAlignment(Qt::AlignCenter);
        img->setPixmap(nobody);
        auto* name = new QLabel(QStringLiteral("Utilizador numero %1").arg(i + 1), p);
        name->setObjectName(QStringLiteral("l%1").arg(i + 1));
        name->setGeometry(2, 66, 80, 40);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        for (QWidget* w : {static_cast<QWidget*>(p), static_cast<QWidget*>(img), static_cast<QWidget*>(name)})
            w->installEventFilter(this);
        m_panels << p;
        m_pictures << img;
        m_names << name;
    }

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("ppreview"));
    m_preview->setGeometry(6, 236, 344, 40);
    m_preview->setFrameShape(QFrame::Panel);
    m_preview->setFrameShadow(QFrame::Sunken);
    m_preview->setAlignment(Qt::AlignCenter);
    QFont pf = m_preview->font();
    pf.setPointSize(20);
    pf.setBold(true);
    m_preview->setFont(pf);

    // Keypad: 1-9 in three rows, then C, 0 and Del.
    const int kw = 78, kh = 44, kx = 6, ky = 284;
    for (int d = 1; d <= 9; ++d) {
        const int row = (d - 1) / 3, colm = (d - 1) % 3;
        auto* b = keypadButton(this, QStringLiteral("&%1").arg(d), QRect(kx + colm * (kw + 4), ky + row * (kh + 4), kw, kh),
                               qPrintable(QStringLiteral("b%1").arg(d)));
        connect(b, &QPushButton::clicked, this, [this, d] {
            m_signIn.typeDigit(QChar(u'0' + d));
            refreshStars();
        });
    }
    auto* bc = keypadButton(this, QStringLiteral("&C"), QRect(kx, ky + 3 * (kh + 4), kw, kh), "bc");
    connect(bc, &QPushButton::clicked, this, [this] {
        m_signIn.clearPassword();
        refreshStars();
    });
    auto* b0 = keypadButton(this, QStringLiteral("&0"), QRect(kx + kw + 4, ky + 3 * (kh + 4), kw, kh), "b0");
    connect(b0, &QPushButton::clicked, this, [this] {
        m_signIn.typeDigit(u'0');
        refreshStars();
    });
    auto* del = keypadButton(this, QStringLiteral("Del"), QRect(kx + 2 * (kw + 4), ky + 3 * (kh + 4), kw, kh), "btdel");
    connect(del, &QPushButton::clicked, this, [this] {
        m_signIn.deleteDigit();
        refreshStars();
    });

    m_confirmar = keypadButton(this, QStringLiteral("Entrar"), QRect(256, ky, 94, 2 * kh + 4), "confirmar");
    m_confirmar->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; }"));
    // A database failure here is shown and the dialog stays, like every other handler's.
    connect(m_confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    m_cancelar = keypadButton(this, QStringLiteral("Sair"), QRect(256, ky + 2 * (kh + 4), 94, 2 * kh + 4), "cancelar");
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The form sees these keys before its controls.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        Ui::guarded([&] {
            if (handleKey(key))
                key = 0;
        });
    };
    EZSetup();
}

void Temptouch::showEvent(QShowEvent* e)
{
    op().CurrentOperatorId = 0;
    const int last = OperatorSignIn::LastOperatorPanel();
    Ui::guarded([&] { SelectOperatorPanel(last == 0 ? 1 : last); });
    refreshStars();
    TcsEZForm::showEvent(e);
}

void Temptouch::SelectOperatorPanel(int n)
{
    const QList<OperatorSignIn::Employee> list = m_signIn.employees();
    m_filled = 0;
    m_code = -1;
    for (int i = 0; i < OperatorSignIn::Panels; ++i) {
        QFrame* p = m_panels[i];
        if (i >= list.size()) {
            p->hide();
            continue;
        }
        const bool chosen = i + 1 == n;
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, pal.color(chosen ? QPalette::Highlight : QPalette::Button));
        pal.setColor(QPalette::WindowText, pal.color(chosen ? QPalette::HighlightedText : QPalette::WindowText));
        p->setPalette(pal);
        if (chosen) {
            m_code = list[i].codigo;
            OperatorSignIn::LastOperatorPanel() = n;
        }
        // Without a photo the picture keeps what it showed.
        QPixmap photo;
        if (!list[i].foto.isEmpty() && photo.loadFromData(list[i].foto))
            m_pictures[i]->setPixmap(photo.scaled(m_pictures[i]->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_names[i]->setText(list[i].nome);
        p->show();
        ++m_filled;
    }
}

void Temptouch::refreshStars()
{
    m_preview->setText(m_signIn.stars());
}

void Temptouch::confirmarClick()
{
    switch (m_signIn.confirm(m_code)) {
    case OperatorSignIn::Result::SignedIn:
        accept();
        break;
    case OperatorSignIn::Result::NoEmployee:
        QApplication::beep();
        break;
    default:
        refreshStars();
        break;
    }
}

bool Temptouch::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < m_panels.size(); ++i) {
            if (watched == m_panels[i] || watched == m_pictures[i] || watched == m_names[i]) {
                Ui::guarded([&] { SelectOperatorPanel(i + 1); });
                return true;
            }
        }
    }
    return TcsEZForm::eventFilter(watched, e);
}

bool Temptouch::handleKey(int key)
{
    const int last = OperatorSignIn::LastOperatorPanel();
    switch (key) {
    case Qt::Key_Backspace:
        m_signIn.deleteDigit();
        refreshStars();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirmarClick();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (last < m_filled)
            SelectOperatorPanel(last + 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (last > 1)
            SelectOperatorPanel(last - 1);
        return true;
    default:
        return false;
    }
}
