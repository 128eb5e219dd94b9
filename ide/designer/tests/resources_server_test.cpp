// LoadResources run on the test server: a generated form class is saved, its LoadResources reads
// the hex text back from the stored design, and every resource arrives with its bytes, also at
// the read boundary (31,999 and 32,000 characters) and past the first design method of a design
// longer than one method holds.

#include "ide/designer/dfmanalyzer.h"

#include "core/tests/server/fixture.h"
#include "platform/designer/formtext.h"

#include <gtest/gtest.h>

namespace {

// The resource's bytes as the form object holds them after LoadResources, read in pieces that
// fit one reply.
QByteArray serverResource(TMConnect &c, const QString &name)
{
    c.Execute(QByteArrayLiteral("s KRVs=KRVo.Resources.GetAt(\"") + name.toLatin1()
              + QByteArrayLiteral("\"),KRVt=\"\" d KRVs.Rewind() f  s KRVn=32000,KRVc=KRVs.Read(.KRVn) q:KRVn<1  s KRVt=KRVt_KRVc"));
    const int length = c.Eval(QByteArrayLiteral("$l(KRVt)")).toInt();
    QByteArray bytes;
    for (int from = 1; from <= length; from += 20000)
        bytes += c.Eval(QByteArrayLiteral("$e(KRVt,") + QByteArray::number(from) + ',' + QByteArray::number(from + 19999) + ')');
    return bytes;
}

class ResourcesServer : public ::testing::Test {
protected:
    void SetUp() override { sc = std::make_unique<servertest::ServerClient>(); }

    // Generates the design into a new form class, saves it and runs its LoadResources.
    void generateAndLoad(TCacheClass &cls, const QByteArray &design)
    {
        cls.Connection = sc->connection.get();
        cls.SetClassName(QStringLiteral("Test.Resources"));
        cls.Super = QStringLiteral("%TMFormClass");
        cls.IsForm = true;
        cls.Loaded = true;
        cls.SetDesignBytes(design);
        TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
        ASSERT_TRUE(cls.SaveClassToServer());
        sc->connection->Execute("s KRVo=##class(Test.Resources).%New(\"\") d KRVo.LoadResources()");
    }

    std::unique_ptr<servertest::ServerClient> sc;
};

QByteArray imageList(const QByteArray &name, const QByteArray &hexOnOneLine)
{
    return "  object " + name + ": CImageList\r\n    Bitmap = {" + hexOnOneLine + "}\r\n  end\r\n";
}

TEST_F(ResourcesServer, ReadsAtTheBoundaryComeBackWhole)
{
    // Blocks on their property's line: 31,998 digits (one read) and 32,000 digits (a loop of one
    // read and a remainder read of 0, which must read nothing).
    QByteArray odd;
    QByteArray even;
    QByteArray expectedOdd;
    QByteArray expectedEven;
    for (int i = 0; i < 16000; ++i) {
        const QByteArray pair = QByteArray(1, char('A' + i % 7)).toHex().toUpper();
        even += pair;
        expectedEven += char('A' + i % 7);
        if (i < 15999) {
            odd += pair;
            expectedOdd += char('A' + i % 7);
        }
    }
    const QByteArray design = "object DesignForm: TDesignForm\r\n" + imageList("Odd1", odd) + imageList("Even1", even)
                              + imageList("Small1", "0A0B0C") + "end\r\n";
    TCacheClass cls;
    generateAndLoad(cls, design);
    ASSERT_EQ(cls.Resources.size(), 3);
    EXPECT_EQ(cls.Resources.at(0).EndPos - cls.Resources.at(0).StartPos, 31998);
    EXPECT_EQ(cls.Resources.at(1).EndPos - cls.Resources.at(1).StartPos, 32000);
    const QStringList code = cls.FindLoadedMethod(QStringLiteral("LoadResources"))->Implementation;
    EXPECT_TRUE(code.contains(QStringLiteral(" s len=31998")));
    EXPECT_TRUE(code.contains(QStringLiteral(" s len=32000,div=32000\\32000")));
    EXPECT_TRUE(code.contains(QStringLiteral(" s len=32000#32000")));
    TMConnect &c = *sc->connection;
    EXPECT_EQ(serverResource(c, QStringLiteral("Test.Resources.Odd1.Bitmap")), expectedOdd);
    EXPECT_EQ(serverResource(c, QStringLiteral("Test.Resources.Even1.Bitmap")), expectedEven);
    EXPECT_EQ(serverResource(c, QStringLiteral("Test.Resources.Small1.Bitmap")), QByteArray::fromHex("0A0B0C"));
    // Destroy removes them again.
    c.Execute("d KRVo.Destroy()");
    EXPECT_EQ(c.Eval("KRVo.Resources.Count()"), "0");
}

// A design longer than one design method: resources that start in the first method and end in
// the next, and resources wholly in the next, are read from where the stored design keeps them.
TEST_F(ResourcesServer, PositionsPastTheFirstDesignMethodAreRead)
{
    // Megabytes through the interpreter: on a busy machine one request may take far longer than the
    // fixture's usual time-out.
    sc->connection->setTimeOutMs(600000);
    FormObject form;
    form.name = QStringLiteral("DesignForm");
    form.className = QStringLiteral("TDesignForm");
    // Padding: a client data set's data, which nothing reads back.
    FormObject padding;
    padding.name = QStringLiteral("Data1");
    padding.className = QStringLiteral("CClientDataSet");
    padding.setProperty(QStringLiteral("Data"), FormValue::binary(QByteArray(4'300'000, '\x11')));
    form.children.push_back(padding);
    QList<QByteArray> payloads;
    for (int i = 0; i < 3; ++i) {
        QByteArray payload;
        for (int b = 0; b < 100'000; ++b)
            payload += char((b * 7 + i) & 0xFF);
        payloads.append(payload);
        FormObject list;
        list.name = QStringLiteral("Images%1").arg(i + 1);
        list.className = QStringLiteral("CImageList");
        list.setProperty(QStringLiteral("Bitmap"), FormValue::binary(payload));
        form.children.push_back(list);
    }
    const QByteArray design = writeFormText(form);
    TCacheClass cls;
    generateAndLoad(cls, design);
    ASSERT_NE(cls.FindLoadedMethod(QStringLiteral("DesignDefinition1")), nullptr) << "the design fits one method";
    const QStringList code = cls.FindLoadedMethod(QStringLiteral("LoadResources"))->Implementation;
    EXPECT_TRUE(code.contains(
        QStringLiteral(" s method=##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Resources||DesignDefinition1\")")))
        << code.join(QLatin1Char('\n')).left(3000).toStdString();
    TMConnect &c = *sc->connection;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(serverResource(c, QStringLiteral("Test.Resources.Images%1.Bitmap").arg(i + 1)), payloads.at(i));
    }
}

} // namespace
