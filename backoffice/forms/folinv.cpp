/*
 * Collects an inventory date and a family, then builds the inventory sheet for that family's code
 * range and delivers it. The sheet stops early when no rows come back.
 */
#include "backoffice/forms/folinv.h"

#include "backoffice/inventorysheet.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/stockreports.h"

#include <QComboBox>
#include <QPushButton>

Tfolinv::Tfolinv(QWidget* parent)
    : ListingDialog(QStringLiteral("Tfolinv"), QStringLiteral("Folha de Inventário"), parent)
{
    ListingDateField* day =
        addDate(QStringLiteral("data"), QStringLiteral("Data Inventário"), QStringLiteral("Data inválida!"));
    // Right-aligned, matching the date as it appears on the printed sheet.
    day->setAlignment(Qt::AlignRight);
    QComboBox* familia = addCombo(QStringLiteral("familia"), QStringLiteral("Família"), {});
    // Every family, the placeholder family 0 included.
    m_families.fill(familia, QStringLiteral("TODAS"), 0, codeNames(db(), QStringLiteral("familias")));
    addButtons(QStringLiteral("&Confirmar"));
    button(QStringLiteral("cancelar"))->setText(QStringLiteral("&Sair"));
}

void Tfolinv::confirm()
{
    requireDate(QStringLiteral("data"), QStringLiteral("Tem de inserir uma data para o inventário"));
    // Turns the chosen family into a from/to code pair. The 0 and 999999 passed here are the outer
    // bounds given to range alongside the combo.
    const auto [from, to] = m_families.range(combo(QStringLiteral("familia")), 0, 999999);
    ReportRows rows = inventorySheet(db(), from, to);
    requireRows(!rows.isEmpty());
    // The typed date only labels the sheet: inventorySheet reads the rows by family range alone,
    // not by date.
    auto report = inventorySheetReport(std::move(rows), dateField(QStringLiteral("data"))->text());
    deliver(*report);
}
