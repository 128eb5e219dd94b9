#pragma once
// Shared pieces of the import utility's tests: a scratch folder with its own settings file, the
// sample server's project "Demo" written as a project file by the export code, servers that are
// empty or ask for a login, and prompts that fail the test when anything asks.

#include "ide/interchange/wizards/tests/wizardtestsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krvimptest {

using projecttest::S;
using wizardtest::FailingPrompts;

// A server that lets in only this user with this password.
inline std::unique_ptr<ts::TestServer> loginServer(const char *user, const char *password)
{
    ts::TestServerOptions options;
    options.userName = user;
    options.password = password;
    return std::make_unique<ts::TestServer>(options);
}

using wizardtest::readLines;

inline bool anyLineContains(const QStringList &lines, const QString &text)
{
    return std::any_of(lines.begin(), lines.end(), [&text](const QString &line) { return line.contains(text); });
}

class ImportUtilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ASSERT_TRUE(dir.isValid());
        settingsFile = dir.filePath(S("settings.ini"));
    }
    QString path(const char *name) const { return dir.filePath(S(name)); }

    // The sample server's project "Demo" with its form classes as an XML project document. With
    // broken set, one method of the about box no longer parses.
    void writeSampleProject(const QString &fileName, bool broken = false)
    {
        servertest::ServerClient source(ts::VersionProfile::V50, true);
        if (broken)
            source.connection->Execute(
                "s ^KRVClassDef(\"Sample.DemoAbout\",\"Methods\",2,\"Implementation\",1)=\" s ..ModalResult=(1\"");
        TKorvelProject demo(S("Demo"), false, source.connection.get());
        demo.LoadProject();
        wizardtest::writeProjectXml(source.connection.get(), demo, fileName);
    }

    QTemporaryDir dir;
    QString settingsFile;
};

} // namespace krvimptest
