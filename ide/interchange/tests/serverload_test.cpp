// Real exports loaded by the server itself ($System.OBJ.Load): the development environment then
// lists and opens their projects in both storage modes and reads their CSP pages.

#include "ide/interchange/tests/projectserver_fixture.h"

#include "ide/classmodel/cachecsp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace serverload_test_p {

using namespace projecttest;

namespace {

// The export as a server with 8-bit text can load it: characters beyond U+00FF (which make the
// server refuse the whole file) become "?", in a copy kept in folder.
QString loadableCopy(const QString &file, const QString &folder)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return file;
    QString text = QString::fromUtf8(in.readAll());
    for (QChar &c : text) {
        if (c.unicode() > 0xFF)
            c = QLatin1Char('?');
    }
    const QString copy = QDir(folder).filePath(QFileInfo(file).fileName());
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly))
        return file;
    out.write(text.toUtf8());
    return copy;
}

// The names of a project's forms or CSP pages, in order.
template <class Items> QStringList namesOf(const Items &items)
{
    QStringList names;
    for (int i = 0; i < items.Count(); ++i)
        names << items[i].Name;
    return names;
}

} // namespace

TEST(ServerLoadedExport, ProjectsAndPagesAreOpenedLikeTheDevelopmentEnvironmentsOwn)
{
    const struct {
        const char *file;
        const char *project;
        QStringList forms;
        QStringList pages;
        const char *application; // the pages' CSP application folder
    } cases[] = {
        {"intersystems-community__cache-localization-manager__CLM.xml", "CLM", {S("CLM.Broker"), S("CLM.Utils")},
         {S("csp/clm/index.CSP")}, "clm"},
        {"objectscript__cache-ea-uml__EA.xml", "EA_02", {S("UML.ReaderEA"), S("UML.WriterEA")},
         {S("csp/sys/ExportEA.csp"), S("csp/sys/ExportEA2.csp"), S("csp/sys/ExportFinish.csp"),
          S("csp/sys/ImportEA.csp"), S("csp/sys/ImportEA2.csp"), S("csp/sys/ImportFinish.csp")},
         "sys"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        QTemporaryDir sandbox;
        QDir(sandbox.path()).mkpath(QStringLiteral("cspfiles/") + QLatin1String(k.application));
        ts::TestServerOptions options;
        options.sandboxDir = sandbox.path();
        QTemporaryDir copies;
        options.loadFolders = {copies.path()};
        ts::TestServer server(options);
        auto connection = servertest::connectLocal(server.start());
        ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());

        const QString file =
            loadableCopy(QDir(QStringLiteral(KORVEL_XMLCLASS_CORPUS)).filePath(QLatin1String(k.file)), copies.path());
        ASSERT_EQ(connection->Eval("$System.OBJ.Load(\"" + toServer(file) + "\")"), "1");
        EXPECT_EQ(fromServer(connection->Eval("$o(^KRVProject(\"\"))")), QLatin1String(k.project))
            << "the open-project list";
        for (bool classMode : {false, true}) {
            SCOPED_TRACE(classMode ? "class mode" : "global mode");
            TKorvelProject p(QLatin1String(k.project), classMode, connection.get());
            EXPECT_TRUE(p.ProjectExists(p.Name));
            p.LoadProject();
            EXPECT_EQ(namesOf(p.Forms), k.forms);
            QStringList pages = namesOf(p.CSPPages);
            pages.sort();
            EXPECT_EQ(pages, k.pages);
            // Each page opens from the file its URL names, as the editor reads it (with CR LF line
            // ends whatever the file has).
            for (int i = 0; i < p.CSPPages.Count(); ++i) {
                const QString fileName = TCacheCSP::GetFileNameByUrl(connection.get(), p.CSPPages[i].Name);
                ASSERT_FALSE(fileName.isEmpty()) << p.CSPPages[i].Name.toStdString();
                QFile host(sandbox.path() + fileName);
                ASSERT_TRUE(host.open(QIODevice::ReadOnly)) << fileName.toStdString();
                const QString text = TCacheCSP::ReadFile(connection.get(), fileName);
                EXPECT_FALSE(text.isEmpty());
                EXPECT_EQ(toServer(text).replace("\r\n", "\n"), host.readAll());
            }
        }
    }
}

} // namespace serverload_test_p
