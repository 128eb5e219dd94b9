#pragma once
// What the server may do with a wrapper class, as declared tables: its published properties (by
// kind, with accessors), the events it forwards and the methods it answers by name. A wrapper
// class declares its own rows only (see classbuilder.h); every lookup falls back to the base
// class, so a TMEdit finds "Caption" at TMControl and "Assign" at TMComponent.
//
// Property names are found without regard to case; event and method names are exact. The class
// registry at the bottom lets the server create wrappers by class name (case-insensitive).

#include "runtime/objects/converters.h"
#include "runtime/objects/typenames.h"

#include "core/cachelist.h"
#include "core/servertext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class TMComponent;

// ---- Properties ---------------------------------------------------------------------------------

enum class TMPropertyKind {
    Integer,      // 32-bit integer
    Int64,        // 64-bit integer
    Char,         // one (Latin-1) character
    Boolean,      // "False"/"True"
    Enumeration,  // member name
    Set,          // $LIST of member names
    Float,        // general format, "." decimals
    String,       // text
    ObjectHandle, // a wrapper, crossing as its handle
    ObjectOref,   // read as a server reference number; written as a handle
    Event         // published only so that setting it binds the event
};

// The name of a kind, for messages and tests.
QString propertyKindName(TMPropertyKind kind);

// One property value in the form its kind keeps it.
struct TMPropertyValue {
    qint64 integer = 0;             // Integer, Int64, Char (code), Boolean (0/1), Enumeration, Set (bits)
    double number = 0;              // Float
    QByteArray text;                // String, ObjectOref (read)
    TMComponent *object = nullptr;  // ObjectHandle, ObjectOref (write)
};

class TMPropertyInfo {
public:
    using Reader = std::function<TMPropertyValue(TMComponent &)>;
    using Writer = std::function<void(TMComponent &, const TMPropertyValue &)>;

    TMPropertyInfo(QString name, TMPropertyKind kind, const TMEnumInfo *members, Reader reader, Writer writer);

    const QString &Name() const { return FName; }
    TMPropertyKind Kind() const { return FKind; }
    bool IsEvent() const { return FKind == TMPropertyKind::Event; }
    // The member names of Boolean, Enumeration and Set properties; null for the other kinds.
    const TMEnumInfo *Members() const { return FMembers; }
    bool CanRead() const { return bool(FReader); }
    // False for read-only properties: writes to them are accepted and ignored.
    bool CanWrite() const { return bool(FWriter); }

    // Typed access. Reading a property without reader gives the empty value; writing one without
    // writer does nothing. Event properties raise "Property %s has invalid type".
    TMPropertyValue Read(TMComponent &wrapper) const;
    void Write(TMComponent &wrapper, const TMPropertyValue &value) const;

    // The property as the server reads it: integers in decimal, a character as itself, Booleans
    // and enumerations by member name, floats in the general format with ".", texts as they are,
    // sets as a $LIST of member names (the empty set as the single undefined element, one byte 1),
    // objects as the wrapper's handle (0 for none), server references as their number.
    // Raises EVentilException "Property %s has invalid type" for an event property.
    QByteArray GetText(TMComponent &wrapper) const;
    // The property as the server writes it: integers read with ArgToInt (0 when no integer), the
    // first character (the empty text leaves the property as it is), members by name without
    // regard to case (EVentilException "Invalid enumeration value" for an unknown one), floats
    // with "." (EConvertError when malformed), 64-bit integers (EConvertError when malformed),
    // sets as a $LIST of names (unknown names skipped), objects by handle (0 or a handle that names
    // no live wrapper give none). Raises EVentilException "Property %s has invalid type" for an
    // event property; raises EVentilException when a handle names a wrapper of the wrong class.
    void SetText(TMComponent &wrapper, const QByteArray &text) const;

private:
    [[noreturn]] void raiseInvalidType() const;

    QString FName;
    TMPropertyKind FKind;
    const TMEnumInfo *FMembers;
    Reader FReader;
    Writer FWriter;
};

// ---- Events -------------------------------------------------------------------------------------

enum TMEventOptions : unsigned {
    eoNone = 0,
    // The event is not sent while its wrapper is updating (IsUpdating()).
    eoSilentWhileUpdating = 1,
    // No event property of that name is published (the event can still be bound by name).
    eoUnpublished = 2
};
constexpr TMEventOptions operator|(TMEventOptions a, TMEventOptions b)
{
    return TMEventOptions(unsigned(a) | unsigned(b));
}

struct TMEventInfo {
    QString Name;
    bool SilentWhileUpdating = false;
};

// ---- Methods ------------------------------------------------------------------------------------

// The arguments of a method call: the decoded $LIST, element 1 first.
class TMArgs {
public:
    explicit TMArgs(const QByteArray &list) : FList(list) {}

    int Count() const { return FList.Count(); }
    // Element i as server bytes; the empty text when there is no element i.
    QByteArray Bytes(int i) const { return FList.GetPiece(i); }
    QString Text(int i) const { return fromServer(Bytes(i)); }
    int Int(int i) const { return ArgToInt(Bytes(i)); }
    double Float(int i) const { return ArgToFloat(Bytes(i)); }
    bool Bool(int i) const { return TextToBool(Bytes(i)); }
    // The live wrapper whose handle element i holds; null when it names none.
    TMComponent *Wrapper(int i) const;
    // The same, when it is a W; null otherwise.
    template <typename W>
    W *WrapperAs(int i) const
    {
        return dynamic_cast<W *>(Wrapper(i));
    }
    // Element i as a member name (exact); defaultValue when unknown.
    template <HasEnumInfo E>
    E Enum(int i, E defaultValue) const
    {
        return TextToEnum(Bytes(i), defaultValue);
    }
    template <HasEnumInfo E>
    TSet<E> Set(int i) const
    {
        return SetFromNameList<E>(Bytes(i));
    }
    // Element i holding $LIST(Left, Top, Right, Bottom) or $LIST(X, Y).
    QRect Rect(int i) const { return ListToRect(Bytes(i)); }
    QPoint Point(int i) const { return ListToPoint(Bytes(i)); }
    const TCacheList &List() const { return FList; }

private:
    TCacheList FList;
};

struct TMMethodInfo {
    using Handler = std::function<QByteArray(TMComponent &, const TMArgs &)>;
    QString Name;
    Handler Call;
};

// ---- Classes ------------------------------------------------------------------------------------

class TMClassInfo {
public:
    // Constructs a wrapper owned by `owner` (the owner wrapper's platform object, or null).
    using Factory = std::function<TMComponent *(QObject *owner)>;

    TMClassInfo(QString name, const TMClassInfo *parent);

    const QString &Name() const { return FName; }
    const TMClassInfo *Parent() const { return FParent; }
    // True when this class is `other` or derives from it.
    bool InheritsFrom(const TMClassInfo &other) const;

    bool IsCreatable() const { return bool(FFactory); }
    // A new wrapper of this class with its events bound (TMComponent::AfterConstruction).
    // Raises EVentilException when the class cannot be created.
    TMComponent *Create(QObject *owner) const;

    // The engine's close command leaves the Oref of such wrappers in place, so that their own
    // destructor tells the server (list items).
    bool KeepsOrefWhenClosed() const { return FKeepsOrefWhenClosed; }

    const QList<TMPropertyInfo> &OwnProperties() const { return FProperties; }
    const QList<TMEventInfo> &OwnEvents() const { return FEvents; }
    const QList<TMMethodInfo> &OwnMethods() const { return FMethods; }

    // Lookups in this class, then its ancestors. Property names without regard to case; event
    // and method names exactly.
    const TMPropertyInfo *FindProperty(QStringView name) const;
    const TMEventInfo *FindEvent(QStringView name) const;
    const TMMethodInfo *FindMethod(QStringView name) const;
    const TMMethodInfo *FindOwnMethod(QStringView name) const;

    // Everything the class publishes, its own rows first, then each ancestor's; a name declared
    // again in a descendant hides the ancestor's row.
    QList<const TMPropertyInfo *> AllProperties() const;
    QList<const TMEventInfo *> AllEvents() const;
    QList<const TMMethodInfo *> AllMethods() const;

private:
    template <typename T>
    friend class TMClassBuilder;

    void addProperty(TMPropertyInfo property);
    void addEvent(TMEventInfo event);
    void addMethod(TMMethodInfo method);

    QString FName;
    const TMClassInfo *FParent;
    Factory FFactory;
    bool FKeepsOrefWhenClosed = false;
    QList<TMPropertyInfo> FProperties;
    QHash<QString, int> FPropertyIndex; // lower-case name -> row
    QList<TMEventInfo> FEvents;
    QList<TMMethodInfo> FMethods;
};

// ---- Class registry -----------------------------------------------------------------------------

// Registers the class and each of its ancestors, so every one of them can be named. Registering
// the same class again does nothing; another class of the same name (letter case ignored) raises
// EVentilException.
void RegisterClass(const TMClassInfo &info);
template <typename... Wrappers>
void RegisterClasses()
{
    (RegisterClass(Wrappers::staticClassInfo()), ...);
}
// The registered class of that name (letter case ignored); null when there is none.
const TMClassInfo *GetClass(QStringView name);
// The same; raises EVentilException "Class %s not found" when there is none.
const TMClassInfo &FindClass(QStringView name);
// Every registered class, ordered by name.
QList<const TMClassInfo *> RegisteredClasses();
