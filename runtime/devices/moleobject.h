#pragma once
// TMOleObject: the wrapper through which the server drives an automation object by late
// binding. It creates the object by program id (or takes a running one, or one the server hands
// it as a value), calls its members by name or id with value-item arguments, and answers value
// items. It has no events and no platform object of its own.

#include "runtime/devices/olecontroller.h"

#include "runtime/objects/mcomponent.h"

#include <memory>

class TMOleObject : public TMComponent {
    KORVEL_WRAPPER(TMOleObject, TMComponent)
public:
    explicit TMOleObject(QObject *owner);
    ~TMOleObject() override;

    TOleController &Controller() const { return *FController; }

    int Locale() const { return FController->Locale; }
    void SetLocale(int value) { FController->Locale = value; }
    // The controller's object when it holds one, else the wrapper's own value, as a value item.
    QByteArray Value() const;
    // The value item becomes the wrapper's value; an object in it goes to the controller.
    void SetValue(const QByteArray &item);

private:
    std::unique_ptr<TOleController> FController;
    OleValue FValue;
};
