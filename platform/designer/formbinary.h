#pragma once
// The binary form resource: the signature "TPF0", then the root component (its class and name as
// short strings, its properties as name and typed value, a zero byte, its children, a zero byte).
// A form file keeps it behind a resource header (the 16-bit form: 0xFF, the type number 10, the
// resource name, flags and size; or a 32-bit resource file whose first entry is empty).
//
// Integers are written in the smallest of 8, 16, 32 or 64 bits; strings of 8-bit characters as
// short strings up to 255 characters and as long strings beyond, wide strings as UTF-16; floats as
// 80-bit extended numbers (with the single, currency and date forms their suffix names).

#include "platform/designer/formstream.h"

#include <QByteArray>

// True when the bytes are a binary form (with or without a resource header) rather than text.
bool isBinaryForm(const QByteArray &bytes);
// Reads a binary form. Raises EFormStreamError for a missing signature, a truncated stream, an
// unknown value type, nesting deeper than 256 levels or bytes after the form.
FormObject readFormBinary(const QByteArray &bytes);
// The tree as a binary form ("TPF0" and the component); withHeader puts the 16-bit resource header
// in front, named after the root's class in capitals, as form files carry it.
QByteArray writeFormBinary(const FormObject &root, bool withHeader = false);

// The design text of a binary form: readFormBinary, then writeFormText.
QByteArray formBinaryToText(const QByteArray &bytes);

// The 80-bit extended number of x (10 bytes, least significant first), and back.
QByteArray extendedBytes(long double x);
long double extendedValue(const char *tenBytes);
