#pragma once
// How a wrapper class declares what the server may do with it. In the header:
//
//     class TMButton : public TMWinControl {
//         KORVEL_WRAPPER(TMButton, TMWinControl)
//     public:
//         explicit TMButton(QObject *owner);
//         bool Cancel() const;  void SetCancel(bool value);
//         ...
//     };
//
// In the .cpp:
//
//     KORVEL_DEFINE_WRAPPER(TMButton)
//     void TMButton::declare(TMClassBuilder<TMButton> &c)
//     {
//         c.property("Cancel", &TMButton::Cancel, &TMButton::SetCancel)
//          .property("ModalResult", &TMButton::ModalResult, &TMButton::SetModalResult)
//          .property("CanUndo", &TMButton::CanUndo)             // read-only: writes ignored
//          .event("OnDrawCell", eoSilentWhileUpdating)
//          .method("Click", &TMButton::Click)                   // void Click()
//          .method("SetBounds", [](TMButton &w, const TMArgs &a) {
//              w.SetBounds(a.Int(1), a.Int(2), a.Int(3), a.Int(4));
//          });
//     }
//
// The property kind follows from the getter's type: bool, QChar/char, integers up to 32 bits,
// 64-bit integers, floating point, QString/QByteArray, enumerations and TSet<> with a name table
// (typenames.h), pointers to wrappers (crossing as handles). Accessors are member functions or
// callables taking the wrapper. A method handler takes the wrapper and optionally the TMArgs; what
// it returns becomes the result: nothing, "True"/"False", decimal digits, a text, a member name.

#include "runtime/objects/classinfo.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/ventilexception.h"

#include "core/delphifloat.h"
#include "core/servertext.h"

#include <QChar>

#include <functional>
#include <type_traits>
#include <utility>

// Defines the class information of a wrapper declared with KORVEL_WRAPPER.
#define KORVEL_DEFINE_WRAPPER(Class)                                                               \
    const TMClassInfo &Class::staticClassInfo()                                                    \
    {                                                                                              \
        static const TMClassInfo info =                                                            \
            TMClassBuilder<Class>::build(#Class, &Class::inherited::staticClassInfo());            \
        return info;                                                                               \
    }

namespace wrapperdetail {

template <typename>
inline constexpr bool alwaysFalse = false;

template <typename R>
constexpr TMPropertyKind kindOf()
{
    if constexpr (std::is_same_v<R, bool>)
        return TMPropertyKind::Boolean;
    else if constexpr (std::is_same_v<R, QChar> || std::is_same_v<R, char>)
        return TMPropertyKind::Char;
    else if constexpr (std::is_enum_v<R>) {
        static_assert(HasEnumInfo<R>, "declare the enumeration with KORVEL_ENUM");
        return TMPropertyKind::Enumeration;
    } else if constexpr (IsTSet<R>::value)
        return TMPropertyKind::Set;
    else if constexpr (std::is_integral_v<R> && sizeof(R) <= 4)
        return TMPropertyKind::Integer;
    else if constexpr (std::is_integral_v<R>)
        return TMPropertyKind::Int64;
    else if constexpr (std::is_floating_point_v<R>)
        return TMPropertyKind::Float;
    else if constexpr (std::is_same_v<R, QString> || std::is_same_v<R, QByteArray>)
        return TMPropertyKind::String;
    else if constexpr (std::is_pointer_v<R>) {
        static_assert(std::is_base_of_v<TMComponent, std::remove_cv_t<std::remove_pointer_t<R>>>,
                      "object properties hold wrappers");
        return TMPropertyKind::ObjectHandle;
    } else
        static_assert(alwaysFalse<R>, "no property kind for this type");
}

template <typename R>
const TMEnumInfo *membersOf()
{
    if constexpr (std::is_same_v<R, bool>)
        return &booleanInfo();
    else if constexpr (std::is_enum_v<R>)
        return &enumInfo<R>();
    else if constexpr (IsTSet<R>::value)
        return &enumInfo<typename R::Member>();
    else
        return nullptr;
}

template <typename R>
TMPropertyValue toValue(const R &r)
{
    TMPropertyValue v;
    if constexpr (std::is_same_v<R, QChar>)
        v.integer = r.unicode();
    else if constexpr (std::is_same_v<R, char>)
        v.integer = static_cast<unsigned char>(r);
    else if constexpr (std::is_same_v<R, bool>)
        v.integer = r ? 1 : 0;
    else if constexpr (std::is_enum_v<R>)
        v.integer = static_cast<qint64>(r);
    else if constexpr (IsTSet<R>::value)
        v.integer = r.bits();
    else if constexpr (std::is_integral_v<R>)
        v.integer = static_cast<qint64>(r);
    else if constexpr (std::is_floating_point_v<R>)
        v.number = static_cast<double>(r);
    else if constexpr (std::is_same_v<R, QString>)
        v.text = toServer(r);
    else if constexpr (std::is_same_v<R, QByteArray>)
        v.text = r;
    else if constexpr (std::is_pointer_v<R>)
        v.object = const_cast<TMComponent *>(static_cast<const TMComponent *>(r));
    return v;
}

[[noreturn]] void raiseWrongWrapper(const QString &property, const TMComponent &given);

template <typename R>
R fromValue(const TMPropertyValue &v, const QString &property)
{
    if constexpr (std::is_same_v<R, QChar>)
        return QChar(char16_t(v.integer));
    else if constexpr (std::is_same_v<R, char>)
        return static_cast<char>(v.integer);
    else if constexpr (std::is_same_v<R, bool>)
        return v.integer != 0;
    else if constexpr (std::is_enum_v<R>)
        return static_cast<R>(v.integer);
    else if constexpr (IsTSet<R>::value)
        return R::fromBits(quint32(v.integer));
    else if constexpr (std::is_integral_v<R>)
        return static_cast<R>(v.integer);
    else if constexpr (std::is_floating_point_v<R>)
        return static_cast<R>(v.number);
    else if constexpr (std::is_same_v<R, QString>)
        return fromServer(v.text);
    else if constexpr (std::is_same_v<R, QByteArray>)
        return v.text;
    else if constexpr (std::is_pointer_v<R>) {
        if (!v.object)
            return nullptr;
        auto *typed = dynamic_cast<R>(v.object);
        if (!typed)
            raiseWrongWrapper(property, *v.object);
        return typed;
    }
}

template <typename R>
QByteArray resultText(const R &r)
{
    if constexpr (std::is_same_v<R, bool>)
        return BoolToText(r);
    else if constexpr (std::is_enum_v<R>)
        return EnumToText(r);
    else if constexpr (IsTSet<R>::value)
        return SetToNameList(r);
    else if constexpr (std::is_integral_v<R>)
        return QByteArray::number(static_cast<qint64>(r));
    else if constexpr (std::is_floating_point_v<R>)
        return floatToBytesDot(static_cast<long double>(r));
    else if constexpr (std::is_same_v<R, QString>)
        return toServer(r);
    else if constexpr (std::is_same_v<R, QByteArray>)
        return r;
    else
        static_assert(alwaysFalse<R>, "a method result must be a number, a Boolean, a text or a member");
}

} // namespace wrapperdetail

template <typename T>
class TMClassBuilder {
public:
    // The class information of T: its name, its parent and what T::declare adds.
    static TMClassInfo build(const char *name, const TMClassInfo *parent)
    {
        TMClassInfo info(QString::fromLatin1(name), parent);
        if constexpr (std::is_constructible_v<T, QObject *> && !std::is_abstract_v<T>)
            info.FFactory = [](QObject *owner) -> TMComponent * { return new T(owner); };
        TMClassBuilder builder(info);
        T::declare(builder);
        return info;
    }

    // A published property read by `getter` and written by `setter` (nullptr: read-only, writes
    // are accepted and ignored).
    template <typename Getter, typename Setter = std::nullptr_t>
    TMClassBuilder &property(const char *name, Getter getter, Setter setter = nullptr)
    {
        using R = std::remove_cvref_t<std::invoke_result_t<Getter, T &>>;
        const QString propertyName = QString::fromLatin1(name);
        TMPropertyInfo::Reader reader = [getter](TMComponent &w) {
            return wrapperdetail::toValue<R>(std::invoke(getter, static_cast<T &>(w)));
        };
        TMPropertyInfo::Writer writer;
        if constexpr (!std::is_same_v<Setter, std::nullptr_t>) {
            writer = [setter, propertyName](TMComponent &w, const TMPropertyValue &v) {
                std::invoke(setter, static_cast<T &>(w), wrapperdetail::fromValue<R>(v, propertyName));
            };
        }
        FInfo.addProperty(TMPropertyInfo(propertyName, wrapperdetail::kindOf<R>(), wrapperdetail::membersOf<R>(),
                                         std::move(reader), std::move(writer)));
        return *this;
    }

    // A property that reads as a server reference number (the getter returns it as text) and is
    // written with a handle (the setter takes a wrapper pointer; nullptr: writes ignored).
    template <typename Getter, typename Setter = std::nullptr_t>
    TMClassBuilder &orefProperty(const char *name, Getter getter, Setter setter = nullptr)
    {
        using R = std::remove_cvref_t<std::invoke_result_t<Getter, T &>>;
        static_assert(std::is_same_v<R, QString> || std::is_same_v<R, QByteArray>,
                      "an oref property reads as a text");
        const QString propertyName = QString::fromLatin1(name);
        TMPropertyInfo::Reader reader = [getter](TMComponent &w) {
            return wrapperdetail::toValue<R>(std::invoke(getter, static_cast<T &>(w)));
        };
        TMPropertyInfo::Writer writer;
        if constexpr (!std::is_same_v<Setter, std::nullptr_t>) {
            using P = std::remove_cvref_t<typename setterArg<Setter>::type>;
            writer = [setter, propertyName](TMComponent &w, const TMPropertyValue &v) {
                std::invoke(setter, static_cast<T &>(w), wrapperdetail::fromValue<P>(v, propertyName));
            };
        }
        FInfo.addProperty(TMPropertyInfo(propertyName, TMPropertyKind::ObjectOref, nullptr, std::move(reader),
                                         std::move(writer)));
        return *this;
    }

    // An event the wrapper forwards; unless eoUnpublished, also a published event property of the
    // same name (setting it binds the event).
    TMClassBuilder &event(const char *name, TMEventOptions options = eoNone)
    {
        const QString eventName = QString::fromLatin1(name);
        FInfo.addEvent(TMEventInfo{eventName, (options & eoSilentWhileUpdating) != 0});
        if (!(options & eoUnpublished))
            FInfo.addProperty(TMPropertyInfo(eventName, TMPropertyKind::Event, nullptr, {}, {}));
        return *this;
    }

    // A method called by its exact name.
    template <typename Handler>
    TMClassBuilder &method(const char *name, Handler handler)
    {
        TMMethodInfo::Handler call = [handler](TMComponent &w, const TMArgs &args) -> QByteArray {
            T &self = static_cast<T &>(w);
            if constexpr (std::is_invocable_v<Handler, T &, const TMArgs &>)
                return resultOf(handler, self, args);
            else {
                static_assert(std::is_invocable_v<Handler, T &>,
                              "a method handler takes the wrapper and optionally the TMArgs");
                return resultOf(handler, self);
            }
        };
        FInfo.addMethod(TMMethodInfo{QString::fromLatin1(name), std::move(call)});
        return *this;
    }

    // The engine's close command keeps this class's Oref, so its destructor can tell the server.
    TMClassBuilder &keepsOrefWhenClosed()
    {
        FInfo.FKeepsOrefWhenClosed = true;
        return *this;
    }

private:
    explicit TMClassBuilder(TMClassInfo &info) : FInfo(info) {}

    template <typename Handler, typename... A>
    static QByteArray resultOf(const Handler &handler, A &&...args)
    {
        using R = std::remove_cvref_t<std::invoke_result_t<const Handler &, A...>>;
        if constexpr (std::is_void_v<R>) {
            std::invoke(handler, std::forward<A>(args)...);
            return QByteArray();
        } else
            return wrapperdetail::resultText<R>(std::invoke(handler, std::forward<A>(args)...));
    }

    // The value parameter of a setter: a member function pointer or a callable (T&, P).
    template <typename S>
    struct setterArg : setterArg<decltype(&S::operator())> {};
    template <typename C, typename P>
    struct setterArg<void (C::*)(P)> {
        using type = P;
    };
    template <typename C, typename W, typename P>
    struct setterArg<void (C::*)(W, P) const> {
        using type = P;
    };
    template <typename C, typename W, typename P>
    struct setterArg<void (C::*)(W, P)> {
        using type = P;
    };

    TMClassInfo &FInfo;
};
