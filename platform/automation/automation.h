#pragma once
// Late binding to automation objects: a program names an object class by its program id
// ("Sheets.Application"), gets an object, looks its members up by name and calls them by number,
// with positional and named arguments, as methods or as property reads and writes.
//
// The objects come from providers. A provider knows a fixed set of program ids: the in-process
// provider the classes registered with it (and those its one configured plugin folder declares),
// the D-Bus provider those its configuration file maps to a service. Nothing else is ever started:
// a program id no provider was configured for is refused.
//
// Values cross as OleValue: a type number (the automation variant types) and the value. Calls
// take their arguments the way the automation call array holds them: the last parameter first,
// named arguments at the front with their ids beside them.
//
// GUI thread only; every call blocks until the object has answered.

#include "core/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// ---- Errors -------------------------------------------------------------------------------------

// Automation failures the caller made (a name the object does not know, a value of the wrong kind).
class EOleError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// A failure with a status code and the system's text for it (an unknown program id, a member the
// object does not have, a wrong number of parameters).
class EOleSysError : public EOleError {
public:
    EOleSysError(QString message, qint32 code) : EOleError(std::move(message)), FCode(code) {}
    qint32 Code() const { return FCode; }

private:
    qint32 FCode;
};

// The object itself reported a failure, with its own description.
class EOleException : public EOleError {
public:
    using EOleError::EOleError;
};

// The status codes the providers report, with the system's texts.
namespace olestatus {
constexpr qint32 UnknownName = qint32(0x80020006);   // "Unknown name."
constexpr qint32 MemberNotFound = qint32(0x80020003); // "Member not found."
constexpr qint32 BadParamCount = qint32(0x8002000E);  // "Invalid number of parameters."
constexpr qint32 TypeMismatch = qint32(0x80020005);   // "Type mismatch."
constexpr qint32 ParamNotFound = qint32(0x80020004);  // "Parameter not found."
constexpr qint32 ClassString = qint32(0x800401F3);    // "Invalid class string"
constexpr qint32 Unavailable = qint32(0x800401E3);    // "Operation unavailable"
constexpr qint32 ServerFailed = qint32(0x80080005);   // "Server execution failed"
QString text(qint32 code);
[[noreturn]] void raise(qint32 code);
} // namespace olestatus

// ---- Values -------------------------------------------------------------------------------------

// The automation variant types by number.
enum TVarType : int {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varString = 256,
    varAny = 257,
    varTypeMask = 4095,
    varArray = 8192,
    varByRef = 16384
};

// The invocation kinds, combined as flags.
enum TDispatchFlags : int { dispMethod = 1, dispPropertyGet = 2, dispPropertyPut = 4 };
// The id a property write gives its value argument.
constexpr int DispIdPropertyPut = -3;

class AutomationObject;

// One value. Integers (2, 3, 10, 16 to 20) and currency (6, the value times 10000) are kept as
// qint64, single and double as double, a date (7) as a client date-time (days since 30 December
// 1899 with the time as the fraction), strings (8, 256) as QString, Booleans as bool; objects (9,
// 13) in Object.
struct OleValue {
    int Type = varEmpty;
    QVariant Scalar;
    std::shared_ptr<AutomationObject> Object;

    static OleValue empty() { return OleValue{}; }
    static OleValue null() { return OleValue{varNull, {}, {}}; }
    static OleValue integer(int type, qint64 value) { return OleValue{type, QVariant(value), {}}; }
    static OleValue real(int type, double value) { return OleValue{type, QVariant(value), {}}; }
    static OleValue text(const QString &value) { return OleValue{varOleStr, QVariant(value), {}}; }
    static OleValue boolean(bool value) { return OleValue{varBoolean, QVariant(value), {}}; }
    static OleValue date(double value) { return OleValue{varDate, QVariant(value), {}}; }
    static OleValue object(std::shared_ptr<AutomationObject> value, int type = varDispatch)
    {
        return OleValue{type, {}, std::move(value)};
    }

    bool isObject() const { return (Type == varDispatch || Type == varUnknown) && Object != nullptr; }
};

// ---- Objects and providers ----------------------------------------------------------------------

class AutomationObject {
public:
    virtual ~AutomationObject() = default;

    // The ids of names[0] (a member) and of names[1..] (parameters of that member), in order.
    // Member ids stay the same for as long as the object's class does. Names are compared without
    // regard to case. Raises EOleSysError (UnknownName) when a name is unknown.
    virtual QList<int> GetIDsOfNames(const QStringList &names, int locale) = 0;

    // Calls member `dispId` as `flags` says. `args` is the call array: the last positional
    // parameter first; its first namedIds.size() entries are named by the ids in namedIds (a
    // property write names its value DispIdPropertyPut). The result is empty when none is wanted.
    // Raises EOleSysError for a call the member cannot take, EOleException for the object's own
    // failure.
    virtual OleValue Invoke(int dispId, int flags, const QList<OleValue> &args, const QList<int> &namedIds,
                            int locale, bool wantResult) = 0;
};

class AutomationProvider {
public:
    virtual ~AutomationProvider() = default;

    // What the provider is called in messages ("in-process", "D-Bus").
    virtual QString Name() const = 0;
    // True when the provider was configured for the program id (letter case ignored).
    virtual bool Knows(const QString &progId) const = 0;
    // A new object of the class; raises EOleSysError when it cannot be made.
    virtual std::shared_ptr<AutomationObject> CreateObject(const QString &progId) = 0;
    // The running object of the class; null when none runs.
    virtual std::shared_ptr<AutomationObject> ActiveObject(const QString &progId) = 0;
};

// The providers this program uses. The program's own configuration is read once, the first time
// an object is asked for (see automationconfig.h); tests put in providers of their own.
class AutomationRegistry {
public:
    static AutomationRegistry &instance();

    // Later providers are asked first.
    void AddProvider(std::shared_ptr<AutomationProvider> provider);
    void RemoveProvider(const AutomationProvider *provider);
    // Forgets every provider and reads no configuration any more (tests start from nothing).
    void Reset(bool readConfiguration);

    // The provider configured for the program id; null when there is none.
    AutomationProvider *ProviderFor(const QString &progId);
    // Raises EOleSysError "Invalid class string" for a program id no provider was configured for.
    std::shared_ptr<AutomationObject> CreateObject(const QString &progId);
    // Raises EOleSysError "Operation unavailable" when none runs (or none was configured).
    std::shared_ptr<AutomationObject> ActiveObject(const QString &progId);

private:
    AutomationRegistry() = default;
    void ensureConfigured();

    std::vector<std::shared_ptr<AutomationProvider>> FProviders;
    bool FConfigured = false;
};

// ---- What every provider checks the same way -----------------------------------------------------

// The position of `name` among the parameter names (letter case ignored); -1 when it is none.
int parameterPosition(const QStringList &parameterNames, const QString &name);
// For each parameter of a member with `count` parameters, the index in the call array of the
// argument that gives it: named arguments (the array's first namedIds.size()) by their ids, the
// others positional with the last parameter first. Raises EOleSysError: BadParamCount when the
// array does not hold `count` arguments, ParamNotFound for an id outside the parameters or one
// named twice.
QList<int> parameterArguments(int count, qsizetype argCount, const QList<int> &namedIds);
// A property write passes exactly its value, named as the written value (or not named); raises
// EOleSysError (BadParamCount) otherwise.
void checkPropertyPutArguments(const QList<OleValue> &args, const QList<int> &namedIds);

// ---- Conversions shared by the providers --------------------------------------------------------

// A plain Qt value for a call (integers, doubles, Booleans, strings; a date as QDateTime; currency
// as its double; an object as its QObject when it stands for one, else invalid).
QVariant oleValueToVariant(const OleValue &value);
// The value of a Qt result. 8-bit signed integers keep their own type (16); 64-bit integers that a
// double holds exactly become doubles, larger ones their decimal text; objects become
// non-owning automation objects. Raises EOleSysError (TypeMismatch) for a value that has none of
// these forms.
OleValue variantToOleValue(const QVariant &value);
