#pragma once
// Shared pieces of the wizard tests: a widget application, two servers (the sample namespace
// and an empty one), a settings table in a scratch file, routines written into a server's
// store, a project written as an XML project document, and prompts that fail the test when
// anything asks.

#include "core/tests/testapplication.h"
#include "core/vregistry.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/tests/projectserver_fixture.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/interchange/xmldocument.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wizardtest {

using projecttest::S;
using projecttest::ServerClient;

// Every prompt is a test failure: silent paths must not ask.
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

// The lines of a text file written with LF line ends (none when it cannot be read).
inline QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line end
    return lines;
}

// The source server's project with its forms' classes, as an XML project document.
inline void writeProjectXml(TMConnect *source, TKorvelProject &project, const QString &fileName)
{
    TServerClassCache classes(source);
    QList<TCacheClass *> loaded;
    for (int i = 0; i < project.Forms.Count(); ++i)
        loaded << classes.FindClass(project.Forms[i].Name);
    QDomDocument doc = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement root = doc.documentElement();
    ASSERT_TRUE(ExportProjectXML(root, project));
    ASSERT_TRUE(ExportProjectContentsXML(root, project, loaded, source));
    SaveExportDocument(doc, fileName);
}

// Writes a routine's source lines into the store the way the server keeps them.
inline void putRoutine(ServerClient &sc, const QByteArray &global, const QByteArray &name, const QList<QByteArray> &lines)
{
    int n = 0;
    for (const QByteArray &line : lines)
        sc.server->store().set(global, {name, "0", QByteArray::number(++n)}, ts::StoredValue{line, false});
    sc.server->store().set(global, {name, "0", "0"}, ts::StoredValue{QByteArray::number(n), true});
}

// The pre/post routine: each entry point files the project name under its own name.
inline void putPrePostRoutine(ServerClient &sc, const QByteArray &name)
{
    putRoutine(sc, "rMAC", name,
               {name + " ; pre/post actions", " q", "PreExport(p) s ^PP(\"PreExport\")=p q \"pre-export done\"",
                "PostExport(p) s ^PP(\"PostExport\")=p q 1", "PreImport(p) s ^PP(\"PreImport\")=p q \"pre-import done\"",
                "PostImport(p) s ^PP(\"PostImport\")=p q 1"});
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ASSERT_TRUE(dir.isValid());
        settings.setSettingsFile(dir.filePath(S("settings.ini")));
        settings.setRootKey(S("Software\\Dravex\\Korvel Developer"));
        settings.AddEntry(S("EXIMPath"), QString(), dir.path(), etString);
        settings.AddEntry(S("CompileOptions"), QString(), S("u"), etString);
        settings.Loaded();
    }
    QString path(const char *name) const { return dir.filePath(S(name)); }
    // The text a server holds at ^G(subs), or "<none>".
    static QByteArray global(ServerClient &sc, const QByteArray &name, const ts::Subscripts &subs)
    {
        const auto v = sc.server->store().get(name, subs);
        return v ? v->text : QByteArrayLiteral("<none>");
    }

    QTemporaryDir dir;
    TVRegistry settings;
};

// Presses a button the way a user does: nothing happens when it is disabled.
inline void press(QPushButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
    button->click();
}

} // namespace wizardtest
