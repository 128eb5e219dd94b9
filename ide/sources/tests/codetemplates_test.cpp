// The code templates file, the legacy file merge and the template dialog, in a temporary folder.

#include "ide/sources/codeeditor.h"
#include "ide/sources/codetemplates.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace codetemplates_test {

QByteArray legacyString(const QByteArray &text)
{
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size()), length.data());
    return length + text;
}

QByteArray legacyRecord(const QByteArray &name, const QByteArray &description, const QByteArray &code)
{
    return legacyString(name) + legacyString(description) + legacyString(code);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

class CodeTemplatesTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(CodeTemplatesTest, SaveAndLoadKeepTheThreeListsWithLineFeeds)
{
    TCodeInsightAdaptor out(path("studio.dci"));
    out.AddTemplate(TCodeInsightAdaptor::lnObjectScript, QStringLiteral("for"), QStringLiteral("loop <&>"),
                    QStringLiteral("  f i=1:1:n {\r\n  }\r\n"));
    out.AddTemplate(TCodeInsightAdaptor::lnBasic, QStringLiteral("sub"), QString(), QStringLiteral("Sub X()\r\nEnd Sub"));
    out.AddTemplate(TCodeInsightAdaptor::lnCSP, QStringLiteral("page"), QStringLiteral("a page"), QStringLiteral("<html/>"));
    ASSERT_TRUE(out.Save());

    TCodeInsightAdaptor in(path("studio.dci"));
    ASSERT_TRUE(in.Load());
    ASSERT_EQ(in.ListOfLanguage(0).size(), 1);
    EXPECT_EQ(in.ListOfLanguage(0).at(0).Code, QStringLiteral("f i=1:1:n {\n  }"));
    EXPECT_EQ(in.ListOfLanguage(0).at(0).Description, QStringLiteral("loop <&>"));
    EXPECT_EQ(in.ListOfLanguage(1).at(0).Code, QStringLiteral("Sub X()\nEnd Sub"));
    EXPECT_EQ(in.ListOfLanguage(2).at(0).Name, QStringLiteral("page"));
    EXPECT_EQ(&in.ListOfLanguage(7), &in.ListOfLanguage(0));
    QString code = QStringLiteral("unchanged");
    in.FindTemplateCode(0, QStringLiteral("FOR"), code);
    EXPECT_EQ(code, QStringLiteral("f i=1:1:n {\n  }"));
    in.FindTemplateCode(0, QStringLiteral("none"), code);
    EXPECT_EQ(code, QStringLiteral("f i=1:1:n {\n  }"));
}

TEST_F(CodeTemplatesTest, LoadingOddFiles)
{
    // No file: nothing, and no error.
    TCodeInsightAdaptor missing(path("none.dci"));
    EXPECT_TRUE(missing.Load());

    writeFile(path("other.dci"), "<?xml version=\"1.0\"?><Other><COS><Template><Name>x</Name></Template></COS></Other>");
    TCodeInsightAdaptor other(path("other.dci"));
    EXPECT_TRUE(other.Load());
    EXPECT_TRUE(other.ListOfLanguage(0).isEmpty());

    // A missing child gives an empty text; unknown elements are passed over.
    writeFile(path("partial.dci"),
              "<Templates><COS><Template><Name> a </Name><Extra/></Template></COS><Perl><Template/></Perl></Templates>");
    TCodeInsightAdaptor partial(path("partial.dci"));
    EXPECT_TRUE(partial.Load());
    ASSERT_EQ(partial.ListOfLanguage(0).size(), 1);
    EXPECT_EQ(partial.ListOfLanguage(0).at(0).Name, QStringLiteral("a"));
    EXPECT_EQ(partial.ListOfLanguage(0).at(0).Code, QString());

    // A damaged file is reported, not fatal, and adds nothing.
    writeFile(path("bad.dci"), "<Templates><COS><Template><Name>a</Name></Template></COS");
    TCodeInsightAdaptor bad(path("bad.dci"));
    QString error;
    EXPECT_FALSE(bad.Load(&error));
    EXPECT_TRUE(error.contains(QLatin1String("damaged"))) << error.toStdString();
    EXPECT_TRUE(bad.ListOfLanguage(0).isEmpty());
}

TEST_F(CodeTemplatesTest, LegacyMergeKeepsTheFileUntilTheTemplatesAreSaved)
{
    writeFile(path("krvdev.dci"), legacyRecord("For", "old loop", "f {}") + legacyRecord("new", "n", "w 1")
                                      + legacyString("cut") + legacyString("short"));
    TCodeInsightAdaptor adaptor(path("studio.dci"));
    adaptor.AddTemplate(TCodeInsightAdaptor::lnObjectScript, QStringLiteral("for"), QString(), QStringLiteral("x"));
    EXPECT_TRUE(adaptor.MergeLegacyFile(path("krvdev.dci")));
    // "For" is there already in another letter case; the cut record at the end is left out.
    ASSERT_EQ(adaptor.ListOfLanguage(0).size(), 2);
    EXPECT_EQ(adaptor.ListOfLanguage(0).at(1).Name, QStringLiteral("new"));
    EXPECT_EQ(adaptor.ListOfLanguage(0).at(1).Code, QStringLiteral("w 1"));
    EXPECT_TRUE(QFile::exists(path("krvdev.dci")));
    EXPECT_FALSE(QFile::exists(path("studio.dci")));
    ASSERT_TRUE(adaptor.Save());
    EXPECT_FALSE(QFile::exists(path("krvdev.dci")));
    TCodeInsightAdaptor again(path("studio.dci"));
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ListOfLanguage(0).size(), 2);
}

TEST_F(CodeTemplatesTest, LegacyLengthsAreChecked)
{
    QByteArray huge(4, '\0');
    qToLittleEndian<quint32>(0xFFFFFFF0u, huge.data());
    writeFile(path("huge.dci"), legacyRecord("a", "b", "c") + huge + "xyz");
    const TCodeInsightList records = TCodeInsightAdaptor::ReadLegacyFile(path("huge.dci"));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).Description, QStringLiteral("b"));
    EXPECT_TRUE(TCodeInsightAdaptor::ReadLegacyFile(path("missing.dci")).isEmpty());
}

TEST(CodeTemplateForm, OkNeedsANameAndCode)
{
    TCodeTemplateForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Code Template"));
    EXPECT_FALSE(form.btnOK->isEnabled());
    form.edtName->setText(QStringLiteral("   "));
    form.mweCode->setText(QStringLiteral("w 1"));
    EXPECT_FALSE(form.btnOK->isEnabled());
    form.edtName->setText(QStringLiteral("w"));
    EXPECT_TRUE(form.btnOK->isEnabled());
    form.mweCode->setText(QStringLiteral(" \r\n "));
    EXPECT_FALSE(form.btnOK->isEnabled());
}

} // namespace codetemplates_test
