// The command table and the command state by browser tab, in memory.

#include "ide/shell/commandtable.h"

#include "ide/shell/tests/shelltestsupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using shelltest::S;

QSet<QString> commandNames(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *name : list)
        set.insert(S(name));
    return set;
}

TEST(CommandTable, EveryCommandIsDeclaredOnceInAMenuThatExists)
{
    QSet<QString> menus;
    for (const TMenuDecl &menu : MenuTable()) {
        EXPECT_TRUE(!*menu.parent || menus.contains(S(menu.parent))) << menu.name;
        menus.insert(S(menu.name));
    }
    QSet<QString> seen;
    for (const TCommandDecl &command : CommandTable()) {
        EXPECT_FALSE(seen.contains(S(command.name))) << command.name;
        seen.insert(S(command.name));
        EXPECT_TRUE(!*command.menu || menus.contains(S(command.menu))) << command.name;
    }
    EXPECT_EQ(DisabledByDefaultCommands().size(), 67);
    for (const QString &name : DisabledByDefaultCommands())
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    for (const QString &name : ManagedCommands())
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    for (const QString &item : MainToolbarItems())
        EXPECT_TRUE(item == S("-") || seen.contains(item)) << item.toStdString();
    // Menu item and tool button of one command share its handler.
    EXPECT_EQ(CommandHandlerName(*FindCommand(S("miSave"))), CommandHandlerName(*FindCommand(S("tbSave"))));
    EXPECT_EQ(CommandHandlerName(*FindCommand(S("miRun"))), S("tbRunClick"));
    EXPECT_EQ(CommandHandlerName(*FindCommand(S("miReconnect"))), S("miReconnectClick"));
}

TEST(CommandState, ByBrowserTab)
{
    const struct {
        TBrowserTab tab;
        QSet<QString> enabled;
        QSet<QString> disabled;
    } cases[] = {
        {TBrowserTab::ObjectInspector,
         commandNames({"miCut", "miCopy", "miPaste", "miUndo", "miDelete", "tbDelete", "miAlign", "miSize", "miScale",
                "miCreationOrder", "miEditTabOrder"}),
         commandNames({"miProjectOpen", "tbOpenProject", "miNewClass", "miReconnect", "miSave", "miApplyChanges", "tbNew"})},
        {TBrowserTab::Globals, commandNames({"miDelete", "tbDelete", "miIncrementalSearch", "miImportClassDefinition", "miReconnect"}),
         commandNames({"miReplace", "miCut", "miSave", "tbNew", "tbCompile", "miFind"})},
        {TBrowserTab::Classes,
         commandNames({"tbNew", "miSave", "tbSaveAll", "tbCompile", "tbRun", "miNewMethod", "mmiNewProjection",
                "miShowDocumentation", "miReplace", "miApplyChanges", "miCopy"}),
         commandNames({"miCloseRoutine", "miProjectClose", "mmiAddclasses", "miAlign", "Project1"})},
        {TBrowserTab::Routines, commandNames({"miCloseRoutine", "mmiCloseAll", "tbCompile", "miFind", "miReplace"}),
         commandNames({"tbRun", "miNewMethod", "miProjectSave"})},
        {TBrowserTab::Project,
         commandNames({"miProjectClose", "miProjectExport", "mmiAddclasses", "mmiAddCSPpage", "miProjectSave",
                "miProjectDelete", "tbRun", "tbCompile"}),
         commandNames({"miCut", "miFind", "miApplyChanges", "mmiDeleteFolder"})},
        {TBrowserTab::CSP, commandNames({"mmiCloseAll", "miCut", "miFind", "miSave"}), commandNames({"tbCompile", "tbRun"})},
    };
    for (const auto &c : cases) {
        const QSet<QString> enabled = EnabledCommands(TCommandContext{c.tab, false, false});
        for (const QString &name : c.enabled)
            EXPECT_TRUE(enabled.contains(name)) << int(c.tab) << " " << name.toStdString();
        for (const QString &name : c.disabled)
            EXPECT_FALSE(enabled.contains(name)) << int(c.tab) << " " << name.toStdString();
        // Commands whose state the rules never give stay off.
        EXPECT_FALSE(enabled.contains(S("miSaveProjectAs")));
        EXPECT_FALSE(enabled.contains(S("miExportFormDefinition")));
        EXPECT_FALSE(enabled.contains(S("miDesignWindow")));
    }
}

TEST(CommandState, DesignTabAndOpenProject)
{
    const QSet<QString> plain = EnabledCommands(TCommandContext{TBrowserTab::Classes, false, false});
    const QSet<QString> more = EnabledCommands(TCommandContext{TBrowserTab::Classes, true, true});
    EXPECT_EQ(more - plain, commandNames({"miDesignWindow", "Project1"}));
    EXPECT_EQ(ViewCommandOf(TBrowserTab::CSP), S("CSPfiles1"));
    EXPECT_TRUE(ViewCommandOf(TBrowserTab::ObjectInspector).isEmpty());
}

TEST(CommandTable, HintParts)
{
    EXPECT_EQ(ShortHint(S("Save|Saves current item")), S("Save"));
    EXPECT_EQ(LongHint(S("Save|Saves current item")), S("Saves current item"));
    EXPECT_EQ(ShortHint(S("|Closes application.")), QString());
    EXPECT_EQ(LongHint(S("Go to")), S("Go to"));
    EXPECT_EQ(ShortHint(S("Go to")), S("Go to"));
}

} // namespace

namespace {

TEST(SaveAsNames, TheExtensionComesOffOnlyAtTheEnd)
{
    const struct {
        const char *chosen;
        const char *extension;
        const char *name;
    } cases[] = {
        {"Sample.Person.cls", ".cls", "Sample.Person"},
        {"Sample.Person.CLS", ".cls", "Sample.Person"},
        {"My.clsTools.Helper.cls", ".cls", "My.clsTools.Helper"},
        {"My.clsTools.Helper", ".cls", "My.clsTools.Helper"},
        {"Demo.prj", ".prj", "Demo"},
        {"Demo.prjx", ".prj", "Demo.prjx"},
        {"Old.prj.Copy.prj", ".prj", "Old.prj.Copy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveAsName(QString::fromLatin1(c.chosen), QString::fromLatin1(c.extension)),
                  QString::fromLatin1(c.name))
            << c.chosen;
    EXPECT_EQ(GlobalSaveAsName(QStringLiteral("Copy.glbData.glb")), QStringLiteral("^Copy.glbData"));
    EXPECT_EQ(GlobalSaveAsName(QStringLiteral("^Copy.GLB")), QStringLiteral("^Copy"));
}

} // namespace
