#include "testserver/protocol/logonlist.h"

#include "core/cachelist.h"

namespace ts {

QList<QByteArray> logonValues(const QByteArray &list)
{
    TCacheList decoded(list);
    QList<QByteArray> values;
    for (int i = 1; i <= decoded.Count(); ++i)
        values.append(decoded.GetPiece(i));
    return values;
}

QByteArray maskedLogon(const QByteArray &list)
{
    static const QByteArray stars = TCacheList::EncodeString("***");
    TCacheList masked(list);
    const int count = masked.Count();
    if (count == 0 && list.size() > 1)
        return stars;
    if (count < 2)
        return list;
    masked.SetPiece(2, stars);
    return masked.Data();
}

} // namespace ts
