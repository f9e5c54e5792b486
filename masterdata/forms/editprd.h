#pragma once

#include "masterdata/forms/notelineeditor.h"
#include "masterdata/returnnotes.h"

class QLineEdit;

// "Produto a Devolver": one line of a return note, with the edition's stock and the quantity returned.
class TeditPRD : public TNoteLineEditor
{
    Q_OBJECT
public:
    // line: the line to modify; nullptr adds lines (the editor stays open for the next one).
    TeditPRD(QWidget* parent, int supplier, const ReturnLine* line);

    QLineEdit* edicao;
    QLineEdit* qtd;
    QLineEdit* devolver;

    QList<ReturnLine> Added;
    ReturnLine Line;

    // The product of the barcode with its last edition and that edition's stock; an unchanged barcode
    // keeps what the line holds.
    std::optional<QString> codbarrasExit(const QString& text);
    std::optional<QString> edicaoExit(const QString& text);
    void confirmarClick() override;

private:
    void showStock();

    QString m_shownEdition; // the edition whose stock the fields show
};
