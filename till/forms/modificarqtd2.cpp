#include "till/forms/modificarqtd2.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/sale.h"
#include "till/touchpickers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int Width = 9;
}

TmodificarQTD2::TmodificarQTD2(QWidget* parent)
    : KeypadDialog(parent), m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), Width)),
      m_prodname(new QLabel(this)), m_lista(new QTableWidget(0, 1, this))
{
    setWindowTitle(QStringLiteral("Modificação de Quantidade"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("descricao")});
    m_lista->horizontalHeader()->hide();
    m_lista->verticalHeader()->hide();
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->verticalHeader()->setDefaultSectionSize(40);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewKeysOf(m_lista);

    auto* up = Touch::key(this, QStringLiteral("btlistup"), QStringLiteral("▲"), 60, 60);
    auto* down = Touch::key(this, QStringLiteral("btlistdown"), QStringLiteral("▼"), 60, 60);
    connect(up, &QPushButton::clicked, this, [this] { moveUnit(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveUnit(1); });

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addStretch();
    arrows->addWidget(down);
    auto* units = new QHBoxLayout;
    units->addWidget(m_lista, 1);
    units->addLayout(arrows);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Nova Quantidade do Produto")));
    left->addWidget(m_prodname);
    left->addWidget(m_lcdpreco);
    left->addSpacing(8);
    left->addWidget(Touch::heading(this, QStringLiteral("Unidade")));
    left->addLayout(units, 1);

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(18);
    main->addLayout(left, 1);
    main->addWidget(buildKeypad());
    setMinimumSize(760, 420);
}

void TmodificarQTD2::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        run().DialogOk = false;
        m_entry.start(sale().DialogQuantity);
        m_prodname->setText(sale().DialogPrompt);
        refresh();
        loadUnits();
    }
    KeypadDialog::showEvent(e);
}

void TmodificarQTD2::loadUnits()
{
    QList<TouchPickers::Unit> units;
    try {
        units = TouchPickers::Units(Db(Tdm::MainConnection));
    } catch (const DbError& err) {
        Ui::error(err.message());
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    m_lista->setRowCount(units.size());
    int current = 0;
    for (int i = 0; i < units.size(); ++i) {
        auto* item = new QTableWidgetItem(units[i].descricao);
        item->setData(Qt::UserRole, units[i].codigo);
        m_lista->setItem(i, 0, item);
        if (units[i].codigo == sale().SecondUnit)
            current = i;
    }
    if (!units.isEmpty())
        m_lista->setCurrentCell(current, 0);
    m_lista->setFocus();
}

void TmodificarQTD2::moveUnit(int step)
{
    const int row = m_lista->currentRow() + step;
    if (row >= 0 && row < m_lista->rowCount())
        m_lista->setCurrentCell(row, 0);
}

void TmodificarQTD2::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), Width);
}

void TmodificarQTD2::digitKey(int d)
{
    m_entry.digit(d);
    refresh();
}

void TmodificarQTD2::backKey()
{
    m_entry.back();
    refresh();
}

void TmodificarQTD2::clearKey()
{
    m_entry.clear();
    refresh();
}

void TmodificarQTD2::okKey()
{
    if (m_lista->rowCount() == 0 || m_lista->currentRow() < 0)
        return;
    sale().SecondUnit = m_lista->item(m_lista->currentRow(), 0)->data(Qt::UserRole).toInt();
    sale().DialogQuantity = m_entry.value();
    run().DialogOk = true;
    accept();
}
