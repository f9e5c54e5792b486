#pragma once

#include "backoffice/forms/dayrangedialog.h"

// "Listagem de Documentos Anulados" (Tlistdocanulados) and "Listagem de Resultados" (Tlistresperiodicos):
// two dates, "Confirmar" previews the listing; the periodic results are computed day by day first.
class Tlistresults : public DayRangeDialog
{
    Q_OBJECT
public:
    enum class Kind { Cancelled, Periodic };
    explicit Tlistresults(Kind kind, QWidget* parent = nullptr);
    ~Tlistresults() override;

    void confirmarClick() override;

private:
    Kind m_kind;
};
