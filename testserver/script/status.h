#pragma once
// %Status values as the server makes them: 1 for success; an error is "0 " followed by a $LIST
// of error entries, each a $LIST of the error code and its parameters. GetErrorText turns an
// error into "ERROR #5001: text" lines.

#include "testserver/script/value.h"

#include <vector>

namespace ts {

// An error status from a code and its message parameters.
QByteArray errorStatus(int code, const std::vector<Value> &params);
// Shortcut for the general error 5001 with one text.
QByteArray errorStatus(const QByteArray &text);
bool isErrorStatus(const Value &status);
// "ERROR #code: message" for each error of the status (joined by CR LF); "" for success.
QByteArray statusErrorText(const QByteArray &status);
// The error codes of a status, joined by ",".
QByteArray statusErrorCodes(const QByteArray &status);
// Both statuses' errors in one status (success when neither is an error).
QByteArray appendStatus(const Value &a, const Value &b);
// A message template for a code: "%1" ... stand for the parameters.
void registerStatusMessage(int code, const QByteArray &messageTemplate);

} // namespace ts
