#pragma once
// The server's $LIST encoding, as $LISTBUILD writes it and the other $LIST functions read it.
//
// Element forms: 01 (undefined); a length byte L (2..255) then type and data; for longer
// elements 00, a 16-bit little-endian length, then type and data; for elements of 65535 bytes
// or more 00 00 00 and a 32-bit little-endian length. Types written: 1 string, 4 integer >= 0,
// 5 negative integer (little-endian bytes without high-order 00 / FF), 6 decimal >= 0 and
// 7 negative decimal (a scale byte, then the mantissa as in 4 / 5; the scale byte s stands for
// 10^s below 128 and 10^(s-256) from 128 on). Read as well: 2 (16-bit little-endian string,
// kept when every character fits a byte), 8 and 9 (IEEE double, as 18 digits).
//
// Numbers are written the way the server writes them: an integer that fits 64 bits as type
// 4/5, anything else as a decimal with the scale byte that fits its own exponent (1.5 is
// mantissa 15, scale byte 255: 04 06 FF 0F).

#include "testserver/script/value.h"

#include <QByteArray>
#include <vector>

namespace ts {

// One encoded element; an absent value gives the undefined element 01.
QByteArray listEncodeElement(const Value &value);
// $LISTBUILD of the values.
QByteArray listBuild(const std::vector<Value> &values);

// Reads a list element by element. Malformed data raise <LIST>.
class ListReader {
public:
    explicit ListReader(const QByteArray &list) : FList(list) {}
    bool atEnd() const { return FPos >= FList.size(); }
    // The next element (Value::absent() for an undefined element).
    Value next();
    // Moves over the next element without decoding it; returns its encoded bytes.
    QByteArray skip();
    qsizetype position() const { return FPos; }

private:
    // Start and size of the next element's type-and-data part; size -1 for undefined.
    void header(qsizetype *dataStart, qsizetype *dataSize, qsizetype *elementEnd) const;

    static constexpr qsizetype SharedElementBytes = 1024;
    QByteArray FList;
    qsizetype FPos = 0;
};

// Every element of a list; <LIST> when the data are not a list.
std::vector<Value> listElements(const QByteArray &list);
// True when the bytes are a well-formed list ("" is the empty list).
bool listIsValid(const QByteArray &list);

} // namespace ts
