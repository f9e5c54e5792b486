/*
 * Signs an operator in on the operator panels. Each show clears the current operator and reselects
 * the last panel used, or panel 1 if there is none. SelectOperatorPanel reloads the employees,
 * keeps the chosen employee's code (-1 for no valid panel) and remembers the panel in
 * LastOperatorPanel. Entrar, or Enter, checks the typed PIN for that code and accepts once signed
 * in.
 */
#include "till/forms/emptouch.h"

#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

Temptouch::Temptouch(QWidget* parent) : TOperatorPanels(parent, 16)
{
    setObjectName(QStringLiteral("emptouch"));
    setWindowTitle(QStringLiteral("Controlo de Operador"));
    setFixedSize(356, 480);

    // Two rows of four employee panels; a silhouette until an employee's photo replaces it.
    QPixmap nobody(48, 56);
    // The transparent fill leaves only the head and shoulders visible on each panel.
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
        m_pictures[i]->setPixmap(nobody);
        // Placeholder names are numbered 1 upward, one per panel.
        m_names[i]->setText(QStringLiteral("Utilizador numero %1").arg(i + 1));
    }

    const int kh = KeyHeight, ky = keypadTop();
    m_confirmar = keypadButton(QStringLiteral("Entrar"), QRect(256, ky, 94, 2 * kh + 4), QStringLiteral("confirmar"));
    m_confirmar->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; }"));
    // A database failure here is shown and the dialog stays, like every other handler's.
    connect(m_confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmarClick(); }); });
    m_cancelar =
        keypadButton(QStringLiteral("Sair"), QRect(256, ky + 2 * (kh + 4), 94, 2 * kh + 4), QStringLiteral("cancelar"));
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
    // Every show, spontaneous or not, starts with no operator signed in.
    op().CurrentOperatorId = 0;
    const int last = OperatorSignIn::LastOperatorPanel();
    // A remembered panel of 0 means none has been chosen yet, so panel 1 is selected.
    Ui::guarded([&] { SelectOperatorPanel(last == 0 ? 1 : last); });
    refreshStars();
    TcsEZForm::showEvent(e);
}

void Temptouch::SelectOperatorPanel(int n)
{
    const QList<OperatorSignIn::Employee> list = m_signIn.employees();
    // For example, with three employees m_filled is 3, so n = 5 leaves m_code at -1 and the
    // remembered panel unchanged.
    m_filled = int(qMin(list.size(), qsizetype(OperatorSignIn::Panels)));
    m_code = -1;
    if (n >= 1 && n <= m_filled) {
        m_code = list[n - 1].codigo;
        // Assigning through the returned reference remembers the panel for the next show.
        OperatorSignIn::LastOperatorPanel() = n;
    }
    fillPanels(list, n, QApplication::palette().color(QPalette::Button));
}

void Temptouch::panelTouched(int n)
{
    SelectOperatorPanel(n);
}

void Temptouch::confirmarClick()
{
    // m_code is -1 when no employee panel is selected.
    const OperatorSignIn::Result result = m_signIn.confirm(m_code);
    if (const QString refusal = OperatorSignIn::refusal(result); !refusal.isEmpty())
        Ui::error(refusal);
    switch (result) {
    case OperatorSignIn::Result::SignedIn:
        accept();
        break;
    // A missing employee only beeps.
    case OperatorSignIn::Result::NoEmployee:
        QApplication::beep();
        break;
    // Other results redraw the PIN stars.
    default:
        refreshStars();
        break;
    }
}

bool Temptouch::handleKey(int key)
{
    // Enter is consumed here and signs in, just as the Entrar key does.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        confirmarClick();
        return true;
    }
    return handleCommonKey(key, OperatorSignIn::LastOperatorPanel(), m_filled);
}
