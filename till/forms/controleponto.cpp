#include "till/forms/controleponto.h"

#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

QPushButton* pad(QWidget* parent, const QString& caption, const QRect& r, const QString& name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(15);
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

Tcontroleponto::Tcontroleponto(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("controleponto"));
    setWindowTitle(QStringLiteral("Registo de Ponto"));
    setFixedSize(357, 530);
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
        auto* name = new QLabel(p);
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

    const int kw = 78, kh = 44, kx = 6, ky = 284;
    auto refresh = [this] { m_preview->setText(m_pin.stars()); };
    for (int d = 0; d <= 9; ++d) {
        const int slot = d == 0 ? 10 : d - 1;
        QPushButton* b = pad(this, QStringLiteral("&%1").arg(d),
                             QRect(kx + (slot % 3) * (kw + 4), ky + (slot / 3) * (kh + 4), kw, kh),
                             QStringLiteral("b%1").arg(d));
        connect(b, &QPushButton::clicked, this, [this, d] { typeDigit(QChar(u'0' + d)); });
    }
    connect(pad(this, QStringLiteral("&C"), QRect(kx, ky + 3 * (kh + 4), kw, kh), QStringLiteral("bc")),
            &QPushButton::clicked, this, [this, refresh] {
                m_pin.clearPassword();
                refresh();
            });
    connect(pad(this, QStringLiteral("Del"), QRect(kx + 2 * (kw + 4), ky + 3 * (kh + 4), kw, kh), QStringLiteral("btdel")),
            &QPushButton::clicked, this, [this, refresh] {
                m_pin.deleteDigit();
                refresh();
            });
    m_entrada = pad(this, QStringLiteral("Entrada"), QRect(256, ky, 94, 2 * kh + 4), QStringLiteral("btentrada"));
    m_entrada->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; }"));
    m_saida = pad(this, QStringLiteral("Saida"), QRect(256, ky + 2 * (kh + 4), 94, 2 * kh + 4), QStringLiteral("btsaida"));
    m_saida->setStyleSheet(QStringLiteral("QPushButton { background: #b23b3b; color: white; }"));
    connect(m_entrada, &QPushButton::clicked, this, [this] { RecordClockEntry(TimeClock::In); });
    connect(m_saida, &QPushButton::clicked, this, [this] { RecordClockEntry(TimeClock::Out); });
    QPushButton* close = pad(this, QStringLiteral("Fechar"), QRect(6, 478, 344, 46), QStringLiteral("cancelar"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (handleKey(key))
            key = 0;
    };
    EZSetup();
}

void Tcontroleponto::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        SelectClockPanel(0);
    TcsEZForm::showEvent(e);
}

void Tcontroleponto::typeDigit(QChar d)
{
    m_pin.typeDigit(d);
    m_preview->setText(m_pin.stars());
}

void Tcontroleponto::SelectClockPanel(int n)
{
    Ui::guarded([this] { m_employees = m_pin.employees(); });
    m_highlighted = 0;
    for (int i = 0; i < OperatorSignIn::Panels; ++i) {
        QFrame* p = m_panels[i];
        if (i >= m_employees.size()) {
            p->hide();
            continue;
        }
        const bool chosen = i + 1 == n;
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, chosen ? pal.color(QPalette::Highlight) : QColor(0xD8, 0xE4, 0xF8));
        pal.setColor(QPalette::WindowText, pal.color(chosen ? QPalette::HighlightedText : QPalette::WindowText));
        p->setPalette(pal);
        if (chosen)
            m_highlighted = n;
        QPixmap photo;
        if (!m_employees[i].foto.isEmpty() && photo.loadFromData(m_employees[i].foto))
            m_pictures[i]->setPixmap(photo.scaled(m_pictures[i]->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_names[i]->setText(m_employees[i].nome);
        p->show();
    }
    m_entrada->setVisible(m_highlighted > 0);
    m_saida->setVisible(m_highlighted > 0);
}

void Tcontroleponto::RecordClockEntry(TimeClock::Direction direction)
{
    if (m_highlighted == 0 || m_highlighted > m_employees.size())
        return;
    // The employee is the one the highlighted panel holds, whatever the list looks like now.
    const int employee = m_employees[m_highlighted - 1].codigo;
    TimeClock::Result result = TimeClock::Result::Unknown;
    if (!Ui::guarded([&] {
            result = TimeClock::Record(Db(QStringLiteral("cn")), employee, m_pin.password(), direction, run().WorkDate);
        }))
        return;
    m_pin.clearPassword();
    m_preview->setText(m_pin.stars());
    if (result == TimeClock::Result::Recorded)
        SelectClockPanel(0);
}

bool Tcontroleponto::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < m_panels.size(); ++i) {
            if (watched == m_panels[i] || watched == m_pictures[i] || watched == m_names[i]) {
                SelectClockPanel(i + 1);
                return true;
            }
        }
    }
    return TcsEZForm::eventFilter(watched, e);
}

bool Tcontroleponto::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        m_pin.deleteDigit();
        m_preview->setText(m_pin.stars());
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (m_highlighted < m_employees.size())
            SelectClockPanel(m_highlighted + 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (m_highlighted > 1)
            SelectClockPanel(m_highlighted - 1);
        return true;
    default:
        return false;
    }
}
