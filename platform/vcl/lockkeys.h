#pragma once
// Whether Caps Lock, Num Lock or Scroll Lock is on. On an X display the keyboard's indicators are
// asked; elsewhere (or when they cannot be asked) the state is what the key presses the program
// has seen since it started make it.

namespace vcl {

enum class LockKey { Caps, Num, Scroll };

bool lockKeyOn(LockKey key);

} // namespace vcl
