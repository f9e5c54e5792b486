#pragma once

#include "masterdata/fieldrules.h"

#include <QString>

#include <optional>

// The product editor's fields as typed, for the checks that run before a save.
struct ProductInput
{
    QString codigo;
    QString descricao;
    int sizeCount = 0;
    int colourCount = 0;
    bool promocao = false;
    QString inicioprom, fimprom, percentprom;
};

// Pages of the product editor, by their position.
enum ProductPage {
    PagePrincipal = 0,
    PageFornecedor,
    PageOutros,
    PageExistencias,
    PageEtiqueta,
    PageCaracteristicas,
    PageTamanhos,
    PageCores
};

// The first failing confirm check, in the editor's order; nothing when the product may be written.
std::optional<CheckFailure> CheckProductInput(const ProductInput& in);

// A field of the product editor left by the user: its new text, or the failure to show.
struct FieldCheck
{
    QString text;
    std::optional<QString> message;
};
// Runs the leave check of the named field (datacriacao, dataultcompra, datadevolucao, inicioprom, fimprom,
// stkmin, stkmax, existencia, percentprom); an empty text passes unchanged.
FieldCheck CheckProductField(const QString& field, const QString& text);

// A typed percentage for a promotion: its value in 0..100, or the message to show.
struct PercentCheck
{
    QString text;
    std::optional<QString> message;
};
PercentCheck CheckPercent(const QString& text, const QString& badValue, const QString& overHundred);
