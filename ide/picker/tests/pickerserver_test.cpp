// What the picker asks the server: name checks, the batched walks against a walk with one
// request per name on every server generation, existence tests and their requests.

#include "ide/picker/pickerserver.h"
#include "ide/picker/tests/pickertestsupport.h"

#include "core/servertext.h"

namespace pickerserver_test {
namespace {

using pickertest::S;

// The walk the batched one replaces: one $ORDER request per name.
QStringList walkOneByOne(TMConnect &c, const QByteArray &reference)
{
    QStringList names;
    QByteArray n = c.Eval(reference + "\"\"))");
    while (!n.isEmpty()) {
        names.append(fromServer(n));
        n = c.Eval(reference + '"' + QByteArray(n).replace("\"", "\"\"") + "\"))");
    }
    return names;
}

class PickerServerTest : public pickertest::PickerTest {};

} // namespace
} // namespace pickerserver_test

using pickerserver_test::PickerServerTest;
using pickerserver_test::walkOneByOne;
using pickertest::S;

TEST(PickerNames, ExtensionsAndNamesAreCheckedByTheirRules)
{
    struct Case {
        const char *text;
        bool known;
    };
    const Case patterns[] = {
        {"*.cls", true},          {"*.INT, *.MAC, *.BAS, *.INC", true}, {"*.Csp,*.CSR", true}, {"", true},
        {"*.*", false},           {"*.txt", false},                     {"*.cls,", false},     {"User.Person", false},
        {"*.glb, *.prj", true},   {"A*", false},
    };
    for (const Case &c : patterns)
        EXPECT_EQ(AllExtensionsKnown(S(c.text)), c.known) << c.text;

    const Case globals[] = {
        {"^Data", true},      {"^%utility", true}, {"^Sample.Data2", true}, {"Data", false},
        {"^1Data", false},    {"^A(1)", false},    {"^|\"NS\"|A", false},   {"^A\"_$zf(-1,\"x\")_\"", false},
        {"^", false},         {"^%", false},       {"^A B", false},
    };
    for (const Case &c : globals)
        EXPECT_EQ(IsGlobalName(S(c.text)), c.known) << c.text;

    const Case folders[] = {{"Drafts", true}, {"New Folder", true}, {"..", false}, {".", false},
                            {"a/b", false},   {"a\\b", false},      {"c:", false},  {"", false}};
    for (const Case &c : folders)
        EXPECT_EQ(IsCSPFolderName(S(c.text)), c.known) << c.text;

    const Case paths[] = {{"/csp/user/a.csp", true}, {"/csp/user/../x.csp", false}, {"/csp/./x.csp", false},
                          {"/csp/user/a\\b.csp", false}, {"page.csp", true}};
    for (const Case &c : paths)
        EXPECT_EQ(IsCSPPathInsideApplication(S(c.text)), c.known) << c.text;
}

TEST_F(PickerServerTest, BatchedWalksListWhatOneRequestPerNameLists)
{
    for (const ts::VersionProfile profile :
         {ts::VersionProfile::V3, ts::VersionProfile::V41, ts::VersionProfile::V42, ts::VersionProfile::V50}) {
        stop();
        start(profile);
        // Enough long names for several pieces, names that look like numbers, a quote, a "%".
        for (int i = 0; i < 2500; ++i)
            storeRoutine("ROUTINE", "Routine" + QByteArray::number(i) + QByteArray(24, 'x'), i % 7 == 0 ? "9" : "0");
        storeRoutine("ROUTINE", "%Sys");
        server->store().set("KRVProject", {"12"}, ts::StoredValue{"p", false});
        server->store().set("KRVProject", {"1.5"}, ts::StoredValue{"p", false});
        server->store().set("KRVProject", {"a\"b"}, ts::StoredValue{"p", false});

        TPickerServer picker(*connection);
        server->protocol().transcript().clear();
        const QList<TRoutineEntry> routines = picker.Routines();
        const int requests = int(server->protocol().transcript().received(connection->Job().toInt()).size());
        QStringList names;
        for (const TRoutineEntry &r : routines) {
            names.append(r.Name);
            const QString expected = fromServer(connection->Eval(toServer(S("$G(^ROUTINE(\"%1\",\"LANG\"))").arg(r.Name))));
            if (r.Language != expected)
                ADD_FAILURE() << r.Name.toStdString() << " language " << r.Language.toStdString();
        }
        EXPECT_EQ(names, walkOneByOne(*connection, "$O(^ROUTINE(")) << int(profile);
        EXPECT_GT(names.size(), 2500);
        // A few requests for thousands of names.
        EXPECT_LT(requests, 20) << int(profile);
        EXPECT_EQ(picker.Projects(), walkOneByOne(*connection, "$O(^KRVProject("));
        EXPECT_TRUE(picker.Projects().contains(S("1.5")));
        EXPECT_EQ(picker.IncludeRoutines(), walkOneByOne(*connection, "$O(^rINC("));
        EXPECT_EQ(picker.MacroRoutines(), walkOneByOne(*connection, "$O(^rMAC("));
        // Nothing is left behind in the job.
        EXPECT_EQ(connection->Eval("$D(%KRVPick)+$D(%KRVPickN)"), "0");
    }
}

TEST_F(PickerServerTest, GlobalsComeFromTheDirectoryAndLeaveNoNodeBehind)
{
    TPickerServer picker(*connection);
    const QStringList globals = picker.Globals();
    EXPECT_TRUE(globals.contains(S("^KRVSample")));
    EXPECT_TRUE(globals.contains(S("^ROUTINE")));
    EXPECT_EQ(connection->Eval("$D(^%utility($j))"), "0");
    EXPECT_EQ(countSent("Fetch^%GD(\"*\",0,0)"), 1);
}

TEST_F(PickerServerTest, ExistenceFollowsTheExtension)
{
    TPickerServer picker(*connection);
    struct Case {
        const char *name;
        bool exists;
    };
    const Case cases[] = {
        {"KRVSAMPLE.INT", true},      {"KRVGREET.BAS", true},       {"KRVGREET.bas", true},
        {"KRVREPORT.MAC", true},      {"KRVREPORT.INC", false},     {"KRVDEFS.INC", true},
        {"Sample.Person.cls", true},  {"Sample.Nobody.cls", false}, {"Demo.prj", true},
        {"Nothing.prj", false},       {"^KRVSample.glb", true},     {"^NoSuchGlobal.glb", false},
        {"/csp/user/welcome.csp", true}, {"/csp/user/reports/summary.csp", true}, {"/csp/user/none.csp", false},
        {"/csp/samples/rules.csr", true}, {"A\"B.MAC", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(picker.ItemExists(S(c.name)), c.exists) << c.name;

    // Names that are not a global's name, and names without a known extension, are never sent.
    server->protocol().transcript().clear();
    for (const char *name : {"^A(1).glb", "K\"_$zf(-1,\"rm\")_\".glb", "X=1 k ^ROUTINE.glb", "Plain", "Sample.Person.txt"})
        EXPECT_FALSE(picker.ItemExists(S(name))) << name;
    EXPECT_TRUE(server->protocol().transcript().received(connection->Job().toInt()).empty());

    // A CSP path the server knows no file for stands for itself.
    EXPECT_EQ(picker.CSPFileNameByUrl(S("/elsewhere/x.csp")), S("/elsewhere/x.csp"));
    EXPECT_EQ(picker.CSPServerFileName(S("/elsewhere/x.csp")), QString());
    EXPECT_EQ(picker.CSPFileNameByUrl(S("/csp/user/x.csp")), S("/cspfiles/user/x.csp"));
}

TEST_F(PickerServerTest, CspApplicationsFoldersAndFileSets)
{
    TPickerServer picker(*connection);
    EXPECT_EQ(picker.ProjectClass(), S("%Library.KRVProject"));
    EXPECT_EQ(picker.CSPApplications(), (QStringList{S("/csp/samples"), S("/csp/user")}));
    EXPECT_EQ(picker.CSPFiles(S("/csp/user")),
              (QStringList{S("/cspfiles/user/customers.csp"), S("/cspfiles/user/reports"), S("/cspfiles/user/tags.csr"),
                           S("/cspfiles/user/welcome.csp")}));
    EXPECT_TRUE(picker.DirectoryExists(S("/cspfiles/user/reports")));
    EXPECT_FALSE(picker.DirectoryExists(S("/cspfiles/user/welcome.csp")));
    QStringList sets;
    for (const TCSPFileEntry &e : picker.CSPFileSets())
        sets.append(e.Application + QLatin1Char('|') + e.FileName);
    EXPECT_TRUE(sets.contains(S("/csp/user|/cspfiles/user/tags.csr")));
    EXPECT_TRUE(sets.contains(S("/csp/samples|/cspfiles/samples/hello.csp")));

    stop();
    start(ts::VersionProfile::V3);
    TPickerServer old(*connection);
    EXPECT_EQ(old.ProjectClass(), S("%KRVProject"));
    EXPECT_EQ(old.CSPApplications().size(), 2);
}
