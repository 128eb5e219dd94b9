// The project model and its server storage in both modes, against in-process test servers:
// round trips of every field, the stored layout the run-time engine reads, the header check,
// the overwrite question, events, existence and deletion.

#include "ide/interchange/tests/projectserver_fixture.h"

#include "core/errors.h"


using namespace projecttest;

namespace {

// The application object comes from xmltestapp.cpp.

// A $LIST of two string elements.
QByteArray pair2(const QByteArray &a, const QByteArray &b)
{
    return TCacheList::EncodeString(a) + TCacheList::EncodeString(b);
}

TEST(ProjectModel, LookupsAddAndRemoveAreExactAndNeverDuplicate)
{
    TKorvelProject p(S("P"), false, nullptr);
    TRoutineItem &first = p.AddRoutine(S("A.MAC"));
    first.Lines << S("x");
    EXPECT_EQ(&p.AddRoutine(S("A.MAC")), &first); // the existing item comes back
    p.AddRoutine(S("a.MAC"));                     // case counts: a second item
    EXPECT_EQ(p.Routines.Count(), 2);
    EXPECT_EQ(p.FindRoutine(S("a.mac")), nullptr);
    EXPECT_EQ(p.RemoveRoutine(S("absent.MAC")), -1);
    EXPECT_EQ(p.Routines.Count(), 2);
    EXPECT_EQ(p.RemoveRoutine(S("A.MAC")), 0);
    EXPECT_EQ(p.Routines[0].Name, S("a.MAC"));

    p.AddImage(S("one.png"));
    p.AddImage(S("two.png"));
    EXPECT_EQ(p.IndexOfImage(S("two.png")), 1);
    EXPECT_EQ(p.IndexOfIcon(S("two.png")), -1);
    p.StringTables.Add().Locale = S("dede");
    EXPECT_EQ(p.IndexOfStringTable(S("dede")), 0);
    EXPECT_EQ(p.IndexOfStringTable(S("DEDE")), -1);
}

TEST(ProjectModel, ImageAssignCopiesAllBytesWhateverThePosition)
{
    TImageItem source;
    source.Name = S("a.png");
    source.setBytes(QByteArray("\x01\x02\x03", 3));
    source.Stream.seek(2);
    TImageItem copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Name, S("a.png"));
    EXPECT_EQ(copy.bytes(), QByteArray("\x01\x02\x03", 3));
}

TEST(ProjectModel, DestructorFiresOnCloseWithTheName)
{
    QString closed;
    {
        TKorvelProject p(S("Orders"), true, nullptr);
        p.OnClose = [&](TKorvelProject *, const QString &name) { closed = name; };
        p.Name = S("Renamed");
    }
    EXPECT_EQ(closed, S("Renamed"));
}

class ProjectStorage : public ::testing::TestWithParam<bool> {
protected:
    bool classMode() const { return GetParam(); }
};

// Both modes store the same layout: a project saved in one mode loads in either.
TEST_P(ProjectStorage, SaveThenLoadGivesEveryFieldBackInBothModes)
{
    ServerClient sc;
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    const QString name = S("Ord\"ers v1.2");
    TKorvelProject saved(name, classMode(), sc.connection.get());
    fillProject(saved);
    saved.Modified = true;
    // The server's %ArrayOfDataTypes cannot yet stand on its own, so class mode saves no
    // string tables here.
    if (classMode())
        saved.StringTables.Clear();
    saved.SaveProject(false);
    EXPECT_FALSE(saved.Modified);

    for (bool loadMode : {false, true}) {
        SCOPED_TRACE(loadMode ? "loaded in class mode" : "loaded in global mode");
        TKorvelProject loaded(name, loadMode, sc.connection.get());
        loaded.Modified = true;
        loaded.LoadProject();
        EXPECT_FALSE(loaded.Modified);
        expectSameProject(saved, loaded);
    }

    // The layout the run-time engine reads, whichever mode wrote it.
    const QByteArray p = toServer(name);
    EXPECT_EQ(sc.node({p}), pair2("KRVP", p));
    EXPECT_EQ(sc.node({p, "MainForm"}), pair2("User.MainForm", "frmMain"));
    EXPECT_EQ(sc.node({p, "AppLogoTime"}), "2500");
    EXPECT_EQ(sc.node({p, "RunSingleCopy"}), "1");
    EXPECT_EQ(sc.node({p, "HookRoutine"}), "ORDHOOK.MAC");
    EXPECT_EQ(sc.node({p, "AUTO", "User.Other\"Form"}), "frmOther");
    EXPECT_EQ(sc.node({p, "CSP pages", "/csp/user/orders.csp"}), "/cspfiles/user/orders.csp");
    EXPECT_EQ(sc.node({p, "Images", "logo.v2.png"}), "");
    // The picture's BLOB is filed under the project name, one dot and the whole picture name.
    const auto blobId = sc.server->store().order("BLOB", {p + ".logo.v2.png", ""});
    EXPECT_FALSE(blobId.isEmpty());
}

// Saving under a new name writes the new project and leaves the old one stored; only a save
// onto another existing project asks first; deleting one leaves the other.
TEST_P(ProjectStorage, RenameKeepsTheOldProjectAndAsksBeforeOverwriting)
{
    ServerClient sc;
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    TMConnect *c = sc.connection.get();

    TKorvelProject p(S("Orig"), classMode(), c);
    p.Title = S("mine");
    p.AddImage(S("a.png")).setBytes("bytes");
    p.SaveProject(false);
    const QString renamed = S("Re\"named");
    p.SaveProjectAs(renamed);
    EXPECT_TRUE(prompts->records().isEmpty());
    for (const QString &name : {S("Orig"), renamed}) {
        TKorvelProject loaded(name, classMode(), c);
        loaded.LoadProject();
        EXPECT_EQ(loaded.Title, S("mine"));
        ASSERT_EQ(loaded.Images.Count(), 1);
        EXPECT_EQ(loaded.Images[0].bytes(), QByteArray("bytes"));
    }

    TKorvelProject other(S("Other"), classMode(), c);
    other.Title = S("other");
    other.SaveProject(false);
    p.Name = S("Other");
    prompts->answer(mrNo);
    p.SaveProject(false);
    EXPECT_EQ(sc.node({"Other", "AppTitle"}), "other");
    prompts->answer(mrYes);
    p.SaveProject(false);
    EXPECT_EQ(sc.node({"Other", "AppTitle"}), "mine");
    ASSERT_EQ(prompts->records().size(), 2);
    EXPECT_EQ(prompts->records()[1].text, S("Project 'Other' already exists. Overwrite?"));

    TKorvelProject::DeleteProject(c, renamed, classMode());
    EXPECT_FALSE(TKorvelProject::ProjectExists(c, renamed, classMode()));
    EXPECT_TRUE(TKorvelProject::ProjectExists(c, S("Orig"), classMode()));
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectStorage, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "ClassMode" : "GlobalMode"; });

TEST(ProjectStorageGlobal, StringTablesAndAMissingLogoTime)
{
    ServerClient sc;
    TKorvelProject saved(S("Tables"), false, sc.connection.get());
    fillProject(saved);
    saved.SaveProject(true);
    EXPECT_EQ(sc.node({"Tables", "StringTables", "enus", "2"}), "Say \"yes\"");

    sc.server->store().kill("KRVProject", {"Tables", "AppLogoTime"});
    TKorvelProject loaded(S("Tables"), false, sc.connection.get());
    loaded.LoadProject();
    EXPECT_EQ(loaded.LogoTime, -1);
    loaded.LogoTime = saved.LogoTime;
    expectSameProject(saved, loaded);
}

TEST(ProjectStorageGlobal, AnEmptyProjectWritesOnlyTheHeaderAndTheSettings)
{
    ServerClient sc;
    TKorvelProject p(S("Empty"), false, sc.connection.get());
    p.MainForm = S("User.NotAuto");
    p.SaveProject(true);
    int nodes = 0;
    sc.server->store().withReadLock([&](const ts::GlobalData &data) {
        data.tree("KRVProject")->forEachUnder({"Empty"}, [&](const ts::Subscripts &, const ts::StoredValue &) { ++nodes; });
    });
    EXPECT_EQ(nodes, 11); // header, MainForm and nine scalars
    // A main form that is not created automatically has no variable.
    EXPECT_EQ(sc.node({"Empty", "MainForm"}), pair2("User.NotAuto", ""));
}

TEST(ProjectStorageGlobal, HeaderCheckRejectsEverythingButTheExactHeader)
{
    ServerClient sc;
    const struct {
        const char *what;
        QByteArray header;
        bool present;
    } cases[] = {
        {"missing", {}, false},
        {"empty", QByteArray(), true},
        {"wrong magic", TCacheList::Build({QByteArrayLiteral("KRVX"), QByteArrayLiteral("Hdr")}), true},
        {"name differs in case", TCacheList::Build({QByteArrayLiteral("KRVP"), QByteArrayLiteral("hdr")}), true},
        {"three elements", TCacheList::Build({QByteArrayLiteral("KRVP"), QByteArrayLiteral("Hdr"), QByteArrayLiteral("x")}), true},
        {"not a list", QByteArrayLiteral("KRVP,Hdr"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sc.server->store().kill("KRVProject", {"Hdr"});
        sc.server->store().set("KRVProject", {"Hdr", "AppTitle"}, ts::StoredValue{"Stored title", false});
        if (c.present)
            sc.server->store().set("KRVProject", {"Hdr"}, ts::StoredValue{c.header, false});
        for (bool classMode : {false, true}) {
            TKorvelProject p(S("Hdr"), classMode, sc.connection.get());
            p.Title = S("Unchanged");
            try {
                p.LoadProject();
                ADD_FAILURE() << "loaded";
            } catch (const EDravexUserError &e) {
                EXPECT_EQ(e.message(), S("Invalid format of project global."));
            }
            EXPECT_EQ(p.Title, S("Unchanged"));
        }
    }
    sc.server->store().set("KRVProject", {"Hdr"}, ts::StoredValue{TKorvelProject::headerValue(S("Hdr")), false});
    TKorvelProject good(S("Hdr"), false, sc.connection.get());
    good.LoadProject();
    EXPECT_EQ(good.Title, S("Stored title"));
}

TEST(ProjectStorageGlobal, OverwriteQuestionOnlyForANewNameThatExists)
{
    ServerClient sc;
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));

    TKorvelProject existing(S("Old"), false, sc.connection.get());
    existing.Title = S("old title");
    existing.SaveProject(false);
    TKorvelProject p(S("New"), false, sc.connection.get());
    p.Title = S("new title");
    p.SaveProjectAs(S("Copy")); // SavedName follows: nothing to ask
    EXPECT_TRUE(prompts->records().isEmpty());

    p.Name = S("Old");
    prompts->answer(mrNo);
    p.SaveProject(false);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records()[0].text, S("Project 'Old' already exists. Overwrite?"));
    EXPECT_EQ(sc.node({"Old", "AppTitle"}), "old title");
    EXPECT_EQ(p.SavedName, S("Copy"));

    prompts->answer(mrYes);
    p.SaveProject(false);
    EXPECT_EQ(sc.node({"Old", "AppTitle"}), "new title");
    EXPECT_EQ(sc.node({"Copy", "AppTitle"}), "new title"); // the old name stays stored
    EXPECT_EQ(p.SavedName, S("Old"));
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

TEST(ProjectStorageGlobal, EventsCanCancelAndSeeTheName)
{
    ServerClient sc;
    TKorvelProject p(S("Ev"), false, sc.connection.get());
    QStringList seen;
    p.OnBeforeSave = [&](TKorvelProject *, const QString &name, bool &allow) {
        seen << S("before save ") + name;
        allow = false;
    };
    p.OnAfterSave = [&](TKorvelProject *, const QString &name) { seen << S("after save ") + name; };
    p.Modified = true;
    p.SaveProject(true);
    EXPECT_EQ(sc.node({"Ev"}), "<none>");
    EXPECT_TRUE(p.Modified);
    p.OnBeforeSave = nullptr;
    p.SaveProject(true);
    p.OnBeforeLoad = [&](TKorvelProject *, const QString &, bool &allow) { allow = false; };
    p.Title = S("kept");
    p.LoadProject();
    EXPECT_EQ(p.Title, S("kept"));
    EXPECT_EQ(seen, QStringList({S("before save Ev"), S("after save Ev")}));
}

TEST(ProjectStorage, ExistsAndDeleteInBothModesWithTheirPictures)
{
    ServerClient sc;
    for (bool classMode : {false, true}) {
        SCOPED_TRACE(classMode ? "class mode" : "global mode");
        const QString name = S("Del\"me");
        TKorvelProject p(name, classMode, sc.connection.get());
        fillProject(p);
        p.StringTables.Clear();
        p.SaveProject(true);
        TKorvelProject other(S("Keep"), false, sc.connection.get());
        other.AddImage(S("logo.v2.png")).setBytes("keep");
        other.SaveProject(true);
        EXPECT_TRUE(TKorvelProject::ProjectExists(sc.connection.get(), name, classMode));
        // A picture without a BLOB is passed over.
        sc.server->store().set("KRVProject", {toServer(name), "Icons", "noblob.ico"}, ts::StoredValue{"", false});

        TKorvelProject::DeleteProject(sc.connection.get(), name, classMode);
        EXPECT_FALSE(TKorvelProject::ProjectExists(sc.connection.get(), name, classMode));
        EXPECT_EQ(sc.node({toServer(name)}), "<none>");
        EXPECT_TRUE(sc.server->store().order("BLOB", {toServer(name) + ".logo.v2.png", ""}).isEmpty());
        EXPECT_TRUE(sc.server->store().order("BLOB", {toServer(name) + ".app.ico", ""}).isEmpty());
        TKorvelProject kept(S("Keep"), false, sc.connection.get());
        kept.LoadProject();
        ASSERT_EQ(kept.Images.Count(), 1);
        EXPECT_EQ(kept.Images[0].bytes(), QByteArray("keep"));
    }
}

TEST(ProjectStorageClass, OlderServersUseTheShortClassNameAndKeepTheHookRoutine)
{
    ServerClient sc(ts::VersionProfile::V3);
    TKorvelProject p(S("Old server"), true, sc.connection.get());
    p.HookRoutine = S("HOOK.MAC");
    p.LogoTime = -7;
    p.AddImage(S("big.bin")).setBytes(QByteArray(TKorvelProject::StreamPieceSize * 2 + 5, '"'));
    p.SaveProject(true);
    TKorvelProject loaded(S("Old server"), true, sc.connection.get());
    loaded.LoadProject();
    EXPECT_EQ(loaded.HookRoutine, S("HOOK.MAC"));
    EXPECT_EQ(loaded.LogoTime, -7);
    ASSERT_EQ(loaded.Images.Count(), 1);
    EXPECT_EQ(loaded.Images[0].bytes(), p.Images[0].bytes());
    // The server variable lives only for one load or save.
    EXPECT_EQ(sc.connection->Eval("$d(ProjectTempOref)"), "0");
}

} // namespace
