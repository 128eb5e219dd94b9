#pragma once
// The log-on values of a connect message: a $LIST of user name, password and application. The
// engine reads these and must hide the password before the message is recorded.

#include <QByteArray>
#include <QList>

namespace ts {

// The elements of the list as text; empty when the list is malformed.
QList<QByteArray> logonValues(const QByteArray &list);

// The list with its second element (the password) replaced by the string "***". A malformed
// list is replaced whole, since the password could be anywhere in it.
QByteArray maskedLogon(const QByteArray &list);

} // namespace ts
