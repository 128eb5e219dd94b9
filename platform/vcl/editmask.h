#pragma once
// Edit masks as the server's form code writes them ("!99/99/0000;1;_": the mask, whether literals
// are kept with the text, the blank character) turned into Qt input masks, whose letters mean
// other things ("9" is an optional digit in the one and a required digit in the other).

#include <QString>

namespace vcl {

// The Qt input mask for an edit mask; the empty text for the empty mask (no mask at all).
// Letters with no Qt counterpart ("!" for trimmed leading blanks) are dropped; every other
// character stands for itself.
QString editMaskToInputMask(const QString &editMask);

} // namespace vcl
