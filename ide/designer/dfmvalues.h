#pragma once
// Design values as server code: the conversions the form-to-class generator applies to the
// value texts of a design, and the checks that keep a value from ever becoming anything but a
// literal or a plain name in the generated code.

#include <QString>
#include <QStringList>

// The text of a design string literal: quoted runs ('It''s') and character codes (#13, #$0D) in
// any sequence. False for anything else (an unterminated run, a stray character, a code beyond
// 16 bits).
bool parseDesignString(const QString &literal, QString *text);

// A text as an ObjectScript string expression: between double quotes with each double quote
// doubled, and CR LF, CR and LF placed outside the quotes as "_$c(13,10)_", "_$c(13)_" and
// "_$c(10)_". 'Line'#13#10'Two' gives "Line"_$c(13,10)_"Two".
QString serverStringExpression(const QString &text);

// One character as an ObjectScript expression: "a" (a double quote doubled) for a printable
// character, $c(n) for a control character.
QString serverCharExpression(QChar c);

// A decimal integer that reads back to the same text ("12", "-5"; not "+5", "012").
bool isPlainInteger(const QString &text);
// A floating-point number in the design's form: an optional "-", digits, an optional fraction
// and exponent ("1.5", "-2E-3").
bool isDesignFloat(const QString &text);
