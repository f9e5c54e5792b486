#pragma once

#include "app/report/report.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/returnnotes.h"

// "Guia de Entrada de Produtos com Edições": a delivery note on Letter paper.
class TrptGF : public Report
{
public:
    explicit TrptGF(const DeliveryNote& note);
};

// "Guia de Devolução de Produtos com Edições": a return note on Letter paper.
class TrptGD : public Report
{
public:
    explicit TrptGD(const ReturnNote& note);
};
