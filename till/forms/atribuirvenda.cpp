/*
 * A modal touch list of sale employees, reloaded each time the program shows the dialog; "OK"
 * stores the chosen row's employee code as the answer.
 */
#include "till/forms/atribuirvenda.h"

#include "app/dm.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"
#include "till/touchpickers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

Tatribuirvenda::Tatribuirvenda(QWidget* parent) : QDialog(parent), m_lista(new QTableWidget(0, 1, this))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Atribuição da venda"));

    Touch::setUpList(m_lista, QStringLiteral("nome"), 44);
    auto* list = Touch::listWithArrows(this, m_lista, 64);

    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 160, 64);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 160, 64);
    connect(ok, &QPushButton::clicked, this, &Tatribuirvenda::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->addLayout(list, 1);
    main->addLayout(buttons);
    Touch::setLeastSize(this, 680, 440); // a name of fifty letters reads whole
}

void Tatribuirvenda::showEvent(QShowEvent* e)
{
    // Only shows the program asks for reload the list; spontaneous shows from the window system
    // keep the rows already there.
    if (!e->spontaneous()) {
        QList<TouchPickers::Employee> employees;
        try {
            employees = TouchPickers::SaleEmployees(Db(Tdm::MainConnection));
        } catch (const DbError& err) {
            Ui::error(err.message());
            // Queued, so the reject runs from the event loop once this show has finished;
            // meanwhile the list is filled from the empty result.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
        m_lista->setRowCount(employees.size());
        for (int i = 0; i < employees.size(); ++i) {
            auto* item = new QTableWidgetItem(employees[i].nome);
            // The employee code travels in UserRole, where okClick reads it back.
            item->setData(Qt::UserRole, employees[i].codigo);
            m_lista->setItem(i, 0, item);
        }
        if (!employees.isEmpty())
            m_lista->setCurrentCell(0, 0);
    }
    QDialog::showEvent(e);
}

void Tatribuirvenda::okClick()
{
    // With no rows or no selection, "OK" leaves the answer unset and keeps the dialog open.
    if (m_lista->rowCount() == 0 || m_lista->currentRow() < 0)
        return;
    m_answer = m_lista->item(m_lista->currentRow(), 0)->data(Qt::UserRole).toInt();
    accept();
}
