// Classes from CDL files: the check list, the overwrite answer carried across the files of one
// command, the fix-ups of imported classes, and that a failing import loses nothing.

#include "ide/transfer/tests/transfertestsupport.h"

#include "ide/classmodel/cacheclass.h"

namespace cdlimport_test {

using transfertest::S;

// Adds seeding and lookup helpers to the shared fixture. Tests check each import twice:
// storedKeyword asks the server's dictionary, cachedDescription asks the workspace's own
// catalogue, and the two must agree.
class CDLImportTest : public transfertest::TransferTest {
protected:
    // Three classes on the server, each with the description "old".
    void threeOldClasses()
    {
        for (const char *name : {"Imp.One", "Imp.Two", "Imp.Three"})
            defineClass(name, "%RegisteredObject").Description = S("old");
        // The assignments above are made on what defineClass has already returned, so the server's
        // stored definition gets its text here by a separate save.
        for (const char *name : {"Imp.One", "Imp.Two", "Imp.Three"})
            conn().Execute(QByteArrayLiteral("s d=##class(%Dictionary.ClassDefinition).%OpenId(\"") + name
                           + "\"),d.Description=\"old\" d d.%Save()");
    }
    // The result differs from a seeded class in two ways, the description and the property Added,
    // so either one shows which version survived. Results can be joined to make a file of several
    // classes.
    static QByteArray newClass(const char *name)
    {
        return QByteArrayLiteral("class ") + name + " {\r\n  super = %RegisteredObject;\r\n  description = \"new\";\r\n"
               "  attribute Added { type = %String; }\r\n}\r\n";
    }
    QString cachedDescription(const char *name)
    {
        TCacheClass *cls = ws().FindClass(S(name));
        return cls ? cls->Description : S("<none>");
    }
};

TEST_F(CDLImportTest, OverwriteAnswerCarriesAcrossTheFilesOfOneCommand)
{
    // The answers are used up in order, one for each question; questions is the number that must
    // have been asked by the end of both files.
    struct Case {
        const char *title;
        QList<int> answers;
        int questions;
        const char *one, *two, *three; // "new" or "old" afterwards
    };
    // In the third row Yes replaces Imp.One, then Cancel at Imp.Two ends the command, so Imp.Three
    // in the second file stays old without a third question. In the first row the single mrOk
    // covers the other class of that file and the next file too.
    const Case cases[] = {
        {"Yes to All at the first", {mrOk}, 1, "new", "new", "new"},
        {"No, then Yes, then Yes", {mrNo, mrYes, mrYes}, 3, "old", "new", "new"},
        {"Yes, then Cancel: the second file is not read", {mrYes, mrCancel}, 2, "new", "old", "old"},
        {"Cancel at the first", {mrCancel}, 1, "old", "old", "old"},
    };
    threeOldClasses();
    start();
    // Only this file holds two classes and so brings up the check list. The second holds one and
    // shows none, so listRows still has the rows of this file at the end.
    const QString first = writeFile(S("first.cdl"), newClass("Imp.One") + newClass("Imp.Two"));
    const QString second = writeFile(S("second.cdl"), newClass("Imp.Three"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The case before may have left "new" on the server, so each round puts all three
        // descriptions back.
        for (const char *name : {"Imp.One", "Imp.Two", "Imp.Three"})
            conn().Execute(QByteArrayLiteral("s d=##class(%Dictionary.ClassDefinition).%OpenId(\"") + name
                           + "\"),d.Description=\"old\" d d.%Save()");
        // The reset went straight to the server. Without this refresh the catalogue would still
        // say "new" for Imp.One from the first case, and the second case, which expects "old",
        // would fail.
        ws().RefreshAllClasses();
        // Assigning drops answers left over from the case before, while questions only grows and
        // has to be emptied by hand.
        answers = c.answers;
        questions.clear();
        // Both files go into one call, because the answer is carried only within one command.
        transfer->ImportDefinitionFiles({first, second});
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(questions.value(0), S("Class 'Imp.One' already exists. Overwrite it?"));
        EXPECT_EQ(storedKeyword("Imp.One", "Description"), QByteArray(c.one));
        EXPECT_EQ(storedKeyword("Imp.Two", "Description"), QByteArray(c.two));
        EXPECT_EQ(storedKeyword("Imp.Three", "Description"), QByteArray(c.three));
        // The catalogue holds the imported class exactly where the server does.
        for (const auto &[name, state] : {std::pair{"Imp.One", c.one}, std::pair{"Imp.Two", c.two}, std::pair{"Imp.Three", c.three}})
            EXPECT_EQ(cachedDescription(name) == S("new"), qstrcmp(state, "new") == 0) << name;
        // Every class has one node, replaced or not.
        for (const char *name : {"Imp.One", "Imp.Two", "Imp.Three"})
            EXPECT_NE(classNode(name), nullptr) << name;
    }
    // The two-class file showed its check list with both classes.
    EXPECT_EQ(listRows, (QStringList{S("Imp.One|Class|"), S("Imp.Two|Class|")}));
}

TEST_F(CDLImportTest, NewClassesAreCompletedAndNamedForTheServer)
{
    start();
    // The name has no package, and the three attributes cover the initial expression cases: plain,
    // calculated, and one that brings its own.
    const QString file = writeFile(S("person.cdl"), "class Person {\r\n  super = %Persistent;\r\n"
                                                    "  attribute Name { type = %String; }\r\n"
                                                    "  attribute Age { type = %Integer; calculated; }\r\n"
                                                    "  attribute Start { type = %Date; initialexpression = $h; }\r\n}\r\n");
    // The caller owns the running answer. It starts at 0, no answer yet, and must still be 0
    // afterwards because nothing was asked.
    int answer = 0;
    transfer->ImportClassesFromCDL(file, answer);
    EXPECT_TRUE(listRows.isEmpty()) << "one class needs no check list";
    EXPECT_TRUE(questions.isEmpty());
    TCacheClass *cls = ws().FindClass(S("User.Person"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ClassName(), S("User.Person"));
    // A plain attribute gets an explicit empty string literal, a calculated one stays without an
    // expression, and $h from the file is kept.
    EXPECT_EQ(cls->Properties[0]->InitialExpression, S("\"\""));
    EXPECT_TRUE(cls->Properties[1]->InitialExpression.isEmpty());
    EXPECT_EQ(cls->Properties[2]->InitialExpression, S("$h"));
    // The file says nothing about SOAP, so both values are filled in by the import.
    EXPECT_EQ(cls->SoapBindingStyle, S("document"));
    EXPECT_EQ(cls->SoapBodyUse, S("literal"));
    EXPECT_FALSE(cls->Modified);
    EXPECT_EQ(storedKeyword("User.Person", "Name"), "User.Person");
    EXPECT_NE(classNode("User.Person"), nullptr);
    EXPECT_EQ(answer, 0);
}

TEST_F(CDLImportTest, CheckListDecidesWhatIsImported)
{
    start();
    const QString file = writeFile(S("two.cdl"), newClass("Pick.A") + newClass("Pick.B"));
    int answer = 0;
    // With every row unticked the list is still confirmed with OK, and nothing may be created.
    untick = QStringList{S("Pick.A"), S("Pick.B")};
    transfer->ImportClassesFromCDL(file, answer);
    EXPECT_EQ(ws().FindClass(S("Pick.A")), nullptr);
    EXPECT_EQ(ws().FindClass(S("Pick.B")), nullptr);

    untick = QStringList{S("Pick.A")};
    transfer->ImportClassesFromCDL(file, answer);
    EXPECT_EQ(ws().FindClass(S("Pick.A")), nullptr);
    EXPECT_NE(ws().FindClass(S("Pick.B")), nullptr);
    EXPECT_EQ(storedKeyword("Pick.A", "Description"), "<none>");

    untick.clear();
    // All rows are ticked again, so it is the Cancel alone that keeps Pick.A out. Pick.B exists by
    // now and would raise a question if the import went on, hence the check that none was asked.
    listAnswer = mrCancel;
    transfer->ImportClassesFromCDL(file, answer);
    EXPECT_EQ(ws().FindClass(S("Pick.A")), nullptr);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CDLImportTest, RefusedSaveKeepsTheOldClassAndIsCounted)
{
    threeOldClasses();
    installHookRoutine();
    start();
    // This scripted hook result makes the server refuse the save, which the messages below
    // confirm.
    scriptHook("PreSave", "1~0~");
    const QString file = writeFile(S("one.cdl"), newClass("Imp.One"));
    int answer = 0;
    // Without this Yes the scripted dialog would answer Cancel, and the import would end before it
    // reached the save.
    answers = {mrYes};
    transfer->ImportClassesFromCDL(file, answer);
    // The old class is still there: in the catalogue with its node, and on the server.
    TCacheClass *cls = ws().FindClass(S("Imp.One"));
    ASSERT_NE(cls, nullptr);
    // The seeded class has no properties and the one in the file has Added, so a count of 0 proves
    // the catalogue went back to the old definition.
    EXPECT_EQ(cls->Properties.Count(), 0);
    EXPECT_NE(classNode("Imp.One"), nullptr);
    EXPECT_EQ(storedKeyword("Imp.One", "Description"), "old");
    const QStringList lines = messages();
    EXPECT_TRUE(lines.contains(S("Class 'Imp.One' was not imported: Error while saving class!"))) << lines.join(S("|")).toStdString();
    EXPECT_TRUE(lines.contains(S("1 of 1 classes failed to import from \"one.cdl\"")));
}

TEST_F(CDLImportTest, MissingFileChangesNothing)
{
    start();
    // Only the number of catalogued classes is compared, before and after.
    const int before = int(ws().CachedClassNames().size());
    int answer = 0;
    transfer->ImportClassesFromCDL(path(S("none.cdl")), answer);
    EXPECT_EQ(int(ws().CachedClassNames().size()), before);
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace cdlimport_test
