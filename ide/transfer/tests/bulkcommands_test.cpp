// Deleting and compiling many items at once: the question before each delete with Yes to All
// remembered, names as the picker gives them, and the outcome lines of the compiles.

#include "ide/transfer/tests/transfertestsupport.h"

#include "core/vregistry.h"
#include "ide/classmodel/classcompile.h"

namespace bulkcommands_test {

using transfertest::S;

// Adds one helper to the transfer fixture, whose scripted picks and answers stand in for the
// dialogs.
class BulkTest : public transfertest::TransferTest {
protected:
    // $d gives 0 only when a node has neither a value nor anything below it. ^DelB, set only at
    // subscript 1, gives 10, so the test is for anything but 0 rather than for 1.
    bool globalExists(const char *name) { return conn().Eval(QByteArrayLiteral("$d(") + name + ")") != "0"; }
};

TEST_F(BulkTest, DeleteAnswerLoop)
{
    // One row is one run over three globals: the answers in the order they are given, how many
    // questions must appear, and which globals must survive.
    struct Case {
        const char *title;
        QList<int> answers;
        int questions;
        bool a, b, c; // still there afterwards
    };
    // In the first row one mrOk covers all three globals, so just one question is expected. In the
    // third, A and B are already deleted when the cancel comes and stay deleted; only C is kept.
    const Case cases[] = {
        {"Yes to All at the first", {mrOk}, 1, false, false, false},
        {"No skips one item and asks again", {mrNo, mrYes, mrYes}, 3, true, false, false},
        {"Cancel at the third keeps it", {mrYes, mrYes, mrCancel}, 3, false, false, true},
        {"a closed dialog counts as No", {mrNone, mrNone, mrNone}, 3, true, true, true},
    };
    start();
    pickCancels = false;
    form->SetCurrentBrowserTab(TBrowserTab::Classes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Set anew for each row because the row before may have deleted them.
        conn().Execute("s ^DelA=1,^DelB(1)=2,^DelC(\"x\",1)=3");
        // The mixed case of the extensions checks that it is removed either way; the question must
        // show the bare global name.
        picked = {S("^DelA.glb"), S("^DelB.GLB"), S("^DelC.glb")};
        answers = c.answers;
        questions.clear();
        transfer->mmiDeleteGlobalsClick();
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(questions.value(0), S("Are you sure you want to delete global \"^DelA\"?"));
        EXPECT_EQ(globalExists("^DelA"), c.a);
        EXPECT_EQ(globalExists("^DelB"), c.b);
        EXPECT_EQ(globalExists("^DelC"), c.c);
    }
    EXPECT_EQ(pickerCaptions.constLast(), S("Delete globals..."));
}

TEST_F(BulkTest, DeleteClassesRoutinesAndCSPPages)
{
    defineClass("Del.Person", "%RegisteredObject");
    defineClass("Del.Keep", "%RegisteredObject");
    start();
    // Both classes are compiled first so that there is something on the server to delete.
    ASSERT_TRUE(CompileClassList(conn(), S("Del.Person,Del.Keep"), QString()));
    pickCancels = false;
    picked = {S("Del.Person.CLS"), S("Del.Keep.cls")};
    answers = {mrYes, mrNo};
    transfer->mmiDeleteClassesClick();
    EXPECT_EQ(questions.value(0), S("Are you sure you want to delete class \"Del.Person\"?"));
    // The deletion must show in three places: the existence check, the workspace lookup and the
    // explorer tree. The class answered with No must remain.
    EXPECT_FALSE(ws().ClassExists(S("Del.Person")));
    EXPECT_EQ(ws().FindClass(S("Del.Person")), nullptr);
    EXPECT_EQ(classNode("Del.Person"), nullptr);
    EXPECT_TRUE(ws().ClassExists(S("Del.Keep")));

    sources->Routines().Store().WriteRoutine(S("DELR.MAC"), {S("DELR ; gone"), S(" q")});
    picked = {S("DELR.MAC")};
    answers = {mrYes};
    transfer->mmiDeleteRoutinesClick();
    EXPECT_EQ(questions.constLast(), S("Are you sure you want to delete routine \"DELR.MAC\"?"));
    // Asks the server's source global directly, so the result does not depend on what the client
    // has cached.
    EXPECT_EQ(conn().Eval("$d(^rMAC(\"DELR\"))"), "0");

    QDir().mkpath(server->sandboxDir() + S("/cspfiles/user"));
    const QString pageFile = server->sandboxDir() + S("/cspfiles/user/gone.csp");
    QFile page(pageFile);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // The second page is deliberately never created. The single mrOk covers both, so the failing
    // delete is reached without another question.
    picked = {S("/csp/user/gone.csp"), S("/csp/user/never.csp")};
    answers = {mrOk};
    transfer->mmiDeleteCSPFilesClick();
    EXPECT_FALSE(QFileInfo::exists(pageFile));
    // The page that was not there is reported, and the count says so.
    EXPECT_TRUE(messages().contains(S("1 item(s) could not be deleted"))) << messages().join(S("|")).toStdString();
}

TEST_F(BulkTest, CompileClassesAndRoutines)
{
    defineClass("Comp.Good", "%RegisteredObject", {"M"});
    start();
    pickCancels = false;
    dm->VR->Set(S("CompileOptions"), S("ck"));
    picked = {S("Comp.Good.cls")};
    transfer->miCompileClassesClick();
    EXPECT_EQ(pickerCaptions.constLast(), S("Compile classes"));
    // The chosen options must travel with the class name, and the compile must be sent exactly
    // once.
    EXPECT_EQ(countSent("\"Comp.Good\",\"ck\""), 1);
    EXPECT_EQ(messages().constLast(), S("Ready"));
    EXPECT_TRUE(ws().ClassExists(S("Comp.Good")));

    // An unknown class ends with the error line, where the good one above ended with Ready.
    picked = {S("Comp.Missing.cls")};
    transfer->miCompileClassesClick();
    EXPECT_EQ(messages().constLast(), S("Cache' Compiler Errors!"));

    sources->Routines().Store().WriteRoutine(S("COMPA.MAC"), {S("COMPA ; fine"), S(" q 1")});
    // A good and a missing routine in one run: only the missing one may be named as failed, the
    // closing line must count 1, and COMPA must still have its object code.
    picked = {S("COMPA.MAC"), S("NOSUCH.MAC")};
    transfer->miCompileRoutinesClick();
    const QStringList lines = messages();
    EXPECT_TRUE(lines.contains(S("Routine \"NOSUCH.MAC\" did not compile")));
    EXPECT_FALSE(lines.contains(S("Routine \"COMPA.MAC\" did not compile")));
    EXPECT_EQ(lines.constLast(), S("Compile Finished: 1 routine(s) failed"));
    EXPECT_EQ(conn().Eval("$d(^rOBJ(\"COMPA\"))") != "0", true);
}

} // namespace bulkcommands_test
