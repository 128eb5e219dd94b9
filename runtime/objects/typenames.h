#pragma once
// Names of enumeration and set members as the server sees them. The server reads and writes
// enumerations and sets by their members' identifiers ("alClient", "ssShift"), so every
// enumeration a wrapper publishes or sends has one shared name table. A table is declared once,
// next to the C++ enumeration, with one macro that writes both from the same list:
//
//     KORVEL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
//     KORVEL_SET(TShiftState, TShiftStateItem, ssShift, ssAlt, ssCtrl, ...)
//
// The members are numbered from 0 in the order written, which is also their bit number in a set;
// explicit values are not allowed (they would break both). Wrapper code then uses the C++ names
// (`alClient`, `TShiftState{ssShift}`) and the framework finds the names through enumInfo<E>().

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <type_traits>

// The member names of one enumeration, in member order.
class TMEnumInfo {
public:
    // names: the members as written in the declaration, separated by commas (blanks ignored).
    TMEnumInfo(const char *typeName, const char *names);
    TMEnumInfo(const char *typeName, std::initializer_list<const char *> names);

    const QByteArray &TypeName() const { return FTypeName; }
    int Count() const { return int(FNames.size()); }
    // The name of member `value`; the empty text for a number outside the table.
    QByteArray NameOf(int value) const;
    // The member called `name`: letters compared exactly, or without regard to case. -1 when
    // no member has that name.
    int IndexOf(QByteArrayView name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    const QList<QByteArray> &Names() const { return FNames; }

private:
    QByteArray FTypeName;
    QList<QByteArray> FNames;
};

// enumInfo<E>() is specialised for every enumeration declared with KORVEL_ENUM or as the member
// type of a KORVEL_SET; HasEnumInfo tells whether E has a table.
template <typename E>
struct TMEnumTraits {
    static constexpr bool declared = false;
};

template <typename E>
concept HasEnumInfo = std::is_enum_v<E> && TMEnumTraits<E>::declared;

template <HasEnumInfo E>
const TMEnumInfo &enumInfo()
{
    return TMEnumTraits<E>::info();
}

// A set of up to 32 members of the enumeration E, one bit per member number.
template <HasEnumInfo E>
class TSet {
public:
    using Member = E;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E member : members)
            include(member);
    }
    static constexpr TSet fromBits(quint32 bits)
    {
        TSet set;
        set.FBits = bits;
        return set;
    }

    constexpr quint32 bits() const { return FBits; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr bool contains(E member) const { return inRange(member) && (FBits & bit(member)) != 0; }
    constexpr TSet &include(E member)
    {
        if (inRange(member))
            FBits |= bit(member);
        return *this;
    }
    constexpr TSet &exclude(E member)
    {
        if (inRange(member))
            FBits &= ~bit(member);
        return *this;
    }
    constexpr TSet operator|(TSet other) const { return fromBits(FBits | other.FBits); }
    constexpr TSet operator&(TSet other) const { return fromBits(FBits & other.FBits); }
    constexpr TSet operator-(TSet other) const { return fromBits(FBits & ~other.FBits); }
    constexpr bool operator==(const TSet &) const = default;

private:
    static constexpr bool inRange(E member) { return int(member) >= 0 && int(member) < 32; }
    static constexpr quint32 bit(E member) { return quint32(1) << int(member); }
    quint32 FBits = 0;
};

template <typename T>
struct IsTSet : std::false_type {};
template <typename E>
struct IsTSet<TSet<E>> : std::true_type {};

// The name table of the enumeration Type, whose members are listed after it.
#define KORVEL_ENUM_NAMES(Type, ...)                                                               \
    template <>                                                                                    \
    struct TMEnumTraits<Type> {                                                                    \
        static constexpr bool declared = true;                                                     \
        static const TMEnumInfo &info()                                                            \
        {                                                                                          \
            static const TMEnumInfo table(#Type, #__VA_ARGS__);                                    \
            return table;                                                                          \
        }                                                                                          \
    };

// Declares `enum Type { members... }` and its name table.
#define KORVEL_ENUM(Type, ...)                                                                     \
    enum Type { __VA_ARGS__ };                                                                     \
    KORVEL_ENUM_NAMES(Type, __VA_ARGS__)

// The same as a scoped enumeration (Type::member), for member names another table has taken.
#define KORVEL_SCOPED_ENUM(Type, ...)                                                              \
    enum class Type { __VA_ARGS__ };                                                               \
    KORVEL_ENUM_NAMES(Type, __VA_ARGS__)

// Declares the member enumeration `Item`, its name table and `using Type = TSet<Item>`.
#define KORVEL_SET(Type, Item, ...)                                                                \
    KORVEL_ENUM(Item, __VA_ARGS__)                                                                 \
    using Type = TSet<Item>;

// ---- Tables shared by many wrappers -------------------------------------------------------------

// Booleans travel as "False"/"True" (member order: False = 0).
const TMEnumInfo &booleanInfo();

KORVEL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
KORVEL_SET(TAnchors, TAnchorKind, akLeft, akTop, akRight, akBottom)
KORVEL_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
KORVEL_SET(TShiftState, TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
KORVEL_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
KORVEL_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
KORVEL_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
KORVEL_ENUM(TFillStyle, fsSurface, fsBorder)
KORVEL_ENUM(TProgressStage, psStarting, psRunning, psEnding)
KORVEL_ENUM(TEditStyle, ieSimple, ieEllipsis, iePickList)
KORVEL_ENUM(TColumnState, csRead, csWrite)
KORVEL_ENUM(TColumnType, ctString, ctInteger, ctDouble, ctDate, ctCurrency)
KORVEL_SET(TGridDrawState, TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
KORVEL_SET(TOwnerDrawState, TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused,
           odDefault, odHotLight, odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2,
           odComboBoxEdit)
KORVEL_SET(TCustomDrawState, TCustomDrawStateItem, cdsSelected, cdsGrayed, cdsDisabled, cdsChecked,
           cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate)
KORVEL_SET(TItemStates, TItemState, isNone, isCut, isDropHilited, isFocused, isSelected, isActivating)
KORVEL_SET(THitTests, THitTest, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent,
           htOnLabel, htOnRight, htOnStateIcon, htToLeft, htToRight)
KORVEL_SET(TSearchTypes, TSearchType, stWholeWord, stMatchCase)
KORVEL_SET(TComErrors, TComError, ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull)
KORVEL_SET(TComStateFlags, TComStateFlag, fCtlHold, fDsrHold, fRlsHold, fXoffHold, fXOffSent, fEof, fTxim)
KORVEL_SET(TComSignals, TComSignal, csCTS, csDSR, csRing, csRLSD)
