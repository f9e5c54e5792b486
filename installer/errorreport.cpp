/*
 * Lays out an error-list report: a title band with fixed headings and the print date and time,
 * then one detail text that stretches to hold every error. build fills that text through
 * setErrors, and showPreview runs the filled report in its preview.
 */
#include "installer/errorreport.h"

Terrorreport::Terrorreport() : Report(QStringLiteral("Relatorio de Erros"))
{
    setMargins(10, 10, 10, 10);
    ReportFont f;
    f.family = QStringLiteral("Arial");
    f.size = 10;
    setFont(f);
    setPrintIfEmpty(true);

    // Usable width is the page less both 10 mm margins, so a 210 mm page gives 190.
    const double width = pageSizeMm().width() - 20;
    ReportBand& t = title().setHeight(26).setName(QStringLiteral("titulo"));
    t.addText(0, 0, 100, 6, QStringLiteral("Quendel")).setBold().setFontSize(12);
    t.addText(0, 6.5, 100, 5, QStringLiteral("Instalação de Base de dados"));
    t.addText(width - 60, 0, 60, 5).setSystem(ReportSystem::DateTime).setAlignment(Qt::AlignRight);
    t.addText(0, 16, width, 6, QStringLiteral("Relatório de Erros")).setAlignment(Qt::AlignHCenter);

    // One detail band carrying the whole list, growing down the pages as far as it needs.
    ReportBand& d = detail().setHeight(5).setName(QStringLiteral("detalhe"));
    m_erros = &d.addText(0, 0, width, 5, QString(), QStringLiteral("erros")).setWordWrap().setStretch();
    // Answers true once and false after that, so the detail band prints a single record;
    // before-print rearms the flag for the next run.
    setNeedData([this] {
        const bool more = !m_detailDone;
        m_detailDone = true;
        return more;
    });
    setBeforePrint([this] { m_detailDone = false; });
}

void Terrorreport::setErrors(const QStringList& lines)
{
    m_erros->setText(lines.join(QStringLiteral("\r\n")));
}

std::unique_ptr<Terrorreport> Terrorreport::build(const QStringList& errors)
{
    auto r = std::make_unique<Terrorreport>();
    r->setErrors(errors);
    return r;
}

void Terrorreport::showPreview(const QStringList& errors)
{
    // The temporary report lives until preview returns, then is destroyed with its unique_ptr.
    build(errors)->preview();
}
