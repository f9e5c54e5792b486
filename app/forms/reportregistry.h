#pragma once

#include <QString>

#include <functional>
#include <memory>

class Report;

// The reports that the main window fills and previews itself, by class name ("Trptprodstock"). Each forms
// library registers the ones it lays out at program start, as it does its forms; a menu item whose report
// is not registered stays disabled.
//
// A factory lays out the report's bands only. The main window fills the work table for its session, hands
// the report the rows to print (setRows, in their order) and sets its texts named "empresa" and "contrib"
// to CompanyName and CompanyTaxNo when it has them, then previews it.
using ReportFactory = std::function<std::unique_ptr<Report>()>;

void registerReport(const QString& className, ReportFactory factory);
// The factory registered under className; empty when there is none.
ReportFactory reportFactory(const QString& className);
