#pragma once

#include <QDialog>

class QLineEdit;
class ListingDateField;
class QProgressBar;
class QPushButton;

// "Recalcular totais" (Trecalc) and, with the rate field, "Recalcular notas de crédito" (TrecalcNC): the
// documents of every day of the range, day by day with the progress bar.
class Trecalc : public QDialog
{
    Q_OBJECT
public:
    explicit Trecalc(bool creditNotes, QWidget* parent = nullptr);
    void confirmarClick();

private:
    bool m_creditNotes;
    ListingDateField* m_datainicial;
    ListingDateField* m_datafinal;
    QLineEdit* m_nciva = nullptr;
    QProgressBar* m_pb;
    QPushButton* m_confirmar;
};
