// The object life cycle against the test server: hook calls per event and mode, the server locks
// between two jobs, the mapped-object check, the read-only list and the time stamps.

#include "ide/sources/tests/sourcesfixture.h"

#include <QDateTime>

namespace objectlifecycle_test {

using sourcestest::SourcesTest;

TEST(ObjectKinds, KindsByNameAndTheirTexts)
{
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("A.INC")), okInclude);
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("A.INT")), okIntermediate);
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("A.MAC")), okMacro);
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("A.BAS")), okBasic);
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("A.mac")), okUnknown);
    EXPECT_EQ(RoutineObjectKind(QStringLiteral("Noname1")), okUnknown);
    EXPECT_EQ(CSPKindByExt(QStringLiteral("/csp/user/a.csr")), okCSR);
    EXPECT_EQ(CSPKindByExt(QStringLiteral("/csp/user.CSR/a.csp")), okCSP);
    EXPECT_EQ(ObjectKindText(okBasic), QStringLiteral("BAS"));
    EXPECT_EQ(ObjectKindText(okProject), QStringLiteral("PRJ"));
    EXPECT_EQ(ObjectEventLabel(oePostModify), QStringLiteral("PostModify"));
}

TEST_F(SourcesTest, KindZeroSendsNothingAndIsAllowed)
{
    transcript().clear();
    for (int event = oePostRead; event <= oePostClose; ++event)
        EXPECT_TRUE(lifecycle->FireObjectEvent(TObjectEvent(event), QStringLiteral("Noname1"), okUnknown));
    EXPECT_TRUE(sent().empty());
}

TEST_F(SourcesTest, WithoutHookRoutineEveryEventIsAllowedAndTheLockTaken)
{
    transcript().clear();
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePreRead, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_FALSE(anySent("$$PreRead^"));
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePostModify, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_TRUE(lifecycle->HoldsServerLock(QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(SourcesTest, HookWithoutObjectCodeIsNotCalled)
{
    sourcestest::storeHookRoutine(store());
    store().kill("rOBJ", {"OstrelHooks"});
    transcript().clear();
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePreRead, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_FALSE(anySent("$$PreRead^"));
    EXPECT_TRUE(hookLog().isEmpty());
}

struct HookCase {
    const char *title;
    TObjectEvent event;
    const char *mode;      // planned OpenMode ("" leaves it)
    const char *result;    // planned value of the call
    bool allowed;
    bool readOnlyAfter;
};

TEST_F(SourcesTest, EventsAndModes)
{
    const HookCase cases[] = {
        {"PostRead mode 0", oePostRead, "0", "0", true, false},
        {"PostRead mode 1", oePostRead, "1", "0", true, true},
        {"PreRead mode 1", oePreRead, "1", "0", true, true},
        {"PreRead mode 2", oePreRead, "2", "0", false, false},
        {"PreRead mode 2 with result 1", oePreRead, "2", "1", true, false},
        {"PreSave mode 1", oePreSave, "1", "0", false, false},
        {"PreSave mode 0", oePreSave, "0", "0", true, false},
        {"PostModify mode 1", oePostModify, "1", "0", false, false},
        {"PostClose mode 1", oePostClose, "1", "0", true, false},
    };
    sourcestest::storeHookRoutine(store());
    connection->Authorization()->SetUserName(QStringLiteral("O\"Brien"));
    for (const HookCase &c : cases) {
        SCOPED_TRACE(c.title);
        store().kill("HookPlan", {});
        store().kill("HookLog", {});
        lifecycle->LockItems().RemoveAll(okMacro, QStringLiteral("ABC.MAC"));
        prompts->clearRecords();
        const QByteArray label = ObjectEventLabel(c.event).toLatin1();
        plan(label, "mode", c.mode);
        plan(label, "result", c.result);
        EXPECT_EQ(lifecycle->FireObjectEvent(c.event, QStringLiteral("ABC.MAC"), okMacro), c.allowed);
        EXPECT_EQ(lifecycle->IsObjectLocked(QStringLiteral("ABC.MAC"), okMacro), c.readOnlyAfter);
        // The user's name reaches the hook exactly, quote included, with the object and its kind.
        EXPECT_EQ(hookLog(), QStringList{QString::fromLatin1(label) + QStringLiteral("|O\"Brien|ABC.MAC|MAC|0")});
        // A result other than "0" shows the message, here an empty one.
        EXPECT_EQ(prompts->records().size(), QByteArray(c.result) == "0" ? 0 : 1);
        if (c.event == oePostModify) {
            EXPECT_FALSE(lifecycle->HoldsServerLock(QStringLiteral("ABC.MAC"), okMacro));
        }
    }
    EXPECT_FALSE(hasNode("KRVOpenMode", {}));
}

TEST_F(SourcesTest, ReadOnlyModeMarksTheCurrentEditorAndThePanel)
{
    sourcestest::storeHookRoutine(store());
    routines.currentName = QStringLiteral("ABC.MAC");
    routines.currentKind = okMacro;
    plan("PostRead", "mode", "1");
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePostRead, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_TRUE(routines.readOnlyState.value(QStringLiteral("ABC.MAC")));
    EXPECT_EQ(workbench->panels.value(5), QStringLiteral("RO"));
    EXPECT_EQ(lifecycle->ReadOnlyPanelHint(), QStringLiteral("Object is locked by another user"));

    // A later read in mode 0 lifts it again.
    plan("PostRead", "mode", "0");
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePostRead, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_FALSE(routines.readOnlyState.value(QStringLiteral("ABC.MAC")));
    EXPECT_EQ(workbench->panels.value(5), QString());
}

TEST_F(SourcesTest, FailingHookIsReportedAndRefusesTheEvent)
{
    sourcestest::storeHookRoutine(store());
    for (const TObjectEvent event : {oePreRead, oePreSave, oePostModify}) {
        prompts->clearRecords();
        plan(ObjectEventLabel(event).toLatin1(), "fail", "1");
        EXPECT_FALSE(lifecycle->FireObjectEvent(event, QStringLiteral("ABC.MAC"), okMacro));
        ASSERT_EQ(prompts->records().size(), 1);
        EXPECT_TRUE(prompts->records().at(0).text.contains(QLatin1String("DIVIDE"))) << prompts->records().at(0).text.toStdString();
    }
    EXPECT_FALSE(lifecycle->HoldsServerLock(QStringLiteral("ABC.MAC"), okMacro));
}

TEST_F(SourcesTest, ProjectHookRoutineMustBeARoutineName)
{
    sourcestest::storeHookRoutine(store(), "ProjHooks");
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    lifecycle->CurrentProject = [&project] { return &project; };
    plan("PreRead", "mode", "2");
    // Without one of the four extensions the routine is never called.
    for (const char *name : {"ProjHooks", "ProjHooks.mac", "Proj\"Hooks.MAC", "ProjHooks.MAC\")_$$x^y(\""}) {
        project.HookRoutine = QString::fromLatin1(name);
        transcript().clear();
        EXPECT_TRUE(lifecycle->FireObjectEvent(oePreRead, QStringLiteral("ABC.MAC"), okMacro)) << name;
        EXPECT_FALSE(anySent("$$PreRead^")) << name;
    }
    project.HookRoutine = QStringLiteral("ProjHooks.MAC");
    EXPECT_FALSE(lifecycle->FireObjectEvent(oePreRead, QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_EQ(hookLog().size(), 1);
}

struct LockCase {
    const char *title;
    quint8 kind;
    const char *name;
    const char *otherTakes;    // what the second job runs to hold the lock
    const char *otherReleases;
    const char *message;
};

TEST_F(SourcesTest, ARefusedLockUndoesTheFirstChange)
{
    const LockCase cases[] = {
        {"routine", okMacro, "ABC.MAC", "##class(%Routine).LockRoutine(\"ABC.MAC\",1)",
         "d ##class(%Routine).LockRoutine(\"ABC.MAC\",0)",
         "Can not edit routine \"ABC.MAC\" - it is being edited by another user."},
        {"CSP page", okCSP, "/csp/user/a.csp", "##class(%CSP.Routine).LockRoutine(\"/csp/user/a.csp\",1)",
         "d ##class(%CSP.Routine).LockRoutine(\"/csp/user/a.csp\",0)",
         "Can not edit CSP File \"/csp/user/a.csp\" - it is being edited by another user."},
    };
    auto other = connect();
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.title);
        prompts->clearRecords();
        ASSERT_EQ(other->Eval(c.otherTakes), "1");
        const int undosBefore = routines.undos + csps.undos;
        EXPECT_FALSE(lifecycle->FireObjectEvent(oePostModify, QString::fromLatin1(c.name), c.kind));
        EXPECT_EQ(routines.undos + csps.undos, undosBefore + 1);
        EXPECT_EQ(shownMessages(), QStringList{QString::fromLatin1(c.message)});
        // Once the other job lets go, the next change takes the lock, which the other job then
        // cannot get, until PostSave releases it.
        other->Execute(c.otherReleases);
        EXPECT_TRUE(lifecycle->FireObjectEvent(oePostModify, QString::fromLatin1(c.name), c.kind));
        EXPECT_EQ(other->Eval(c.otherTakes), "0");
        EXPECT_TRUE(lifecycle->FireObjectEvent(oePostSave, QString::fromLatin1(c.name), c.kind));
        EXPECT_EQ(other->Eval(c.otherTakes), "1");
        other->Execute(c.otherReleases);
    }

    // A class: the class definition global's lock.
    other->Execute("Lock +^oddDEF(\"Sample.Q\"):0");
    prompts->clearRecords();
    EXPECT_FALSE(lifecycle->FireObjectEvent(oePostModify, QStringLiteral("Sample.Q"), okClass));
    EXPECT_EQ(classes.undos, 1);
    EXPECT_EQ(shownMessages(),
              QStringList{QStringLiteral("Can not edit class \"Sample.Q\" - it is being edited by another user.")});
    other->Execute("Lock -^oddDEF(\"Sample.Q\")");
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePostModify, QStringLiteral("Sample.Q"), okClass));
    EXPECT_FALSE(hasNode("lockresult", {}));
}

TEST_F(SourcesTest, ProjectsTakeNoLock)
{
    transcript().clear();
    EXPECT_TRUE(lifecycle->FireObjectEvent(oePostModify, QStringLiteral("Demo"), okProject));
    EXPECT_FALSE(anySent("LockRoutine"));
    EXPECT_FALSE(anySent("oddDEF"));
}

TEST_F(SourcesTest, MappedObjectsAreProtected)
{
    store().set("%KRVMAP", {"USER", "RTN", "ABC"}, ts::StoredValue{"%SYS", false});
    store().set("%KRVMAP", {"USER", "CLS", "Sample.Mapped"}, ts::StoredValue{"%SYS", false});
    EXPECT_TRUE(lifecycle->CheckProtect(QStringLiteral("ABC.MAC"), okMacro));
    EXPECT_TRUE(lifecycle->CheckProtect(QStringLiteral("ABC.INT"), okIntermediate));
    EXPECT_FALSE(lifecycle->CheckProtect(QStringLiteral("ABD.MAC"), okMacro));
    EXPECT_TRUE(lifecycle->CheckProtect(QStringLiteral("Sample.Mapped"), okClass));
    EXPECT_FALSE(lifecycle->CheckProtect(QStringLiteral("Sample.Person"), okClass));
    EXPECT_FALSE(lifecycle->CheckProtect(QStringLiteral("/csp/user/a.csp"), okCSP));
    // In another namespace the mapping does not apply.
    connection->Execute("zn \"SAMPLES\"");
    EXPECT_FALSE(lifecycle->CheckProtect(QStringLiteral("ABC.MAC"), okMacro));
}

TEST_F(SourcesTest, MappedObjectHintAndManualToggle)
{
    store().set("%KRVMAP", {"USER", "RTN", "ABC"}, ts::StoredValue{"%SYS", false});
    routines.currentName = QStringLiteral("ABC.MAC");
    routines.currentKind = okMacro;
    lifecycle->AddLockItem(QStringLiteral("ABC.MAC"), okMacro, 1);
    EXPECT_EQ(lifecycle->ReadOnlyPanelHint(), QStringLiteral("Object is mapped from another namespace"));

    // Double click on "RO": No keeps it, Yes unlocks; double click on blank: Yes locks.
    prompts->answer(mrNo);
    lifecycle->ToggleObjectLock();
    EXPECT_TRUE(lifecycle->IsCurrentObjectLocked());
    prompts->answer(mrYes);
    lifecycle->ToggleObjectLock();
    EXPECT_FALSE(lifecycle->IsCurrentObjectLocked());
    EXPECT_FALSE(routines.readOnlyState.value(QStringLiteral("ABC.MAC")));
    prompts->answer(mrYes);
    lifecycle->ToggleObjectLock();
    EXPECT_TRUE(lifecycle->IsCurrentObjectLocked());
    EXPECT_EQ(shownMessages(), (QStringList{QStringLiteral("Do you really want to unlock object?"),
                                            QStringLiteral("Do you really want to unlock object?"),
                                            QStringLiteral("Do you really want to lock object?")}));
    // Another tab's object is not the current one.
    workbench->currentTab = TBrowserTab::Globals;
    EXPECT_FALSE(lifecycle->IsCurrentObjectLocked());
}

class TimeStampTest : public SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        sourcestest::storeRoutine(store(), "rMAC", "ABC", {"ABC ;", " q"});
        routines.currentName = QStringLiteral("ABC.MAC");
        routines.currentKind = okMacro;
        serverStamp = lifecycle->ObjectTimeStamp(QStringLiteral("ABC.MAC"));
        serverTime = QDateTime::fromString(serverStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QString shifted(qint64 seconds, qint64 days = 0) const
    {
        return serverTime.addDays(days).addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QString serverStamp;
    QDateTime serverTime;
};

TEST_F(TimeStampTest, ServerStampOfARoutine)
{
    // ^rMAC("ABC",0) holds the horolog 66000,3600: day 66000 after 31 Dec 1840, one o'clock.
    EXPECT_EQ(serverTime, QDateTime(QDate(1840, 12, 31).addDays(66000), QTime(1, 0)));
    EXPECT_EQ(lifecycle->ObjectTimeStamp(QStringLiteral("NONE.MAC")), QString());
}

TEST_F(TimeStampTest, DifferencesOfferAReload)
{
    struct Case {
        const char *title;
        qint64 seconds;
        qint64 days;
        bool offered;
    } const cases[] = {
        {"same stamp", 0, 0, false},
        {"8 seconds", -8, 0, false},
        {"9 seconds", -9, 0, true},
        {"an hour", -3600, 0, true},
        {"another day, same time", 0, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        prompts->clearRecords();
        routines.reloaded.clear();
        routines.stamps[QStringLiteral("ABC.MAC")] = shifted(c.seconds, c.days);
        prompts->answer(mrYes);
        lifecycle->CheckServerTimeStamps();
        EXPECT_EQ(prompts->records().size(), c.offered ? 1 : 0);
        EXPECT_EQ(routines.reloaded.size(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(prompts->records().at(0).text,
                      QStringLiteral("Routine \"ABC.MAC\" has changed, would you like to reload it?"));
            EXPECT_EQ(routines.stamps.value(QStringLiteral("ABC.MAC")), serverStamp);
        } else {
            while (prompts->pendingAnswers() > 0)
                prompts->message(QString(), mtInformation, TMsgDlgButtons(mbOK), QString());
        }
    }
}

TEST_F(TimeStampTest, NoStillStoresTheNewStampAndKeepsReadOnly)
{
    routines.stamps[QStringLiteral("ABC.MAC")] = shifted(-60);
    lifecycle->AddLockItem(QStringLiteral("ABC.MAC"), okMacro, 1);
    prompts->answer(mrNo);
    lifecycle->CheckServerTimeStamps();
    EXPECT_TRUE(routines.reloaded.isEmpty());
    EXPECT_EQ(routines.stamps.value(QStringLiteral("ABC.MAC")), serverStamp);
    EXPECT_TRUE(lifecycle->IsCurrentObjectLocked());
    // The same change is not offered again.
    prompts->clearRecords();
    lifecycle->CheckServerTimeStamps();
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(TimeStampTest, NothingWithoutAnObjectOrAStamp)
{
    routines.stamps[QStringLiteral("ABC.MAC")] = QString();
    lifecycle->CheckServerTimeStamps();
    routines.stamps[QStringLiteral("ABC.MAC")] = shifted(-60);
    routines.hasCurrent = false;
    lifecycle->CheckServerTimeStamps();
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST(OlderServers, NoStampWithoutTheProjectClassMethod)
{
    servertest::ServerClient client(ts::VersionProfile::V41);
    sourcestest::FakeWorkbench workbench(client.connection.get());
    TObjectLifecycle lifecycle(workbench);
    sourcestest::storeRoutine(client.server->store(), "rMAC", "ABC", {"ABC ;"});
    EXPECT_EQ(lifecycle.ObjectTimeStamp(QStringLiteral("ABC.MAC")), QString());
    // Mapping is not asked of servers before object-API version 5.
    client.server->store().set("%KRVMAP", {"USER", "RTN", "ABC"}, ts::StoredValue{"%SYS", false});
    EXPECT_FALSE(lifecycle.CheckProtect(QStringLiteral("ABC.MAC"), okMacro));
}

} // namespace objectlifecycle_test
