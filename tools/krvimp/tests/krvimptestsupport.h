#pragma once
// Shared pieces of the import utility's tests: a scratch folder with its own settings file, the
// sample server's project "Demo" written as a project file by the export code, servers that are
// empty or ask for a login, and prompts that fail the test when anything asks.

#include "core/tests/server/fixture.h"
#include "core/tests/testapplication.h"
#include "ide/interchange/project.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/interchange/xmldocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krvimptest {

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Every prompt is a test failure: unattended runs must not ask or show anything.
class FailingPrompts : public IUserPrompts {
public:
    TModalResult message(const QString &text, TMsgDlgType, TMsgDlgButtons, const QString &) override
    {
        ADD_FAILURE() << "prompt shown: " << text.toStdString();
        return mrNo;
    }
    bool inputQuery(const QString &, const QString &prompt, QString &) override
    {
        ADD_FAILURE() << "input asked: " << prompt.toStdString();
        return false;
    }
};

// A server that lets in only this user with this password.
inline std::unique_ptr<ts::TestServer> loginServer(const char *user, const char *password)
{
    ts::TestServerOptions options;
    options.userName = user;
    options.password = password;
    return std::make_unique<ts::TestServer>(options);
}

inline QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line end
    return lines;
}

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
        TServerClassCache classes(source.connection.get());
        QList<TCacheClass *> loaded;
        for (int i = 0; i < demo.Forms.Count(); ++i)
            loaded << classes.FindClass(demo.Forms[i].Name);
        QDomDocument doc = NewExportDocument(ExportDocumentKind::Projects);
        QDomElement root = doc.documentElement();
        ASSERT_TRUE(ExportProjectXML(root, demo));
        ASSERT_TRUE(ExportProjectContentsXML(root, demo, loaded, source.connection.get()));
        SaveExportDocument(doc, fileName);
    }

    QTemporaryDir dir;
    QString settingsFile;
};

} // namespace krvimptest
