// Dictionary objects as server code uses them: what a save keeps and drops, member objects saved
// on their own, streams longer than one read, the catalogue the class queries list and the class
// sources the interpreter runs.

#include "testserver/system/dictionary.h"
#include "testserver/system/tests/clientfixture.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

class DictionaryObjects : public SampleClientTest {
protected:
    QByteArray names(const QByteArray &cls, const QByteArray &collection)
    {
        c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"" + cls + "\"),l=\"\" f i=1:1:o." + collection
                  + ".Count() s l=l_$s(i>1:\",\",1:\"\")_o." + collection + ".GetAt(i).Name");
        return c.eval("l");
    }
    RawClient &c = client;
};

} // namespace

TEST_F(DictionaryObjects, ASaveDropsOnlyWhatItReadAndRemoved)
{
    // Open, remove one property, add one, move another: the store follows the collection.
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\"),r=o.Properties.RemoveAt(2)");
    EXPECT_EQ(c.eval("r.Name"), "Age");
    c.execute("s p=##class(%Dictionary.PropertyDefinition).%New(\"Sample.Person:Email:\"),p.Type=\"%String\"");
    EXPECT_EQ(c.eval("o.Properties.InsertAt(p,1)"), "1");
    // Meanwhile another object saves a member of its own into the same class.
    c.execute("s m=##class(%Dictionary.MethodDefinition).%New(\"Sample.Person:Extra\") d m.Implementation.Write(\" q 1\")");
    EXPECT_EQ(c.eval("m.%Save()"), "1");
    EXPECT_EQ(c.eval("o.%Save()"), "1");
    EXPECT_EQ(names("Sample.Person", "Properties"), "Email,Name,Home");
    // The method the class object never saw is still there.
    EXPECT_EQ(names("Sample.Person", "Methods"), "Greeting,IsAdult,Extra");
    // A collection cleared on an object that read it deletes on save; one cleared on a new
    // object deletes nothing stored.
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\") d o.Methods.Clear() s sc=o.%Save()");
    EXPECT_EQ(c.eval("sc"), "1");
    EXPECT_EQ(names("Sample.Person", "Methods"), "");
    EXPECT_EQ(names("Sample.Person", "Indices"), "NameIdx");
}

TEST_F(DictionaryObjects, CollectionsRefuseWhatTheyCannotHold)
{
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\"),m=##class(%Dictionary.MethodDefinition).%New()");
    EXPECT_EQ(c.eval("$system.Status.GetErrorCodes(o.Properties.Insert(m))"), "5001");
    EXPECT_EQ(c.eval("$system.Status.GetErrorCodes(o.Methods.InsertAt(m,9))"), "5001");
    EXPECT_EQ(c.eval("o.Methods.GetAt(99)"), "");
    EXPECT_EQ(c.eval("o.Methods.Next(\"\")"), "1");
    EXPECT_EQ(c.eval("o.Methods.Next(2)"), "");
    EXPECT_EQ(c.eval("o.Methods.FindOref(o.Methods.GetAt(2))"), "2");
    // A storage cannot become a member of its own data definition's storage chain.
    c.execute("s s=o.Storages.GetAt(1),d=s.Data.GetAt(1)");
    EXPECT_EQ(c.eval("$system.Status.GetErrorCodes(d.Values.Insert(s))"), "5001");
    // The parameter array keeps collation order.
    c.execute("s p=o.Properties.GetAt(1) d p.Parameters.SetAt(\"x\",\"A\"),p.Parameters.SetAt(\"y\",10),p.Parameters.SetAt(\"z\",9)");
    EXPECT_EQ(c.eval("p.Parameters.Next(\"\")_\",\"_p.Parameters.Next(9)_\",\"_p.Parameters.Next(10)"), "9,10,A");
    EXPECT_EQ(c.eval("p.Parameters.Count()"), "4");
    EXPECT_EQ(c.eval("$system.Status.GetErrorCodes(p.Parameters.SetAt(1,\"\"))"), "5001");
    // An array made on its own keeps its elements itself.
    c.execute("s a=##class(%ArrayOfDataTypes).%New() d a.SetAt(\"one\",\"k1\"),a.SetAt(\"two\",2)");
    EXPECT_EQ(c.eval("a.Count()_\",\"_a.GetAt(\"k1\")_\",\"_a.Next(\"\")"), "2,one,2");
}

TEST_F(DictionaryObjects, LongCodeIsReadInPiecesAndSingleMethodsOpenById)
{
    QByteArray code;
    for (int i = 0; i < 3000; ++i)
        code += " s x(" + QByteArray::number(i) + ")=\"" + QByteArray(12, char('a' + i % 26)) + "\"\r\n";
    ASSERT_GT(code.size(), 64000);
    c.execute("s m=##class(%Dictionary.MethodDefinition).%New(\"Sample.Person:Long\")");
    for (qsizetype from = 0; from < code.size(); from += 16000) {
        ASSERT_TRUE(c.request("w", {"TmpMethodVar", code.mid(from, 16000)}).ok);
        c.execute("d m.Implementation.Write(TmpMethodVar)");
    }
    EXPECT_EQ(c.eval("m.%Save()"), "1");
    EXPECT_EQ(c.eval("##class(%Dictionary.MethodDefinition).%Exists($lb(\"Sample.Person||Long\"))"), "1");
    EXPECT_EQ(c.eval("##class(%Dictionary.MethodDefinition).%Exists($lb(\"Sample.Person||Short\"))"), "0");
    c.execute("s MOREFTEMP=##class(%Dictionary.MethodDefinition).%OpenId(\"Sample.Person||Long\")");
    c.execute("s TempStream=MOREFTEMP.Implementation.Size d MOREFTEMP.Implementation.Rewind()");
    EXPECT_EQ(c.eval("TempStream").toLongLong(), code.size());
    QByteArray read;
    int reads = 0;
    while (read.size() < code.size()) {
        const QByteArray piece = c.eval("MOREFTEMP.Implementation.Read(.TempStream)");
        if (piece.isEmpty())
            break;
        read += piece;
        ++reads;
    }
    EXPECT_EQ(read, code);
    EXPECT_GT(reads, 1);
    EXPECT_EQ(c.eval("MOREFTEMP.%Id()"), "Sample.Person||Long");
    // The older family sees the same code as one text.
    server->system().setProfile(VersionProfile::V42);
    c.execute("s o=##class(%ClassDefinition).%OpenId(\"Sample.Person\"),l=o.Methods.GetAt(o.Methods.Count())");
    EXPECT_EQ(c.eval("$l(l.Code)"), QByteArray::number(code.size()));
}

TEST_F(DictionaryObjects, ClassQueriesListTheDictionary)
{
    RawClient::Reply r = c.request("fl", {"$$RunQuery^%ZQRTLK(\"%Dictionary.ClassDefinition\",\"Summary\")"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    QList<QByteArray> classes;
    for (qsizetype i = 0; i + 1 < r.groups.size(); ++i)
        classes.append(r.groups.at(i).split('~').value(0));
    EXPECT_TRUE(classes.contains("Sample.Person"));
    EXPECT_TRUE(classes.contains("Sample.LegacyTable"));
    EXPECT_EQ(r.groups.last(), QByteArray::number(classes.size()));

    r = c.request("fl", {"$$RunQuery^%ZQRTLK(\"%Library.CompiledClass\",\"IndexInfo\",\"Sample.LegacyTable\")"});
    EXPECT_EQ(r.groups, (QList<QByteArray>{"CodeKey~Code~idkey~1~1", "1"}));

    // The extent of a persistent class, its columns named by the class parameter.
    EXPECT_EQ(c.eval("##class(%ParameterDefinition).%OpenId(\"Sample.Person.EXTENTQUERYSPEC\").Default"), "Name,Age");
    r = c.request("fl", {"$$RunQuery^%ZQRTLK(\"Sample.Person\",\"Extent\")"});
    EXPECT_EQ(r.groups, (QList<QByteArray>{"1~Smith~42", "2~Meyer~37", "2"}));
    c.execute("s ^Sample.PersonD(3)=$lb(\"\",\"Dubois\",29)");
    r = c.request("fl", {"$$RunQuery^%ZQRTLK(\"Sample.Person\",\"Extent\")"});
    EXPECT_EQ(r.groups.value(2), "3~Dubois~29");
}

// A global mapping set while the server runs moves the class look-up to the definitions it maps
// to, even for a class a job has already built.
TEST_F(DictionaryObjects, ClassLookUpFollowsAMappingOfTheDefinitions)
{
    // Another set of definitions, in which the class is another version with other code.
    c.execute("m ^KRVClassDefOther(\"Sample.Person\")=^" + ClassDefinitionGlobal + "(\"Sample.Person\")");
    c.execute("s ^KRVClassDefOther(\"Sample.Person\")=^KRVClassDefOther(\"Sample.Person\")+1");
    c.execute("s ^KRVClassDefOther(\"Sample.Person\",\"Methods\",2,\"Implementation\",1)=\" q age>20\"");
    EXPECT_EQ(c.eval("##class(Sample.Person).IsAdult(19)"), "1");
    server->store().mapGlobal(ClassDefinitionGlobal, "KRVClassDefOther");
    EXPECT_EQ(c.eval("##class(Sample.Person).IsAdult(19)"), "0");
    EXPECT_EQ(c.eval("##class(Sample.Person).IsAdult(21)"), "1");
}

TEST_F(DictionaryObjects, ClassSourcesFollowEverySave)
{
    auto source = dictionaryClassSource(server->system().sharedStore());
    const auto person = source->classSource("Sample.Person");
    ASSERT_TRUE(person.has_value());
    EXPECT_EQ(person->superClasses, (QList<QByteArray>{"%Persistent"}));
    ASSERT_EQ(person->methods.size(), 2);
    EXPECT_EQ(person->methods.at(0).code, (QList<QByteArray>{" q \"Hello, \"_..Name"}));
    EXPECT_TRUE(person->methods.at(1).classMethod);
    EXPECT_EQ(person->methods.at(1).formalSpec, "age:%Integer");
    EXPECT_EQ(person->parameters.value(0).value, "Name,Age");
    const auto address = source->classSource("Sample.Address");
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->methods.at(0).code, (QList<QByteArray>{" q ..Street_\", \"_..Zip_\" \"_..City"}));
    const auto every = source->classSource("Sample.Everything");
    ASSERT_TRUE(every.has_value());
    EXPECT_EQ(every->properties.at(0).initialExpression, "\"untitled\"");
    EXPECT_TRUE(every->properties.at(3).multiDimensional);
    EXPECT_EQ(every->includeCode, (QList<QByteArray>{"KRVMacros"}));

    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\"),o.Super=\"%Persistent,%Populate\",sc=o.%Save()");
    const auto changed = source->classSource("Sample.Person");
    ASSERT_TRUE(changed.has_value());
    EXPECT_NE(changed->stamp, person->stamp);
    EXPECT_EQ(changed->superClasses, (QList<QByteArray>{"%Persistent", "%Populate"}));
    EXPECT_FALSE(source->classSource("No.Such").has_value());
}
