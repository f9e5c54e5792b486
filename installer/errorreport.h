#pragma once

#include "app/report/report.h"

#include <QStringList>

#include <memory>

// The installer's printed list of the schema batches that failed: the errors page's "Imprimir".
class Terrorreport : public Report
{
public:
    Terrorreport();

    // The label that receives the whole error list, one error per line.
    ReportText& erros() const { return *m_erros; }
    void setErrors(const QStringList& lines);

    // The report filled with the error list.
    static std::unique_ptr<Terrorreport> build(const QStringList& errors);
    // Shows its modal preview (printing is done from there); returns when the preview closes.
    static void showPreview(const QStringList& errors);

private:
    ReportText* m_erros;
    bool m_detailDone = false;
};
