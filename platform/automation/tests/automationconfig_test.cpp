// The automation configuration: what it lets programs create, and what it refuses to configure.

#include "platform/automation/automationconfig.h"
#include "platform/automation/qtautomation.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomationConfiguration, ReadsPluginsAndDBusObjectsAndSkipsWhatItCannotUse)
{
    const AutomationConfiguration config = AutomationConfiguration::fromText(
        "; the user's automation classes\n"
        "[Plugins]\n"
        "Folder=/opt/korvel/automation\n"
        "\n"
        "[Sheets.Application]\n"
        "Provider=DBus\n"
        "Service=org.example.Sheets ; activated on demand\n"
        "Path=/org/example/Sheets\n"
        "Interface=org.example.Sheets\n"
        "[Clock.Object]\n"
        "provider=dbus\n"
        "bus=system\n"
        "service=org.example.Clock\n"
        "path=/\n"
        "interface=org.example.Clock\n"
        "[Sheets.application]\n" // the same program id again
        "Provider=dbus\nService=org.other.Sheets\nPath=/x\nInterface=org.other.Sheets\n"
        "[Com.Thing]\nProvider=com\n"
        "[No.Service]\nProvider=dbus\nPath=/a\nInterface=a.b\n"
        "[Bad.Path]\nProvider=dbus\nService=a.b\nPath=/a/../b\nInterface=a.b\n"
        "[Bad.Bus]\nProvider=dbus\nBus=starter\nService=a.b\nPath=/a\nInterface=a.b\n"
        "loose line\n");
    EXPECT_EQ(config.PluginFolder, QStringLiteral("/opt/korvel/automation"));
    ASSERT_EQ(config.DBusObjects.size(), 2);
    EXPECT_EQ(config.DBusObjects[0].ProgId, QStringLiteral("Sheets.Application"));
    EXPECT_FALSE(config.DBusObjects[0].SystemBus);
    EXPECT_EQ(config.DBusObjects[0].Address.Service, QStringLiteral("org.example.Sheets"));
    EXPECT_EQ(config.DBusObjects[0].Address.Path, QStringLiteral("/org/example/Sheets"));
    EXPECT_EQ(config.DBusObjects[0].Address.Interface, QStringLiteral("org.example.Sheets"));
    EXPECT_TRUE(config.DBusObjects[1].SystemBus);
    EXPECT_EQ(config.DBusObjects[1].Address.Path, QStringLiteral("/"));
    EXPECT_EQ(config.Warnings.size(), 6) << config.Warnings.join(QLatin1Char('\n')).toStdString();

    // A plugin folder gives an in-process provider; its D-Bus objects are known by program id only.
    const auto providers = providersFromConfiguration(AutomationConfiguration::fromText(
        "[Plugins]\nFolder=" KORVEL_TEST_PLUGIN_FOLDER "\n"));
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_TRUE(providers[0]->Knows(QStringLiteral("Korvel.TestCounter")));
    EXPECT_TRUE(providersFromConfiguration(AutomationConfiguration::fromText("")).empty());
    EXPECT_TRUE(AutomationConfiguration::fromFile(QStringLiteral("/nonexistent/automation.ini")).DBusObjects.isEmpty());
}

TEST(AutomationConfiguration, DBusNamesAreCheckedAsTheBusWouldCheckThem)
{
    struct Case {
        const char *text;
        bool service;
        bool interfaceName;
        bool path;
    };
    const Case cases[] = {
        {"org.example.Sheets", true, true, false},
        {"org.example-two.App_1", true, false, false},
        {"single", false, false, false},
        {"org..example", false, false, false},
        {"org.1example", false, false, false},
        {".org.example", false, false, false},
        {"org.example.", false, false, false},
        {"org.ex ample", false, false, false},
        {"/", false, false, true},
        {"/org/example/Sheets_1", false, false, true},
        {"/org/", false, false, false},
        {"org/example", false, false, false},
        {"/org//example", false, false, false},
        {"/org/ex-ample", false, false, false},
        {"", false, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(isValidDBusServiceName(text), c.service) << c.text;
        EXPECT_EQ(isValidDBusInterfaceName(text), c.interfaceName) << c.text;
        EXPECT_EQ(isValidDBusObjectPath(text), c.path) << c.text;
    }
    EXPECT_FALSE(isValidDBusServiceName(QStringLiteral("a.") + QString(300, QLatin1Char('b'))));
}

} // namespace
