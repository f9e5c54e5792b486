#pragma once

#include <QString>

// The checkout's folder lives in one small generated object, so that no other object's compile command names it and a
// clone in another folder builds everything else from the cache.
extern const char tavixSourceDir[];

// A file of the checkout, by its path from the top ("scripts/invoicing.sql").
inline QString sourcePath(const QString& relative)
{
    return QString::fromUtf8(tavixSourceDir) + u'/' + relative;
}
