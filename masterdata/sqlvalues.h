#pragma once

#include "app/money.h"

#include <QDate>
#include <QVariant>

#include <optional>

// NULL-aware conversions between nullable columns and the editors' optional values.
inline std::optional<Money> optMoney(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return Money::fromSql(v);
}

inline QVariant moneyVar(const std::optional<Money>& m)
{
    return m ? m->toVariant() : QVariant();
}

inline QVariant dateVar(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}
