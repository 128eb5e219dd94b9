#pragma once
// The requests by which a fired event reaches the server object the server bound it to. The
// engine's event table (which wrapper event goes to which target and method) lives with the
// callback dispatcher; these functions build and send the requests for one binding.
//
// Targets are server object references and stand unquoted in the commands, and method names
// stand as identifiers: both are checked before anything is sent, so a value the server handed us
// can never become a command of its own.

#include <QByteArray>
#include <QByteArrayView>

class TMConnect;

// "$C(" followed by the decimal codes of the bytes separated by "," and ")"; the empty text gives
// "" (two double quotes, the empty string). Passes a $LIST inside ObjectScript text.
QByteArray EncodeCharList(QByteArrayView bytes);

// True for a method name that may stand as an identifier in a command (letters, digits, "%").
bool isServerMethodName(QByteArrayView name);

// The event call: ##class(%TMPersistent).HandleEvent(target,"method",$C(...)).
// Raises EVentilException for a target that is not a decimal reference or a bad method name.
QByteArray HandleEventExpression(QByteArrayView target, QByteArrayView method, QByteArrayView args);

// Evaluates the event call; the result is the argument list as the server's method left it.
QByteArray SendHandleEvent(TMConnect &connection, QByteArrayView target, QByteArrayView method,
                           QByteArrayView args);

// An event with a result: the target's method is called directly with the argument list passed
// by reference through the server variables ZQRpvtVAR and ZQRpvtPARAM<level>, so nested events
// keep their own lists. `args` becomes the list as the method left it; the method's value is
// returned. Both variables are killed afterwards, also when the call fails.
QByteArray SendReadEvent(TMConnect &connection, QByteArrayView target, QByteArrayView method, QByteArray &args);
