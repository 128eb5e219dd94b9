// The code designer: the surface's requests forwarded to the handlers, and the handlers' work on
// the designed class (event methods created, shown, offered, renamed, their state, deleted;
// components becoming, renaming and losing their properties).

#include "ide/designer/codedesigner.h"
#include "ide/designer/dfmanalyzer.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace {

// The development environment as the handlers see it, recording what they tell it.
class HostStandIn : public IDesignerHost {
public:
    TCacheClass *DesignedClass() override { return cls; }
    bool DesignPageShown() const override { return designShown; }
    void PropertyNodeRemoved(const QString &name) override { log << QStringLiteral("removed ") + name; }
    void PropertyNodeRenamed(const QString &o, const QString &n) override { log << QStringLiteral("renamed %1 %2").arg(o, n); }
    void MethodNodeAdded(const QString &name) override { log << QStringLiteral("method node ") + name; }
    void MethodNodeRenamed(const QString &o, const QString &n) override { log << QStringLiteral("method renamed %1 %2").arg(o, n); }
    void ShowMethodCode(const QString &name, int line, int column) override
    {
        log << QStringLiteral("show %1 %2:%3").arg(name).arg(line).arg(column);
    }
    void ReportDataRenamed(const QString &n) override { log << QStringLiteral("report data ") + n; }
    void UpdateUndoState() override { log << QStringLiteral("undo state"); }

    TCacheClass *cls = nullptr;
    bool designShown = true;
    QStringList log;
};

const TDesignEventType &event(const char16_t *name) { return *TDesignRegistry::instance().FindEventType(name); }

class CodeDesigner : public ::testing::Test {
protected:
    void SetUp() override
    {
        cls.SetClassName(QStringLiteral("Test.Form"));
        cls.Loaded = true;
        cls.MajorVersionCache = 5;
        host.cls = &cls;
        handlers.Attach(designer);
    }

    TCacheClass cls;
    HostStandIn host;
    TDesignerMethodHandlers handlers{host};
    TKorvelCodeDesigner designer;
};

TEST_F(CodeDesigner, DoubleClickCreatesTheMethodThenJumpsToIt)
{
    EXPECT_FALSE(designer.MethodExists(QStringLiteral("Button1Click")));
    EXPECT_EQ(designer.GetMethodState(QStringLiteral("Button1Click")), 1);
    designer.CreateMethod(QStringLiteral("Button1Click"), event(u"TNotifyEvent"));
    const TCacheMethod *m = cls.FindLoadedMethod(QStringLiteral("Button1Click"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Implementation,
              (QStringList{" ; Args format: $lb(Sender)", " n Sender", " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))",
                           " ;Beginning of user code", " ;End of user code", " s Args=$lb(Sender)", " q"}));
    EXPECT_EQ(host.log, QStringList{QStringLiteral("method node Button1Click")});
    EXPECT_TRUE(designer.MethodExists(QStringLiteral("Button1Click")));
    // Empty user code: state 0; with code: 2.
    EXPECT_EQ(designer.GetMethodState(QStringLiteral("Button1Click")), 0);
    // A second double-click: nothing new, a jump behind the blank of the first user-code line.
    designer.CreateMethod(QStringLiteral("Button1Click"), event(u"TNotifyEvent"));
    designer.ShowMethod(QStringLiteral("Button1Click"));
    EXPECT_EQ(host.log.last(), QStringLiteral("show Button1Click 4:1"));
    cls.FindLoadedMethod(QStringLiteral("Button1Click"))->Implementation.insert(4, QStringLiteral(" w 1"));
    EXPECT_EQ(designer.GetMethodState(QStringLiteral("Button1Click")), 2);
    EXPECT_THROW(designer.ShowMethod(QStringLiteral("Nothing")), EDravexUserError);
    try {
        designer.ShowMethod(QStringLiteral("Nothing"));
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't find method 'Nothing'"));
    }
}

TEST_F(CodeDesigner, MethodsOfferedOnlyForEventsOfTheSameParameters)
{
    CreateEventMethod(cls, QStringLiteral("Clicked"), event(u"TNotifyEvent"));
    CreateEventMethod(cls, QStringLiteral("Keyed"), event(u"TKeyEvent"));
    TCacheMethod *old = cls.AddMethod(QStringLiteral("OldStyle"));
    old->FormalSpec = QStringLiteral("Args:%String");
    old->Implementation = {QStringLiteral(" ; Args format: $lb(Sender)"), QStringLiteral(" ;Begining of user code"),
                           QStringLiteral(" ;End of user code"), QStringLiteral(" q")};
    TCacheMethod *plain = cls.AddMethod(QStringLiteral("Helper"));
    plain->Implementation = {QStringLiteral(" q 1")};
    QStringList notify;
    designer.GetMethods(event(u"TNotifyEvent"), notify);
    EXPECT_EQ(notify, (QStringList{"Clicked", "OldStyle"}));
    QStringList keys;
    designer.GetMethods(event(u"TKeyEvent"), keys);
    EXPECT_EQ(keys, QStringList{QStringLiteral("Keyed")});
    // The older marker spelling still marks an event method.
    EXPECT_EQ(designer.GetMethodState(QStringLiteral("OldStyle")), 0);
    QStringList code;
    designer.SetCodeList(&code);
    EXPECT_EQ(designer.GetCodeText(), &code);
    EXPECT_EQ(code, (QStringList{"Clicked", "Keyed", "OldStyle"}));
}

TEST_F(CodeDesigner, RenameAndDelete)
{
    CreateEventMethod(cls, QStringLiteral("Clicked"), event(u"TNotifyEvent"));
    CreateEventMethod(cls, QStringLiteral("Other"), event(u"TNotifyEvent"));
    EXPECT_THROW(designer.RenameMethod(QStringLiteral("Clicked"), QStringLiteral("Other")), EDravexUserError);
    EXPECT_THROW(designer.RenameMethod(QStringLiteral("Clicked"), QStringLiteral("Bad_Name")), EDravexUserError);
    designer.RenameMethod(QStringLiteral("Clicked"), QStringLiteral("Pressed"));
    EXPECT_NE(cls.FindLoadedMethod(QStringLiteral("Pressed")), nullptr);
    EXPECT_EQ(host.log.last(), QStringLiteral("method renamed Clicked Pressed"));
    // Off the Design page the rename is ignored.
    host.designShown = false;
    designer.RenameMethod(QStringLiteral("Pressed"), QStringLiteral("Again"));
    EXPECT_NE(cls.FindLoadedMethod(QStringLiteral("Pressed")), nullptr);
    host.designShown = true;
    // Deleting acts only while a class is being saved.
    designer.DeleteMethod(QStringLiteral("Pressed"));
    EXPECT_NE(cls.FindLoadedMethod(QStringLiteral("Pressed")), nullptr);
    designer.CurrentClass = &cls;
    designer.DeleteMethod(QStringLiteral("Pressed"));
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("Pressed")), nullptr);
    designer.UndoStateChanged();
    EXPECT_EQ(host.log.last(), QStringLiteral("undo state"));
}

TEST_F(CodeDesigner, ComponentsBecomeProperties)
{
    designer.ComponentInserted(TDesignComponentRef{QString(), QStringLiteral("CButton")}, QStringLiteral("Button1"));
    TCacheProperty *p = cls.FindProperty(QStringLiteral("Button1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type, QStringLiteral("%TMButton"));
    EXPECT_EQ(p->Collection, 4);
    cls.AddProperty(QStringLiteral("Taken"));
    // A name the class has, or one that cannot stand in server code, is refused.
    EXPECT_THROW(designer.ComponentRenamed(TDesignComponentRef{QStringLiteral("Button1"), QStringLiteral("CButton")},
                                           QStringLiteral("Taken")),
                 EDravexUserError);
    EXPECT_THROW(designer.ComponentInserted(TDesignComponentRef{QString(), QStringLiteral("CButton")}, QStringLiteral("Taken")),
                 EDravexUserError);
    EXPECT_THROW(designer.ComponentInserted(TDesignComponentRef{QString(), QStringLiteral("CButton")}, QStringLiteral("Btn_1")),
                 EDravexUserError);
    designer.ComponentRenamed(TDesignComponentRef{QStringLiteral("Button1"), QStringLiteral("CButton")}, QStringLiteral("OkButton"));
    EXPECT_EQ(p->Name, QStringLiteral("OkButton"));
    EXPECT_EQ(host.log.last(), QStringLiteral("renamed Button1 OkButton"));
    // A report's Data follows its new name.
    designer.ComponentInserted(TDesignComponentRef{QString(), QStringLiteral("CFReport")}, QStringLiteral("Report1"));
    designer.ComponentRenamed(TDesignComponentRef{QStringLiteral("Report1"), QStringLiteral("CFReport")}, QStringLiteral("Sales"));
    EXPECT_EQ(host.log.last(), QStringLiteral("report data Sales"));
    designer.ComponentDeleted(TDesignComponentRef{QStringLiteral("OkButton"), QStringLiteral("CButton")});
    EXPECT_EQ(cls.FindProperty(QStringLiteral("OkButton")), nullptr);
    EXPECT_EQ(host.log.last(), QStringLiteral("removed OkButton"));
}

TEST_F(CodeDesigner, WithoutHandlersRequestsAnswerTheirDefaults)
{
    TKorvelCodeDesigner bare;
    EXPECT_FALSE(bare.MethodExists(QStringLiteral("X")));
    EXPECT_EQ(bare.GetMethodState(QStringLiteral("X")), 2);
    EXPECT_TRUE(bare.ValidIdentifier(QStringLiteral("X")));
    EXPECT_TRUE(bare.TypeToString(3).isEmpty());
    QStringList list;
    bare.GetMethods(event(u"TNotifyEvent"), list);
    EXPECT_TRUE(list.isEmpty());
    bare.CreateMethod(QStringLiteral("X"), event(u"TNotifyEvent"));
    bare.ComponentInserted(TDesignComponentRef{}, QStringLiteral("X"));
    EXPECT_EQ(bare.GetCodeText(), nullptr);
}

} // namespace
