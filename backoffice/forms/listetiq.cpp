/*
 * Asks for a family and a product code range and prints shelf labels for the products in that
 * range. The family choice sets m_from and m_to, which both the initial range fill and the code
 * fields' name lookups read. Changing family therefore refills the code ends and changes what the
 * lookups accept. Confirm uses only the two code fields as they stand.
 */
#include "backoffice/forms/listetiq.h"

#include "app/ui.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/rptlistetiq.h"
#include "backoffice/shelflabelsheet.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString Placeholder = QStringLiteral("< Descrição do Produto >");
}

Tlistetiq::Tlistetiq(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistetiq"), QStringLiteral("Etiquetas Prateleira"), parent),
      m_from(ShelfLabelSheet::AllFamiliesFrom), m_to(ShelfLabelSheet::AllFamiliesTo)
{
    QComboBox* familia = addCombo(QStringLiteral("familia"), QStringLiteral("Família"), {});
    // Filling the family list reads the database, so the guard keeps a failure from escaping the
    // constructor.
    Ui::guarded(
        [&] { m_families.fill(familia, QStringLiteral("Todos"), 0, codeNames(db(), QStringLiteral("familias"))); });
    const std::pair<QString, QString> ends[] = {{QStringLiteral("codigoinicial"), QStringLiteral("descinicial")},
                                                {QStringLiteral("codigofinal"), QStringLiteral("descfinal")}};
    for (const auto& [field, beside] : ends) {
        // The lookup reads m_from and m_to at call time, so a code is described within the family
        // chosen when it is typed, not when the field was made.
        ListingCodeField* f = addCode(
            field, field == u"codigoinicial" ? QStringLiteral("Código Inicial") : QStringLiteral("Código Final"),
            beside, Placeholder,
            [this](int code) -> std::optional<QString> { return ShelfLabelSheet::describe(db(), code, m_from, m_to); },
            QString());
        // An emptied field puts the hint back.
        connect(f, &QLineEdit::textEdited, this, [l = label(beside)](const QString& t) {
            // Only a fully emptied field resets its label; a partial edit leaves it to the lookup.
            if (t.isEmpty())
                l->setText(Placeholder);
        });
    }
    addButtons(QStringLiteral("&Confirmar"));
    button(QStringLiteral("cancelar"))->setText(QStringLiteral("&Sair"));
    connect(familia, &QComboBox::activated, this, [this] { Ui::guarded([this] { familiaChange(); }); });
    // Fills the code ends for all families before the dialog is shown.
    Ui::guarded([this] { fillRange(); });
}

QLabel* Tlistetiq::label(const QString& name) const
{
    return findChild<QLabel*>(name);
}

void Tlistetiq::fillRange()
{
    // Gets the first and last codes and their descriptions for the current family range, and
    // writes all four into the fields.
    const ShelfLabelSheet::CodeEnds e = ShelfLabelSheet::fill(db(), m_from, m_to);
    codeField(QStringLiteral("codigoinicial"))->setText(QString::number(e.codigoinicial));
    codeField(QStringLiteral("codigofinal"))->setText(QString::number(e.codigofinal));
    label(QStringLiteral("descinicial"))->setText(e.descinicial);
    label(QStringLiteral("descfinal"))->setText(e.descfinal);
}

void Tlistetiq::familiaChange()
{
    std::tie(m_from, m_to) = m_families.range(combo(QStringLiteral("familia")), ShelfLabelSheet::AllFamiliesFrom,
                                              ShelfLabelSheet::AllFamiliesTo);
    fillRange();
}

void Tlistetiq::confirm()
{
    // An empty or unreadable code field becomes 0, and the pair goes to ShelfLabelSheet::products
    // as given, with no check of order or emptiness.
    const int from = codeField(QStringLiteral("codigoinicial"))->code().value_or(0);
    const int to = codeField(QStringLiteral("codigofinal"))->code().value_or(0);
    auto r = ShelfLabelSheetReport(ShelfLabelSheet::products(db(), from, to));
    deliver(*r);
}
