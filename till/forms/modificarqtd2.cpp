/*
 * Asks for a sale line's second quantity, with two decimals, together with its unit. The units
 * come from a list read from the main database. Each show made by the code restarts the entry at
 * the current quantity, fills the unit list and selects the line's unit. OK answers the value with
 * the selected row's unit code. A database error shows its message and rejects the dialog.
 */
#include "till/forms/modificarqtd2.h"

#include "app/dm.h"
#include "app/ui.h"
#include "till/touchpickers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int QuantityWidth = 9;
}

TmodificarQTD2::TmodificarQTD2(const QString& product, SecondQuantity current, QWidget* parent)
    : StepKeypadDialog(2, QuantityWidth, parent), m_product(product), m_current(current),
      m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), QuantityWidth)), m_prodname(new QLabel(this)),
      m_lista(new QTableWidget(0, 1, this))
{
    setWindowTitle(QStringLiteral("Modificação de Quantidade"));
    m_prodname->setObjectName(QStringLiteral("prodname"));
    m_prodname->setWordWrap(true);

    Touch::setUpList(m_lista, QStringLiteral("descricao"), 40);
    previewKeysOf(m_lista);

    auto* units = Touch::listWithArrows(this, m_lista, 60);

    auto* left = new QVBoxLayout;
    left->addWidget(Touch::heading(this, QStringLiteral("Nova Quantidade do Produto")));
    left->addWidget(m_prodname);
    left->addWidget(m_lcdpreco);
    left->addSpacing(8);
    left->addWidget(Touch::heading(this, QStringLiteral("Unidade")));
    left->addLayout(units, 1);

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 760, 420);
}

void TmodificarQTD2::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.start(m_current.quantity);
        m_prodname->setText(m_product);
        refresh();
        loadUnits();
    }
    StepKeypadDialog::showEvent(e);
}

void TmodificarQTD2::loadUnits()
{
    QList<TouchPickers::Unit> units;
    try {
        units = TouchPickers::Units(Db(Tdm::MainConnection));
    } catch (const DbError& err) {
        Ui::error(err.message());
        // The reject is queued, so it runs once showEvent has finished and the event loop resumes,
        // not inside the show.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    m_lista->setRowCount(units.size());
    // Row 0 stays selected when no unit's code matches the line's unit.
    int current = 0;
    for (int i = 0; i < units.size(); ++i) {
        auto* item = new QTableWidgetItem(units[i].descricao);
        // The unit code is carried on the item, so okKey reads it back from whichever row is
        // selected.
        item->setData(Qt::UserRole, units[i].codigo);
        m_lista->setItem(i, 0, item);
        if (units[i].codigo == m_current.unit)
            current = i;
    }
    if (!units.isEmpty())
        m_lista->setCurrentCell(current, 0);
    m_lista->setFocus();
}

void TmodificarQTD2::refresh()
{
    Touch::setLed(m_lcdpreco, m_entry.text(), QuantityWidth);
}

void TmodificarQTD2::okKey()
{
    // With no units loaded or no row selected, OK does nothing and the dialog stays open.
    if (m_lista->rowCount() == 0 || m_lista->currentRow() < 0)
        return;
    m_answer = SecondQuantity{m_entry.value(), m_lista->item(m_lista->currentRow(), 0)->data(Qt::UserRole).toInt()};
    accept();
}
