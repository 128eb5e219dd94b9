#pragma once
// The design-time class registry: what the classes a form design names publish. One registry is
// read by everything that handles designs: the design text reader and writer (order, defaults and
// stored rules), the form-to-class generator (type kinds, sub-object and collection classes, event
// parameter lists), the design surface and the object inspector (palette pages, enumeration and
// set identifiers, colour and cursor identifiers).
//
// A class has a parent; its properties are its parent's followed by its own, in declaration
// order, where a property declared again in a descendant keeps the place the ancestor gave it.
// "Defined" properties are the data a class streams itself (a picture's Data, a string list's
// Strings, an image list's Bitmap, a non-visual component's Left and Top): they follow all the
// published ones, are never shown in the inspector, and the generator treats them as not
// published.
//
//     const TDesignClass &button = TDesignRegistry::instance().ClassByName(u"CButton");
//     for (const TDesignProperty *p : button.Properties()) ... // Left, Top, Width, ... TabOrder ...
//     button.FindProperty(u"Font")->ClassType()->FindProperty(u"Style")->Members() // fsBold ...
//
// Names of classes and properties are found without regard to letter case, as the streaming
// system finds them.

#include "core/errors.h"
#include "platform/designer/formstream.h"
#include "runtime/objects/typenames.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TDesignClass;

// A design naming a class, a property or a type the registry does not know.
class EDesignRegistryError : public EDravexUserError {
public:
    using EDravexUserError::EDravexUserError;
};

enum class TDesignKind {
    Integer,     // 32-bit ordinal; colours, cursors and character sets may be written as identifiers
    Int64,
    Char,
    Boolean,     // False/True
    Enumeration, // one identifier of Members()
    Set,         // [identifiers of Members()]
    Float,
    String,
    Class,       // an object: a sub-object written as dotted paths, a collection, a string list,
                 // a picture, or a reference to another component (written as its name)
    Method,      // an event: the name of the method bound to it
    // The data a class streams itself (defined properties):
    Binary,      // hexadecimal data { ... } (a picture's Data, an image list's Bitmap)
    Strings,     // a list of strings ( ... ) (a string list's Strings)
    Integers     // a list of integers ( ... ) (a grid's ColWidths)
};
QString designKindName(TDesignKind kind);

// Integer values with names: colours (clRed), cursors (crHourGlass), character sets
// (DEFAULT_CHARSET). A design may write either form; the designer writes the name when there is
// one.
class TDesignIdentMap {
public:
    TDesignIdentMap(QString typeName, QList<QPair<QString, qint64>> entries);
    const QString &TypeName() const { return FTypeName; }
    // The value of a name (letter case ignored); false when the name is unknown.
    bool IdentToInt(QStringView ident, qint64 *value) const;
    // The name of a value; empty when it has none.
    QString IntToIdent(qint64 value) const;
    const QList<QPair<QString, qint64>> &Entries() const { return FEntries; }

private:
    QString FTypeName;
    QList<QPair<QString, qint64>> FEntries;
};

// One parameter of an event type.
struct TDesignParam {
    enum Modifier { None, Var, Const, Out };
    QString Name;
    QString TypeName;
    Modifier Mod = None;
};

// An event type: its name and parameter list ("TNotifyEvent", Sender: TObject).
struct TDesignEventType {
    QString Name;
    QList<TDesignParam> Params;
    // The parameter names joined by ",".
    QString ParamNames() const;
};

// How the designer decides whether to write a property's value.
enum class TDesignStored {
    Default,      // written unless it equals the default (or is empty: no text, no set members)
    Always,       // written whatever its value (declared without a default)
    Never,        // never written (derived from another property)
    UnlessParent  // written only while the Boolean property StoredUnless() is False (ParentFont)
};

class TDesignProperty {
public:
    const QString &Name() const { return FName; }
    TDesignKind Kind() const { return FKind; }
    // The declared type: "Integer", "TColor", "TAlign", "TFont", "TNotifyEvent".
    const QString &TypeName() const { return FTypeName; }
    // The identifiers of Boolean, Enumeration and Set properties; null otherwise.
    const TMEnumInfo *Members() const { return FMembers; }
    // Names an integer property's values may be written with; null when it has none.
    const TDesignIdentMap *Identifiers() const { return FIdentifiers; }
    // Class properties: the class of the object.
    const TDesignClass *ClassType() const { return FClass; }
    // Method properties: the event's type.
    const TDesignEventType *EventType() const { return FEvent; }
    // The default in design text form ("False", "0", "alNone", "[akLeft, akTop]", "clWindow");
    // empty when the property has none.
    bool HasDefault() const { return !FDefault.isEmpty(); }
    const QString &DefaultText() const { return FDefault; }
    TDesignStored Stored() const { return FStored; }
    const QString &StoredUnless() const { return FStoredUnless; }
    // Streamed by the class itself rather than published.
    bool IsDefined() const { return FDefined; }
    bool IsReadOnly() const { return FReadOnly; }
    // The class that declares the property (a descendant's redeclaration included).
    const TDesignClass *Owner() const { return FOwner; }

    // Whether the designer writes this value: by the stored rule and the default. `parentFlag`
    // is the value of StoredUnless() for UnlessParent properties.
    bool IsStoredValue(const FormValue &value, bool parentFlag = false) const;

private:
    friend class TDesignRegistryBuilder;
    QString FName;
    TDesignKind FKind = TDesignKind::Integer;
    QString FTypeName;
    const TMEnumInfo *FMembers = nullptr;
    const TDesignIdentMap *FIdentifiers = nullptr;
    const TDesignClass *FClass = nullptr;
    const TDesignEventType *FEvent = nullptr;
    QString FDefault;
    TDesignStored FStored = TDesignStored::Default;
    QString FStoredUnless;
    bool FDefined = false;
    bool FReadOnly = false;
    const TDesignClass *FOwner = nullptr;
};

class TDesignClass {
public:
    enum class Role {
        Persistent,     // a sub-object written as dotted paths (TFont, TSizeConstraints, CQuery)
        Component,      // a non-visual component (a block with defined Left and Top)
        Control,        // a visual control
        Collection,     // written as < item ... end >
        CollectionItem,
        Strings,        // written as Strings = ( ... )
        Graphic         // written as Data = { ... }
    };

    const QString &Name() const { return FName; }
    const TDesignClass *Parent() const { return FParent; }
    Role ClassRole() const { return FRole; }
    bool IsComponent() const { return FRole == Role::Component || FRole == Role::Control; }
    bool IsControl() const { return FRole == Role::Control; }
    // True when this class is `name` or derives from it (letter case ignored).
    bool InheritsFrom(QStringView name) const;
    // Collections: the class of their items.
    const TDesignClass *ItemClass() const { return FItemClass; }
    // The palette page and the image index of its glyph; empty page for classes not on the
    // palette.
    const QString &PalettePage() const { return FPage; }
    int ImageIndex() const { return FImage; }
    // A class a design may name in a block header: one of the designer classes ("C" + the
    // control's name), the design surface, or a block the designer itself writes (TPage).
    bool IsDesignerClass() const { return FDesignerClass; }
    // The server class a component of this class is created with: "%TM" + the name without its
    // first letter.
    QString ServerClassName() const;

    // Every property, published ones in order first, then the defined ones.
    const QList<const TDesignProperty *> &Properties() const { return FAll; }
    QList<const TDesignProperty *> PublishedProperties() const;
    QList<const TDesignProperty *> Events() const;
    // Found without regard to letter case, defined properties included.
    const TDesignProperty *FindProperty(QStringView name) const;
    // The published property of that name; null for a defined or unknown one.
    const TDesignProperty *FindPublished(QStringView name) const;
    // A dotted path ("Font.Color", "Title.Font.Color") resolved through the classes of its parts;
    // null when a part is unknown or not an object.
    const TDesignProperty *ResolvePath(QStringView path) const;
    // The position of a published property (or a path's first part) in Properties(); -1 when none.
    int IndexOf(QStringView name) const;

private:
    friend class TDesignRegistryBuilder;
    QString FName;
    const TDesignClass *FParent = nullptr;
    Role FRole = Role::Persistent;
    const TDesignClass *FItemClass = nullptr;
    QString FItemClassName;
    QString FPage;
    int FImage = -1;
    bool FDesignerClass = false;
    std::vector<std::unique_ptr<TDesignProperty>> FOwn;
    QList<const TDesignProperty *> FAll;
    QHash<QString, int> FIndex; // lower-case name -> position in FAll
};

// The palette: pages in order, each with its designer classes and their glyphs' image indexes.
struct TPalleteItem {
    QString ClassName;
    int ImageIndex = -1;
};
struct TPalletePage {
    QString Name;
    QList<TPalleteItem> Items;
};

class TDesignRegistry {
public:
    static const TDesignRegistry &instance();

    // Classes by name (letter case ignored); null when unknown.
    const TDesignClass *FindClass(QStringView name) const;
    // The same; raises EDesignRegistryError "Class %s not found" when unknown.
    const TDesignClass &ClassByName(QStringView name) const;
    QList<const TDesignClass *> Classes() const;
    // The designer classes a design may name (the palette's, CMenuItem, CTabSheet) and CQuery.
    QList<const TDesignClass *> DesignerClasses() const;
    // The palette pages; CComPort is on the Additional page only when the server has %TMComPort.
    QList<TPalletePage> PalettePages(bool withComPort) const;

    const TDesignEventType *FindEventType(QStringView name) const;
    const TMEnumInfo *FindEnumType(QStringView name) const;
    const TDesignIdentMap &Colours() const;
    const TDesignIdentMap &Cursors() const;
    const TDesignIdentMap &Charsets() const;

private:
    friend class TDesignRegistryBuilder;
    TDesignRegistry() = default;
    std::vector<std::unique_ptr<TDesignClass>> FClasses;
    QHash<QString, TDesignClass *> FByName;
    std::vector<std::unique_ptr<TDesignEventType>> FEvents;
    QHash<QString, const TDesignEventType *> FEventByName;
    QHash<QString, const TMEnumInfo *> FEnums;
    QHash<QString, const TMEnumInfo *> FSets; // set type -> member identifiers
    QHash<QString, const TDesignIdentMap *> FIdentTypes;
    QList<TPalletePage> FPalette;
    std::vector<std::unique_ptr<TMEnumInfo>> FOwnEnums;
};

// "%TM" + the name without its first character: CButton gives %TMButton.
QString ServerClassForVclClass(const QString &name);
// "C" + the name from its fourth character: %TMButton gives CButton.
QString DesignerClassForServerClass(const QString &name);
