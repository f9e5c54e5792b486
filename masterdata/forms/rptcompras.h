#pragma once

#include "app/report/report.h"

#include <memory>

// "Listagem de Compras a Fornecedores": the rows of the purchase list as shown (numero, nome, data, total).
std::unique_ptr<Report> PurchaseListReport(ReportRows rows, const QString& from, const QString& to,
                                           const QString& supplier);
// "Extracto de Compras por Fornecedor": purchases grouped under the supplier's name, with the totals.
std::unique_ptr<Report> PurchaseStatementReport(ReportRows rows, const QString& from, const QString& to,
                                                const QString& firstSupplier, const QString& lastSupplier);
