#pragma once
// The least a value needs to know about an object: its oref number and its class name, which
// together give the text an oref shows when it is used as a string ("3@Sample.Person") and the
// number it shows when used as a number (3). The interpreter's object model derives from this.

#include <QByteArray>

namespace ts {

class Object {
public:
    virtual ~Object() = default;
    virtual int orefNumber() const = 0;
    virtual QByteArray className() const = 0;
};

} // namespace ts
