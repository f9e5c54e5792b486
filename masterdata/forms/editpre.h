#pragma once

#include "app/controls/datefield.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/forms/notelineeditor.h"

class QToolButton;
class TEuroEdit;

// "Produtos com edições": one line of a delivery note. Adding, it stays open for the next line and keeps
// the week, the return period and the entry date; modifying, it closes on "Confirmar".
class TeditPRE : public TNoteLineEditor
{
    Q_OBJECT
public:
    // line: the line to modify; nullptr adds lines.
    TeditPRE(QWidget* parent, int supplier, const DeliveryLine* line);

    QLineEdit* edicao;
    QLineEdit* qtd;
    TEuroEdit* preco;
    QLineEdit* criacao;
    QLineEdit* semana;
    TDateField* iniciodev;
    TDateField* fimdev;
    QToolButton* btiniciodev;
    QToolButton* btfimdev;

    QList<DeliveryLine> Added; // adding: the lines written, in order
    DeliveryLine Line;         // modifying: the line as confirmed

    // Fills the line from the product of the barcode; an unchanged barcode keeps what the line holds.
    std::optional<QString> codbarrasExit(const QString& text);
    // The week typed gives the return period (Monday to Sunday of that week in the working date's ISO year).
    std::optional<QString> semanaExit(const QString& text);
    void confirmarClick() override;

private:
    QLineEdit* field(const char* name, int maxLength, QChar (*filter)(QChar));
};
