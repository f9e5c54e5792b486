#pragma once

#include <QString>

// The take-a-number counter of the customer waiting window: three digits, "999" followed by "000".
namespace WaitCounter {

QString Next(const QString& current);
QString Previous(const QString& current);
inline QString Reset()
{
    return QStringLiteral("000");
}

} // namespace WaitCounter
