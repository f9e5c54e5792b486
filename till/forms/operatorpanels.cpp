/*
 * Builds the employee panels, the PIN preview and the digit keypad, and routes input to them.
 * Digits, C and Del change the OperatorSignIn state and then redraw the stars in the preview. A
 * press on a panel, its picture or its name reaches panelTouched with a 1-based number. fillPanels
 * shows one panel per employee and hides the rest, and handleCommonKey handles Backspace, Esc and
 * the arrow keys for the subclasses.
 */
#include "till/forms/operatorpanels.h"

#include "app/ui.h"
#include "till/forms/touchkeypad.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

TOperatorPanels::TOperatorPanels(QWidget* parent, int keyFontSize) : TcsEZForm(parent), m_keyFontSize(keyFontSize)
{
    for (int i = 0; i < OperatorSignIn::Panels; ++i) {
        auto* p = new QFrame(this);
        p->setObjectName(QStringLiteral("p%1").arg(i + 1));
        p->setFrameShape(QFrame::StyledPanel);
        p->setAutoFillBackground(true);
        // Four panels to a row, 86 pixels apart across and 112 down. For example, i 5 has column 1
        // and row 1, so its panel is at x 92, y 118.
        p->setGeometry(6 + (i % 4) * 86, 6 + (i / 4) * 112, 84, 108);
        auto* img = new QLabel(p);
        img->setObjectName(QStringLiteral("i%1").arg(i + 1));
        img->setGeometry(4, 4, 76, 62);
        img->setAlignment(Qt::AlignCenter);
        auto* name = new QLabel(p);
        name->setObjectName(QStringLiteral("l%1").arg(i + 1));
        name->setGeometry(2, 66, 80, 40);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        // The panel, its picture and its name are all filtered, so a press on any of the three
        // maps to the same index in eventFilter.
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

    const int kw = KeyWidth, kh = KeyHeight, kx = KeypadLeft, ky = keypadTop();
    for (int d = 0; d <= 9; ++d) {
        // Digits 1-9 fill slots 0-8 row by row, and 0 takes slot 10, between C in slot 9 and Del
        // in slot 11. For example, digit 7 is slot 6: column 0, row 2.
        const int slot = d == 0 ? 10 : d - 1;
        // The "&" makes each digit a mnemonic, so Alt with the digit clicks it.
        QPushButton* b = keypadButton(QStringLiteral("&%1").arg(d),
                                      QRect(kx + (slot % 3) * (kw + 4), ky + (slot / 3) * (kh + 4), kw, kh),
                                      QStringLiteral("b%1").arg(d));
        connect(b, &QPushButton::clicked, this, [this, d] {
            m_signIn.typeDigit(QChar(u'0' + d));
            refreshStars();
        });
    }
    connect(keypadButton(QStringLiteral("&C"), QRect(kx, ky + 3 * (kh + 4), kw, kh), QStringLiteral("bc")),
            &QPushButton::clicked, this, [this] {
                m_signIn.clearPassword();
                refreshStars();
            });
    connect(keypadButton(QStringLiteral("Del"), QRect(kx + 2 * (kw + 4), ky + 3 * (kh + 4), kw, kh),
                         QStringLiteral("btdel")),
            &QPushButton::clicked, this, [this] {
                m_signIn.deleteDigit();
                refreshStars();
            });
}

QPushButton* TOperatorPanels::keypadButton(const QString& caption, const QRect& r, const QString& name)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setGeometry(r);
    // The keys take no focus, so touching one leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(m_keyFontSize);
    f.setBold(true);
    b->setFont(f);
    return b;
}

void TOperatorPanels::fillPanels(const QList<OperatorSignIn::Employee>& list, int n, const QColor& idle)
{
    for (int i = 0; i < OperatorSignIn::Panels; ++i) {
        QFrame* p = m_panels[i];
        if (i >= list.size()) {
            p->hide();
            continue;
        }
        // n counts from 1, so index i is chosen when i + 1 equals n; n 0 highlights none.
        const bool chosen = i + 1 == n;
        // Each panel starts again from the application palette, so a panel highlighted earlier
        // goes back to the idle colour.
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, chosen ? pal.color(QPalette::Highlight) : idle);
        pal.setColor(QPalette::WindowText, pal.color(chosen ? QPalette::HighlightedText : QPalette::WindowText));
        p->setPalette(pal);
        // Without a photo the picture keeps what it showed.
        QPixmap photo;
        // A photo that fails to decode is treated like no photo.
        if (!list[i].foto.isEmpty() && photo.loadFromData(list[i].foto))
            m_pictures[i]->setPixmap(
                photo.scaled(m_pictures[i]->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // A long name takes a smaller type rather than losing its end.
        QFont f = m_names[i]->font();
        // fitCaption gets the label's size and the window's point size, and returns the point size
        // and text to show.
        const Touch::FittedCaption name = Touch::fitCaption(f, list[i].nome, m_names[i]->size(), font().pointSize());
        f.setPointSize(name.pointSize);
        m_names[i]->setFont(f);
        m_names[i]->setText(name.text);
        p->show();
    }
}

void TOperatorPanels::refreshStars()
{
    m_preview->setText(m_signIn.stars());
}

bool TOperatorPanels::handleCommonKey(int key, int current, int count)
{
    switch (key) {
    case Qt::Key_Backspace:
        m_signIn.deleteDigit();
        refreshStars();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Right and Down stop at the last panel, and Left and Up stop at the first. The key counts
        // as handled either way.
        if (current < count)
            panelTouched(current + 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (current > 1)
            panelTouched(current - 1);
        return true;
    default:
        return false;
    }
}

bool TOperatorPanels::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < m_panels.size(); ++i) {
            if (watched == m_panels[i] || watched == m_pictures[i] || watched == m_names[i]) {
                // The index becomes the 1-based panel number. Returning true keeps the press from
                // reaching the widget itself.
                Ui::guarded([&] { panelTouched(i + 1); });
                return true;
            }
        }
    }
    return TcsEZForm::eventFilter(watched, e);
}
