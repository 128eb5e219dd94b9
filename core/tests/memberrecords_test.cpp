#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/memberrecords.h"
#include "core/tests/qtprinters.h"

#include <map>
#include <variant>
#include <vector>

namespace {

// ---- A small field table per record, so that tests can fill, compare and print every field ----

using UDLList = QList<TCacheUDLTextDefinition>;

template <typename R>
using MemberPtr =
    std::variant<QString R::*, QStringList R::*, bool R::*, int R::*, quint8 R::*, UDLList R::*, TOptionalFlag R::*>;

template <typename R>
struct Field {
    const char *name;
    MemberPtr<R> member;
};

// Counts the members of an aggregate: the largest number of initializers it accepts. The
// tables below must list every field; this catches a field added to a record but not here.
struct AnyValue {
    template <typename T>
    operator T() const;
};
template <typename T, typename... A>
constexpr int memberCount()
{
    if constexpr (requires { T{A{}..., AnyValue{}}; })
        return memberCount<T, A..., AnyValue>();
    else
        return int(sizeof...(A));
}

#define F(R, name) Field<R>{#name, &R::name}

const std::vector<Field<TCacheUDLTextDefinition>> &udlFields()
{
    using R = TCacheUDLTextDefinition;
    static const std::vector<Field<R>> f{F(R, Content), F(R, Name), F(R, SequenceNumber), F(R, TextType),
                                         F(R, ClassName)};
    return f;
}

const std::vector<Field<TCacheProperty>> &propertyFields()
{
    using R = TCacheProperty;
    static const std::vector<Field<R>> f{
        F(R, Collection), F(R, Name), F(R, TypeKind), F(R, Cardinality), F(R, Type), F(R, ClassName),
        F(R, InitialExpression), F(R, Inverse), F(R, Private), F(R, Calculated), F(R, Required),
        F(R, Final), F(R, MultiDimensional), F(R, Transient), F(R, Parameters), F(R, Description),
        F(R, Relationship), F(R, SqlCollation), F(R, SqlColumnNumber), F(R, SqlComputeCode),
        F(R, SqlComputeOnChange), F(R, SqlComputed), F(R, SqlFieldName), F(R, SqlListDelimiter),
        F(R, SqlListType), F(R, NotInheritable), F(R, ClientName), F(R, SequenceNumber), F(R, UDLTexts),
        F(R, ReadOnly)};
    return f;
}

const std::vector<Field<TCacheMethod>> &methodFields()
{
    using R = TCacheMethod;
    static const std::vector<Field<R>> f{
        F(R, Name), F(R, HasReturnType), F(R, Description), F(R, ReturnTypeKind), F(R, ReturnType),
        F(R, ClassName), F(R, FormalSpec), F(R, CodeMode), F(R, Private), F(R, Final), F(R, ClassMethod),
        F(R, SQLProc), F(R, Implementation), F(R, GenerateAfter), F(R, NotForProperty),
        F(R, NotInheritable), F(R, SqlName), F(R, PlaceAfter), F(R, Language), F(R, ClientName),
        F(R, WebMethod), F(R, PublicList), F(R, SqlProc), F(R, Abstract), F(R, ProcedureBlock),
        F(R, SequenceNumber), F(R, ServerOnly), F(R, SoapBindingStyle), F(R, SoapBodyUse),
        F(R, SoapNameSpace)};
    return f;
}

const std::vector<Field<TCacheQuery>> &queryFields()
{
    using R = TCacheQuery;
    static const std::vector<Field<R>> f{
        F(R, Description), F(R, ContainId), F(R, Name), F(R, RowSpec), F(R, ClassName), F(R, Type),
        F(R, Parameters), F(R, FormalSpec), F(R, SqlProc), F(R, SqlQuery), F(R, SqlView),
        F(R, SqlViewName), F(R, SqlName), F(R, Private), F(R, Final), F(R, NotInheritable),
        F(R, WebMethod)};
    return f;
}

const std::vector<Field<TCacheParameter>> &parameterFields()
{
    using R = TCacheParameter;
    static const std::vector<Field<R>> f{F(R, Name), F(R, Default), F(R, ClassName), F(R, Final),
                                         F(R, Description), F(R, Type), F(R, Flags), F(R, Constraint),
                                         F(R, SequenceNumber)};
    return f;
}

const std::vector<Field<TCacheIndex>> &indexFields()
{
    using R = TCacheIndex;
    static const std::vector<Field<R>> f{
        F(R, Properties), F(R, ClassName), F(R, Condition), F(R, Data), F(R, Description), F(R, Extent),
        F(R, IdKey), F(R, Name), F(R, PrimaryKey), F(R, Unique), F(R, SqlName), F(R, Type),
        F(R, Parameters), F(R, SequenceNumber)};
    return f;
}

const std::vector<Field<TForeignKey>> &foreignKeyFields()
{
    using R = TForeignKey;
    static const std::vector<Field<R>> f{F(R, ClassName), F(R, Description), F(R, Name), F(R, OnDelete),
                                         F(R, OnUpdate), F(R, Properties), F(R, ReferencedClass),
                                         F(R, ReferencedKey), F(R, SqlName), F(R, SequenceNumber)};
    return f;
}

const std::vector<Field<TCacheTrigger>> &triggerFields()
{
    using R = TCacheTrigger;
    static const std::vector<Field<R>> f{F(R, ClassName), F(R, Code), F(R, Description), F(R, Event),
                                         F(R, Name), F(R, Order), F(R, Time), F(R, Final), F(R, SqlName),
                                         F(R, SequenceNumber)};
    return f;
}

const std::vector<Field<TCacheProjection>> &projectionFields()
{
    using R = TCacheProjection;
    static const std::vector<Field<R>> f{F(R, Description), F(R, Name), F(R, Parameters),
                                         F(R, SequenceNumber), F(R, Type), F(R, ClassName)};
    return f;
}

#undef F

static_assert(memberCount<TCacheUDLTextDefinition>() == 5);
static_assert(memberCount<TCacheProperty>() == 30);
static_assert(memberCount<TCacheMethod>() == 30);
static_assert(memberCount<TCacheQuery>() == 17);
static_assert(memberCount<TCacheParameter>() == 9);
static_assert(memberCount<TCacheIndex>() == 14);
static_assert(memberCount<TForeignKey>() == 10);
static_assert(memberCount<TCacheTrigger>() == 10);
static_assert(memberCount<TCacheProjection>() == 6);

template <typename R>
void checkTableComplete(const std::vector<Field<R>> &fields)
{
    EXPECT_EQ(int(fields.size()), memberCount<R>()) << "a field of the record is missing from its table";
}

// A printable form of one field, for comparisons with readable failures.
QString show(const QString &v) { return QLatin1Char('"') + v + QLatin1Char('"'); }
QString show(const QStringList &v) { return QLatin1Char('[') + v.join(QLatin1Char('|')) + QLatin1Char(']'); }
QString show(bool v) { return v ? S("true") : S("false"); }
QString show(int v) { return QString::number(v); }
QString show(quint8 v) { return QString::number(v); }
QString show(TOptionalFlag v) { return S("flag:") + OptionalFlagText(v); }
QString show(const UDLList &v)
{
    QStringList parts;
    for (const TCacheUDLTextDefinition &u : v) {
        parts << u.Name + QLatin1Char('/') + show(u.Content) + QLatin1Char('/') + QString::number(u.SequenceNumber)
                     + QLatin1Char('/') + QString::number(u.TextType) + QLatin1Char('/') + u.ClassName;
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(';')) + QLatin1Char('}');
}

template <typename R>
QString fieldText(const R &record, const Field<R> &field)
{
    return std::visit([&](auto member) { return show(record.*member); }, field.member);
}

// Gives every field a value that differs from its default and from the value of the same field
// under another seed.
template <typename R>
void fillDistinct(R &record, const std::vector<Field<R>> &fields, int seed)
{
    int i = 0;
    for (const Field<R> &field : fields) {
        ++i;
        const QString tag = QString::fromLatin1(field.name) + QLatin1Char('-') + QString::number(seed);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, QString>) {
                    record.*member = tag;
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    record.*member = QStringList{tag + S("a"), tag + S("b")};
                } else if constexpr (std::is_same_v<T, bool>) {
                    record.*member = (seed % 2) == 1;
                } else if constexpr (std::is_same_v<T, int>) {
                    record.*member = seed * 1000 + i;
                } else if constexpr (std::is_same_v<T, quint8>) {
                    record.*member = quint8(seed * 16 + i);
                } else if constexpr (std::is_same_v<T, TOptionalFlag>) {
                    record.*member = OptionalFlag((seed % 2) == 1);
                } else {
                    TCacheUDLTextDefinition u;
                    fillDistinct(u, udlFields(), seed * 10 + i);
                    record.*member = UDLList{u};
                }
            },
            field.member);
    }
}

// ---- Tests ------------------------------------------------------------------------------------

TEST(MemberRecords, FieldTablesCoverEveryField)
{
    checkTableComplete(udlFields());
    checkTableComplete(propertyFields());
    checkTableComplete(methodFields());
    checkTableComplete(queryFields());
    checkTableComplete(parameterFields());
    checkTableComplete(indexFields());
    checkTableComplete(foreignKeyFields());
    checkTableComplete(triggerFields());
    checkTableComplete(projectionFields());
}

// A new member carries its name, its class (except a projection) and the few non-empty defaults;
// every other field is empty, false or 0.
template <typename R>
void checkNew(const char *what, const R &record, const std::vector<Field<R>> &fields,
              const std::map<QString, QString> &expected)
{
    for (const Field<R> &field : fields) {
        const QString name = QString::fromLatin1(field.name);
        const auto it = expected.find(name);
        QString want;
        if (it != expected.end()) {
            want = it->second;
        } else {
            want = std::visit(
                [](auto member) {
                    using T = std::remove_reference_t<decltype(R().*member)>;
                    return show(T{});
                },
                field.member);
        }
        EXPECT_EQ(fieldText(record, field), want) << what << "." << field.name;
    }
}

TEST(MemberRecords, NewMembersHaveTheirDefaults)
{
    const QString name = S("Member"), owner = S("User.Owner");
    const QString n = show(name), o = show(owner);
    checkNew("property", TCacheProperty::New(name, owner), propertyFields(),
             {{S("Name"), n}, {S("ClassName"), o}, {S("Collection"), S("4")}});
    checkNew("method", TCacheMethod::New(name, owner), methodFields(),
             {{S("Name"), n},
              {S("ClassName"), o},
              {S("CodeMode"), show(S("code"))},
              {S("Language"), show(S("cache"))},
              {S("SoapBindingStyle"), show(S("document"))},
              {S("SoapBodyUse"), show(S("literal"))}});
    checkNew("query", TCacheQuery::New(name, owner), queryFields(), {{S("Name"), n}, {S("ClassName"), o}});
    checkNew("parameter", TCacheParameter::New(name, owner), parameterFields(),
             {{S("Name"), n}, {S("ClassName"), o}});
    checkNew("index", TCacheIndex::New(name, owner), indexFields(), {{S("Name"), n}, {S("ClassName"), o}});
    checkNew("foreign key", TForeignKey::New(name, owner), foreignKeyFields(),
             {{S("Name"), n}, {S("ClassName"), o}});
    checkNew("trigger", TCacheTrigger::New(name, owner), triggerFields(), {{S("Name"), n}, {S("ClassName"), o}});
    // A projection gets its class only when it is loaded.
    checkNew("projection", TCacheProjection::New(name), projectionFields(),
             {{S("Name"), n}, {S("Type"), show(S("%Projection.Java"))}});
    checkNew("UDL text", TCacheUDLTextDefinition::New(name), udlFields(), {{S("Name"), n}});
}

// The copy functions take every field of the source and keep the target's ClassName; a UDL
// text is copied whole. A field the copy forgot keeps the target's value and fails here.
template <typename R, typename Copy>
void checkCopy(const char *what, const std::vector<Field<R>> &fields, Copy copy, bool keepsClassName)
{
    R source, target;
    fillDistinct(source, fields, 1);
    fillDistinct(target, fields, 2);
    const R sourceBefore = source;
    const R targetBefore = target;
    copy(source, target);
    for (const Field<R> &field : fields) {
        const bool kept = keepsClassName && QLatin1String(field.name) == QLatin1String("ClassName");
        EXPECT_EQ(fieldText(target, field), fieldText(kept ? targetBefore : source, field))
            << what << "." << field.name;
    }
    EXPECT_TRUE(source == sourceBefore) << what << ": the copy changed its source";
}

TEST(MemberRecords, CopiesTakeEveryFieldButTheOwningClass)
{
    checkCopy("property", propertyFields(), CopyPropertyRecord, true);
    checkCopy("method", methodFields(), CopyMethodRecord, true);
    checkCopy("query", queryFields(), CopyQueryRecord, true);
    checkCopy("parameter", parameterFields(), CopyParameterRecord, true);
    checkCopy("UDL text", udlFields(), CopyUDLTextDefinition, false);
}

TEST(MemberRecords, CopiedListsAreTheCopysOwn)
{
    TCacheProperty source = TCacheProperty::New(S("P"), S("A"));
    source.Parameters = QStringList{S("MAXLEN=50")};
    TCacheUDLTextDefinition text = TCacheUDLTextDefinition::New(S("T"));
    text.Content = QStringList{S("line 1")};
    source.UDLTexts.append(text);

    // The target already has lists of its own: afterwards it holds exactly the source's.
    TCacheProperty target = TCacheProperty::New(S("Q"), S("B"));
    target.Parameters = QStringList{S("OLD=1"), S("OLD=2")};
    target.UDLTexts.append(TCacheUDLTextDefinition::New(S("Old1")));
    target.UDLTexts.append(TCacheUDLTextDefinition::New(S("Old2")));
    CopyPropertyRecord(source, target);
    ASSERT_EQ(target.UDLTexts.size(), 1);
    EXPECT_EQ(target.Parameters, source.Parameters);
    EXPECT_EQ(target.ClassName, S("B"));

    target.Parameters[0] = S("MAXLEN=10");
    target.UDLTexts[0].Content.append(S("line 2"));
    target.UDLTexts[0].Name = S("Changed");
    EXPECT_EQ(source.Parameters, QStringList{S("MAXLEN=50")});
    EXPECT_EQ(source.UDLTexts[0].Content, QStringList{S("line 1")});
    EXPECT_EQ(source.UDLTexts[0].Name, S("T"));

    TCacheMethod method = TCacheMethod::New(S("M"), S("A"));
    method.Implementation = QStringList{S(" q 1")};
    TCacheMethod methodCopy = TCacheMethod::New(S("N"), S("B"));
    CopyMethodRecord(method, methodCopy);
    methodCopy.Implementation[0] = S(" q 2");
    EXPECT_EQ(method.Implementation, QStringList{S(" q 1")});

    // Copying a record onto itself keeps it intact.
    CopyPropertyRecord(source, source);
    EXPECT_EQ(source.Name, S("P"));
    EXPECT_EQ(source.ClassName, S("A"));
    EXPECT_EQ(source.UDLTexts.size(), 1);
}

TEST(MemberRecords, TypeKinds)
{
    struct Case {
        const char *type;
        quint8 kind;
    };
    const Case cases[] = {
        {"", tkNone},
        {"%Integer", tkInteger},
        {"%Boolean", tkBoolean},
        {"%String", tkString},
        {"%Date", tkDate},
        {"%Time", tkTime},
        {"%CacheString", tkString},
        {"%Library.String", tkOther}, // full names are not recognised
        {"%string", tkOther},         // letter case counts
        {"%Integer ", tkOther},
        {"Sample.Person", tkOther},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TypeKindOf(S(c.type)), c.kind) << c.type;

        TCacheProperty p;
        p.SetType(S(c.type));
        EXPECT_EQ(p.Type, S(c.type));
        EXPECT_EQ(p.TypeKind, c.kind) << c.type;

        TCacheMethod m;
        m.SetReturnType(S(c.type));
        EXPECT_EQ(m.ReturnType, S(c.type));
        EXPECT_EQ(m.ReturnTypeKind, c.kind) << c.type;
        EXPECT_EQ(m.HasReturnType, *c.type != '\0') << c.type;
    }
}

TEST(MemberRecords, CollectionKinds)
{
    struct Case {
        const char *text;
        int kind; // -1: not a collection text
    };
    const Case cases[] = {
        {"array", ckArray},
        {"binarystream", ckBinaryStream},
        {"characterstream", ckCharacterStream},
        {"list", ckList},
        {"", ckNone},
        {"List", -1},
        {"ARRAY", -1},
        {"list ", -1},
        {"stream", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CollectionKindOf(S(c.text)), c.kind) << c.text;

        // An unknown text leaves the field as it was; start from a kind no case produces.
        TCacheProperty p;
        p.Collection = ckList;
        if (c.kind == ckList)
            p.Collection = ckArray;
        const quint8 before = p.Collection;
        EXPECT_EQ(p.SetCollection(S(c.text)), c.kind >= 0) << c.text;
        EXPECT_EQ(p.Collection, c.kind >= 0 ? quint8(c.kind) : before) << c.text;

        // The kind's name gives back the text it came from.
        if (c.kind >= 0) {
            EXPECT_EQ(CollectionName(quint8(c.kind)), S(c.text));
        }
    }
    EXPECT_EQ(CollectionName(5), QString());
}

} // namespace
