// Pictures of every format from the test server: by project picture name, from the ^BLOB name
// index and from server stream objects; the image list's project pictures.

#include "graphicstestserver.h"

#include "runtime/objects/graphics.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/picturestream.h"

#include "core/cachelist.h"

#include <QFile>
#include <QWidget>

namespace rttest {
namespace {

QByteArray sampleFile(const char *name)
{
    QFile file(ts::defaultSampleDir() + QStringLiteral("/blobs/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

struct Format {
    const char *file;
    GraphicKind kind;
    QByteArray streamClass;
    QSize size;
    QPoint other;   // a pixel that is not red
    QRgb otherColor;
};

const Format formats[] = {
    {"sample.bmp", GraphicKind::Bitmap, "TBitmap", {4, 3}, {3, 0}, qRgb(255, 255, 255)},
    {"sample.jpg", GraphicKind::Jpeg, "TJPEGImage", {16, 8}, {15, 0}, qRgb(0, 0, 255)},
    {"sample.gif", GraphicKind::Gif, "TGIFImage", {4, 2}, {3, 0}, qRgb(255, 255, 255)},
    {"sample.ico", GraphicKind::Icon, "", {16, 16}, {15, 0}, qRgb(0, 0, 255)},
};

void expectPicture(const QImage &image, const Format &f)
{
    ASSERT_EQ(image.size(), f.size) << f.file;
    EXPECT_TRUE(near(image.pixel(0, 0), qRgb(255, 0, 0))) << f.file;
    EXPECT_TRUE(near(image.pixel(f.other), f.otherColor)) << f.file;
}

class PictureTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        registerGraphicsWrappers();
        registerMenuWrappers();
    }
    int projectBlob(const char *picture)
    {
        return connection->Eval("$O(^BLOB(\"Demo." + QByteArray(picture) + "\",\"\"))").toInt();
    }
};

TEST_F(PictureTest, EachFormatLoadsFromTheBlobNameIndex)
{
    for (const Format &f : formats) {
        SCOPED_TRACE(f.file);
        const int id = projectBlob(f.file);
        ASSERT_GT(id, 0) << "the sample namespace files the project's pictures";
        connection->SetLocal("^BLOB(\"NAMES\",\"" + QByteArray(f.file) + "\")", QByteArray::number(id));
        GraphicObject picture(f.kind);
        auto wrapper = std::unique_ptr<TMGraphic>(createWrapper<TMGraphic>(nullptr));
        wrapper->SetConnection(connection.get());
        wrapper->AttachGraphic(&picture);
        wrapper->CallMethod(QStringLiteral("LoadFromBlob"), TCacheList::Build({f.file}));
        EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(' ').toStdString();
        expectPicture(picture.image(), f);
    }
    // A name the index does not have leaves the picture as it was.
    auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    bitmap->SetConnection(connection.get());
    bitmap->CallMethod(QStringLiteral("LoadFromBlob"), TCacheList::Build({"absent.bmp"}));
    EXPECT_TRUE(bitmap->Graphic()->isEmpty());
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(PictureTest, EachFormatLoadsFromAServerStream)
{
    for (const Format &f : formats) {
        SCOPED_TRACE(f.file);
        const QByteArray file = sampleFile(f.file);
        ASSERT_FALSE(file.isEmpty());
        if (f.kind == GraphicKind::Icon) {
            // An icon stream is the plain icon file.
            auto icon = std::unique_ptr<TMIcon>(createWrapper<TMIcon>(nullptr));
            icon->SetConnection(connection.get());
            icon->SetStreamData(QString::fromLatin1(newStream(file)));
            expectPicture(icon->Graphic()->image(), f);
            continue;
        }
        auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
        bitmap->SetConnection(connection.get());
        const QString reference = QString::fromLatin1(newStream(buildPictureStream(f.streamClass, file)));
        bitmap->classInfo().FindProperty(u"StreamData")->SetText(*bitmap, toServer(reference));
        // Every kind ends up as a bitmap of the picture's size.
        expectPicture(bitmap->Graphic()->image(), f);
        EXPECT_EQ(bitmap->Graphic()->kind(), GraphicKind::Bitmap);
        EXPECT_EQ(bitmap->classInfo().FindProperty(u"StreamData")->GetText(*bitmap), toServer(reference));
        EXPECT_EQ(bitmap->Data(), QString());
    }
}

TEST_F(PictureTest, AMalformedStreamIsAnErrorAndThePictureKeepsItsContent)
{
    auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    bitmap->SetConnection(connection.get());
    bitmap->SetStreamData(QString::fromLatin1(newStream(buildPictureStream("TBitmap", sampleFile("sample.bmp")))));
    ASSERT_EQ(bitmap->Graphic()->width(), 4);
    for (const QByteArray &bad : {buildPictureStream("TPngImage", sampleFile("sample.bmp")),
                                  buildPictureStream("TBitmap", sampleFile("sample.bmp")).chopped(10),
                                  buildPictureStream("TMetaFile", "EMF data")}) {
        EXPECT_THROW(bitmap->SetStreamData(QString::fromLatin1(newStream(bad))), EInvalidGraphic);
        EXPECT_EQ(bitmap->Graphic()->width(), 4);
    }
    // A reference that is no number never reaches a command.
    takeReceived();
    EXPECT_THROW(bitmap->SetStreamData(QStringLiteral("1\") k ^BLOB s x=(\"")), EMConnectError);
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(PictureTest, ProjectPicturesByNameAndTheFormIcon)
{
    QWidget form;
    auto formWrapper = std::unique_ptr<TMComponent>(new TMComponent);
    formWrapper->SetWrappedObject(&form, TMComponent::Ownership::Adopted);
    formWrapper->SetConnection(connection.get());
    formWrapper->SetProject(QStringLiteral("Demo"));
    // The sub-wrapper takes project and connection from its owner.
    TMIcon *icon = createWrapper<TMIcon>(formWrapper.get());
    icon->SetData(QStringLiteral("sample.ico"));
    expectPicture(icon->Graphic()->image(), formats[3]);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(icon->Connection(), connection.get());

    TMBitmap *bitmap = createWrapper<TMBitmap>(formWrapper.get());
    bitmap->SetData(QStringLiteral("sample.bmp"));
    expectPicture(bitmap->Graphic()->image(), formats[0]);
    // A name the project lacks leaves the picture unchanged, without a message.
    bitmap->SetData(QStringLiteral("nothing.bmp"));
    EXPECT_EQ(bitmap->Graphic()->width(), 4);
    EXPECT_EQ(bitmap->Data(), QStringLiteral("nothing.bmp"));
    EXPECT_TRUE(promptTexts().isEmpty());
    formWrapper.reset();
}

TEST_F(PictureTest, SaveToBlobFilesTheNameOnceAndReusesItsBlob)
{
    auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    bitmap->SetConnection(connection.get());
    bitmap->Graphic()->loadFromData(sampleFile("sample.bmp"));
    bitmap->CallMethod(QStringLiteral("SaveToBlob"), TCacheList::Build({"my \"pic\""}));
    ASSERT_TRUE(promptTexts().isEmpty()) << promptTexts().join(' ').toStdString();
    const QByteArray id = connection->Eval("$g(^BLOB(\"NAMES\",\"my \"\"pic\"\"\"),0)");
    EXPECT_GT(id.toInt(), 0);
    bitmap->Graphic()->setSize(2, 2);
    bitmap->CallMethod(QStringLiteral("SaveToBlob"), TCacheList::Build({"my \"pic\""}));
    EXPECT_EQ(connection->Eval("$g(^BLOB(\"NAMES\",\"my \"\"pic\"\"\"),0)"), id);
    auto back = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    back->SetConnection(connection.get());
    back->CallMethod(QStringLiteral("LoadFromBlob"), TCacheList::Build({"my \"pic\""}));
    EXPECT_EQ(back->Graphic()->image().size(), QSize(2, 2));
}

TEST_F(PictureTest, TheImageListLoadsProjectPicturesAndReportsMissingOnes)
{
    auto list = std::unique_ptr<TMImageList>(createWrapper<TMImageList>(nullptr));
    list->SetConnection(connection.get());
    // Without a project name only the text is kept.
    list->SetBitmap(QStringLiteral("sample.bmp"));
    EXPECT_EQ(list->List()->count(), 0);
    list->SetProject(QStringLiteral("Demo"));
    list->SetBitmap(QStringLiteral("open.bmp,sample.bmp sample.ico sample.gif"));
    ASSERT_EQ(promptTexts(), QStringList{QStringLiteral("Cannot load bitmap \"open.bmp\". Bitmap is absent.")});
    EXPECT_EQ(prompts->records().first().type, mtInformation);
    EXPECT_EQ(list->List()->count(), 2) << "the bitmap and the icon; a GIF is skipped silently";
    EXPECT_EQ(list->List()->image(0).size(), QSize(16, 16));
    EXPECT_EQ(list->Bitmap(), QStringLiteral("open.bmp,sample.bmp sample.ico sample.gif"));
}

} // namespace
} // namespace rttest
