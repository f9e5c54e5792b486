#pragma once

#include <QVariant>

#include <cstring>

// A QVariant's type, nullness and identity read in place: a listing asks them of every value of every row, where
// QVariant's own calls (out of line, each looking the type up again) weigh.
namespace VariantPeek {

inline QMetaType type(const QVariant& v)
{
    return v.data_ptr().type();
}

// As QVariant::isNull(): no value, no type, or a null pointer.
inline bool isNull(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null)
        return true;
    const QMetaType t = d.type();
    return !t.isValid() || ((t.flags() & QMetaType::IsPointer) && *static_cast<void* const*>(v.constData()) == nullptr);
}

// Whether `a` is a copy of `b`: the same type and nullness, and the same bytes in place (a number, a date, a moment,
// a text's own storage) or the same shared value. False says nothing: equal values can be two copies apart.
inline bool sameCopy(const QVariant& a, const QVariant& b)
{
    const QVariant::Private& x = a.data_ptr();
    const QVariant::Private& y = b.data_ptr();
    if (x.packedType != y.packedType || x.is_null != y.is_null || x.is_shared != y.is_shared)
        return false;
    if (x.is_null)
        return true;
    if (x.is_shared)
        return x.data.shared == y.data.shared;
    // Numbers, dates and moments are a word or two: compared as such, not through memcmp.
    const qsizetype size = x.type().sizeOf();
    if (size == 8) {
        quint64 u, v;
        std::memcpy(&u, a.constData(), 8);
        std::memcpy(&v, b.constData(), 8);
        return u == v;
    }
    if (size == 4) {
        quint32 u, v;
        std::memcpy(&u, a.constData(), 4);
        std::memcpy(&v, b.constData(), 4);
        return u == v;
    }
    return size > 0 && std::memcmp(a.constData(), b.constData(), size_t(size)) == 0;
}

} // namespace VariantPeek
