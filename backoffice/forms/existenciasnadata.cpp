/*
 * Builds two listing dialogs on ListingDialog. Texistenciasnadata gathers a day, VAT grouping, an
 * order and a destination. Its confirm queries the stock on that day once, then either delivers
 * the report or writes it as a spreadsheet to the path shown in m_path. The path row stays hidden
 * until the Excel radio is turned on, and browse replaces the path only when a file is chosen.
 * Tprodselect turns a family choice and a stock sign into a colour and size stock report.
 */
#include "backoffice/forms/existenciasnadata.h"

#include "app/clock.h"
#include "app/dates.h"
#include "app/report/reportrows.h"
#include "app/text.h"
#include "app/ui.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/listingreports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

Texistenciasnadata::Texistenciasnadata(QWidget* parent)
    : ListingDialog(QStringLiteral("Texistenciasnadata"), QStringLiteral("Listagem de existências na data"), parent)
{
    auto* heading = new QLabel(QStringLiteral("Listagem de inventário na data"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    addWide(heading);
    ListingDateField* day =
        addDate(QStringLiteral("edt_data"), QStringLiteral("&Data a listar:"), QStringLiteral("Data incorrecta!"));
    // The default is the day before 1 January of the current year: if today is in year Y, the
    // field shows 31 December of Y−1.
    day->setDate(QDate(Clock::today().year(), 1, 1).addDays(-1));
    addCheck(QStringLiteral("cbiva"), QStringLiteral("Agrupar por Taxas de &Iva"));
    addCombo(QStringLiteral("cbOrdenar"), QStringLiteral("Ordenar por:"),
             {QStringLiteral("Código"), QStringLiteral("Descrição")});
    const QList<QRadioButton*> to = addRadios(
        QStringLiteral("RadioGroup1"), QStringLiteral("&Exportar para: "), {},
        {{QStringLiteral("folhaa4"), QStringLiteral("Folha A4")}, {QStringLiteral("excel"), QStringLiteral("Excel")}});
    // Kept so the toggle handler and confirm can test the destination; index 1 is the place of the
    // "excel" entry in the list passed.
    m_excel = to[1];
    auto* caption = new QLabel(QStringLiteral("Caminho da exportação:"), this);
    m_path = new QLabel(defaultExportPath(), this);
    m_path->setObjectName(QStringLiteral("ExportPath"));
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("SpeedButton1"));
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_path, 1);
    h->addWidget(browseButton);
    // The caption opens a new grid row at rowCount(); that add grows the count, so the path row
    // goes into rowCount() - 1, the same row.
    m_grid->addWidget(caption, m_grid->rowCount(), 0);
    m_grid->addWidget(row, m_grid->rowCount() - 1, 1);
    m_exportControls = {caption, m_path, browseButton};
    // Caption, path and browse button start hidden and are shown or hidden together by the handler
    // below, following the Excel radio.
    for (QWidget* w : m_exportControls)
        w->setVisible(false);
    connect(m_excel, &QRadioButton::toggled, this, [this](bool on) {
        for (QWidget* w : m_exportControls)
            w->setVisible(on);
    });
    connect(browseButton, &QPushButton::clicked, this, [this] { Ui::guarded([this] { browse(); }); });
    addButtons(QStringLiteral("&Listar"))->setObjectName(QStringLiteral("Button1"));
    button(QStringLiteral("cancelar"))->setText(QStringLiteral("&Sair"));
}

// Static, so the default can be read without a dialog; it is rpt.xlsx in the user's home
// directory.
QString Texistenciasnadata::defaultExportPath()
{
    return QDir::home().filePath(QStringLiteral("rpt.xlsx"));
}
QString Texistenciasnadata::exportPath() const
{
    return m_path->text();
}
void Texistenciasnadata::setExportPath(const QString& path)
{
    m_path->setText(path);
}

void Texistenciasnadata::browse()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar para"), exportPath(),
                                                   QStringLiteral("Folha de cálculo (*.xlsx)"));
    // A cancelled dialog returns an empty name, which leaves the previous path in place.
    if (!f.isEmpty())
        setExportPath(f);
}

void Texistenciasnadata::confirm()
{
    const QDate day = requireDate(QStringLiteral("edt_data"), QStringLiteral("Data incorrecta!"));
    const bool byVat = findChild<QCheckBox*>(QStringLiteral("cbiva"))->isChecked();
    // Index 1 is "Descrição"; index 0 ("Código") gives code order.
    const bool byDescription = combo(QStringLiteral("cbOrdenar"))->currentIndex() == 1;
    // The rows are read once and serve both the emptiness check and the report.
    const ReportQuery rows = stockOnDateQuery(db(), day, byDescription, byVat);
    // A sheet without a product would say nothing of why; the preview shows its empty frame as ever.
    if (m_excel->isChecked())
        requireRows(hasRows(rows), QStringLiteral("Não existem dados para processar: nenhum produto tinha existências "
                                                  "com preço de compra em %1. A folha não foi exportada.")
                                       .arg(ShortDate(day)));
    ReportPtr r = stockOnDateReport(rows, ShortDate(day), byVat);
    if (!m_excel->isChecked()) {
        deliver(*r);
        return;
    }
    // The path is read at this moment, so a path set through setExportPath or browse is the one
    // used.
    const ReportExport exported = r->exportXlsx(exportPath());
    if (!exported)
        fail(nullptr, QStringLiteral("Não foi possível exportar para %1\n%2").arg(exportPath(), exported.error));
    // A non-empty notice comes with an export that did succeed, so the user is told where the
    // sheet went along with it.
    if (!exported.notice().isEmpty())
        Ui::warning(QStringLiteral("A folha foi exportada para %1.\n%2").arg(exportPath(), exported.notice()));
}

Tprodselect::Tprodselect(QWidget* parent)
    : ListingDialog(QStringLiteral("Tprodselect"), QStringLiteral("Critério de Selecção"), parent)
{
    QComboBox* fam = addCombo(QStringLiteral("fam"), QStringLiteral("Familia"), {});
    // The combo gets "Todas" with value 0 ahead of the families read from the familias table.
    m_families.fill(fam, QStringLiteral("Todas"), 0, codeNames(db(), QStringLiteral("familias")));
    addCombo(QStringLiteral("tipostock"), QStringLiteral("Tipo de stock"),
             {QStringLiteral("Indiferente"), QStringLiteral("Negativo"), QStringLiteral("Positivo"),
              QStringLiteral("A zero")});
    addButtons(QStringLiteral("OK"))->setObjectName(QStringLiteral("btok"));
    button(QStringLiteral("cancelar"))->setText(QStringLiteral("Cancelar"));
}

void Tprodselect::confirm()
{
    // range turns the combo's choice into a from/to pair of family codes, with 0 and 999999999 as
    // the bounds handed to it.
    const auto [f1, f2] = m_families.range(combo(QStringLiteral("fam")), 0, 999999999);
    // currentIndex is -1 when nothing is selected; the clamp makes that "Indiferente". The cast
    // relies on the combo order Indiferente, Negativo, Positivo, A zero matching StockSign's
    // values.
    const auto sign = StockSign(std::max(0, combo(QStringLiteral("tipostock"))->currentIndex()));
    ReportPtr r = colourSizeReport(colourSizeStock(db(), f1, f2, sign));
    deliver(*r);
}
