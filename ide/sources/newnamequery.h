#pragma once
// The question a rename asks: the user is asked again until the answer is a new name that the
// caller's check accepts, or gives up.

#include <QString>

#include <functional>
#include <optional>

// Starts from `old`; an empty answer and `old` itself are asked again, as is any answer `valid`
// refuses. Nothing when the user cancels.
std::optional<QString> QueryNewName(const QString &caption, const QString &prompt, const QString &old,
                                    const std::function<bool(const QString &answer)> &valid);
