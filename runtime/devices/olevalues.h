#pragma once
// Automation values as the server sees them: a value item is $LIST(text, VarType), and argument
// lists are $LISTs of value items. Objects never cross as addresses: an object this engine hands
// to the server gets a number in the engine's object table, and a number coming back names an
// object only when the table has it.

#include "platform/automation/automation.h"

#include <QByteArray>
#include <QList>

#include <memory>

// The objects the engine has handed to the server. Numbers start above 1000, are never given
// out twice, and name their object until the holder that handed it out lets go of its entries.
class OleObjectTable {
public:
    // The number of the object (the one it already has, or a new one), kept for `holder`.
    static int NumberOf(const std::shared_ptr<AutomationObject> &object, const void *holder);
    // The object of that number; null when the table has none.
    static std::shared_ptr<AutomationObject> Find(int number);
    // Drops the entries the holder made.
    static void Release(const void *holder);
    static int Count();
};

// The most arguments a call passes.
constexpr int MaxOleArguments = 64;

// A value item to a value. Element 2 missing or not a number means a string (8). Numbers read
// with "." as the decimal point (0 when the text is not a number of that type), a date from
// horolog "days,seconds", a Boolean false for "False" and "0", an object (9, 13) from a number of
// the object table (0 or the empty text: no object). Raises EOleError "Not implemented casting in
// StringToVariant!\r\nVarType = <element 2>" for every other type, and for an object number the
// table does not have.
OleValue ListTextToVariant(const QByteArray &item);

// A value to a value item: the empty text for empty and null, decimals for integers, singles,
// doubles and currency in the user's number format, a date as horolog "%d,%d", "True"/"False",
// an object as its number in the object table (kept for `holder`); types the conversion does not
// know give the empty text. Raises EOleError "Not implemented casting in VariantToString!\r\n
// VarType = <type>" for 12, 13, 257, 4095, 8192 and 16384.
QByteArray VariantToListText(const OleValue &value, const void *holder);

// An argument list ($LIST of value items) in list order. Raises EOleError when it holds more
// than MaxOleArguments items.
QList<OleValue> ListToArguments(const QByteArray &list);
