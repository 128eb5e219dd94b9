// Images, shapes and paint boxes against the test server: pictures moved to and from server
// stream objects in chunks (formats, chunk edges, empty and unknown streams, references that are
// no numbers, failures, lying and nested streams), the shape's brush, and drawing on a paint box
// inside and outside its paint.

#include "viewfixture.h"

#include "runtime/controls/mgraphiccontrols.h"
#include "runtime/objects/tests/serverstreams.h"

#include "testserver/script/objects.h"
#include "testserver/script/process.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <mutex>

namespace graphiccontrols_test {
namespace {

using viewtest::lb;

// What the server's test streams do, set by the test before it uses them.
struct StreamScript {
    std::mutex mutex;
    QByteArray lie;      // the one chunk a lying stream sends, claiming a full chunk
    QByteArray nestBody; // the callback a nesting stream sends on its first rewind
};
StreamScript &script()
{
    static StreamScript instance;
    return instance;
}

QByteArray bmpOf(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "BMP").write(image);
    return buffer.data();
}

QImage sampleImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, Qt::blue);
    return image;
}

class GraphicsTest : public viewtest::ViewTest {
protected:
    void addServerCode(ts::NativeRegistry &registry) override
    {
        // Claims a full chunk but sends one small one, then claims bytes and sends none.
        ts::ClassDef lying("User.LyingStream", "%Library.RegisteredObject");
        lying.method("Rewind", [](ts::MethodCall &) { return ts::Value(1); });
        lying.method("Read", [](ts::MethodCall &call) {
            const bool first = call.self->property("Sent").toInt64() == 0;
            call.self->setProperty("Sent", ts::Value(1));
            call.args.setRef(0, ts::Value(first ? 16384 : 7));
            std::lock_guard<std::mutex> lock(script().mutex);
            return ts::Value(first ? script().lie : QByteArray());
        });
        registry.addClass(std::move(lying));
        // Calls the client back on its first rewind, so that a transfer runs inside another.
        ts::ClassDef nesting("User.NestingPictureStream", "%Stream.GlobalBinary");
        nesting.method("Rewind", [](ts::MethodCall &call) {
            QByteArray body;
            {
                std::lock_guard<std::mutex> lock(script().mutex);
                body = std::exchange(script().nestBody, QByteArray());
            }
            if (!body.isEmpty())
                call.process.clientCallback(body);
            const auto base = call.process.findClass("%Stream.GlobalBinary");
            return call.process.findMethod(*base, "Rewind")->fn(call);
        });
        registry.addClass(std::move(nesting));
    }

    void SetUp() override
    {
        ViewTest::SetUp();
        image = create<TMImage>("%TMImage", "image");
        ASSERT_TRUE(image);
        image->ImageRef().resize(80, 60);
        takeSent();
    }

    // A server stream of the class holding the bytes, kept in a local; its number.
    QByteArray newStream(const QByteArray &bytes, const QByteArray &cls = "%Stream.GlobalBinary")
    {
        return rttest::newServerStream(*dm->MCC(), "KRVPic" + QByteArray::number(++streams), bytes, cls);
    }
    QByteArray streamContent(const QByteArray &number) { return rttest::serverStreamContent(*dm->MCC(), number); }
    bool localsKilled()
    {
        for (const char *name : {"TmpVarName", "TmpVarName22", "TmpVarNameN2", "TmpVarName22N2"}) {
            if (dm->MCC()->Eval("$D(" + QByteArray(name) + ")") != "0")
                return false;
        }
        return true;
    }
    QImage picture() const { return image->PictureObject().image(); }

    TMImage *image = nullptr;
    int streams = 0;
};

TEST_F(GraphicsTest, PicturesCrossInChunksInEveryFormatTheImageKnows)
{
    // A bitmap larger than a chunk: two writes out, and back into another image exactly.
    const QImage source = sampleImage(100, 60);
    image->PictureObject().setImage(source);
    const QByteArray stream = newStream("old content");
    takeSent();
    call(*image, "SaveToStream", lb({stream}));
    EXPECT_EQ(countSent(takeSent(), ".Write(TmpVarName22)"), 2);
    EXPECT_EQ(streamContent(stream), bmpOf(source));
    auto *copy = create<TMImage>("%TMImage", "copy");
    takeSent();
    call(*copy, "LoadFromStream", lb({stream + "@%Stream.GlobalBinary", "bmp"}));
    EXPECT_EQ(countSent(takeSent(), ".Read(.TmpVarName22)"), 3);
    EXPECT_EQ(copy->PictureObject().image().convertToFormat(QImage::Format_RGB32), source);
    EXPECT_TRUE(localsKilled());

    // A JPEG named in lower case becomes a bitmap of its size.
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImageWriter(&jpeg, "JPEG").write(sampleImage(33, 21));
    call(*copy, "LoadFromStream", lb({newStream(jpeg.data()), "jpeg"}));
    EXPECT_EQ(copy->PictureObject().image().size(), QSize(33, 21));
    EXPECT_EQ(copy->PictureObject().kind(), GraphicKind::Bitmap);

    // Exactly one chunk: one full read, then one that reads nothing. A format the image does not
    // know reads the stream and loads nothing.
    const QImage before = picture();
    takeSent();
    call(*image, "LoadFromStream", lb({newStream(QByteArray(16384, 'x')), "TIFF"}));
    const std::vector<QByteArray> sent = takeSent();
    EXPECT_EQ(countSent(sent, ".Read(.TmpVarName22)"), 2);
    EXPECT_EQ(picture(), before);
    // An empty stream leaves the picture as it was, and the locals are gone all the same.
    call(*image, "LoadFromStream", lb({newStream(QByteArray()), "BMP"}));
    EXPECT_EQ(picture(), before);
    EXPECT_TRUE(localsKilled());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // Metafiles cannot be drawn here: a clear error, the picture unchanged.
    call(*image, "LoadFromStream", lb({newStream("metafile bytes"), "WMF"}));
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("Metafile")));
    EXPECT_EQ(picture(), before);
}

TEST_F(GraphicsTest, StreamReferencesCountsFailuresAndNestingAreHandledSafely)
{
    // References that are no numbers never reach a command.
    takeSent();
    for (const char *bad : {"12; k ^X", "", "1)) d ^%ZSTOP((1", "-3"}) {
        call(*image, "LoadFromStream", lb({bad, "BMP"}));
        call(*image, "SaveToStream", lb({bad}));
    }
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(promptTexts().size(), 8);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("Invalid stream reference")));

    // A failure on the server still kills the locals.
    prompts->clearRecords();
    call(*image, "SaveToStream", lb({"999999"}));
    call(*image, "LoadFromStream", lb({"999999", "BMP"}));
    EXPECT_EQ(promptTexts().size(), 2);
    EXPECT_TRUE(localsKilled());

    // A stream that claims more than it sends: only what came is taken, and a read that claims
    // bytes but sends none ends the transfer.
    prompts->clearRecords();
    const QImage small = sampleImage(8, 6);
    {
        std::lock_guard<std::mutex> lock(script().mutex);
        script().lie = bmpOf(small);
    }
    call(*image, "LoadFromStream", lb({newStream(QByteArray(), "User.LyingStream"), "BMP"}));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(picture().convertToFormat(QImage::Format_RGB32), small);
    EXPECT_TRUE(localsKilled());

    // A transfer started inside another (the server calls the client back meanwhile) keeps its
    // own locals; both arrive whole.
    auto *inner = create<TMImage>("%TMImage", "inner");
    const QImage innerPicture = sampleImage(12, 10);
    inner->PictureObject().setImage(innerPicture);
    const QByteArray innerStream = newStream(QByteArray());
    const QImage outerPicture = sampleImage(20, 30);
    const QByteArray outerStream = newStream(bmpOf(outerPicture), "User.NestingPictureStream");
    {
        std::lock_guard<std::mutex> lock(script().mutex);
        script().nestBody = lb({"rm", inner->Handle(), "SaveToStream", lb({innerStream})});
    }
    takeSent();
    call(*image, "LoadFromStream", lb({outerStream, "BMP"}));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(picture().convertToFormat(QImage::Format_RGB32), outerPicture);
    EXPECT_EQ(streamContent(innerStream), bmpOf(innerPicture));
    EXPECT_GE(countSent(takeSent(), "TmpVarNameN2"), 1);
    EXPECT_TRUE(localsKilled());
}

TEST_F(GraphicsTest, TheShapesBrushColoursItAndItsSubWrappersCannotBeReplaced)
{
    auto *shape = create<TMShape>("%TMShape", "shape");
    shape->ShapeRef().resize(40, 40);
    const QByteArray brush = serverCallback(lb({"gp", shape->Handle(), "Brush"}));
    EXPECT_EQ(brush.toInt(), shape->Brush()->Handle());
    serverCallback(lb({"sp", brush.toInt(), "Color", 0x00FF00}));
    const QImage shot = shape->ShapeRef().grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::green));
    // Writing Brush or Pen changes nothing.
    auto *other = create<TMShape>("%TMShape", "other");
    serverCallback(lb({"sp", shape->Handle(), "Brush", other->Brush()->Handle()}));
    serverCallback(lb({"sp", shape->Handle(), "Pen", other->Pen()->Handle()}));
    EXPECT_EQ(serverCallback(lb({"gp", shape->Handle(), "Brush"})), brush);
    serverCallback(lb({"sp", shape->Handle(), "Shape", "stCircle"}));
    const QImage circle = shape->ShapeRef().grab().toImage();
    EXPECT_EQ(QColor(circle.pixel(20, 20)), QColor(Qt::green));
    EXPECT_NE(QColor(circle.pixel(1, 1)), QColor(Qt::green)); // outside the circle
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GraphicsTest, APaintBoxKeepsWhatIsDrawnInsideAndOutsideItsPaint)
{
    auto *box = create<TMPaintBox>("%TMPaintBox", "box");
    box->BoxRef().resize(50, 50);
    const QByteArray canvas = serverCallback(lb({"gp", box->Handle(), "Canvas"}));
    const QByteArray brush = serverCallback(lb({"gp", canvas.toInt(), "Brush"}));
    dm->MCC()->Execute("s ^KRVT(\"canvas\")=" + canvas + ",^KRVT(\"brush\")=" + brush);
    // Outside any paint.
    serverCallback(lb({"sp", brush.toInt(), "Color", 255}));
    serverCallback(lb({"rm", canvas.toInt(), "FillRect", lb({lb({0, 0, 10, 10})})}));
    EXPECT_EQ(QColor(box->Drawing().pixel(5, 5)), QColor(Qt::red));
    // While the box paints, the server draws too; what was drawn before stays.
    writeRoutine({
        "Paint(t,a) s ^KRVT(\"paints\")=$g(^KRVT(\"paints\"))+1",
        " s x=$$Callback^%ZQRVXD($lb(\"sp\",^KRVT(\"brush\"),\"Color\",16711680))",
        " s x=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"canvas\"),\"FillRect\",$lb($lb(20,20,30,30)))) q 1",
    });
    bind(*box, "OnPaint", "Paint");
    const QImage shot = box->BoxRef().grab().toImage();
    EXPECT_GE(global("^KRVT(\"paints\")").toInt(), 1);
    EXPECT_EQ(QColor(shot.pixel(25, 25)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::red));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // An image's canvas on an empty picture draws on a bitmap of the control's size.
    const QByteArray imageCanvas = serverCallback(lb({"gp", image->Handle(), "Canvas"}));
    EXPECT_EQ(picture().size(), QSize(80, 60));
    serverCallback(lb({"rm", imageCanvas.toInt(), "FillRect", lb({lb({0, 0, 80, 60})})}));
    EXPECT_EQ(image->ImageRef().picture().size(), QSize(80, 60));
}

} // namespace
} // namespace graphiccontrols_test
