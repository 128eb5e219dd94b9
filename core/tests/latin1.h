#pragma once
// Test texts are written as plain literals; the build forbids implicit conversions from char *.

#include <QString>

inline QString S(const char *text) { return QString::fromLatin1(text); }
