#pragma once

#include "till/settlement.h"

#include <functional>

// The invoice settlement's dialogs answered by functions; a dialog without one is given up.
class ScriptedSettlement : public SettlementHost
{
public:
    std::function<std::optional<DocumentCustomer>()> customer;
    std::function<bool(int customer)> invoices;
    std::function<std::optional<Payment>(Money due)> split;

    std::optional<DocumentCustomer> pickCustomer() override { return customer ? customer() : std::nullopt; }
    bool chooseInvoices(int c) override { return invoices && invoices(c); }
    std::optional<Payment> paySplit(Money due) override { return split ? split(due) : std::nullopt; }
};
