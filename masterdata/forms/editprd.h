#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/returnnotes.h"

class QLineEdit;

// "Produto a Devolver": one line of a return note, with the edition's stock and the quantity returned.
class TeditPRD : public TcsEZForm
{
    Q_OBJECT
public:
    // line: the line to modify; nullptr adds lines (the editor stays open for the next one).
    TeditPRD(QWidget* parent, int supplier, const ReturnLine* line);

    QLineEdit* codbarras;
    QLineEdit* codigo;
    QLineEdit* descricao;
    QLineEdit* edicao;
    QLineEdit* qtd;
    QLineEdit* devolver;
    QPushButton* confirmar;
    QPushButton* cancelar;

    bool RecordSaved = false;
    QList<ReturnLine> Added;
    ReturnLine Line;

    // The product of the barcode with its last edition and that edition's stock; an unchanged barcode
    // keeps what the line holds.
    std::optional<QString> codbarrasExit(const QString& text);
    std::optional<QString> edicaoExit(const QString& text);
    void confirmarClick();

private:
    void showStock();

    Db m_db;
    int m_supplier;
    bool m_adding;
    QString m_barcode;
    QString m_shownEdition; // the edition whose stock the fields show
};
