#pragma once
// A streamed form as a tree: the component streaming system's model of a form, independent of
// the classes it names. The design text (blocks "object Name: Class" ... "end" with property
// lines) and the binary form resource ("TPF0", optionally behind a resource header) are two
// encodings of this one tree; formtext.h and formbinary.h read and write them.
//
// Nothing here knows what a class publishes: a property is a name (possibly dotted, "Font.Color")
// and a value as the stream wrote it. The designer's class registry gives the names their
// meaning.

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A design text or binary form that cannot be read: the message says where and what.
class EFormStreamError : public EDravexUserError {
public:
    using EDravexUserError::EDravexUserError;
};

struct FormProperty;
struct FormCollectionItem;

// One property value, in the kinds the streaming system knows.
struct FormValue {
    enum class Kind {
        Integer,    // 123, -5
        Float,      // 1.5, 2.5s (single), 3c (currency), 4d (date)
        String,     // 'text'#13#10'more'
        Identifier, // clRed, True, False, nil, Null, Form1.Button1
        Set,        // [akLeft, akTop]
        List,       // ( value value ... )
        Binary,     // { hex }
        Collection  // < item ... end >
    };
    // The number type a float was written with: extended (no suffix), single ('s'), currency
    // ('c'), date ('d').
    enum class FloatType { Extended, Single, Currency, Date };

    Kind kind = Kind::Identifier;
    qint64 integer = 0;                         // Integer
    QString text;                               // String value, identifier, float as written
    FloatType floatType = FloatType::Extended;  // Float
    // A string that needs more than 8 bits per character or was written with character codes
    // above 127: such a string is written with those characters as #codes and streams as a wide
    // string.
    bool wide = false;
    QStringList members;                        // Set
    std::vector<FormValue> items;               // List
    QByteArray bytes;                           // Binary
    std::vector<FormCollectionItem> collection; // Collection

    static FormValue integerValue(qint64 value);
    static FormValue floatValue(const QString &number, FloatType type = FloatType::Extended);
    static FormValue stringValue(const QString &value);
    static FormValue identifier(const QString &name);
    static FormValue set(const QStringList &members);
    static FormValue list(std::vector<FormValue> items);
    static FormValue binary(const QByteArray &bytes);
    static FormValue emptyCollection();

    bool operator==(const FormValue &) const;
};

struct FormProperty {
    QString name; // "Caption", "Font.Color", "Items.Strings"
    FormValue value;
    bool operator==(const FormProperty &) const = default;
};

struct FormCollectionItem {
    std::optional<qint64> order; // "item [n]"
    std::vector<FormProperty> properties;
    bool operator==(const FormCollectionItem &) const = default;
};

// One component block.
struct FormObject {
    enum class Header { Object, Inherited, Inline };
    Header header = Header::Object;
    QString name;      // empty for an unnamed block ("object TPage")
    QString className; // "TButton", "CButton"
    std::optional<qint64> childPos; // "[n]" after the class name
    std::vector<FormProperty> properties;
    std::vector<FormObject> children;

    // The first property of that name (exact), or null.
    const FormProperty *findProperty(const QString &propertyName) const;
    FormProperty *findProperty(const QString &propertyName);
    // Sets a property: replaces the value of an existing one, otherwise appends it.
    void setProperty(const QString &propertyName, FormValue value);
    bool operator==(const FormObject &) const = default;
};

inline bool FormValue::operator==(const FormValue &other) const
{
    return kind == other.kind && integer == other.integer && text == other.text && floatType == other.floatType
           && wide == other.wide && members == other.members && items == other.items && bytes == other.bytes
           && collection == other.collection;
}

// A string needs the wide form when a character is beyond 8 bits.
bool formStringNeedsWide(const QString &value);
