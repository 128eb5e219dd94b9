#pragma once
// M literals of subscripts and values, as $QUERY answers, ZWRITE and the data file write them:
// canonical numbers bare, strings in double quotes with inner quotes doubled, and bytes outside
// printable ASCII as $c(n,...) joined to the rest with _ ("a"_$c(13,10)_"b"), so the text holds
// every byte and never a raw control character.

#include "testserver/store/mtree.h"

namespace ts {

// "" for the empty string; always quoted or $c(), never bare.
QByteArray stringLiteral(const QByteArray &text);
// Bare when text is a canonical number, else stringLiteral.
QByteArray subscriptLiteral(const QByteArray &text);
// name followed by (sub,sub,...) when there are subscripts: referenceText("^X", {"1", "a"})
// gives ^X(1,"a"). The name is written as given.
QByteArray referenceText(const QByteArray &name, const Subscripts &subs);

} // namespace ts
