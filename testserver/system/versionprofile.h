#pragma once
// Which server generation the test server plays. The programs look at the fourth word of the
// version text to pick the class dictionary dialect, so every generation they support has a
// profile; facilities that differ between generations ask the profile rather than the text.

#include <QByteArray>
#include <optional>

namespace ts {

enum class VersionProfile { V3, V41, V42, V50 };

// "3", "3.x", "4.1", "4.2", "5.0" (and "5"); nothing for anything else.
std::optional<VersionProfile> parseVersionProfile(const QByteArray &text);
// The text $$GetVersion^%apiOBJ() answers for the profile.
QByteArray versionText(VersionProfile profile);
// 3, 4 or 5.
int majorVersion(VersionProfile profile);
// "3", "4.1", "4.2", "5.0".
QByteArray profileName(VersionProfile profile);
// The version as one integer, major * 10 + minor (32, 41, 42, 50), so that generations compare
// as whole numbers: the dictionary's dialect switches at 42 and at 50.
int versionNumber(VersionProfile profile);

} // namespace ts
