#pragma once

#include <QDialog>

class QLineEdit;
class ListingDateField;
class QProgressBar;
class QPushButton;

// "Listagem de Documentos Anulados" (Tlistdocanulados) and "Listagem de Resultados" (Tlistresperiodicos):
// two dates, "Confirmar" previews the listing; the periodic results are computed day by day first.
class Tlistresults : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Cancelled, Periodic };
    explicit Tlistresults(Kind kind, QWidget* parent = nullptr);
    ~Tlistresults() override;

    void confirmarClick();

private:
    Kind m_kind;
    ListingDateField* m_datainicial;
    ListingDateField* m_datafinal;
    QProgressBar* m_pb;
    QPushButton* m_confirmar;
};
