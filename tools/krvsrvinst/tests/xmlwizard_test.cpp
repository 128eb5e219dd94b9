// The installation script reader on small scripts and on the package's own script.

#include "core/errors.h"
#include "core/prompts.h"
#include "tools/krvsrvinst/xmlwizard.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace xmlwizard_test_p {

namespace {

QByteArray script(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<Server_Installation_Wizard_Script>" + body + "</Server_Installation_Wizard_Script>";
}

} // namespace

TEST(XMLWizard, ReadsThePackageScript)
{
    TXMLWizard w;
    w.Load(QStringLiteral(KORVEL_SRVINST_PACKAGE "/install.xml"));
    EXPECT_EQ(w.ApplicationName, QStringLiteral("Korvel Sample Components"));
    EXPECT_TRUE(w.Description.startsWith(QStringLiteral("Welcome to the Korvel server installation.\r\n\r\nThis wizard")));
    EXPECT_FALSE(w.Description.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(w.PictureError.isEmpty()) << w.PictureError.toStdString();
    EXPECT_EQ(w.Picture.size(), QSize(164, 314));
    ASSERT_EQ(w.Items.size(), 3);
    const TFileItemInfo &include = w.Items.at(0);
    EXPECT_EQ(include.Kind, fkRoutine);
    EXPECT_EQ(include.RelativePath, QStringLiteral("routines"));
    EXPECT_EQ(include.DisplayName, QStringLiteral("KRVInstall include"));
    EXPECT_EQ(w.Items.at(1).Kind, fkClass);
    EXPECT_EQ(w.Items.at(1).Compile, 1);
    EXPECT_EQ(w.Items.at(2).FileName, QStringLiteral("KRVInstallDemo.rsa"));
    EXPECT_EQ(w.Items.at(2).Cache5FileName, QStringLiteral("KRVInstallDemo.xml"));
    EXPECT_EQ(w.Items.at(2).RunPoint, QStringLiteral("d ^KRVInstallDemo"));
}

TEST(XMLWizard, ItemAttributesByKind)
{
    TXMLWizard w;
    w.LoadFromBytes(script("<installdata>"
                           "<class filename=\"a.cdl\" compile=\"yes\" run_point=\"d ^X\"/>"
                           "<routine filename=\"r.rsa\" namespace=\"SAMPLES\" run_point=\"d ^R\" compile=\" 2 \"/>"
                           "<readme filename=\"x.txt\" namespace=\"USER\" run_point=\"d ^Y\"/>"
                           "<class/>"
                           "<!-- a comment is no item -->text"
                           "<class relative_path=\"../../etc\" filename=\"passwd\" namespace=\"USER\" compile=\"1\"/>"
                           "</installdata><installdata><class filename=\"second\"/></installdata>"),
                    QStringLiteral("t"));
    ASSERT_EQ(w.Items.size(), 5);
    const TFileItemInfo &cls = w.Items.at(0);
    EXPECT_EQ(cls.Kind, fkClass);
    EXPECT_EQ(cls.Compile, 0) << "a word is no number";
    EXPECT_TRUE(cls.NameSpace.isEmpty());
    EXPECT_TRUE(cls.RunPoint.isEmpty()) << "a class's run point is not read";
    const TFileItemInfo &routine = w.Items.at(1);
    EXPECT_EQ(routine.Kind, fkRoutine);
    EXPECT_EQ(routine.NameSpace, QStringLiteral("SAMPLES"));
    EXPECT_EQ(routine.RunPoint, QStringLiteral("d ^R"));
    EXPECT_EQ(routine.Compile, 1);
    const TFileItemInfo &other = w.Items.at(2);
    EXPECT_EQ(other.Kind, fkOther);
    EXPECT_TRUE(other.NameSpace.isEmpty());
    EXPECT_TRUE(other.RunPoint.isEmpty());
    EXPECT_TRUE(w.Items.at(3).FileName.isEmpty());
    // The reader keeps what the script says; the installer decides what it may reach.
    EXPECT_EQ(w.Items.at(4).RelativePath, QStringLiteral("../../etc"));
}

TEST(XMLWizard, TextsOfTheFirstElementsOnly)
{
    TXMLWizard w;
    w.LoadFromBytes(script("<unknown>x</unknown><installation_appname>One</installation_appname>"
                           "<installation_appname>Two</installation_appname>"
                           "<description>a\nb\r\nc</description><description>no</description>"),
                    QStringLiteral("t"));
    EXPECT_EQ(w.ApplicationName, QStringLiteral("One"));
    EXPECT_EQ(w.Description, QStringLiteral("a\r\nb\r\nc"));
    EXPECT_TRUE(w.Items.isEmpty()) << "no installdata, no items";
    EXPECT_TRUE(w.Picture.isNull());
    EXPECT_TRUE(w.PictureError.isEmpty());

    w.LoadFromBytes(script("<installation_appname/><description><b>x</b></description>"), QStringLiteral("t"));
    EXPECT_TRUE(w.ApplicationName.isEmpty());
    EXPECT_TRUE(w.Description.isEmpty());
}

TEST(XMLWizard, BadPictureIsLeftOutAndTheScriptStillLoads)
{
    struct Case {
        const char *name;
        QByteArray picture;
    };
    const Case cases[] = {
        {"not hexadecimal", "424DZZ00"},
        {"not a bitmap", "00112233445566778899"},
        {"cut short", "424D3E0000000000"},
    };
    for (const Case &c : cases) {
        TXMLWizard w;
        w.LoadFromBytes(script("<installation_appname>App</installation_appname><picture>" + c.picture
                               + "</picture><installdata><class filename=\"a.cdl\"/></installdata>"),
                        QStringLiteral("t"));
        EXPECT_TRUE(w.Picture.isNull()) << c.name;
        EXPECT_FALSE(w.PictureError.isEmpty()) << c.name;
        EXPECT_EQ(w.ApplicationName, QStringLiteral("App")) << c.name;
        EXPECT_EQ(w.Items.size(), 1) << c.name;
    }
    // Lines of pairs, each with a last single digit dropped and blanks around it ignored.
    EXPECT_EQ(TXMLWizard::PictureBytes(QStringLiteral("  0A0b1\n\t FF \r\n7")), QByteArray("\x0a\x0b\xff", 3));
}

TEST(XMLWizard, WrongRootRaisesAndMalformedTextIsReportedAndLeavesTheScriptEmpty)
{
    TXMLWizard w;
    w.LoadFromBytes(script("<installation_appname>Kept?</installation_appname>"), QStringLiteral("t"));
    EXPECT_THROW(w.LoadFromBytes("<Other><installation_appname>x</installation_appname></Other>", QStringLiteral("t")),
                 EDravexUserError);

    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    prompts->answer(mrOk);
    w.LoadFromBytes(script("<installation_appname>A</installation_appname><installdata><class/>"), QStringLiteral("t"));
    EXPECT_TRUE(w.ApplicationName.isEmpty());
    EXPECT_TRUE(w.Items.isEmpty());
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).type, mtError);
    EXPECT_TRUE(prompts->records().at(0).text.contains(QStringLiteral("line"))) << prompts->records().at(0).text.toStdString();

    prompts->answer(mrOk);
    w.Load(QStringLiteral("/no/such/script.xml"));
    EXPECT_EQ(prompts->records().size(), 2);
}

} // namespace xmlwizard_test_p
