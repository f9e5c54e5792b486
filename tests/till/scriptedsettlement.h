#pragma once

#include "till/settlement.h"

#include <functional>

// The invoice settlement's dialogs answered by functions; a dialog without one is given up.
class ScriptedSettlement : public SettlementHost
{
public:
    std::function<std::optional<DocumentCustomer>()> customer;
    std::function<bool(int customer)> invoices;
    std::function<bool()> split;

    std::optional<DocumentCustomer> pickCustomer() override { return customer ? customer() : std::nullopt; }
    bool chooseInvoices(int c) override { return invoices && invoices(c); }
    bool paySplit() override { return split && split(); }
};
