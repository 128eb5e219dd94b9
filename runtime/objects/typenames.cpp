#include "runtime/objects/typenames.h"

TMEnumInfo::TMEnumInfo(const char *typeName, const char *names)
    : FTypeName(typeName)
{
    for (const QByteArray &part : QByteArray(names).split(',')) {
        const QByteArray name = part.trimmed();
        if (!name.isEmpty())
            FNames.append(name);
    }
}

TMEnumInfo::TMEnumInfo(const char *typeName, std::initializer_list<const char *> names)
    : FTypeName(typeName)
{
    for (const char *name : names)
        FNames.append(QByteArray(name));
}

QByteArray TMEnumInfo::NameOf(int value) const
{
    return value >= 0 && value < FNames.size() ? FNames.at(value) : QByteArray();
}

int TMEnumInfo::IndexOf(QByteArrayView name, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        if (FNames.at(i).compare(name, cs) == 0)
            return int(i);
    }
    return -1;
}

const TMEnumInfo &booleanInfo()
{
    static const TMEnumInfo table("Boolean", {"False", "True"});
    return table;
}
