// The embedded-object container stand-in, driven by server code through its %TMOleContainer
// proxy: the stored bytes go from a server stream to a BLOB and from a BLOB to another stream
// exactly as they came; stream references that are no numbers never reach a command; a bad BLOB
// write is reported like a failed method instead of failing the server's request; what this
// platform cannot do says so.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/devices/devices.h"
#include "runtime/devices/molecontainer.h"

#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QBuffer>

namespace {

class OleContainerServerTest : public enginetest::EngineTest {
protected:
    // The server's own %TMPersistent: its GetObjOref turns a stream's number into the stream.
    bool useOwnEventEntry() const override { return true; }

    void SetUp() override
    {
        static const bool registered = [] {
            registerDeviceWrappers();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
    }

    // A container made by server code into the local `name`; its wrapper.
    TMOleContainer *newContainer(const QByteArray &name)
    {
        TMConnect *mcc = dm->MCC();
        mcc->Execute("s " + name + "=##class(%TMOleContainer).%New($lb(0))");
        return dynamic_cast<TMOleContainer *>(HandleRegistry::find(mcc->Eval(name + ".Address").toInt()));
    }

    // A binary server stream in the local `name` holding the bytes.
    void newStream(const QByteArray &name, const QByteArray &bytes)
    {
        TMConnect *mcc = dm->MCC();
        mcc->Execute("s " + name + "=##class(%Stream.GlobalBinary).%New()");
        for (qsizetype at = 0; at < bytes.size(); at += 8000) {
            mcc->SetLocal("KRVTestChunk", bytes.mid(at, 8000));
            mcc->Execute("d " + name + ".Write(KRVTestChunk)");
        }
        mcc->KillLocal("KRVTestChunk");
    }

    QByteArray streamContent(const QByteArray &name)
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        dm->MCC()->ReadObjectStream(dm->MCC()->Eval("+" + name), &buffer);
        return buffer.data();
    }

    int countSent(const QByteArray &text)
    {
        int n = 0;
        for (const QByteArray &m : takeSent())
            n += m.contains(text) ? 1 : 0;
        return n;
    }
};

QByteArray everyByte(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

TEST_F(OleContainerServerTest, StoredBytesGoThroughStreamsAndBlobsUnchanged)
{
    TMConnect *mcc = dm->MCC();
    TMOleContainer *first = newContainer("c1");
    TMOleContainer *second = newContainer("c2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->State(), osEmpty);

    const QByteArray original = everyByte(40000);
    newStream("s1", original);
    mcc->Execute("d c1.LoadFromStream(s1)");
    EXPECT_EQ(first->Data(), original);
    EXPECT_EQ(first->State(), osLoaded);

    const int blob = mcc->CreateBlob("OleObject");
    ASSERT_GT(blob, 0);
    mcc->Execute("d c1.SaveToBLOB(" + QByteArray::number(blob) + ")");
    mcc->Execute("s c2.BLOB=" + QByteArray::number(blob));
    EXPECT_EQ(second->Data(), original);
    EXPECT_EQ(second->BLOB(), QByteArray::number(blob));
    EXPECT_EQ(dm->GetPropertyValue(*second, QStringLiteral("BLOB")), QByteArray::number(blob));

    newStream("s2", "to be replaced");
    mcc->Execute("d c2.SaveToStream(s2)");
    EXPECT_EQ(streamContent("s2"), original);
    EXPECT_FALSE(mcc->Eval("$d(TmpVarName)").toInt() || mcc->Eval("$d(TmpVarName22)").toInt());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // A stream of exactly one chunk takes two reads, the second returning nothing.
    newStream("s3", everyByte(16384));
    takeSent();
    mcc->Execute("d c1.LoadFromStream(s3)");
    EXPECT_EQ(countSent(".Read(.TmpVarName22)"), 2);
    EXPECT_EQ(first->Data(), everyByte(16384));

    // Destroying the object empties the container; saving then writes nothing.
    mcc->Execute("d c1.DestroyObject()");
    EXPECT_EQ(first->State(), osEmpty);
    mcc->Execute("d c1.SaveToStream(s2)");
    EXPECT_EQ(streamContent("s2"), QByteArray());
}

TEST_F(OleContainerServerTest, StreamReferencesThatAreNoNumbersNeverReachACommand)
{
    TMOleContainer *container = newContainer("c");
    ASSERT_TRUE(container);
    takeSent();
    const QList<QByteArray> bad = {"1 k ^X", "", "..Stream", "1)) d ^%ZSTOP((1", "-3", "7 @x"};
    for (const QByteArray &reference : bad) {
        container->CallMethod(QStringLiteral("LoadFromStream"), TCacheList::Build({reference}));
        container->CallMethod(QStringLiteral("SaveToStream"), TCacheList::Build({reference}));
    }
    EXPECT_TRUE(takeSent().empty());
    ASSERT_EQ(promptTexts().size(), bad.size() * 2);
    EXPECT_EQ(promptTexts().first(),
              QStringLiteral("MethodName: LoadFromStream ExceptionMessage: Invalid stream reference: 1 k ^X"));
}

TEST_F(OleContainerServerTest, ABadBlobWriteIsReportedLikeAFailedMethodAndKeepsTheBytes)
{
    TMConnect *mcc = dm->MCC();
    TMOleContainer *container = newContainer("c");
    ASSERT_TRUE(container);
    newStream("s", "kept bytes");
    mcc->Execute("d c.LoadFromStream(s)");
    takeSent();
    // The server's request goes on; the failure is the container's, as for its methods.
    for (const char *text : {"abc", "-4", "0", "1 k ^X"})
        EXPECT_NO_THROW(mcc->Execute(QByteArray("s c.BLOB=") + '"' + text + '"')) << text;
    EXPECT_EQ(container->Data(), QByteArray("kept bytes"));
    ASSERT_EQ(promptTexts().size(), 4);
    EXPECT_EQ(promptTexts().first(), QStringLiteral("MethodName: BLOB ExceptionMessage: Invalid BLOB id: abc"));
    EXPECT_EQ(countSent("BLOB("), 0);
    // The last value written is what reads back, even when it named no BLOB.
    EXPECT_EQ(mcc->Eval("c.BLOB"), "1 k ^X");

    // The empty text empties the container without asking the server for anything.
    takeSent();
    mcc->Execute("s c.BLOB=\"\"");
    EXPECT_EQ(container->State(), osEmpty);
    EXPECT_EQ(countSent("BLOB("), 0);
    EXPECT_EQ(promptTexts().size(), 4);
}

TEST_F(OleContainerServerTest, WhatThisPlatformCannotDoSaysSo)
{
    TMConnect *mcc = dm->MCC();
    TMOleContainer *container = newContainer("c");
    ASSERT_TRUE(container);
    const QStringList unsupported = {"ChangeIconDialog", "Copy", "CreateObject", "DoVerb", "InsertObjectDialog",
                                     "ObjectPropertiesDialog", "Paste", "PasteSpecialDialog", "UpdateObject"};
    for (const QString &method : unsupported) {
        const QByteArray args = method == QLatin1String("CreateObject") ? "\"Sheets.Sheet\",0"
                                : method == QLatin1String("DoVerb")     ? "0"
                                                                        : "";
        EXPECT_EQ(mcc->Eval("c." + method.toLatin1() + "(" + args + ")"), "") << method.toStdString();
    }
    ASSERT_EQ(promptTexts().size(), unsupported.size());
    for (int i = 0; i < unsupported.size(); ++i)
        EXPECT_EQ(promptTexts().at(i), QStringLiteral("MethodName: %1 ExceptionMessage: Embedded objects are not "
                                                      "supported on this platform")
                                           .arg(unsupported.at(i)));
    // Closing nothing and reading no verbs are no failures.
    mcc->Execute("d c.CloseObject(),c.UpdateVerbs()");
    EXPECT_EQ(promptTexts().size(), unsupported.size());
    // Read-only settings read what an empty container has and ignore writes.
    EXPECT_EQ(mcc->Eval("c.State"), "osEmpty");
    mcc->Execute("s c.Linked=\"True\",c.OleClassName=\"Word.Document\",c.State=\"osRunning\"");
    EXPECT_EQ(mcc->Eval("c.Linked"), "False");
    EXPECT_EQ(mcc->Eval("c.OleClassName"), "");
    EXPECT_EQ(mcc->Eval("c.State"), "osEmpty");
    mcc->Execute("s c.SizeMode=\"smStretch\",c.BorderStyle=\"bsNone\"");
    EXPECT_EQ(mcc->Eval("c.SizeMode"), "smStretch");
    EXPECT_EQ(container->View()->frameShape(), QFrame::NoFrame);
    // The verbs are a string list of their own, empty.
    EXPECT_EQ(mcc->Eval("c.ObjectVerbs.Count"), "0");
}

} // namespace
