#pragma once
// The members of a server class as the server's class dictionary knows them: one plain record
// per property, method, query, parameter, index, foreign key, SQL trigger, projection and UDL
// text. Every field is named after the dictionary property it holds, so the loader, the saver,
// the CDL writer and parser and the XML export all address the same field by the same name.
//
// The records are value types: copying one copies everything it owns (its text lists and, for
// a property, its UDL texts), and a copy shares nothing that can be changed through the other.
// A default-constructed record carries the values the class model gives a new member, except
// the name and the owning class, which New() takes.

#include <QList>
#include <QString>
#include <QStringList>

// ---- Kinds ------------------------------------------------------------------------------------

// A dictionary flag a definition may leave unset, so that it follows what stands above it (a
// method's ProcedureBlock follows its class's, a class's the server's default). Unset, 0 and 1
// are three different definitions, and every reader and writer keeps them apart.
enum class TOptionalFlag : quint8 { Unset, Off, On };

inline TOptionalFlag OptionalFlag(bool on) { return on ? TOptionalFlag::On : TOptionalFlag::Off; }
// The dictionary's text of the flag: "" when unset, else "0" or "1".
QString OptionalFlagText(TOptionalFlag flag);
// The flag a dictionary text stands for: the empty text (after trimming) is unset; any other
// text is read as a whole number, and one that is not 0 sets the flag (a text that is no
// number reads as 0).
TOptionalFlag OptionalFlagFromText(const QString &text);

// Collection kinds of a property, the index into CollectionNames().
enum : quint8 {
    ckArray = 0,
    ckBinaryStream = 1,
    ckCharacterStream = 2,
    ckList = 3,
    ckNone = 4, // a single value, no collection
};

// "array", "binarystream", "characterstream", "list" and the empty text, in kind order.
const QStringList &CollectionNames();
// The kind of a dictionary Collection text, compared exactly (letter case counts); -1 when the
// text is none of the five.
int CollectionKindOf(const QString &collection);
// The dictionary text of a kind; the empty text for a kind outside the table.
QString CollectionName(quint8 kind);

// Type kinds: what the class model and its users test instead of comparing type names.
enum : quint8 {
    tkNone = 0,    // no type
    tkInteger = 1, // %Integer
    tkBoolean = 2, // %Boolean
    tkString = 3,  // %String, %CacheString
    tkDate = 4,    // %Date
    tkTime = 5,    // %Time
    tkOther = 6,   // any other name, full package names included
};

// The type kind of a type name, compared exactly (letter case counts).
quint8 TypeKindOf(const QString &typeName);

// ---- Records ----------------------------------------------------------------------------------

// One UDL text of a class or of a property.
struct TCacheUDLTextDefinition {
    QStringList Content; // the text's lines
    QString Name;
    int SequenceNumber = 0;
    int TextType = 0;
    QString ClassName;

    static TCacheUDLTextDefinition New(const QString &name);
    bool operator==(const TCacheUDLTextDefinition &) const = default;
};

struct TCacheProperty {
    quint8 Collection = ckNone;
    QString Name;
    quint8 TypeKind = tkNone; // TypeKindOf(Type); SetType keeps the two together
    QString Cardinality;
    QString Type;
    QString ClassName;
    QString InitialExpression;
    QString Inverse;
    bool Private = false;
    bool Calculated = false;
    bool Required = false;
    bool Final = false;
    bool MultiDimensional = false;
    bool Transient = false;
    QStringList Parameters; // "name=value", in the server's order
    QString Description;
    bool Relationship = false;
    QString SqlCollation;
    QString SqlColumnNumber;
    QString SqlComputeCode;
    QString SqlComputeOnChange;
    bool SqlComputed = false;
    QString SqlFieldName;
    QString SqlListDelimiter;
    QString SqlListType;
    bool NotInheritable = false;
    QString ClientName;
    int SequenceNumber = 0;
    QList<TCacheUDLTextDefinition> UDLTexts;
    bool ReadOnly = false;

    static TCacheProperty New(const QString &name, const QString &className);
    // Type and TypeKind together, as every load of the type does.
    void SetType(const QString &typeName);
    // Collection from the dictionary's text; a text that is none of the known kinds leaves the
    // field as it was and answers false.
    bool SetCollection(const QString &collection);
    bool operator==(const TCacheProperty &) const = default;
};

struct TCacheMethod {
    QString Name;
    bool HasReturnType = false; // ReturnType is not empty; SetReturnType keeps it so
    QString Description;
    quint8 ReturnTypeKind = tkNone; // TypeKindOf(ReturnType)
    QString ReturnType;
    QString ClassName;
    QString FormalSpec;
    QString CodeMode = QStringLiteral("code"); // "code", "generator", "call" or "expression"
    bool Private = false;
    bool Final = false;
    bool ClassMethod = false;
    bool SQLProc = false; // the older dictionary's SQL-procedure keyword
    QStringList Implementation; // the code lines
    QString GenerateAfter;
    bool NotForProperty = false;
    bool NotInheritable = false;
    QString SqlName;
    QString PlaceAfter;
    QString Language = QStringLiteral("cache");
    QString ClientName;
    bool WebMethod = false;
    QString PublicList;
    bool SqlProc = false; // the newer dictionary's keyword; kept apart from SQLProc
    bool Abstract = false;
    TOptionalFlag ProcedureBlock = TOptionalFlag::Unset; // unset: as the class
    int SequenceNumber = 0;
    bool ServerOnly = false;
    QString SoapBindingStyle = QStringLiteral("document");
    QString SoapBodyUse = QStringLiteral("literal");
    QString SoapNameSpace;

    static TCacheMethod New(const QString &name, const QString &className);
    // ReturnType, HasReturnType and ReturnTypeKind together.
    void SetReturnType(const QString &typeName);
    bool operator==(const TCacheMethod &) const = default;
};

struct TCacheQuery {
    QString Description;
    // The compiled query's ContainId: not 0 when its rows carry the object ID first. Kept as a
    // full integer so that no value the server sends wraps round to 0.
    int ContainId = 0;
    QString Name;
    QString RowSpec; // "Name:%String,Super:%String"
    QString ClassName;
    QString Type;
    QStringList Parameters; // "name=value"
    QString FormalSpec;
    bool SqlProc = false; // the older dictionary's SQLProc
    QString SqlQuery;
    bool SqlView = false;
    QString SqlViewName;
    QString SqlName;
    bool Private = false;
    bool Final = false;
    bool NotInheritable = false;
    bool WebMethod = false;

    static TCacheQuery New(const QString &name, const QString &className);
    bool operator==(const TCacheQuery &) const = default;
};

struct TCacheParameter {
    QString Name;
    QString Default;
    QString ClassName;
    bool Final = false;
    QString Description;
    QString Type;
    QString Flags;
    QString Constraint;
    int SequenceNumber = 0;

    static TCacheParameter New(const QString &name, const QString &className);
    bool operator==(const TCacheParameter &) const = default;
};

struct TCacheIndex {
    QString Properties; // the indexed properties; the older dictionary's Attributes
    QString ClassName;
    QString Condition;
    QString Data;
    QString Description;
    bool Extent = false;
    bool IdKey = false;
    QString Name;
    bool PrimaryKey = false;
    bool Unique = false;
    QString SqlName;
    QString Type;
    QStringList Parameters; // "name=value"
    int SequenceNumber = 0;

    static TCacheIndex New(const QString &name, const QString &className);
    bool operator==(const TCacheIndex &) const = default;
};

struct TForeignKey {
    QString ClassName;
    QString Description;
    QString Name;
    QString OnDelete;
    QString OnUpdate;
    QString Properties;      // the older dictionary's Attributes
    QString ReferencedClass; // the older dictionary's FClass
    QString ReferencedKey;   // the older dictionary's Key
    QString SqlName;         // the older dictionary's SQLName
    int SequenceNumber = 0;

    static TForeignKey New(const QString &name, const QString &className);
    bool operator==(const TForeignKey &) const = default;
};

struct TCacheTrigger {
    QString ClassName;
    QString Code;
    QString Description;
    QString Event;
    QString Name;
    QString Order;
    QString Time;
    bool Final = false;
    QString SqlName;
    int SequenceNumber = 0;

    static TCacheTrigger New(const QString &name, const QString &className);
    bool operator==(const TCacheTrigger &) const = default;
};

struct TCacheProjection {
    QString Description;
    QString Name;
    QStringList Parameters; // "name=value"
    int SequenceNumber = 0;
    QString Type = QStringLiteral("%Projection.Java");
    QString ClassName; // a new projection has none; the load sets it

    static TCacheProjection New(const QString &name);
    bool operator==(const TCacheProjection &) const = default;
};

// ---- Copies -----------------------------------------------------------------------------------
// A member copied into another class (assignment of a class, undo snapshots, paste) takes every
// field of the source but keeps the target's ClassName: the copy belongs to the class it was
// copied into. Owned lists become copies of the source's lists. Source and target may be the
// same record.

void CopyPropertyRecord(const TCacheProperty &source, TCacheProperty &target);
void CopyMethodRecord(const TCacheMethod &source, TCacheMethod &target);
void CopyQueryRecord(const TCacheQuery &source, TCacheQuery &target);
void CopyParameterRecord(const TCacheParameter &source, TCacheParameter &target);
// A UDL text is copied whole, its ClassName included.
void CopyUDLTextDefinition(const TCacheUDLTextDefinition &source, TCacheUDLTextDefinition &target);
