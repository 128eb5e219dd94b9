#pragma once
// Helpers the store's tests share.

#include "testserver/store/mtree.h"

#include <initializer_list>

namespace ts::testing {

// Subscripts from literals: subs({"a", "1"}).
inline Subscripts subs(std::initializer_list<const char *> list)
{
    Subscripts out;
    for (const char *s : list)
        out.append(QByteArray(s));
    return out;
}

} // namespace ts::testing
