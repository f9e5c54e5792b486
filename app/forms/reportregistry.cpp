/*
 * Keeps report factories in one process-wide table keyed by class name. The table is a
 * function-local static, so it is built on the first call from either function, whichever library
 * registers first.
 */
#include "app/forms/reportregistry.h"

#include "app/report/report.h"

#include <QHash>

namespace {
QHash<QString, ReportFactory>& reportRegistry()
{
    static QHash<QString, ReportFactory> reports;
    return reports;
}
} // namespace

void registerReport(const QString& className, ReportFactory factory)
{
    // QHash::insert replaces any factory already registered under the same name.
    reportRegistry().insert(className, std::move(factory));
}

ReportFactory reportFactory(const QString& className)
{
    // value() returns a default-constructed, empty std::function for a name that was never
    // registered.
    return reportRegistry().value(className);
}
