#include "testserver/system/versionprofile.h"

namespace ts {

std::optional<VersionProfile> parseVersionProfile(const QByteArray &text)
{
    const QByteArray t = text.trimmed().toLower();
    if (t == "3" || t == "3.x" || t == "3.2")
        return VersionProfile::V3;
    if (t == "4.1")
        return VersionProfile::V41;
    if (t == "4.2")
        return VersionProfile::V42;
    if (t == "5" || t == "5.0")
        return VersionProfile::V50;
    return std::nullopt;
}

QByteArray versionText(VersionProfile profile)
{
    // Shaped like the real server's banners: product words, then the dotted version as the fourth
    // word, the build and the build date.
    switch (profile) {
    case VersionProfile::V3:
        return QByteArrayLiteral("Cache for UNIX 3.2.3 (Build 715) Tue Mar 27 2001 16:31:48 EST");
    case VersionProfile::V41:
        return QByteArrayLiteral("Cache for UNIX 4.1.16 (Build 805) Wed Oct 8 2003 18:07:25 EDT");
    case VersionProfile::V42:
        return QByteArrayLiteral("Cache for UNIX 4.2.3 (Build 611) Tue May 13 2003 19:28:40 EDT");
    case VersionProfile::V50:
        break;
    }
    return QByteArrayLiteral("Cache for UNIX 5.0.21 (Build 6408) Wed Mar 1 2006 11:46:25 EST");
}

int majorVersion(VersionProfile profile)
{
    switch (profile) {
    case VersionProfile::V3:
        return 3;
    case VersionProfile::V41:
    case VersionProfile::V42:
        return 4;
    case VersionProfile::V50:
        break;
    }
    return 5;
}

QByteArray profileName(VersionProfile profile)
{
    switch (profile) {
    case VersionProfile::V3:
        return QByteArrayLiteral("3");
    case VersionProfile::V41:
        return QByteArrayLiteral("4.1");
    case VersionProfile::V42:
        return QByteArrayLiteral("4.2");
    case VersionProfile::V50:
        break;
    }
    return QByteArrayLiteral("5.0");
}

int versionNumber(VersionProfile profile)
{
    switch (profile) {
    case VersionProfile::V3:
        return 32;
    case VersionProfile::V41:
        return 41;
    case VersionProfile::V42:
        return 42;
    case VersionProfile::V50:
        break;
    }
    return 50;
}

} // namespace ts
