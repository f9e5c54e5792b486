#include "app/forms/reportregistry.h"

#include "app/report/report.h"

#include <QHash>

namespace {
QHash<QString, ReportFactory>& registry()
{
    static QHash<QString, ReportFactory> reports;
    return reports;
}
} // namespace

void registerReport(const QString& className, ReportFactory factory)
{
    registry().insert(className, std::move(factory));
}

ReportFactory reportFactory(const QString& className)
{
    return registry().value(className);
}
