#pragma once
// The one place where server bytes become text and back. Server text is 8-bit; Latin-1 maps
// every byte to one character and back, so nothing is lost on the way through the UI.

#include <QByteArray>
#include <QString>

inline QString fromServer(const QByteArray &bytes) { return QString::fromLatin1(bytes); }
inline QByteArray toServer(const QString &text) { return text.toLatin1(); }
// A literal of our own code as text (Latin-1, which every literal here is).
inline QString L(const char *text) { return QString::fromLatin1(text); }
