/*
 * Stores form factories by class name in one function-local table. Registering a name twice keeps
 * the later factory.
 */
#include "app/forms/formregistry.h"

#include <QHash>

namespace {
QHash<QString, FormFactory>& registry()
{
    static QHash<QString, FormFactory> forms;
    return forms;
}
} // namespace

void registerForm(const QString& className, FormFactory factory)
{
    registry().insert(className, std::move(factory));
}

FormFactory formFactory(const QString& className)
{
    return registry().value(className);
}
