#pragma once
// Classes of every kind the CDL writer meets, built in memory, for the writer's golden texts
// (cdl/*.cdl beside this file) and the writer-then-parser round trips. Each sets the fields a
// CDL text carries; fields CDL does not carry keep a new class's defaults.

#include "core/servertext.h"
#include "core/storagedefs.h"
#include "ide/classmodel/cacheclass.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace cdlsamples {


// A class that needs no server: the version is known, the definition loaded.
inline std::unique_ptr<TCacheClass> newClass(const QString &name, int major = 5, int minor = 0)
{
    auto c = std::make_unique<TCacheClass>();
    c->SetClassName(name);
    c->MajorVersionCache = major;
    c->VersionNumberCache = major * 10 + minor;
    c->Loaded = true;
    return c;
}

inline std::unique_ptr<TCacheClass> persistentClass(int major = 5, int minor = 0)
{
    auto c = newClass(L("Sample.Person"), major, minor);
    c->Super = L("%Persistent");
    c->Persistent = true;
    c->Description = L("A person with a \"name\"");
    c->SqlTableName = L("Person");
    TCacheProperty *name = c->AddProperty(L("Name"));
    name->SetType(L("%Library.String"));
    name->Parameters = QStringList{L("MAXLEN=50"), L("TRUNCATE=1")};
    name->Required = true;
    TCacheProperty *age = c->AddProperty(L("Age"));
    age->SetType(L("%Library.Integer"));
    age->InitialExpression = L("$h-1");
    TStorageDefinition *storage = c->AddStorage(L("Default"));
    storage->Type = L("%Library.CacheStorage");
    storage->DataLocation = L("^Sample.PersonD");
    storage->IdLocation = L("^Sample.PersonD");
    storage->IndexLocation = L("^Sample.PersonI");
    storage->DefaultData = L("PersonDefaultData");
    storage->StreamLocation = L("^Sample.PersonS");
    TStorageDataDefinition *data = storage->DataDefinitions.Add();
    data->Name = L("PersonDefaultData");
    data->Structure = L("listnode");
    data->Value = L("Name");
    TStorageDataValueDefinition *v1 = data->Values.Add();
    v1->Name = L("1");
    v1->Value = L("Name");
    TStorageDataValueDefinition *v2 = data->Values.Add();
    v2->Name = L("2");
    v2->Value = L("Age");
    TStorageIndexDefinition *index = storage->IndexDefinitions.Add();
    index->Name = L("NameIdx");
    index->Location = L("^Sample.PersonNameIdx");
    return c;
}

inline std::unique_ptr<TCacheClass> serialClass()
{
    auto c = newClass(L("Sample.Address"));
    c->Super = L("%SerialObject");
    c->Serial = true;
    c->StorageStrategy = L("AddressState");
    c->Description = L("A postal address.\r\nStored inside its owner.");
    for (const char *field : {"Street", "City"}) {
        TCacheProperty *p = c->AddProperty(L(field));
        p->SetType(L("%Library.String"));
    }
    TStorageDefinition *storage = c->AddStorage(L("AddressState"));
    storage->Type = L("%Library.CacheSerialState");
    storage->State = L("AddressState");
    storage->Description = L("The state of an address");
    TStorageDataDefinition *data = storage->DataDefinitions.Add();
    data->Name = L("AddressState");
    data->Structure = L("listnode");
    data->Value = L("Street");
    data->Subscript = L("\"A\"");
    return c;
}

// A small design as the older BLOB store keeps it: a resource header, then the binary component
// stream of a form with one button.
inline QByteArray binaryFormDesign()
{
    QByteArray body("TPF0");
    auto str = [&](const char *s) {
        body += char(qstrlen(s));
        body += s;
    };
    str("TForm1");
    str("Form1");
    str("Left");
    body += char(3); // 16-bit integer
    body += char(192);
    body += char(0);
    str("Caption");
    body += char(6); // string
    str("It's a form");
    str("Color");
    body += char(7); // identifier
    str("clBtnFace");
    str("Visible");
    body += char(8); // False
    body += char(0); // end of properties
    str("TButton");
    str("Button1");
    str("Top");
    body += char(2); // 8-bit integer
    body += char(16);
    str("Anchors");
    body += char(11); // set
    str("akLeft");
    str("akTop");
    body += char(0);
    body += char(0); // end of the button's properties
    body += char(0); // the button has no children
    body += char(0); // end of the form's children
    QByteArray resource;
    resource += char(0xFF);
    resource += char(10);
    resource += char(0);
    resource += "TFORM1";
    resource += char(0);
    resource += char(0x30);
    resource += char(0x10);
    const quint32 size = quint32(body.size());
    for (int i = 0; i < 4; ++i)
        resource += char((size >> (8 * i)) & 0xFF);
    return resource + body;
}

inline std::unique_ptr<TCacheClass> formClass()
{
    auto c = newClass(L("User.Form1"));
    c->Super = L("%TMForm");
    c->IsForm = true;
    c->SetDesignBytes(binaryFormDesign());
    TCacheMethod *m = c->AddMethod(L("Button1Click"));
    m->FormalSpec = L("Sender");
    m->Implementation = QStringList{L(" Set ..Caption=\"Clicked\""), L(" Quit")};
    return c;
}

inline std::unique_ptr<TCacheClass> everyMemberClass()
{
    auto c = newClass(L("Sample.Everything"));
    c->Super = L("%Persistent,%XML.Adaptor");
    c->Persistent = true;
    c->StorageStrategy = L("Default");
    c->IncludeCode = L("SampleInc");
    c->IncludeGenerator = L("SampleGen");
    c->Abstract = true;
    c->System = true;
    c->DdlAllowed = true;
    c->SqlRowIdPrivate = true;
    c->Final = true;
    c->Owner = L("_SYSTEM");
    c->SqlRowIdName = L("RowId");
    c->SqlTableName = L("Everything");
    c->Description = L("Every member kind.\r\nSecond line.");
    c->SqlRoutinePrefix = L("EV");
    c->ProcedureBlock = TOptionalFlag::On;
    c->CompileAfter = L("Sample.Person");
    c->SqlCategory = L("INTEGER");
    c->Hidden = true;
    c->SoapBindingStyle = L("rpc");
    c->SoapBodyUse = L("encoded");

    TForeignKey *fk = c->AddForeignKey(L("PersonFK"));
    fk->Properties = L("Owner");
    fk->ReferencedClass = L("Sample.Person");
    fk->ReferencedKey = L("IdKey");
    fk->Description = L("Who owns it");
    fk->OnDelete = L("cascade");
    fk->OnUpdate = L("noaction");
    fk->SqlName = L("FK_Owner");

    TCacheIndex *index = c->AddIndex(L("NameIdx"));
    index->Description = L("By name");
    index->Properties = L("Name:Exact,Code");
    index->Data = L("Code");
    index->Condition = L("(Code'=\"\")&&(Code>1)");
    index->Type = L("bitmap");
    index->SqlName = L("Name_Idx");
    index->Unique = true;
    TCacheIndex *idkey = c->AddIndex(L("IdKey"));
    idkey->Properties = L("Code");
    idkey->IdKey = true;
    idkey->PrimaryKey = true;
    idkey->Extent = false;

    TCacheTrigger *trigger = c->AddTrigger(L("LogInsert"));
    trigger->Description = L("Logs every new row");
    trigger->Time = L("AFTER");
    trigger->Event = L("INSERT/UPDATE");
    trigger->Order = L("2");
    trigger->Code = L(" Set ^Log($i(^Log))={Code}\r\n If {Code}>1 {\r\n  Quit\r\n }");

    TCacheParameter *parameter = c->AddParameter(L("MODE"));
    parameter->Description = L("How it runs");
    parameter->Default = L("fast // really");
    parameter->Final = true;
    parameter->Type = L("STRING");
    parameter->Flags = L("ENUM");
    parameter->Constraint = L("fast,slow,\"odd\"");

    TCacheProperty *name = c->AddProperty(L("Name"));
    name->SetType(L("%Library.String"));
    name->Parameters = QStringList{L("MAXLEN=50"), L("DISPLAYLIST=,\"a\",b")};
    name->Description = L("The name");
    name->Calculated = true;
    name->Final = true;
    name->MultiDimensional = true;
    name->Private = true;
    name->Required = true;
    name->SqlComputed = true;
    name->SqlColumnNumber = L("3");
    name->SqlFieldName = L("TheName");
    name->Transient = true;
    name->InitialExpression = L("$zu(5)_\"x;y\"");
    name->SqlComputeCode = L(" Set {Name}={Code}_\"!\"\r\n Quit");
    name->SqlComputeOnChange = L("Code");
    name->SqlCollation = L("SQLSTRING(30)");
    name->ReadOnly = true;
    TCacheProperty *code = c->AddProperty(L("Code"));
    code->SetType(L("%Library.Integer"));
    TCacheProperty *items = c->AddProperty(L("Items"));
    items->Collection = ckList;
    items->SetType(L("%Library.String"));
    items->SqlListType = L("delimited");
    items->SqlListDelimiter = L("$c(1)");
    TCacheProperty *tags = c->AddProperty(L("Tags"));
    tags->Collection = ckArray;
    tags->SetType(L("%Library.String"));
    TCacheProperty *notes = c->AddProperty(L("Notes"));
    notes->Collection = ckCharacterStream;
    notes->SetType(L("%Library.GlobalCharacterStream"));
    TCacheProperty *owner = c->AddProperty(L("Owner"));
    owner->Relationship = true;
    owner->SetType(L("Sample.Person"));
    owner->Cardinality = L("one");
    owner->Inverse = L("Things");

    TCacheMethod *method = c->AddMethod(L("Total"));
    method->FormalSpec = L("a:%Integer=1,&b:%String=\"x)\"");
    method->SetReturnType(L("%Library.Integer"));
    method->ClassMethod = true;
    method->Description = L("Adds up");
    method->Final = true;
    method->Private = true;
    method->SQLProc = true;
    method->GenerateAfter = L("Other");
    method->NotForProperty = true;
    method->NotInheritable = true;
    method->SqlName = L("Sum");
    method->PlaceAfter = L("Other");
    method->Abstract = true;
    method->SoapNameSpace = L("http://tempuri.org/x;y");
    method->WebMethod = true;
    method->PublicList = L("a,b");
    method->ServerOnly = true;
    method->ClientName = L("TotalIt");
    method->ProcedureBlock = TOptionalFlag::On;
    method->Implementation = QStringList{L(" Set x=a+1 // plus one"), L(""), L("Label Quit x  ;done")};
    TCacheMethod *expression = c->AddMethod(L("Twice"));
    expression->FormalSpec = L("n");
    expression->CodeMode = L("expression");
    expression->Implementation = QStringList{L("n*2")};
    TCacheMethod *empty = c->AddMethod(L("Nothing"));
    Q_UNUSED(empty);

    TCacheQuery *query = c->AddQuery(L("ByName"));
    query->FormalSpec = L("name:%String");
    query->Description = L("Finds by name");
    query->Type = L("%Library.SQLQuery");
    query->Parameters = QStringList{L("ROWSPEC=ID:%Integer,Name:%String")};
    query->SqlQuery = L(" SELECT ID, Name FROM Everything\r\n WHERE Name = :name");
    query->SqlProc = true;
    query->SqlView = true;
    query->SqlViewName = L("ByNameView");
    query->SqlName = L("By_Name");

    TStorageDefinition *storage = c->AddStorage(L("Default"));
    storage->Type = L("%Library.CacheStorage");
    storage->DataLocation = L("^Sample.EverythingD");
    return c;
}

inline std::unique_ptr<TCacheClass> sqlStorageClass()
{
    auto c = newClass(L("Sample.Legacy"));
    c->Super = L("%Persistent");
    c->Persistent = true;
    c->StorageStrategy = L("SQLStorage");
    TCacheProperty *name = c->AddProperty(L("Name"));
    name->SetType(L("%Library.String"));
    TStorageDefinition *storage = c->AddStorage(L("SQLStorage"));
    storage->Type = L("%Library.CacheSQLStorage");
    storage->Description = L("Mapped onto ^LEG\r\nby hand");
    TSQLDefinition *sql = storage->GetSQLDefinition();
    sql->IdExpression = L("$i(^LEG)");
    sql->RowIdName = L("ID");
    sql->TableNumber = L("7");
    sql->Global = L("^LEG");
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = L("Master");
    map->Type = L("data");
    map->Global = L("^LEG");
    map->Structure = L("delimited");
    map->PopulationPct = L("50");
    map->PopulationType = L("full");
    TSQLMapDataDefinition *data = map->Data.Add();
    data->Name = L("Name");
    data->Delimiter = L("\"^\"");
    data->Node = L("1");
    data->Piece = L("2");
    data->RetrievalCode = L(" Set {Name}=$p(^LEG({L1}),\"^\",2)");
    TSQLMapRowIdSpecDefinition *rowid = map->RowIdSpecs.Add();
    rowid->Name = L("1");
    rowid->Expression = L("{L1}");
    rowid->Field = L("ID");
    TSQLMapSubscriptDefinition *subscript = map->Subscripts.Add();
    subscript->Name = L("1");
    subscript->AccessType = L("Sub");
    subscript->Expression = L("{ID}");
    subscript->Delimiter = L("\"^\"");
    subscript->StartValue = L("\"\"");
    subscript->StopExpression = L("'{L1}");
    subscript->StopValue = L("\"zzz\"");
    subscript->NextCode = L("Set {L1}=$o(^LEG({L1}))\r\nIf {L1}=\"\" Goto NoMore");
    TSQLMapInvalidCondition *condition = subscript->InvalidConditions.Add();
    condition->Name = L("1");
    condition->Expression = L("{L1}<0");
    return c;
}

// The folder of the golden texts.
inline QString fixtureDir() { return QString::fromUtf8(KORVEL_SOURCE_ROOT) + L("/ide/classmodel/tests/cdl/"); }

// A fixture's text with its line ends made CR LF, whatever the checkout did to them.
inline QString fixtureText(const QString &name)
{
    QFile file(fixtureDir() + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return QString::fromLatin1(bytes);
}

} // namespace cdlsamples
