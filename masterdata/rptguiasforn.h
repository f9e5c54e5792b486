#pragma once

#include "app/report/report.h"
#include "masterdata/suppliernotes.h"

// What the list of notes prints over: the dates and the supplier as the list shows them.
struct SupplierNoteListing
{
    QString datainicial, datafinal, cliente;
    QList<SupplierNoteHeader> notes;
};

// "Listagem de Entrada de Produtos por Edições": the delivery notes the list shows.
class Trptguiasforn : public Report
{
public:
    explicit Trptguiasforn(const SupplierNoteListing& listing);

protected:
    Trptguiasforn(const SupplierNoteListing& listing, bool withWeek);
};

// "Listagem de Devoluções de Produtos por Edições": the return notes, with their week.
class Trptguiasdev : public Trptguiasforn
{
public:
    explicit Trptguiasdev(const SupplierNoteListing& listing) : Trptguiasforn(listing, true) {}
};
