#pragma once
// The text form of a binary form resource: the design of a form class as the component
// streaming system writes it in binary ("TPF0" and the component tree, optionally behind a
// resource header), turned into the indented "object Name: TClass ... end" text that form
// designers read.

#include <QByteArray>
#include <QStringList>

// The text lines of the binary form resource. A resource header (0xFF, 10, name, flags, size)
// before the signature is skipped. Malformed or truncated data raises EConvertError: the design
// comes from a file or the server and must never be read past its end.
QStringList FormResourceToText(const QByteArray &resource);

// True when the bytes begin like a binary form resource (a resource header or the signature).
bool IsBinaryFormResource(const QByteArray &bytes);
