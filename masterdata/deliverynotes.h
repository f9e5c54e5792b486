#pragma once

#include "masterdata/suppliernotes.h"

// One edition delivered.
struct DeliveryLine
{
    int codigo = 0;
    int edicao = 0;
    QString descricao;
    QString codbarras;
    Money preco;
    int qtd = 1;
    int semana = 0; // the return week
    QDate iniciodev, fimdev, criacao;
};

// A delivery note as an editor holds it: the lines live with the editor, never in a shared table.
struct DeliveryNote
{
    SupplierNoteHeader header;
    QList<DeliveryLine> lines;
};

// The delivery line editor's fields as typed.
struct DeliveryLineInput
{
    QString codbarras, codigo, descricao, edicao, qtd, preco, criacao, semana, iniciodev, fimdev;
};

namespace DeliveryNotes {
DeliveryNote load(const Db& db, int numero);
// Saves the note in one transaction and returns its number: a new note takes the next "GF" number, a saved
// one first gives back what it delivered before. Each line raises the product's and the edition's balances
// (creating missing rows) and writes the edition's prices and return period.
int save(const Db& db, DeliveryNote& note);
// The line of the typed fields with the defaults of empty ones (price 0, entry date and return start
// `workDate`, return end = return start, quantity 1), or the field that keeps it from being one.
std::optional<CheckFailure> makeLine(const DeliveryLineInput& in, const QDate& workDate, DeliveryLine* out);
} // namespace DeliveryNotes
