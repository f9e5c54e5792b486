#pragma once

#include "backoffice/forms/dayrangedialog.h"

class QLineEdit;

// "Recalcular totais" (Trecalc) and, with the rate field, "Recalcular notas de crédito" (TrecalcNC): the
// documents of every day of the range, day by day with the progress bar.
class Trecalc : public DayRangeDialog
{
    Q_OBJECT
public:
    explicit Trecalc(bool creditNotes, QWidget* parent = nullptr);
    void confirmarClick() override;

private:
    void ncivaExit();

    bool m_creditNotes;
    QLineEdit* m_nciva = nullptr;
};
