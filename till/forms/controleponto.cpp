/*
 * Runs the time-clock dialog on the operator panels. Touching a panel highlights an employee, and
 * digits go into the sign-in entry, which is shown as stars. The Entrada and Saida keys record a
 * clocking for that employee, using the typed PIN and the run's work date. SelectClockPanel
 * reloads the employee list on each call and sets m_highlighted, which RecordClockEntry then
 * reads. A recorded clocking clears both the PIN and the highlight.
 */
#include "till/forms/controleponto.h"

#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

Tcontroleponto::Tcontroleponto(QWidget* parent) : TOperatorPanels(parent, 15)
{
    setObjectName(QStringLiteral("controleponto"));
    setWindowTitle(QStringLiteral("Registo de Ponto"));
    setFixedSize(357, 530);
    // Each key is two key rows tall (2 * kh + 4 counts the 4-pixel gap between them). Saida starts
    // 2 * (kh + 4) lower in the same column, so it sits directly under Entrada.
    const int kh = KeyHeight, ky = keypadTop();
    m_entrada = keypadButton(QStringLiteral("Entrada"), QRect(256, ky, 94, 2 * kh + 4), QStringLiteral("btentrada"));
    m_entrada->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; }"));
    m_saida =
        keypadButton(QStringLiteral("Saida"), QRect(256, ky + 2 * (kh + 4), 94, 2 * kh + 4), QStringLiteral("btsaida"));
    m_saida->setStyleSheet(QStringLiteral("QPushButton { background: #b23b3b; color: white; }"));
    // Both keys go through RecordClockEntry and differ only in direction.
    connect(m_entrada, &QPushButton::clicked, this, [this] { RecordClockEntry(TimeClock::In); });
    connect(m_saida, &QPushButton::clicked, this, [this] { RecordClockEntry(TimeClock::Out); });
    QPushButton* close = keypadButton(QStringLiteral("Fechar"), QRect(6, 478, 344, 46), QStringLiteral("cancelar"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A key that handleKey consumed is set to 0 before it goes back to OnKeyDown's caller.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (handleKey(key))
            key = 0;
    };
    EZSetup();
}

void Tcontroleponto::showEvent(QShowEvent* e)
{
    // Only a programmatic show drops the highlight; a show that comes from the window system keeps
    // it.
    if (!e->spontaneous())
        SelectClockPanel(0);
    TcsEZForm::showEvent(e);
}

void Tcontroleponto::typeDigit(QChar d)
{
    m_signIn.typeDigit(d);
    refreshStars();
}

void Tcontroleponto::SelectClockPanel(int n)
{
    // If reading fails, the assignment never happens and m_employees keeps the previous list.
    Ui::guarded([this] { m_employees = m_signIn.employees(); });
    // Any n outside 1..min(list size, Panels) gives 0. For example, n = 5 with three employees
    // leaves nothing highlighted and hides both keys.
    m_highlighted = n >= 1 && n <= qMin(m_employees.size(), qsizetype(OperatorSignIn::Panels)) ? n : 0;
    fillPanels(m_employees, n, QColor(0xD8, 0xE4, 0xF8));
    m_entrada->setVisible(m_highlighted > 0);
    m_saida->setVisible(m_highlighted > 0);
}

void Tcontroleponto::panelTouched(int n)
{
    SelectClockPanel(n);
}

void Tcontroleponto::RecordClockEntry(TimeClock::Direction direction)
{
    // Nothing is recorded without a highlight, and the second test keeps the index inside
    // m_employees.
    if (m_highlighted == 0 || m_highlighted > m_employees.size())
        return;
    // The employee is the one the highlighted panel holds, whatever the list looks like now.
    const int employee = m_employees[m_highlighted - 1].codigo;
    TimeClock::Result result = TimeClock::Result::Unknown;
    // When the record call fails, the method returns at once, so the typed PIN stays in place.
    if (!Ui::guarded([&] {
            result =
                TimeClock::Record(Db(QStringLiteral("cn")), employee, m_signIn.password(), direction, run().WorkDate);
        }))
        return;
    if (const QString refusal = TimeClock::Refusal(result); !refusal.isEmpty())
        Ui::error(refusal);
    // The PIN is cleared after every answered attempt. Only a Recorded result drops the highlight,
    // so a refused employee can type the PIN again on the same panel.
    m_signIn.clearPassword();
    refreshStars();
    if (result == TimeClock::Result::Recorded)
        SelectClockPanel(0);
}

bool Tcontroleponto::handleKey(int key)
{
    return handleCommonKey(key, m_highlighted, int(m_employees.size()));
}
