#include "till/forms/atribuirvenda.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"
#include "till/sale.h"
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
    run().DialogOk = false;

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("nome")});
    m_lista->horizontalHeader()->hide();
    m_lista->verticalHeader()->hide();
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->verticalHeader()->setDefaultSectionSize(44);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* up = Touch::key(this, QStringLiteral("btlistup"), QStringLiteral("▲"), 64, 64);
    auto* down = Touch::key(this, QStringLiteral("btlistdown"), QStringLiteral("▼"), 64, 64);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addStretch();
    arrows->addWidget(down);
    auto* list = new QHBoxLayout;
    list->addWidget(m_lista, 1);
    list->addLayout(arrows);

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
    setMinimumSize(480, 440);
}

void Tatribuirvenda::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        QList<TouchPickers::Employee> employees;
        try {
            employees = TouchPickers::SaleEmployees(Db(Tdm::MainConnection));
        } catch (const DbError& err) {
            Ui::error(err.message());
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
        m_lista->setRowCount(employees.size());
        for (int i = 0; i < employees.size(); ++i) {
            auto* item = new QTableWidgetItem(employees[i].nome);
            item->setData(Qt::UserRole, employees[i].codigo);
            m_lista->setItem(i, 0, item);
        }
        if (!employees.isEmpty())
            m_lista->setCurrentCell(0, 0);
    }
    QDialog::showEvent(e);
}

void Tatribuirvenda::move(int step)
{
    const int row = m_lista->currentRow() + step;
    if (row >= 0 && row < m_lista->rowCount())
        m_lista->setCurrentCell(row, 0);
}

void Tatribuirvenda::okClick()
{
    if (m_lista->rowCount() == 0 || m_lista->currentRow() < 0)
        return;
    sale().LineEmployeeId = m_lista->item(m_lista->currentRow(), 0)->data(Qt::UserRole).toInt();
    run().DialogOk = true;
    accept();
}
