#pragma once
// The typed arguments of an event and the reader of the server's reply.
//
// A forwarder lists the event's arguments as C++ values; each becomes one $LIST element by its
// kind: integers as integer elements, texts as strings, Booleans as "True"/"False", enumeration
// members by name, sets as one string element holding the $LIST of member names (the empty set as
// the empty string), a rectangle as one string element $LIST(Left,Top,Right,Bottom), a point as
// $LIST(X,Y), a wrapper or platform object by its wrapper's Oref (the empty text when it has none).
//
// After the call, TMEventReply reads the by-reference values back from the element positions they
// were sent at (element 1 is the Oref). When nothing was sent, the reply holds the values as sent,
// so every by-reference value keeps its own.

#include "runtime/objects/converters.h"
#include "runtime/objects/typenames.h"

#include "core/cachelist.h"
#include "core/servertext.h"

#include <QByteArray>
#include <QChar>
#include <QPoint>
#include <QRect>
#include <QString>

#include <concepts>
#include <cstddef>

class QObject;
class TMComponent;

class TMEventArg {
public:
    TMEventArg(int value) : FElement(TCacheList::EncodeInt(value)) {}
    TMEventArg(qint64 value) : FElement(TCacheList::EncodeInt(value)) {}
    TMEventArg(double value) : FElement(TCacheList::EncodeDecimal(value)) {}
    template <typename B>
        requires std::same_as<B, bool>
    TMEventArg(B value) : FElement(TCacheList::EncodeString(BoolToText(value)))
    {
    }
    TMEventArg(const QString &text) : FElement(TCacheList::EncodeString(toServer(text))) {}
    TMEventArg(const QByteArray &text) : FElement(TCacheList::EncodeString(text)) {}
    TMEventArg(const char *text) : FElement(TCacheList::EncodeString(QByteArrayView(text))) {}
    // A character as a one-character text (a key).
    TMEventArg(QChar ch) : FElement(TCacheList::EncodeString(toServer(QString(ch)))) {}
    template <HasEnumInfo E>
    TMEventArg(E member) : FElement(TCacheList::EncodeString(EnumToText(member)))
    {
    }
    template <HasEnumInfo E>
    TMEventArg(TSet<E> members) : FElement(TCacheList::EncodeString(SetToNameList(members)))
    {
    }
    TMEventArg(const QRect &rect) : FElement(TCacheList::EncodeString(RectToList(rect))) {}
    TMEventArg(const QPoint &point) : FElement(TCacheList::EncodeString(PointToList(point))) {}
    // A wrapper by its Oref; a platform object by its wrapper's Oref.
    TMEventArg(const TMComponent *wrapper);
    TMEventArg(const QObject *object);
    // No object: the empty text.
    TMEventArg(std::nullptr_t) : FElement(TCacheList::EncodeString(QByteArrayView())) {}

    // An element encoded elsewhere (a $LIST element as it stands).
    static TMEventArg element(QByteArray encoded)
    {
        TMEventArg arg(nullptr);
        arg.FElement = std::move(encoded);
        return arg;
    }
    // A wrapper by its handle, as an integer element (0 for none), where an event names wrappers so.
    static TMEventArg handle(const TMComponent *wrapper);

    const QByteArray &encoded() const { return FElement; }

private:
    QByteArray FElement;
};

class TMEventReply {
public:
    TMEventReply() = default;
    TMEventReply(QByteArray args, bool sent, QByteArray result = QByteArray())
        : FArgs(std::move(args)), FList(FArgs), FSent(sent), FResult(std::move(result))
    {
    }

    // True when the event went to the wrapper's event handler (it may still have been unbound).
    bool Sent() const { return FSent; }
    // The argument list after the call.
    const QByteArray &Args() const { return FArgs; }
    // The value of an event with a result (FireReadEvent); empty otherwise.
    const QByteArray &Result() const { return FResult; }

    int Count() const { return FList.Count(); }
    QByteArray Bytes(int element) const { return FList.GetPiece(element); }
    QString Text(int element) const { return fromServer(Bytes(element)); }
    int Int(int element) const { return ArgToInt(Bytes(element)); }
    double Float(int element) const { return ArgToFloat(Bytes(element)); }
    bool Bool(int element) const { return TextToBool(Bytes(element)); }
    // The first character of the element; QChar(0) when it is empty.
    QChar Char(int element) const
    {
        const QByteArray text = Bytes(element);
        return text.isEmpty() ? QChar(0) : QChar::fromLatin1(text.at(0));
    }
    // The member of that exact name; defaultValue when the text is no member.
    template <HasEnumInfo E>
    E Enum(int element, E defaultValue) const
    {
        return TextToEnum(Bytes(element), defaultValue);
    }
    template <HasEnumInfo E>
    TSet<E> Set(int element) const
    {
        return SetFromNameList<E>(Bytes(element));
    }
    QRect Rect(int element) const { return ListToRect(Bytes(element)); }
    QPoint Point(int element) const { return ListToPoint(Bytes(element)); }

private:
    QByteArray FArgs;
    TCacheList FList;
    bool FSent = false;
    QByteArray FResult;
};
